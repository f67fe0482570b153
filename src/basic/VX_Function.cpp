#include "basic/VX_Function.h"

#include "basic/VX_Check.h"

double VX_Function::Value(double, int) const { VX_UNSUPPORTED(); }

void VX_Function::Read(VX_TextFile*) { VX_UNSUPPORTED(); }

double VX_Function::Integral(double, double) const { VX_UNSUPPORTED(); }

double VX_Function::Derivative(double) const { VX_UNSUPPORTED(); }

void VX_Function::SetValue(double) {}
