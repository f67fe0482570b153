/*
 * Walks the magnetisation of a hysteresis material from the state stored at a point to a new flux
 * density and returns the field there, with its slope for the solver. The records lie in one flat
 * array read through a cursor: after a rewind, an element loop has to evaluate the points in the
 * order they were added, since GetH takes the next record at each call. GetHEnergy looks its
 * record up by element and nearest point instead, so it is free of that order. The history copies
 * the records per step and hands them back for later evaluations.
 */
#include "prop/VX_HysteresisModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_ElementRef.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_MaterialConstants.h"

VX_HysteresisStates* hysteresis_states = nullptr;

HysteresisState& VX_HysteresisStates::Next() {
  VX_CHECK(cursor < states.size());
  return states[cursor++];
}

void VX_HysteresisStates::AddElement(const VX_SolidElementArray* solids_, int element, int count,
                                     const double* at) {
  // Records are found by element index alone, so they must all come from one solid array, and the
  // strictly increasing order is what lets StoredAt search by bisection.
  VX_CHECK(solids == nullptr || solids == solids_);
  VX_CHECK(elements.empty() || elements.back().element < element);
  solids = solids_;
  // The record count before the resize is the index of the element's first record, so this line
  // has to precede the resize.
  elements.push_back(ElementRecords{element, states.size(), count});
  states.resize(states.size() + static_cast<size_t>(count));
  points.insert(points.end(), at, at + 3 * count);
}

const HysteresisState* VX_HysteresisStates::StoredAt(const VX_ElementPoint& point) const {
  if (!point.element || !solids || point.element->solids != solids) return nullptr;
  const int element = point.element->index;
  const auto found = std::lower_bound(elements.begin(), elements.end(), element,
                                      [](const ElementRecords& r, int e) { return r.element < e; });
  if (found == elements.end() || found->element != element || found->count == 0) return nullptr;
  size_t best = found->first;
  double nearest = 0.0;
  for (int k = 0; k < found->count; ++k) {
    const size_t r = found->first + static_cast<size_t>(k);
    const double* p = &points[3 * r];
    const double d = (p[0] - point.xi) * (p[0] - point.xi) +
                     (p[1] - point.eta) * (p[1] - point.eta) +
                     (p[2] - point.zeta) * (p[2] - point.zeta);
    // Squared distances suffice for a comparison; on a tie the earlier record stays.
    if (k == 0 || d < nearest) {
      nearest = d;
      best = r;
    }
  }
  return &states[best];
}

void VX_HysteresisHistory::Keep(int step, const VX_HysteresisStates& states) {
  // The element layout is copied on the first call alone and later steps store just their records,
  // so the elements must stay the same between steps. Keeping a step again replaces its records.
  if (!layout) layout = std::make_unique<VX_HysteresisStates>(states);
  steps[step] = states.states;
}

VX_HysteresisStates* VX_HysteresisHistory::Restore(int step) {
  const auto found = steps.find(step);
  if (!layout || found == steps.end()) return nullptr;
  layout->states = found->second;
  layout->Rewind();
  // The layout may have been copied while commit was set; clearing it keeps evaluations from
  // altering the restored records.
  layout->commit = false;
  return layout.get();
}

namespace {

// One axis's card: MS, K, C, A, ALPHA in the card's order.
JilesAthertonAxis read_axis(VX_TextFile* input, const char* title) {
  read_card(input, title, "%lf %lf %lf %lf %lf");
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf  %lf", &dv[0], &dv[1], &dv[2], &dv[3], &dv[4]);
  JilesAthertonAxis axis;
  axis.ms = dv[0];
  axis.k = dv[1];
  axis.c = dv[2];
  axis.a = dv[3];
  axis.alpha = dv[4];
  // A zero MS, K or A divides by zero in the update.
  // The title's first column names the axis, so the fields are named here.
  const struct {
    const char* name;
    double value;
    bool ok;
    const char* allowed;
  } fields[] = {{"MS", axis.ms, axis.ms > 0.0, "more than 0"},
                {"K", axis.k, axis.k > 0.0, "more than 0"},
                {"C", axis.c, axis.c >= 0.0 && axis.c <= 1.0, "0 to 1"},
                {"A", axis.a, axis.a > 0.0, "more than 0"},
                {"ALPHA", axis.alpha, axis.alpha >= 0.0, "0 or more"}};
  for (const auto& field : fields) {
    if (field.ok) continue;
    char value[32];
    std::snprintf(value, sizeof value, "%g", field.value);
    card_error(input, std::string(field.name) + " " + value + ": allowed " + field.allowed);
  }
  return axis;
}

// The anhysteretic magnetisation of an axis and its slope.
struct Anhysteretic {
  double man;
  double dman;
};

}  // namespace

