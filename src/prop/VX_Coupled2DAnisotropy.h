#pragma once

#include <cstdint>
#include <memory>

#include "prop/VX_MagneticProperty.h"

struct VX_BH_Curve2D;

// Grain-oriented sheet: in the x-y plane of a material system (x the rolling
// direction) H depends on the magnitude and the direction of B through a
// two-dimensional curve, interpolated bilinearly in (|B|, angle) with the angle folded
// into 0 to 90 degrees; along z an ordinary curve or a constant permeability applies.
// The in-plane tensor dH/dB is generally not symmetric: it is kept as is when the
// analysis allows non-symmetric matrices, else its two off-diagonal entries are both
// replaced by their mean. Evaluation allocates nothing; curves are not owned.
class Coupled2DAnisotropy : public VX_MagneticProperty {
 public:
  // Reads the card "* COORD_ID * B_H_xy * B_H_z * MU_z *" (COORD_ID >= 0, B_H_xy >= 1,
  // B_H_z >= 0, MU_z >= 0, and MU_z > 0 when B_H_z is 0, else a card error). MU_z is
  // relative.
  static std::unique_ptr<Coupled2DAnisotropy> Read(VX_TextFile* input, bool asymmetric);

  Coupled2DAnisotropy() : VX_MagneticProperty(coupled_2d_model) {}

  // Sets NODAL_FORCE_OPTION 1 for the run (material_block.nodalForcesOffMagnetic) and
  // finds the two-dimensional curve and the z curve (when B_H_z is not 0).
  void AttachBHCurves(VX_BH_Curves* curves, const std::string& material) override;
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  // H as GetH and the energy density w(B) = integral over s from 0 to 1 of H(sB) . B:
  // the in-plane part integrated along the ray by two-point Gauss rules between the
  // flux knots (exact for the piecewise-linear interpolation), plus the z part.
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  // The in-plane H (hx, hy) and the unsymmetrised 2 x 2 tensor t {xx, xy, yx, yy} at the
  // in-plane components (bx, by) in the material system.
  void InPlane(double bx, double by, double* h, double* t) const;

  VX_Coordinate* coordinate = nullptr;  // not owned
  int32_t curveId = 0;                  // B_H_xy
  const VX_BH_Curve2D* curve = nullptr;
  int32_t zCurveId = 0;           // B_H_z, 0 without a z curve
  VX_BH_Curve* zCurve = nullptr;  // null without a z curve
  double muZ = 0.0;               // MU_z x mu0 (H/m)
  bool asymmetric = false;        // the analysis allows non-symmetric matrices

 private:
  // H_z, dH_z/dB_z at b_z.
  void AlongZ(double bz, double& hz, double& tzz) const;
};

// The maker of the model for the reader table.
std::unique_ptr<VX_MagneticProperty> read_coupled_2d_model(VX_TextFile* input,
                                                           const MagneticModelCard& card);
