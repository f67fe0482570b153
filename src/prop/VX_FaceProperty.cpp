/*
 * Gives the operations that only some surface materials have a base body that fails a check unless
 * the kind overrides it, and builds the polynomial impedance with its skin depth.
 */
#include "prop/VX_FaceProperty.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "prop/VX_MaterialConstants.h"

void VX_FaceProperty::AttachBHCurve(double, VX_BH_Curves*) { VX_UNSUPPORTED(); }

double VX_FaceProperty::Thickness() const { VX_UNSUPPORTED(); }

double VX_FaceProperty::Permeability() const { VX_UNSUPPORTED(); }

const VX_LinearProperty<double>* VX_FaceProperty::ConductivityProperty() const { VX_UNSUPPORTED(); }

ThinConductorProperty* VX_FaceProperty::AsThinConductor() { VX_UNSUPPORTED(); }

VX_PolinomialImpedanceProperty::VX_PolinomialImpedanceProperty(double sigma, double mu, double w,
                                                               int order)
    : VX_SurfaceImpedanceProperty(sigma, mu),
      order(order),
      skinDepth(std::sqrt(2.0 / (w * sigma * mu))) {
  // Set in the body because an initializer list cannot name a base class's member.
  angularFrequency = w;
}
