/*
 * Reads sets of B-H curves given at several temperatures and blends two neighbouring curves into
 * one working curve for the temperature of an element. The field methods call SetTemperature and
 * then query the working curve at once. That curve belongs to the set and is shared by every
 * element and material using it, so another temperature must not be set between the two steps. The
 * sets must be read before the models look them up by id.
 */
#include "prop/VX_TemperatureCurves.h"

#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_ElementTemperatures.h"

TemperatureCurveSets t_dependent_bh_curves;

namespace {

void require(VX_TextFile* input, bool valid, const std::string& reason) {
  if (!valid) card_error(input, reason);
}

std::unique_ptr<TemperatureCurveSet> read_set(VX_TextFile* input) {
  read_card(input, "* BH_CURVE_ID * NO_DATA * NO_CURVES *\n", "%d %d %d");
  int* iv = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d", &iv[0], &iv[1], &iv[2]);
  require_fields(
      input,
      {{1, iv[0] >= 1, "1 or more"}, {2, iv[1] >= 2, "2 or more"}, {3, iv[2] >= 2, "2 or more"}});
  auto set = std::make_unique<TemperatureCurveSet>();
  set->id = iv[0];
  set->nP = iv[1];
  set->nT = iv[2];
  const int nT = set->nT, nP = set->nP;

  read_card(input, "* TEMPERATURE *\n");
  start_value_list();
  set->T.resize(static_cast<size_t>(nT));
  for (int i = 0; i < nT; ++i) {
    const double t = next_list_real(input);
    require(input, i == 0 ? t > 0.0 : t > set->T[static_cast<size_t>(i - 1)],
            "the temperatures must be more than 0 and rise from value to value");
    set->T[static_cast<size_t>(i)] = t;
  }

  // One curve per temperature plus a last one as the working curve: three temperatures make four
  // curves.
  for (int i = 0; i <= nT; ++i) {
    auto curve = std::make_unique<VX_BH_Curve>(set->id, nP);
    curve->Allocate();
    if (i == nT) {
      set->working = std::move(curve);
    } else {
      set->curves.push_back(std::move(curve));
    }
  }
  read_card(input, "*   H_AT/M     *      B_T    *\n");
  start_value_list();
  for (int k = 0; k < nP; ++k) {
    const double h = next_list_real(input);
    require(input, k == 0 ? h == 0.0 : h > 0.0,
            "H must be 0 on the first row and more than 0 after it");
    // The H column is common to all curves, so it is stored in the working curve once;
    // SetTemperature rewrites only B and energy.
    set->working->H[k] = h;
    for (int i = 0; i < nT; ++i) {
      const double b = next_list_real(input);
      require(input, k == 0 ? b == 0.0 : b > 0.0,
              "B must be 0 on the first row and more than 0 after it");
      VX_BH_Curve& curve = *set->curves[static_cast<size_t>(i)];
      curve.H[k] = h;
      curve.B[k] = b;
    }
  }

  read_card(input, "* NO_BM_DATA *  HM    *\n", "%d %lf");
  // This overwrites the id in iv[0], which the set has already taken.
  std::sscanf(CARD_INPUT.line, "%d %lf", &iv[0], &CARD_INPUT.dval[0]);
  require_fields(input,
                 {{1, iv[0] >= 3, "3 or more"}, {2, CARD_INPUT.dval[0] > 0.0, "more than 0"}});
  BmVersusTemperature& bm = set->bm;
  bm.nB = iv[0];
  bm.hm = CARD_INPUT.dval[0];
  bm.T.resize(static_cast<size_t>(bm.nB));
  bm.Bm.resize(static_cast<size_t>(bm.nB));
  read_card(input, "*   TEMPERATURE     *\n");
  start_value_list();
  for (double& t : bm.T) t = next_list_real(input);
  read_card(input, "*  BM     *\n");
  start_value_list();
  for (double& b : bm.Bm) {
    b = next_list_real(input);
    require(input, b > 0.0, "BM must be more than 0");
  }

  // Needs the complete H and B columns. The working curve is left out, since its energy is blended
  // from these tables.
  for (auto& curve : set->curves) curve->MakeEnergyTable();
  // A placeholder that makes the first SetTemperature build the working curve instead of returning
  // early.
  set->lastTemperature = -999.0;
  return set;
}

}  // namespace

