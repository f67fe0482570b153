/*
 * Names the type and makes a request for second derivatives fail.
 */
#include "element/type/TRIANGLE_N7E6.h"

#include "basic/VX_Check.h"

TRIANGLE_N7E6::TRIANGLE_N7E6() {
  name = "TRIANGLE_N7E6";
  short_name = "TR_N7E6";
}

void TRIANGLE_N7E6::SecondDerivatives(double, double, double*) const { VX_UNSUPPORTED(); }
