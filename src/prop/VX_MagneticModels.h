#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "prop/VX_MagneticProperty.h"

// The nonlinear magnetic models that a material card chooses with its curve id,
// PACKING and ANISOTROPY. Their evaluation allocates nothing; curves are not owned.

// One B-H curve for every direction: H = nu(|B|) B.
class IsotropicNonlinear : public VX_MagneticProperty {
 public:
  explicit IsotropicNonlinear(int curveId)
      : VX_MagneticProperty(isotropic_model), curveId(curveId) {}

  // "    Isotropic Nonlinear B-H Curve ID:%4d\n".
  void Print(FILE* file) const override;
  void SetBHCurve(VX_BH_Curve* c) override { curve = c; }
  void AttachBHCurves(VX_BH_Curves* curves, const std::string& material) override;
  int BHCurveId() const override { return curveId; }
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  void GetB(const double* H, const VX_ElementPoint& point, double* B, double* dHdB) const override;
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  int curveId;
  VX_BH_Curve* curve = nullptr;  // null until attached
};

// A stack of iron sheets, packing factor F, whose normal is the lamination direction:
// in the sheet plane the iron and the gaps carry the same H side by side, along the
// normal the same B in series. The iron's reluctivity follows from the in-plane flux
// density in the iron by a Newton iteration.
class LaminatedCore : public VX_MagneticProperty {
 public:
  // The Newton iteration stops after this many steps without convergence.
  static constexpr int max_iterations = 50;

  // Reads the lamination card "* COORDINATE_ID  *  DX(DR)   *  DY(DT)  *  DZ  *"
  // (COORDINATE_ID >= 0 and a direction that is not zero, else a card error) and makes
  // the model with the packing factor and curve id of the material card.
  static std::unique_ptr<LaminatedCore> ReadDirection(VX_TextFile* input, double packing,
                                                      int curveId);
  // The lamination frame is made from the system: for a cartesian system a cartesian
  // frame whose z axis is the direction (the normal becomes (0, 0, 1)); for a
  // cylindrical one a copy, the normal keeping its (r, theta, z) components.
  LaminatedCore(const VX_Coordinate& system, const VX_3dVector& direction, double packing,
                int curveId);

  // "    Laminated Core B-H ID:%4d,  Lamination Factor:%6.3f   Normal
  // Direction:(%6.3f,%6.3f,%6.3f)\n".
  void Print(FILE* file) const override;
  void SetBHCurve(VX_BH_Curve* c) override { curve = c; }
  void AttachBHCurves(VX_BH_Curves* curves, const std::string& material) override;
  int BHCurveId() const override { return curveId; }
  // The tensor is symmetric. An iteration that does not converge in max_iterations
  // steps keeps its last reluctivity and warns once in "check" naming the element.
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  // w = F w_iron + (1 - F) w_gap; its gradient in B is H.
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  // The iteration alone for the in-plane and normal components of the average flux
  // density (T): the iron reluctivity nu, its last derivative dnu = d nu / d(B^2), the
  // normal and in-plane reluctivities nu_n, nu_t; returns F nu.
  double SolveFluxDensity(double Bt, double Bn, double& nu, double& dnu, double& nu_n,
                          double& nu_t) const;
  // The Newton iteration for the iron reluctivity at squared in-plane and normal
  // average flux densities; returns the steps made, or 0 when max_iterations steps did
  // not converge (nu and dnu are then the last ones).
  int IterateReluctivity(double Bt2, double Bn2, double& nu, double& dnu) const;

  double packing;                        // F
  std::unique_ptr<VX_Coordinate> frame;  // the lamination frame
  VX_3dVector normal;                    // in the frame's components
  int curveId;
  VX_BH_Curve* curve = nullptr;  // null until attached

  // The lamination frame's unit axes (global components) at the point, the last one the
  // normal, and B's components in it. The sheets of a body that a deformation moved
  // rigidly turn with it: the axes are those at the point's place in the mesh as read,
  // turned.
  void Axes(const double* B, const VX_ElementPoint& point, VX_3dVector* axes, double* b) const;

 private:
  // The axes and B's components b in them, the iteration's nu and dnu, the effective
  // nu_t and nu_n, and H (global); warns when the iteration did not converge.
  void Field(const double* B, const VX_ElementPoint& point, VX_3dVector* axes, double* b,
             double& nu, double& dnu, double& nu_t, double& nu_n, double* H) const;

  mutable bool warned = false;  // the non-convergence warning is written once
};

// A material coordinate system at an evaluation point: a cylindrical system takes its
// frame at the point's global position (the cos/sin pair of its angle there), the
// others their fixed axes. In a body that a deformation moved rigidly the frame is the
// system's at the point's place in the mesh as read, turned with the body. Turns
// vectors and 3 x 3 tensors between global components and the system's.
class MaterialFrame {
 public:
  MaterialFrame(const VX_Coordinate* system, const VX_ElementPoint& point);
  // b = B in the system's components.
  void ToLocal(const double* B, double* b) const;
  // H = h in global components.
  void ToGlobal(const double* h, double* H) const;
  // T = the tensor t (row by row, the system's components) in global components.
  void TensorToGlobal(const double* t, double* T) const;

 private:
  const VX_Coordinate* system;  // not owned
  VX_RigidMove move;
  bool moved;
  double angle[2] = {1.0, 0.0};
};

// One curve, or a constant permeability, per axis of a coordinate system.
class AnisotropicNonlinear : public VX_MagneticProperty {
 public:
  // Reads the card "* COORD_ID  * B_H_x(r) * B_H_y(t) * B_H_z * MU_x(r)  * MU_y(t) *
  // MU_z *". The ids and MU values must be >= 0, and an axis without a curve (id 0)
  // needs a positive MU, else a card error. MU is relative.
  static std::unique_ptr<AnisotropicNonlinear> Read(VX_TextFile* input);

  // Finds each axis's curve whose id is not 0.
  void AttachBHCurves(VX_BH_Curves* curves, const std::string& material) override;
  // The tensor is diagonal in the system, so symmetric.
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  VX_Coordinate* coordinate = nullptr;  // not owned
  int32_t curveIds[3] = {0, 0, 0};
  VX_BH_Curve* curves[3] = {nullptr, nullptr, nullptr};  // null for an axis without curve
  double mu[3] = {0.0, 0.0, 0.0};                        // H/m

  AnisotropicNonlinear() : VX_MagneticProperty(anisotropic_model) {}
};

// The curve with the id in the list; an unknown id, or a run without curves (null),
// writes "***** B_H_curve No. %d is not found.\n" to "check" and stops the job.
VX_BH_Curve* find_curve(const VX_BH_Curves* curves, int curveId, const std::string& asker);

// The makers of the models for the reader table.
std::unique_ptr<VX_MagneticProperty> read_isotropic_model(VX_TextFile* input,
                                                          const MagneticModelCard& card);
std::unique_ptr<VX_MagneticProperty> read_laminated_model(VX_TextFile* input,
                                                          const MagneticModelCard& card);
std::unique_ptr<VX_MagneticProperty> read_anisotropic_model(VX_TextFile* input,
                                                            const MagneticModelCard& card);
