#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_3dVector.h"
#include "basic/VX_RigidMove.h"
#include "prop/VX_LinearProperty.h"

class VX_BH_Curve;
class VX_BH_Curves;
class VX_Coordinate;
class VX_SolidRef;
class VX_TextFile;

// Where a model is evaluated: an element and reference coordinates in it. Models whose
// system is cylindrical take the global position of the point from the element.
struct VX_ElementPoint {
  const VX_SolidRef* element = nullptr;  // not owned
  double xi = 0.0;
  double eta = 0.0;
  double zeta = 0.0;

  // The global position of the point (metres).
  void Position(VX_3dPoint* out) const;
  // The element's id, 0 without an element.
  int ElementId() const;
  // The element's rigid move from its place in the mesh as read, when a mesh
  // deformation carries it as a solid of a rigid material (element_rigid_move); false,
  // leaving move alone, otherwise. A model's axes are the body's: it takes B and H in
  // the body's place as read, and a cylindrical system at the point's place there.
  bool RigidMove(VX_RigidMove* move) const;
};

// The rigid move of a solid of a rigid material that the run's mesh deformation moved,
// from its place in the mesh as read; false for any other solid. Installed by the run
// object (analysis/wiring) for its life; null outside a run, where no solid moves.
extern bool (*element_rigid_move)(const VX_SolidRef& element, VX_RigidMove* move);

// The magnetisation that the magnets of the run put on the linear magnetic models. The
// source layer's magnets give it; the run hands it to the material cards.
class VX_Magnetization {
 public:
  virtual ~VX_Magnetization() = default;
  // The magnetisation (T, global components) at the point of the element: the sum over
  // the magnet sources, in source order, of their region entries whose material is the
  // element's material, each times its source's amplitude. Returns false, leaving M
  // alone, when no magnet covers the element's material.
  virtual bool At(const VX_ElementPoint& point, double* M) const = 0;
};

// The kind of a magnetic model, the integer that other code tests.
enum MagneticModelKind : int32_t {
  linear_model = 0,
  anisotropic_model = 1,
  laminated_model = 2,
  coupled_2d_model = 4,
  temperature_model = 5,
  hysteresis_model = 6,
  isotropic_model = 7,
};

// Iron-loss constants of a material.
struct LOSS_PROPERTY {
  VX_Coordinate* coordinate;  // not owned
  double ke;                  // eddy-current loss coefficient
  double kh;                  // hysteresis loss coefficient
  double massDensity;         // kg/m3
};

// Reads the iron-loss card "* COODINATE_ID *   MASS_DENSITY  *  Ke   *  Kh *"
// (coordinate id >= 0; MASS_DENSITY, Ke and Kh > 0, else a card error). An unknown
// system stops the job.
std::unique_ptr<LOSS_PROPERTY> read_loss_property(VX_TextFile* input);

// The magnetic model of a solid material. The base answers as a nonlinear magnetic
// model without a curve; the models override what they have.
class VX_MagneticProperty {
 public:
  explicit VX_MagneticProperty(int32_t kind) : kind(kind) {}
  VX_MagneticProperty(const VX_MagneticProperty&) = delete;
  VX_MagneticProperty& operator=(const VX_MagneticProperty&) = delete;
  virtual ~VX_MagneticProperty();

