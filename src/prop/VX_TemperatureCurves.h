#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "prop/VX_BH_Curve.h"
#include "prop/VX_MagneticProperty.h"

class VX_TextFile;

// The reference flux density Bm (T) of a curve set against temperature, at the field HM.
struct BmVersusTemperature {
  int32_t nB = 0;
  double hm = 0.0;         // HM (A/m)
  std::vector<double> T;   // temperatures
  std::vector<double> Bm;  // T
};

// B-H curves of one material at nT increasing temperatures over one common H table of nP
// points. The working curve at a temperature mixes the B and energy tables of the two
// curves around it with the weight that the Bm table gives; it is rebuilt only when the
// temperature changes. Evaluation allocates nothing.
class TemperatureCurveSet {
 public:
  // Makes the working curve at temperature t (nothing when t is the last one). Outside
  // the temperature table a weight outside 0..1 that would stop the working B table from
  // rising is clamped into 0..1, with one warning in "check" naming the set.
  void SetTemperature(double t);
  const VX_BH_Curve& Working() const { return *working; }

  int32_t id = 0;
  int32_t nT = 0;
  int32_t nP = 0;
  std::vector<double> T;                             // the temperatures, increasing
  std::vector<std::unique_ptr<VX_BH_Curve>> curves;  // one per temperature, energy made
  std::unique_ptr<VX_BH_Curve> working;
  BmVersusTemperature bm;
  double lastTemperature = -999.0;
  long rebuilds = 0;  // how often the working curve was made
  bool warned = false;
};

// The curve sets of the curve block (NO_T_DEPEND_CURVES), run-wide, with the two
// interval cursors every set searches from.
struct TemperatureCurveSets {
  std::vector<std::unique_ptr<TemperatureCurveSet>> sets;
  unsigned temperatureCursor = 0;
  unsigned bmCursor = 0;
};
extern TemperatureCurveSets t_dependent_bh_curves;

// Reads n curve sets into t_dependent_bh_curves (replacing what it held): per set the card
// "* BH_CURVE_ID * NO_DATA * NO_CURVES *" (id >= 1, at least 2 points and 2 curves), the
// increasing positive temperatures, the rows of H and the nT values of B (row 0 all 0,
// later ones positive), the card "* NO_BM_DATA *  HM    *" (at least 3 values, HM > 0) and
// the Bm table (positive values). A value outside its rules is a card error.
void read_t_dependent_bh_curves(VX_TextFile* input, int n);
// The set with the id; none writes "***** Temparature_Dependent_B_H_curve No. %d is not
// found.\n" to "check" and stops the job with code 1, with " (the ASKER): no ... card has
// this ID" after "found" when asker (the card field that gave the id) is not empty.
TemperatureCurveSet* find_temperature_curve_set(int id, const std::string& asker = std::string());

// The isotropic model whose curve depends on the element temperature (ANISOTROPY 2):
// the working curve of its curve set at the temperature of the element evaluated, then
// as the isotropic model. The set is not owned.
class TemparatureDependentNonlinear : public VX_MagneticProperty {
 public:
  explicit TemparatureDependentNonlinear(int curveSetId)
      : VX_MagneticProperty(temperature_model), curveSetId(curveSetId) {}

  // "       T depend B_H %4d\n" with the set's id.
  void Print(FILE* file) const override;
  // Finds the curve set of the id (the model has no ordinary curve).
  void AttachBHCurves(VX_BH_Curves*, const std::string& material) override {
    AttachTemperatureCurves(material);
  }
  void AttachTemperatureCurves(const std::string& material);
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  int curveSetId;
  TemperatureCurveSet* set = nullptr;  // null until attached
};

// The maker of the material card: the model of the curve set B_H_CURVE_ID.
std::unique_ptr<VX_MagneticProperty> read_temperature_model(VX_TextFile* input,
                                                            const MagneticModelCard& card);