void TemperatureCurveSet::SetTemperature(double t) {
  // Repeated calls at the same temperature cost nothing.
  if (t == lastTemperature) return;
  TemperatureCurveSets& run = t_dependent_bh_curves;
  // i is the upper end of the interval, and i - 1 and i are both used as indices below. The two
  // temperatures that read_set demands guarantee one interval.
  const unsigned i = search_interval(static_cast<unsigned>(nT), T.data(), t, run.temperatureCursor);
  const unsigned n = static_cast<unsigned>(bm.nB);
  const double b0 =
      linear_interpolation(n, bm.T.data(), bm.Bm.data(), T[i - 1], run.bmCursor, nullptr);
  const double b = linear_interpolation(n, bm.T.data(), bm.Bm.data(), t, run.bmCursor, nullptr);
  const double b1 = linear_interpolation(n, bm.T.data(), bm.Bm.data(), T[i], run.bmCursor, nullptr);
  const VX_BH_Curve& lower = *curves[i - 1];
  const VX_BH_Curve& upper = *curves[i];
  VX_BH_Curve& w = *working;
  if (b0 != b1) {
    // The weight follows Bm, not the temperature itself. With Bm 1.8 at the lower end, 1.6 at the
    // upper and 1.75 at t, o = 0.25: three quarters of the lower curve and one quarter of the
    // upper.
    double o = (b - b0) / (b1 - b0);
    // A weight outside 0 to 1 is kept as long as the blended B still rises at each step.
    if (o < 0.0 || o > 1.0) {
      // Extrapolated weights may make the working B table fall, which its interval
      // search cannot take.
      bool rising = true;
      for (int k = 1; k < nP && rising; ++k) {
        rising =
            (1 - o) * lower.B[k] + o * upper.B[k] > (1 - o) * lower.B[k - 1] + o * upper.B[k - 1];
      }
      if (!rising) {
        // The message appears at most once per set, but the clamping applies every time.
        if (!warned && check_stream) {
          std::fprintf(check_stream,
                       "*** Warning *** Temperature %g is outside the temperatures of "
                       "Temparature_Dependent_B_H_curve No. %d: its Bm weight %g is clamped "
                       "into 0..1.\n",
                       t, id, o);
        }
        warned = true;
        o = o < 0.0 ? 0.0 : 1.0;
      }
    }
    for (int k = 0; k < nP; ++k) {
      w.B[k] = (1 - o) * lower.B[k] + o * upper.B[k];
      w.energy[k] = (1 - o) * lower.energy[k] + o * upper.energy[k];
    }
  } else {
    // Equal Bm values would make the weight divide by zero, so the lower curve is taken as it is.
    for (int k = 0; k < nP; ++k) {
      w.B[k] = lower.B[k];
      w.energy[k] = lower.energy[k];
    }
  }
  lastTemperature = t;
  ++rebuilds;
}

void read_t_dependent_bh_curves(VX_TextFile* input, int n) {
  // Deletes the earlier sets and starts the search cursors afresh. Models attached before this
  // hold pointers to deleted sets and must be attached again.
  t_dependent_bh_curves = TemperatureCurveSets{};
  for (int i = 0; i < n; ++i) t_dependent_bh_curves.sets.push_back(read_set(input));
}

TemperatureCurveSet* find_temperature_curve_set(int id, const std::string& asker) {
  for (auto& set : t_dependent_bh_curves.sets) {
    if (set->id == id) return set.get();
  }
  stop_runf(1, StopLog::errors_and_check,
            "***** Temparature_Dependent_B_H_curve No. %d is not found%s\n", id,
            not_found_by(asker, "temperature-dependent curve set").c_str());
}

void TemparatureDependentNonlinear::Print(FILE* file) const {
  std::fprintf(file, "       T depend B_H %4d\n", curveSetId);
}

void TemparatureDependentNonlinear::AttachTemperatureCurves(const std::string& material) {
  // The set is not owned by the model, and GetH and GetHEnergy use it without a null check, so
  // this must run before them.
  set = find_temperature_curve_set(curveSetId, curve_asker("B_H_CURVE_ID", material));
}

void TemparatureDependentNonlinear::GetH(const double* B, const VX_ElementPoint& point, double* H,
                                         double* dHdB) const {
  set->SetTemperature(element_temperature(point.ElementId()));
  set->Working().GetHVector(B, H, dHdB);
}

void TemparatureDependentNonlinear::GetHEnergy(const double* B, const VX_ElementPoint& point,
                                               double* H, double& w) const {
  set->SetTemperature(element_temperature(point.ElementId()));
  set->Working().GetHEnergyVector(B, H, w);
}

// Only the curve id of the card is used, and no sub-card is read; the set itself is found later,
// when curves are attached.
std::unique_ptr<VX_MagneticProperty> read_temperature_model(VX_TextFile*,
                                                            const MagneticModelCard& card) {
  return std::make_unique<TemparatureDependentNonlinear>(card.curveId);
}
