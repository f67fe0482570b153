#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "prop/VX_LinearProperty.h"

class VX_BH_Curve;
class VX_BH_Curves;
class VX_Coordinate;
class VX_TextFile;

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
  // The permeability of a linear model (H/m); null for the others.
  virtual const VX_LinearProperty<double>* LinearProperty() const { return nullptr; }
  // Writes the model's line of the material table.
  virtual void Print(FILE*) const {}
  virtual void SetBHCurve(VX_BH_Curve*) {}
  // Finds the model's curves in the list (once, after the curve block is read).
  virtual void AttachBHCurves(VX_BH_Curves*) {}
  // The curve id of a model with one curve; the others fail a check.
  virtual int BHCurveId() const;

  int32_t kind;
  std::unique_ptr<LOSS_PROPERTY> loss;  // null unless the material card asked for it
};

// A constant permeability (H/m): a scalar in the global system or a diagonal tensor.
class LinearMagneticProperty : public VX_LinearProperty<double>, public VX_MagneticProperty {
 public:
  // Reads nothing for mu >= 0 (a scalar); a negative mu reads the tensor card and gives
  // the diagonal tensor -mu (FX, FY, FZ). Magnetic when mu differs from mu0.
  static std::unique_ptr<LinearMagneticProperty> ReadPermeability(VX_TextFile* input, double mu);
  explicit LinearMagneticProperty(std::unique_ptr<VX_LinearProperty<double>> permeability,
                                  bool magnetic);

  bool IsMagnetic() const override { return magnetic; }
  bool IsLinear() const override { return true; }
  const VX_LinearProperty<double>* LinearProperty() const override { return this; }
  // "     Magnetic Permeability (H/m):" and the value ("%12.5e\n") or the three
  // diagonal values ("(%12.5e, %12.5e, %12.5e)\n").
  void Print(FILE* file) const override;

  bool magnetic;
};

// What a material card gives the nonlinear model that it chooses.
struct MagneticModelCard {
  int curveId;     // B_H_CURVE_ID (a temperature curve set for the temperature model)
  double mu;       // MU x mu0
  double packing;  // PACKING
};

// The makers of the nonlinear models, one per model the material card can choose.
// Each reads the model's own cards (when it has any) from the input and returns the
// new model (owned by the caller). The default entries stop the job naming the model
// that is not built yet; tests put recorders in their place.
struct VX_MagneticModelReaders {
  using Reader = VX_MagneticProperty* (*)(VX_TextFile*, const MagneticModelCard&);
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
