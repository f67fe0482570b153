#pragma once

#include <complex>
#include <vector>

#include "prop/VX_FaceProperty.h"

class VX_BH_Curve;

// TYPE 1 with IMP_TYPE 1 to 4 in a nonlinear analysis: a surface impedance that depends
// on the field amplitude through the material's B-H curve and three parameters p1, p2,
// p3. The surface-material card gives neither the curve nor the parameters, so a run
// refuses such a material after input; the impedance law and the curve table are here
// for the card that will carry them.
class VX_NonlinearImpedanceProperty : public VX_SurfaceImpedanceProperty {
 public:
  VX_NonlinearImpedanceProperty(double sigma, double mu, int impType)
      : VX_SurfaceImpedanceProperty(sigma, mu), impType(impType) {}
  int Kind() const override { return 2; }

  // Z(w, Bm, Hm) = (Re, Im) in ohms for the amplitudes Bm (T) and Hm (A/m) at the
  // angular frequency w (1/s), by the law of IMP_TYPE; any other IMP_TYPE fails the
  // check "false".
  std::complex<double> Impedance(double w, double Bm, double Hm) const;
  // Finds the curve with curveId among the curves (an unknown id stops the job), and
  // makes the table A of the surface vector-potential amplitudes of its points when it
  // does not exist yet: A[0] = 0, A[i] = H[i] |Z(w, B[i], H[i])| / w.
  void AttachBHCurve(double angularFrequency, VX_BH_Curves* curves) override;

  int impType;
  int curveId = 0;
  const VX_BH_Curve* curve = nullptr;  // not owned; null until attached
  double p1 = 0.0;
  double p2 = 0.0;
  double p3 = 0.0;
  std::vector<double> A;  // Wb/m, one per curve point; empty until attached
};
