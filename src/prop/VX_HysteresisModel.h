#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "prop/VX_MagneticProperty.h"

class VX_SolidElementArray;

// The magnetic state of one evaluation point of a hysteresis material, in the x-y plane
// of its material system: the flux density (T) and the field (A/m) it last committed.
// A new record is the demagnetised state (all 0).
struct HysteresisState {
  double Bx = 0.0;
  double By = 0.0;
  double Hx = 0.0;
  double Hy = 0.0;
};

// The states of every evaluation point of the hysteresis materials of this process's
// domain, one record per integration point of each such element in element-loop order.
// Each evaluation of a hysteresis model in an element loop takes the record under the
// cursor and moves the cursor on, so the owner rewinds it before every element loop;
// the new state of an evaluation is written back only while commit is set, which the
// owner does for the accepted iterate of a step alone. The records also know their
// element and reference point, so that an evaluation outside the element loops (the
// post calculations) starts from the state the element reached.
class VX_HysteresisStates {
 public:
  VX_HysteresisStates() = default;
  // count demagnetised records that belong to no element (they serve the element loops
  // alone).
  explicit VX_HysteresisStates(size_t count) : states(count) {}

  // Appends one demagnetised record per reference point of solid `element` of `solids`
  // (xi, eta, zeta of point k at points[3 k ..]), in the order the element loops
  // evaluate them. Elements are added in increasing index order.
  void AddElement(const VX_SolidElementArray* solids, int element, int count, const double* points);

  void Rewind() { cursor = 0; }
  // The record under the cursor; the cursor moves to the next. Running past the last
  // record fails a consistency check.
  HysteresisState& Next();
  // The committed record of the element of `point` whose reference point is nearest to
  // the point's (the record of that very point when it is an integration point); null
  // when the element has no records here. The cursor is not used.
  const HysteresisState* StoredAt(const VX_ElementPoint& point) const;

  std::vector<HysteresisState> states;
  size_t cursor = 0;
  bool commit = false;

 private:
  struct ElementRecords {
    int element;
    size_t first;
    int count;
  };
  const VX_SolidElementArray* solids = nullptr;  // not owned
  std::vector<ElementRecords> elements;
  std::vector<double> points;  // three reference coordinates per record
};

// The committed states of the hysteresis materials after each output step of a run, so
// that the post calculations of the stored steps, which run after the step loop, start
// every evaluation from the state the material had reached at that step.
class VX_HysteresisHistory {
 public:
  // Keeps a copy of the records of states as they stand after step `step`.
  void Keep(int step, const VX_HysteresisStates& states);
  // The states kept for `step` (owned by the history, valid until the next call), null
  // when none were kept.
  VX_HysteresisStates* Restore(int step);

 private:
  std::unique_ptr<VX_HysteresisStates> layout;
  std::map<int, std::vector<HysteresisState>> steps;
};

// The states the hysteresis models evaluate with; set by their owner (the nonlinear
// equation of a run with hysteresis materials) and null otherwise. Not owned.
extern VX_HysteresisStates* hysteresis_states;

// The Jiles-Atherton parameters of one axis.
struct JilesAthertonAxis {
  double ms = 0.0;     // MS: saturation magnetisation (A/m)
  double c = 0.0;      // C: reversibility (0 to 1)
  double k = 0.0;      // K: pinning (A/m)
  double a = 0.0;      // A: shape of the anhysteretic curve (A/m)
  double alpha = 0.0;  // ALPHA: inter-domain coupling
};

// A two-dimensional vector Jiles-Atherton hysteresis model in the x-y plane of a
// material system, with parameters of its own along x and y and a constant
// permeability along z. The change of B since the point's stored state is walked in
// sub-steps of at most DB_CAL, each updating the magnetisation by the Jiles-Atherton
// equations; dH/dB comes from one more step from the result and is not symmetric.
// Evaluation allocates nothing.
class J_A_2D_parameter : public VX_MagneticProperty {
 public:
  // The work record of one step: the state and the step of B (T).
  struct Work {
    double Bx, By, Hx, Hy, dBx, dBy;
  };

  // Reads the cards "* COORDINATE_ID  *  MYUZ  *  DB_CAL" (COORDINATE_ID >= 0, MYUZ >= 1,
  // DB_CAL > 0), "*X*  MS   *  K  *  C *  A    *   ALPHA *" and the same for "*Y*"
  // (MS, K, A > 0, C from 0 to 1, ALPHA >= 0); a value outside is a card error.
  static std::unique_ptr<J_A_2D_parameter> Read(VX_TextFile* input);

  J_A_2D_parameter() : VX_MagneticProperty(hysteresis_model) {}

  bool PathDependent() const override { return true; }

  // H and the tensor from the record under the run's cursor (which moves on); the
  // record takes the new state while the commit switch is set.
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override;
  // H from the committed state of the point's element (StoredAt), walked to B without
  // changing the record; from the demagnetised state when the run keeps no state for
  // the element. No energy density: w is left alone.
  void GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                  double& w) const override;

  // One Jiles-Atherton step on w (B moves by the step, H follows); chi = dM/dB
  // {xx, xy, yx, yy} of the step (A/(m T)).
  void Update(Work& w, double* chi) const;
  // The in-plane H and the 2 x 2 tensor dH/dB {xx, xy, yx, yy} at (bx, by) from state s,
  // and the work record's end state into s when commit is true.
  void Evaluate(HysteresisState& s, double bx, double by, bool commit, double* h, double* t) const;

  VX_Coordinate* coordinate = nullptr;  // not owned
  JilesAthertonAxis x, y;
  double muZ = 0.0;    // MYUZ x mu0 (H/m)
  double dbCal = 0.0;  // the largest sub-step of B (T)
};

// The maker of the model for the reader table.
std::unique_ptr<VX_MagneticProperty> read_hysteresis_model(VX_TextFile* input,
                                                           const MagneticModelCard& card);