  virtual bool IsMagnetic() const { return true; }
  virtual bool IsLinear() const { return false; }
  // Whether H depends on the path by which B came (a state per evaluation point): such
  // a model is evaluated at every integration point whatever MAT_POINTS says, since a
  // state kept once per element cannot follow the field inside it.
  virtual bool PathDependent() const { return false; }
  // The permeability of a linear model (H/m); null for the others.
  virtual const VX_LinearProperty<double>* LinearProperty() const { return nullptr; }
  // Writes the model's line of the material table.
  virtual void Print(FILE*) const {}
  virtual void SetBHCurve(VX_BH_Curve*) {}
  // Finds the model's curves in the list (once, after the curve block is read); material
  // names the material card that asked for them ("MAT_ID 2, Line 78 of file input, ..."),
  // for the stop on a curve no card defines.
  virtual void AttachBHCurves(VX_BH_Curves*, const std::string& /*material*/) {}
  // The curve id of a model with one curve; the others fail a check.
  virtual int BHCurveId() const;
  // B and H are 3-vectors (T, A/m) in global components, dHdB the 3 x 3 tensor of
  // differential reluctivity (m/H, row by row) and w the energy density (J/m3). The base
  // gives nothing; a model leaves the outputs alone for what it does not give.
  virtual void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const;
  virtual void GetB(const double* H, const VX_ElementPoint& point, double* B, double* dHdB) const;
  virtual void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                          double& w) const;

  int32_t kind;
  std::unique_ptr<LOSS_PROPERTY> loss;  // null unless the material card asked for it
};

// A constant permeability (H/m): a scalar in the global system or a diagonal tensor.
class LinearMagneticProperty : public VX_LinearProperty<double>, public VX_MagneticProperty {
 public:
  // Reads nothing for mu >= 0 (a scalar); a negative mu reads the tensor card and gives
  // the diagonal tensor -mu (FX, FY, FZ). Magnetic when mu differs from mu0.
  static std::unique_ptr<LinearMagneticProperty> ReadPermeability(
      VX_TextFile* input, double mu, const VX_Magnetization* magnetization);
  // magnetization (not owned) is taken off B; null: no magnets.
  explicit LinearMagneticProperty(std::unique_ptr<VX_LinearProperty<double>> permeability,
                                  bool magnetic, const VX_Magnetization* magnetization = nullptr);

  bool IsMagnetic() const override { return magnetic; }
  bool IsLinear() const override { return true; }
  const VX_LinearProperty<double>* LinearProperty() const override { return this; }
  // "     Magnetic Permeability (H/m):" and the value ("%12.5e\n") or the three
  // diagonal values ("(%12.5e, %12.5e, %12.5e)\n").
  void Print(FILE* file) const override;
  // H = (B - M) divided by the permeability, M the magnets' magnetisation at the point,
  // and the tensor: the inverse permeability in global components. The element loops
  // use the permeability directly; this serves callers that treat every model alike.
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  // H as GetH and w = B . H / 2 with the B given (before the magnetisation is taken off).
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  bool magnetic;

 private:
  const VX_Magnetization* magnetization;
  // H of GetH; the permeability's angle at the point into angle when not null. True
  // when the tensor's body moved rigidly (a tensor card only), its move then in move.
  bool FieldOf(const double* B, const VX_ElementPoint& point, double* H, double* angle,
               VX_RigidMove& move) const;
};

// What a material card gives the nonlinear model that it chooses.
struct MagneticModelCard {
  int curveId;     // B_H_CURVE_ID (a temperature curve set for the temperature model)
  double mu;       // MU x mu0
  double packing;  // PACKING
  // The analysis allows non-symmetric matrices (MATRIX_ASYMMETRICITY or a steady-current
  // analysis): a model may then keep a non-symmetric dH/dB.
  bool asymmetric = false;
};

// The makers of the nonlinear models, one per model the material card can choose.
// Each reads the model's own cards (when it has any) from the input and returns the
// new model. Defaults gives the system's maker of every model; tests put recorders in
// their place.
struct VX_MagneticModelReaders {
  using Reader = std::unique_ptr<VX_MagneticProperty> (*)(VX_TextFile*, const MagneticModelCard&);
  Reader isotropic;
  Reader laminated;
  Reader anisotropic;
  Reader temperature;
  Reader coupled2D;
  Reader hysteresis;
  // The system's own makers.
  static VX_MagneticModelReaders Defaults();
};
extern VX_MagneticModelReaders magnetic_model_readers;