std::unique_ptr<J_A_2D_parameter> J_A_2D_parameter::Read(VX_TextFile* input) {
  read_card(input, "* COORDINATE_ID  *  MYUZ  *  DB_CAL \n", "%d %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf", &iv[0], &dv[0], &dv[1]);
  // The negated comparisons also turn away a NaN, which a plain dv[0] < 1.0 would let through.
  if (iv[0] < 0 || !(dv[0] >= 1.0) || !relative_permeability_possible(dv[0]) || !(dv[1] > 0.0)) {
    card_error(input,
               "the ID must be 0 or more, the relative permeability at least 1 and possible, the "
               "last value more than 0");
  }
  auto model = std::make_unique<J_A_2D_parameter>();
  model->coordinate = card_coordinate(input, 1, iv[0]);
  model->muZ = dv[0] * mu0;
  model->dbCal = dv[1];
  model->x = read_axis(input, "*X*  MS   *  K  *  C *  A    *   ALPHA *\n");
  model->y = read_axis(input, "*Y*  MS   *  K  *  C *  A    *   ALPHA *\n");
  return model;
}

void J_A_2D_parameter::Update(Work& w, double* chi) const {
  const double ex = w.dBx, ey = w.dBy;
  // M is not stored but follows from B = mu0 (H + M), so it must be taken before B is moved
  // further down.
  double Mx = w.Bx / mu0 - w.Hx;
  double My = w.By / mu0 - w.Hy;
  const double Hex = w.Hx + x.alpha * Mx;
  const double Hey = w.Hy + y.alpha * My;
  const double He = std::sqrt(Hex * Hex + Hey * Hey);
  const double ax = He / x.a;
  const double ay = He / y.a;

  Anhysteretic anx, any;
  // Near zero the Langevin function coth(a) - 1/a is the difference of two huge numbers, and at He
  // = 0 the direction Hex / He is 0/0. Its series a/3 replaces it for both axes as soon as either
  // argument is small: a = 0.0006 gives 0.0002.
  if (ax < 0.001 || ay < 0.001) {
    anx = {Hex * x.ms / (3.0 * x.a), x.ms / (3.0 * x.a)};
    any = {Hey * y.ms / (3.0 * y.a), y.ms / (3.0 * y.a)};
  } else {
    const double cx = Hex / He, cy = Hey / He;
    const double thx = std::tanh(ax), thy = std::tanh(ay);
    const double Lx = 1.0 / thx - 1.0 / ax, Ly = 1.0 / thy - 1.0 / ay;
    const double dLx = 1.0 / (ax * ax) + 1.0 - 1.0 / (thx * thx);
    const double dLy = 1.0 / (ay * ay) + 1.0 - 1.0 / (thy * thy);
    // The slope is the derivative along the axis's own field component: the first term comes from
    // the change in length of the effective field, the second from its change in direction.
    anx = {cx * x.ms * Lx, (x.ms / x.a) * dLx * cx * cx + x.ms * Lx * (1.0 - cx * cx) / He};
    any = {cy * y.ms * Ly, (y.ms / y.a) * dLy * cy * cy + y.ms * Ly * (1.0 - cy * cy) / He};
  }

  const double dx = (anx.man - Mx) / x.k;
  const double dy = (any.man - My) / y.k;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double px = x.c * anx.dman, py = y.c * any.dman;
  const double ix = 1.0 - x.alpha, iy = 1.0 - y.alpha;

  double c[4] = {0.0, 0.0, 0.0, 0.0};
  double dMx = 0.0, dMy = 0.0, Sx = 0.0, Sy = 0.0;
  // With M exactly on the anhysteretic curve the divisions by d would be 0/0. The zeros then left
  // in S send the step to the reversible branch below.
  if (d != 0.0) {
    const double dxy = dx * dy / d;
    // Solves (I + A diag(ix, iy)) dM = A dB / mu0 for dM, where A = {V, dxy; dxy, Z} is the slope
    // of M against the effective field. X, W, Y, U are the left-hand matrix row by row, and c is
    // its inverse times A / mu0.
    const double U = iy * py + 1.0 + iy * dy * dy / d;
    const double V = px + dx * dx / d;
    const double W = iy * dxy;
    const double X = ix * px + 1.0 + ix * dx * dx / d;
    const double Y = ix * dxy;
    const double Z = py + dy * dy / d;
    const double q = 1.0 / ((X * U - Y * W) * mu0);
    c[0] = (U * V - W * dxy) * q;
    c[1] = (U * dxy - W * Z) * q;
    c[2] = (X * dxy - V * Y) * q;
    c[3] = (X * Z - Y * dxy) * q;
    dMx = ex * c[0] + ey * c[1];
    dMy = ex * c[2] + ey * c[3];
    Sx = ex / mu0 + x.alpha * dMx;
    Sy = ey / mu0 + y.alpha * dMy;
  }

  w.Bx += ex;
  w.By += ey;
  const double rx = x.c * anx.dman / (mu0 * (ix * px + 1.0));
  const double ry = y.c * any.dman / (mu0 * (iy * py + 1.0));
  // The full step counts only when the pull towards the anhysteretic curve points along S.
  // Otherwise just the reversible part moves M, each axis by itself: with px = 0.25 and ix = 1, rx
  // is 0.2 / mu0. The slopes in c are replaced too, so that chi matches the step taken.
  if (dx * Sx + dy * Sy > 0.0) {
    Mx += dMx;
    My += dMy;
  } else {
    Mx += ex * rx;
    My += ey * ry;
    c[0] = rx;
    c[1] = c[2] = 0.0;
    c[3] = ry;
  }
  for (int i = 0; i < 4; ++i) chi[i] = c[i];
  w.Hx = w.Bx / mu0 - Mx;
  w.Hy = w.By / mu0 - My;
}

void J_A_2D_parameter::Evaluate(HysteresisState& s, double bx, double by, bool commit, double* h,
                                double* t) const {
  const double ex = bx - s.Bx, ey = by - s.By;
  const double change = std::sqrt(ex * ex + ey * ey);
  // At least one sub-step results, so the division below is defined even without a change: dbCal =
  // 0.5 and a change of 1.25 give floor(3.5) = 3 sub-steps of about 0.417.
  const double steps = std::floor(change / dbCal + 1.0);
  Work w{s.Bx, s.By, s.Hx, s.Hy, ex / steps, ey / steps};
  double chi[4];
  if (change != 0.0) {
    for (double k = 0.0; k < steps; k += 1.0) Update(w, chi);
    // The sub-steps add up to the change but for rounding: the state ends at B itself,
    // so that the next evaluation at the same B makes no step.
    w.Bx = bx;
    w.By = by;
  }
  // The state and h are taken before the extra Update below, which moves w one sub-step beyond B
  // and serves the tensor alone.
  if (commit) s = HysteresisState{w.Bx, w.By, w.Hx, w.Hy};
  h[0] = w.Hx;
  h[1] = w.Hy;
  Update(w, chi);
  // From H = B / mu0 - M, dH/dB is 1 / mu0 on the diagonal less dM/dB. If B did not change, the
  // extra step is zero and chi holds the reversible slopes.
  t[0] = inverse_mu0 - chi[0];
  t[1] = -chi[1];
  t[2] = -chi[2];
  t[3] = inverse_mu0 - chi[3];
}

void J_A_2D_parameter::GetH(const double* B, const VX_ElementPoint& point, double* H,
                            double* dHdB) const {
  VX_CHECK(hysteresis_states != nullptr);
  VX_HysteresisStates& states = *hysteresis_states;
  // Taken by reference so that Evaluate can commit into it. Each call uses up one record, so a
  // second call for the same point would shift all later points of the loop.
  HysteresisState& s = states.Next();
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3], t2[4];
  frame.ToLocal(B, b);
  Evaluate(s, b[0], b[1], states.commit, h, t2);
  h[2] = b[2] / muZ;
  const double t[9] = {t2[0], t2[1], 0.0, t2[2], t2[3], 0.0, 0.0, 0.0, 1.0 / muZ};
  frame.ToGlobal(h, H);
  frame.TensorToGlobal(t, dHdB);
}

void J_A_2D_parameter::GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                                  double&) const {
  const HysteresisState* stored = hysteresis_states ? hysteresis_states->StoredAt(point) : nullptr;
  // Works on a copy, so the stored state stays as it is.
  HysteresisState s = stored ? *stored : HysteresisState{};
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3], t2[4];
  frame.ToLocal(B, b);
  Evaluate(s, b[0], b[1], false, h, t2);
  h[2] = b[2] / muZ;
  frame.ToGlobal(h, H);
}

std::unique_ptr<VX_MagneticProperty> read_hysteresis_model(VX_TextFile* input,
                                                           const MagneticModelCard&) {
  return J_A_2D_parameter::Read(input);
}
