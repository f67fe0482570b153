/*
 * Checks the unknowns of the regular sliding mesh and the weights by which an arbitrary edge is
 * expressed in them, without building a finite element mesh. Regular sets the fields that chain
 * building would have set and creates the unknowns, and EdgeCombination then turns two end
 * positions and a shift into weighted terms. Expected terms come from hand-worked cases, from an
 * independent numerical integration and from symmetries of the shift. The last tests mark the
 * positions each domain uses, number them compactly and pair the numbers of two domains, which
 * works only in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "potential/VX_Potentials.h"

namespace {

// The kinds of periodic condition that differ in how they continue the field past one period:
// plain images for rotation and translation, images mirrored along the chain for the claw type.
enum class Period { rotation, claw, translation };

// The list has one condition, with a period of 45 degrees or a length of 0.3 along y. The
// symmetricity is 0 for periodic, 1 for antiperiodic and -1 for ends that are independent of each
// other.
std::unique_ptr<VX_PeriodicConditions> condition(Period kind, int symmetricity) {
  auto list = std::make_unique<VX_PeriodicConditions>();
  if (kind == Period::rotation) {
    list->Append(std::make_unique<VX_RotationalPeriodicBoundary>(symmetricity, 45.0));
  } else if (kind == Period::claw) {
    list->Append(std::make_unique<VX_ClawTypePeriodicBoundary>(symmetricity, 45.0));
  } else {
    const double shift[3] = {0.0, 0.3, 0.0};
    list->Append(std::make_unique<VX_TransitionalPeriodicBoundary>(symmetricity, shift));
  }
  return list;
}

// The shape of a regular sliding mesh: n chain edges, N divisions, which end rings carry
// unknowns and how the chain's ends meet.
struct Shape {
  int n = 4;
  int N = 8;
  Period kind = Period::rotation;
  int symmetricity = 0;
  int firstRingFree = 1;
  int lastRingFree = 1;
  int firstOnAxis = 0;
  int circulating = 0;
  // 0 leaves the last ring with unknowns of its own. With -1 it repeats ring 0 with the opposite
  // sign, without the chain being closed.
  int endSign = 0;
  // 0 stands for not given, and the extrusion then works with 1e-10.
  double fitness = 0.0;
};

// Rings are whole numbers counted along the chain. Coordinates run along the sliding direction in
// the units of the period, so the tests write them as multiples of the pitch.
EDGE_POSITION edge_position(int A, double a, int B, double b) {
  EDGE_POSITION p;
  p.startRing = A;
  p.endRing = B;
  p.startCoordinate = a;
  p.endCoordinate = b;
  return p;
}

// A sliding surface set up as the chain building leaves it, without a mesh, with its
// sliding unknowns created.
struct Regular {
  explicit Regular(const Shape& shape)
      : shape(shape), conditions(condition(shape.kind, shape.symmetricity)) {
    // The data is filled before the extrusion is made, which receives a pointer to it. No mesh is
    // passed, so only functions that work on the regular mesh itself can be called.
    data.division = shape.N;
    data.fitness = shape.fitness;
    x = std::make_unique<VX_SlidingMeshExtruction>(1, nullptr, 2, conditions.get(), &data, settings,
                                                   geometry);
    // Chain edge k joins rings k and k + 1. The n edges therefore give n + 1 rings and n columns
    // between them.
    for (int k = 0; k < shape.n; ++k) {
      SimpleMesh::Edge e;
      e.edge = k;
      e.start = k;
      e.end = k + 1;
      x->surfaceEdges->Append(e);
    }
    // Fills in the kind and the period. The pitch is derived from the period, so it has to follow
    // this call.
    conditions->Condition(0).PeriodicKind(x->coordinateKind, x->period);
    x->pitch = x->period / shape.N;
    x->firstRingFree = shape.firstRingFree;
    x->lastRingFree = shape.lastRingFree;
    x->firstOnAxis = shape.firstOnAxis;
    x->circulating = shape.circulating;
    x->endSign = shape.endSign;
    // Comes after the ring flags, the closing and the end sign, because these decide which records
    // exist and which of them share an unknown.
    unknowns = x->CreateSlidingVariables();
    x->UpdateShift(nullptr);
  }

  double h() const { return x->pitch; }
  // ringVariables[r] is null for a ring without unknowns, so such a ring must not be asked for
  // here.
  const VARIABLE& Ring(int r, int j) const { return x->ringVariables[r][j]; }
  // Column c lies between rings c and c + 1. It has N + 1 records, as j = N at the end of the
  // period has one too.
  const VARIABLE& Column(int c, int j) const { return x->columnVariables[c][j]; }

  // position -> coefficient of the terms of one edge position (own rings A, B).
  std::map<int, double> Terms(int A, double a, int B, double b, double shift = 0.0) {
    SlidingCombination c;
    x->EdgeCombination(edge_position(A, a, B, b), shift, c, false);
    std::map<int, double> terms;
    // Adds up instead of assigning, because two terms can fall on the same unknown once images are
    // folded back into the first period.
    for (int k = 0; k < c.Count(); ++k) terms[c[k].position] += c[k].coefficient;
    return terms;
  }

  Shape shape;
  SlideSurfaceData data;
  VX_BoundarySettings settings;
  std::unique_ptr<VX_PeriodicConditions> conditions;
  std::unique_ptr<VX_SlidingMeshExtruction> x;
  int unknowns = 0;
  VX_GeometrySettings geometry;
};

using Terms = std::map<int, double>;

void expect_terms(const Terms& actual, const Terms& expected, const std::string& name) {
  // The equal size together with the search below shows that the two sets of positions agree: a
  // surplus term fails here, a missing one there.
  EXPECT_EQ(actual.size(), expected.size()) << name;
  for (const auto& [position, coefficient] : expected) {
    auto it = actual.find(position);
    ASSERT_NE(it, actual.end()) << name << ": no term on position " << position;
    EXPECT_NEAR(it->second, coefficient, 1e-12) << name << ": position " << position;
  }
}

// The term of a record times a weight.
Terms term(const VARIABLE& record, double weight) {
  // The record's own coefficient enters as well, so a record that is the negated image of another
  // unknown brings its sign along.
  return {{record.position, weight * record.coefficient}};
}
// Terms on the same position are added, as in Regular::Terms, so expected and actual values are
// built alike.
Terms operator+(Terms a, const Terms& b) {
  for (const auto& [p, c] : b) a[p] += c;
  return a;
}

// ---------------------------------------------------------------------------------------
// Numbering of the sliding unknowns

TEST(SlidingVariables, RecordsAndUnknownsOfTheRegularMesh) {
  struct Case {
    const char* name;
    Shape shape;
    // With n = 4 and N = 8 there are 5 * 8 = 40 ring records and 4 * 9 = 36 column records, 76 in
    // all. Periodicity ties the 4 column ends to column edge 0 and leaves 72 unknowns. Dropping
    // ring 0 takes 8 from both counts, giving 68 and 64. A closed chain or an end sign keeps the
    // records but ties the 8 of the last ring to ring 0, which gives 76 and 64.
    int records, unknowns;
  };
  Shape open;
  Shape independentEnds = open;
  independentEnds.symmetricity = -1;
  Shape antiperiodic = open;
  antiperiodic.symmetricity = 1;
  Shape onAxis = open;
  onAxis.firstRingFree = 0;
  onAxis.firstOnAxis = 1;
  Shape closed = open;
  closed.circulating = 1;
  Shape endImage = open;
  endImage.endSign = -1;
  const Case cases[] = {
      {"symmetricity 0", open, 76, 72},         {"symmetricity -1", independentEnds, 76, 76},
      {"symmetricity 1", antiperiodic, 76, 72}, {"chain from the axis", onAxis, 68, 64},
      {"closed chain", closed, 76, 64},         {"end sign -1", endImage, 76, 64},
  };
  for (const Case& c : cases) {
    Regular m(c.shape);
    EXPECT_EQ(m.x->numVariables, c.records) << c.name;
    EXPECT_EQ(m.unknowns, c.unknowns) << c.name;
    EXPECT_EQ(m.x->variableTable->count, c.records) << c.name;
    EXPECT_EQ(m.x->variableTable->compactIndex->Count(), c.records) << c.name;
    // Every position in use is below the count, and column ends repeat edge 0 with the
    // period's sign unless they are unknowns of their own.
    const int n = c.shape.n, N = c.shape.N;
    for (int k = 0; k < n; ++k) {
      const VARIABLE& first = m.Column(k, 0);
      const VARIABLE& end = m.Column(k, N);
      if (c.shape.symmetricity == -1) {
        // The 40 ring and 32 inner column unknowns take positions 0 to 71, so the independent
        // column ends are numbered from 72 on.
        EXPECT_GE(end.position, 40 + 32) << c.name;
      } else {
        EXPECT_EQ(end.position, first.position) << c.name;
        EXPECT_EQ(end.coefficient, c.shape.symmetricity == 1 ? -1.0 : 1.0) << c.name;
      }
    }
    EXPECT_EQ(m.x->ringVariables[0] == nullptr, c.shape.firstRingFree == 0) << c.name;
    if (c.shape.circulating || c.shape.endSign) {
      // The last ring has records of its own but no unknowns: each points to the position of ring
      // 0 in the same division, negated for an end sign of -1.
      for (int j = 0; j < N; ++j) {
        EXPECT_EQ(m.Ring(n, j).position, m.Ring(0, j).position) << c.name;
        EXPECT_EQ(m.Ring(n, j).coefficient, c.shape.endSign == -1 ? -1.0 : 1.0) << c.name;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// The three interpolation rules

TEST(SlidingVariables, CombinationsOfSingleEdges) {
  Shape plain;
  Shape antiClaw = plain;
  antiClaw.kind = Period::claw;
  antiClaw.symmetricity = 1;
  Shape snapping = plain;
  // The snapping distance is a fraction of a division, so 0.001 h counts as 0 and 0.999 h as 1 h.
  snapping.fitness = 0.01;
  Shape onAxis = plain;
  onAxis.firstRingFree = 0;
  // At the axis the coordinate along the sliding direction has no meaning. An edge with an end
  // there takes the coordinate of its other end, so 0.3 h holds for both ends even where 0.9 h was
  // given.
  onAxis.firstOnAxis = 1;

  Regular m(plain), claw(antiClaw), snap(snapping), axis(onAxis);
  const double h = m.h();
  const int N = plain.N, n = plain.n;
  struct Case {
    const char* name;
    // The expected terms go through the records and not through bare numbers, so they stay right
    // if the numbering of the unknowns changes.
    Terms actual, expected;
  };
  // On a ring the weight is the part of each division the edge covers: 0.25 h to 2.5 h covers
  // 0.75, 1 and 0.5. Between rings at 0.3 h the two neighbouring column edges get 0.7 and 0.3. The
  // skew edge moves 0.4 h sideways, shared equally by the two rings as 0.2 each, and its mean
  // place 0.4 h gives the columns 0.6 and 0.4. Running backwards negates the terms.
  const Case cases[] = {
      {"ring edge 0.25 h to 2.5 h", m.Terms(2, 0.25 * h, 2, 2.5 * h),
       term(m.Ring(2, 0), 0.75) + term(m.Ring(2, 1), 1.0) + term(m.Ring(2, 2), 0.5)},
      {"the reversed ring edge", m.Terms(2, 2.5 * h, 2, 0.25 * h),
       term(m.Ring(2, 0), -0.75) + term(m.Ring(2, 1), -1.0) + term(m.Ring(2, 2), -0.5)},
      {"FITTNESS 0.01 snaps 0.001 h to 1.0 h", snap.Terms(1, 0.001 * h, 1, 1.0 * h),
       term(snap.Ring(1, 0), 1.0)},
      {"second period, periodic", m.Terms(1, (N + 0.5) * h, 1, (N + 1.5) * h),
       term(m.Ring(1, 0), 0.5) + term(m.Ring(1, 1), 0.5)},
      {"second period, antiperiodic claw", claw.Terms(1, (N + 0.5) * h, 1, (N + 1.5) * h),
       term(claw.Ring(n - 1, 0), -0.5) + term(claw.Ring(n - 1, 1), -0.5)},
      {"column edge at 0.3 h", m.Terms(1, 0.3 * h, 2, 0.3 * h),
       term(m.Column(1, 0), 0.7) + term(m.Column(1, 1), 0.3)},
      {"column edge at 1.0 h", m.Terms(1, 1.0 * h, 2, 1.0 * h), term(m.Column(1, 1), 1.0)},
      {"column edge run downwards", m.Terms(2, 0.3 * h, 1, 0.3 * h),
       term(m.Column(1, 0), -0.7) + term(m.Column(1, 1), -0.3)},
      {"edge from the axis node", axis.Terms(0, 0.0, 1, 0.3 * h),
       term(axis.Column(0, 0), 0.7) + term(axis.Column(0, 1), 0.3)},
      {"edge to the axis node", axis.Terms(1, 0.3 * h, 0, 0.9 * h),
       term(axis.Column(0, 0), -0.7) + term(axis.Column(0, 1), -0.3)},
      {"skew edge inside one cell", m.Terms(0, 0.2 * h, 1, 0.6 * h),
       term(m.Ring(0, 0), 0.2) + term(m.Ring(1, 0), 0.2) + term(m.Column(0, 0), 0.6) +
           term(m.Column(0, 1), 0.4)},
      {"ring edge whose ends snap together", snap.Terms(1, 0.999 * h, 1, 1.001 * h), {}},
      {"edge on a ring without unknowns", axis.Terms(0, 0.2 * h, 0, 0.7 * h), {}},
  };
  for (const Case& c : cases) expect_terms(c.actual, c.expected, c.name);
}

TEST(SlidingVariables, AnEdgeWithoutTermsGetsNoPotential) {
  Shape shape;
  shape.fitness = 0.01;
  Regular m(shape);
  m.x->edgePositions = std::make_unique<EdgePositionArray>();
  EDGE_POSITION collapsed;
  collapsed.edge = 7;
  collapsed.startRing = collapsed.endRing = 1;
  // Both ends snap to 1.0 h, so the edge has no length left on the ring and no terms.
  collapsed.startCoordinate = 0.999 * m.h();
  collapsed.endCoordinate = 1.001 * m.h();
  EDGE_POSITION ring = collapsed;
  ring.edge = 9;
  ring.endCoordinate = 2.5 * m.h();
  m.x->edgePositions->Append(collapsed);
  m.x->edgePositions->Append(ring);
  // Clears the table for the number of records, so that the marks counted below come from the two
  // calls of this test.
  m.x->variableTable->Reset(m.x->numVariables);
  VX_Potentials potentials;
  // Starts at -1 so that a value left untouched can be told from a potential with the number 0.
  int slide[2] = {-1, -1};
  EXPECT_EQ(m.x->EdgeSlidingPotential(0, potentials, &slide[0]), -1);
  EXPECT_EQ(slide[0], -1);
  EXPECT_EQ(potentials.NumPotentials(), 0);

  // The argument is the place in edgePositions, while the result is the number of the mesh edge,
  // here 9.
  EXPECT_EQ(m.x->EdgeSlidingPotential(1, potentials, &slide[1]), 9);
  ASSERT_EQ(potentials.NumPotentials(), 1);
  int count = 0;
  const VARIABLE* v = potentials.Ref(slide[1]).Variables(count);
  ASSERT_EQ(count, 2);
  // 0.999 h snaps to 1.0 h: divisions 1 and 2.
  EXPECT_EQ(v[0].position, m.Ring(1, 1).position);
  EXPECT_EQ(v[0].name, sliding_variable_name);
  EXPECT_DOUBLE_EQ(v[0].coefficient, 1.0);
  EXPECT_EQ(v[1].position, m.Ring(1, 2).position);
  EXPECT_DOUBLE_EQ(v[1].coefficient, 0.5);
  // Exactly the positions of the terms are marked as used.
  EXPECT_EQ(m.x->variableTable->NumberUsed(), 2);
  EXPECT_EQ((*m.x->variableTable->usedPositions)[0], m.Ring(1, 1).position);
  EXPECT_EQ((*m.x->variableTable->compactIndex)[m.Ring(1, 2).position], 1);
}

// ---------------------------------------------------------------------------------------
// Manufactured check: the weights are the exact line integrals of the regular mesh's
// bilinear edge interpolant.

// The interpolant of given values of the sliding unknowns over the whole periodic line:
// divisions beyond one period are the images of the first period's (negated when
// antiperiodic, on the mirrored ring and column for the claw type), and two periods are
// the identity.
class Interpolant {
 public:
  // Keeps references, so the mesh and the values have to outlive the object.
  Interpolant(const Regular& m, const std::vector<double>& values) : m(m), values(values) {}

  // Line integral along the straight segment from (s = a, ring A) to (s = b, ring B),
  // split where it crosses a division, two Gauss points per piece (exact: the integrand
  // is quadratic along a piece).
  double Integral(double a, int A, double b, int B) const {
    // Coordinates are counted in divisions from here on, so the cell borders are whole numbers.
    const double xa = a / m.h(), xb = b / m.h();
    std::vector<double> cuts = {0.0, 1.0};
    // An edge straight along the chain crosses no division, and the parameter of a cut would
    // divide by zero.
    if (xa != xb) {
      const double lo = std::min(xa, xb), hi = std::max(xa, xb);
      // Starts at the first whole number above the lower end. From 0.25 to 2.5 the crossings are 1
      // and 2, at the parameters 0.33 and 0.78. For an edge run backwards they come out in falling
      // order, which is why the cuts are sorted.
      for (double k = std::floor(lo) + 1.0; k < hi; k += 1.0) cuts.push_back((k - xa) / (xb - xa));
    }
    std::sort(cuts.begin(), cuts.end());
    // The two Gauss points lie this far from the middle of a piece, as a fraction of its length.
    // Each has the weight 0.5.
    const double g = 0.5 / std::sqrt(3.0);
    double sum = 0.0;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      const double u0 = cuts[i], u1 = cuts[i + 1];
      if (u1 <= u0) continue;
      const double um = 0.5 * (u0 + u1);
      // The cell is taken at the middle of the piece. Its ends lie on division lines, where
      // rounding could pick the neighbouring cell.
      const long cell = static_cast<long>(std::floor(xa + um * (xb - xa)));
      for (double u : {um - g * (u1 - u0), um + g * (u1 - u0)}) {
        const double xi = xa + u * (xb - xa) - static_cast<double>(cell);
        const double t = A + u * (B - A);
        // The limit matters on the last ring, where t = n would give a cell past the end. It uses
        // cell n - 1 with eta = 1 instead, which is ring n.
        const int k = std::min(static_cast<int>(std::floor(t)), m.shape.n - 1);
        const double eta = t - k;
        // The component along the sliding direction is constant in a division and linear between
        // the two rings. The component along the chain is constant between the rings and linear
        // between the two column edges.
        const double fs = (1.0 - eta) * RingValue(k, cell) + eta * RingValue(k + 1, cell);
        const double ft = (1.0 - xi) * ColumnValue(k, cell) + xi * ColumnValue(k, cell + 1);
        sum += 0.5 * (u1 - u0) * (fs * (xb - xa) + ft * (B - A));
      }
    }
    return sum;
  }

 private:
  // Division d of ring r, reduced to the first period with its sign.
  double RingValue(int r, long d) const {
    double sign;
    const int j = Reduce(d, sign);
    // The reduced index differs from the one within two periods exactly when d lay in the second
    // of them. With N = 6, division 8 becomes 2, and the claw type then reads ring n - r.
    if (j != static_cast<int>(Mod(d))) {
      if (m.shape.kind == Period::claw) r = m.shape.n - r;
    }
    // A ring without unknowns carries no field along itself, so it counts as zero.
    const VARIABLE* ring = m.x->ringVariables[r];
    return ring ? sign * Value(ring[j]) : 0.0;
  }
  // Column edge d of column c: the first period's edges 0 .. N - 1 are the records,
  // the others images of them.
  double ColumnValue(int c, long d) const {
    double sign;
    const int j = Reduce(d, sign);
    // Mirroring the claw type's column also turns its direction round. An antiperiodic image is
    // therefore negated twice and keeps its sign.
    if (j != static_cast<int>(Mod(d)) && m.shape.kind == Period::claw) {
      c = m.shape.n - c - 1;
      sign = -sign;
    }
    return sign * Value(m.x->columnVariables[c][j]);
  }
  // The remainder of a negative number is negative in C++, so the length is added and the
  // remainder taken again: with N = 6, division -1 becomes 11.
  long Mod(long d) const {
    const long twoN = 2L * m.shape.N;
    return ((d % twoN) + twoN) % twoN;
  }
  int Reduce(long d, double& sign) const {
    const long r = Mod(d);
    sign = 1.0;
    if (r < m.shape.N) return static_cast<int>(r);
    if (m.shape.symmetricity != 0) sign = -1.0;
    return static_cast<int>(r - m.shape.N);
  }
  // The record's coefficient and position are both used, so a last ring that repeats ring 0 reads
  // the values of ring 0.
  double Value(const VARIABLE& v) const {
    return v.coefficient * values[static_cast<size_t>(v.position)];
  }

  const Regular& m;
  const std::vector<double>& values;
};

TEST(SlidingVariables, CombinationsAreTheLineIntegralsOfTheInterpolant) {
  std::vector<Shape> shapes;
  for (Period kind : {Period::rotation, Period::claw, Period::translation}) {
    for (int symmetricity : {0, 1}) {
      Shape s;
      s.n = 3;
      s.N = 6;
      s.kind = kind;
      s.symmetricity = symmetricity;
      // So small that random coordinates practically never snap. A larger value would move the
      // ends and spoil the comparison to 1e-12.
      s.fitness = 1e-10;
      shapes.push_back(s);
      s.firstRingFree = 0;  // an excluded end ring
      s.circulating = kind == Period::rotation;
      shapes.push_back(s);
    }
  }
  // A fixed seed repeats the same trials in every run, so a failing one can be looked at again.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const Shape& shape : shapes) {
    Regular m(shape);
    std::vector<double> values(static_cast<size_t>(m.unknowns));
    for (double& v : values) v = 2.0 * unit(random) - 1.0;
    const Interpolant field(m, values);
    const double P = m.x->period, h = m.h();
    for (int trial = 0; trial < 300; ++trial) {
      const int rule = trial % 3;  // ring, column, skew
      // An edge along a ring may lie on any of the n + 1 rings. The other two kinds need a ring
      // above the lower one, so A stays below n.
      const int A = static_cast<int>(unit(random) * (shape.n + (rule == 0 ? 1 : 0)));
      const int B = rule == 0 ? A : (unit(random) < 0.5 ? A + 1 : A);
      const int startRing = rule == 0 || unit(random) < 0.5 ? A : B;
      const int endRing = rule == 0 ? A : (startRing == A ? B : A);
      // Column and skew edges need two different rings. Where the random choice gave the same ring
      // twice, the trial is dropped.
      if (rule != 0 && startRing == endRing) continue;
      // Starts at a quarter period below zero, so negative coordinates are covered too.
      const double a = (2.0 * unit(random) - 0.25) * P;  // first and second period
      const double b = rule == 1 ? a : a + (unit(random) * 5.0 - 2.5) * h;
      // The shift changes with trial % 2 and the kind of edge with trial % 3, so all three kinds
      // are tried both at rest and shifted.
      const double shift = trial % 2 ? (unit(random) * 4.0 - 2.0) * P : 0.0;
      SlidingCombination c;
      m.x->EdgeCombination(edge_position(startRing, a, endRing, b), shift, c, false);
      // The integral knows nothing of shifts. It is taken along the moved edge, which is what the
      // shifted combination has to equal.
      const double expected = field.Integral(a + shift, startRing, b + shift, endRing);
      ASSERT_NEAR(c.Apply(values.data()), expected, 1e-12)
          << "kind " << static_cast<int>(shape.kind) << " symmetricity " << shape.symmetricity
          << " first ring free " << shape.firstRingFree << " rings " << startRing << " - "
          << endRing << " from " << a / h << " h to " << b / h << " h, shift " << shift / h << " h";
    }
  }
}

// A map of every unknown's own record (ring or column, index, division) for the shift
// checks.
struct RecordAt {
  bool ring;
  int index;
  int division;
};

// Leads from a position back to its record. Only divisions 0 to N - 1 are entered, because the
// column end N of a periodic mesh repeats the position of edge 0.
std::map<int, RecordAt> own_records(const Regular& m) {
  std::map<int, RecordAt> at;
  for (int r = 0; r <= m.shape.n; ++r) {
    if (!m.x->ringVariables[r]) continue;
    for (int j = 0; j < m.shape.N; ++j) at.emplace(m.Ring(r, j).position, RecordAt{true, r, j});
  }
  for (int c = 0; c < m.shape.n; ++c) {
    for (int j = 0; j < m.shape.N; ++j) at.emplace(m.Column(c, j).position, RecordAt{false, c, j});
  }
  return at;
}

TEST(SlidingVariables, AShiftMovesEveryTermByItsDivisions) {
  for (Period kind : {Period::rotation, Period::claw}) {
    Shape shape;
    shape.n = 3;
    shape.N = 10;
    shape.kind = kind;
    shape.symmetricity = 1;
    Regular m(shape);
    const std::map<int, RecordAt> at = own_records(m);
    const double h = m.h();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 60; ++trial) {
      const int A = static_cast<int>(unit(random) * shape.n);
      const int B = trial % 3 == 0 ? A : A + 1;
      // With an edge of up to 1.5 h the far end stays at 7.5 h or below, and at 8.5 h after one
      // division of shift. No term crosses the period's end at 10 h, so division + 1 is still a
      // record of the first period.
      const double a = (1.0 + 5.0 * unit(random)) * h;  // divisions 1 .. N - 3
      const double b = trial % 3 == 1 ? a : a + unit(random) * 1.5 * h;
      const Terms rest = m.Terms(A, a, B, b);
      // One division on: each term moves from division d to d + 1.
      Terms moved;
      for (const auto& [position, coefficient] : rest) {
        const RecordAt r = at.at(position);
        const VARIABLE& next =
            r.ring ? m.Ring(r.index, r.division + 1) : m.Column(r.index, r.division + 1);
        moved[next.position] += coefficient * next.coefficient;
      }
      expect_terms(m.Terms(A, a, B, b, h), moved, "one division");
      // One period on: each term moves to its image, negated (antiperiodic), on the
      // mirrored ring or column for the claw type (whose columns also turn round).
      Terms image;
      for (const auto& [position, coefficient] : rest) {
        const RecordAt r = at.at(position);
        const bool claw = kind == Period::claw;
        const VARIABLE& v = r.ring ? m.Ring(claw ? shape.n - r.index : r.index, r.division)
                                   : m.Column(claw ? shape.n - r.index - 1 : r.index, r.division);
        // With n = 3 the claw type sends ring 1 to ring 2 and column 0 to column 2. Its columns
        // change sign for the antiperiodicity and again for their turned direction, so they keep
        // it. The other terms change sign once.
        image[v.position] += (claw && !r.ring ? 1.0 : -1.0) * coefficient;
      }
      expect_terms(m.Terms(A, a, B, b, shape.N * h), image, "one period");
      // Two periods are the identity.
      expect_terms(m.Terms(A, a, B, b, 2 * shape.N * h), rest, "two periods");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Connections between domains

// One domain's own edges on the regular mesh with the table as the sliding potentials
// number it: marked by the own combinations, then the used positions numbered.
void number_own(Regular& m, const std::vector<EDGE_POSITION>& edges, int moving,
                const SlideShiftOf& shiftOf) {
  m.x->edgePositions = std::make_unique<EdgePositionArray>();
  // A list with fixed = 1 is the one that moves: ListShift gives it a shift and leaves a list with
  // 0 at rest.
  m.x->edgePositions->fixed = moving;
  for (const EDGE_POSITION& e : edges) m.x->edgePositions->Append(e);
  m.x->variableTable->Reset(m.x->numVariables);
  // The shift is set before the loop, since it decides on which unknowns the edges land and so
  // which positions are marked.
  m.x->UpdateShift(shiftOf);
  // The potentials are thrown away at the end. Wanted here are the marks that making them leaves
  // in the table.
  VX_Potentials potentials;
  for (int i = 0; i < m.x->edgePositions->Count(); ++i) {
    int slide = -1;
    m.x->EdgeSlidingPotential(i, potentials, &slide);
  }
  m.x->variableTable->NumberUsed();
}

// AddConnectionMesh takes ownership of the list it is given, while the other domain goes on using
// its own, so the positions are copied one by one together with fixed and motion.
std::unique_ptr<EdgePositionArray> copy_of(const EdgePositionArray& list) {
  auto copy = std::make_unique<EdgePositionArray>();
  copy->fixed = list.fixed;
  copy->motion = list.motion;
  for (int i = 0; i < list.Count(); ++i) copy->Append(list[i]);
  return copy;
}

// The bounds from and to are fractions of the period and limit where an edge starts. It can reach
// 0.6 h beyond them.
std::vector<EDGE_POSITION> random_edges(std::mt19937& random, const Regular& m, double from,
                                        double to, int count) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<EDGE_POSITION> edges;
  for (int i = 0; i < count; ++i) {
    EDGE_POSITION e;
    e.edge = i;
    e.startRing = static_cast<int>(unit(random) * m.shape.n);
    // The index picks the kind in turn: along a ring, straight across a column, or skew. The start
    // ring is below n, so the ring after it exists.
    e.endRing = i % 3 == 0 ? e.startRing : e.startRing + 1;
    e.startCoordinate = (from + (to - from) * unit(random)) * m.x->period;
    e.endCoordinate = i % 3 == 1 ? e.startCoordinate : e.startCoordinate + 0.6 * m.h();
    edges.push_back(e);
  }
  return edges;
}

TEST(SlidingVariables, ConnectionsPairTheSameUnknownInBothNumberings) {
  Shape shape;
  shape.n = 3;
  shape.N = 12;
  shape.symmetricity = 1;
  // The period is pi / 4, about 0.785, so this is 0.47 of a period. Rotor edges that start between
  // 0.1 and 0.6 of it land between 0.57 and 1.07, some of them on negated images of the first
  // divisions.
  const double slide = 0.37;  // radians, the rotor's angle
  const SlideShiftOf shiftOf = [slide](const EdgePositionArray&) { return slide; };
  std::mt19937 random(3);
  Regular stator(shape), rotor(shape);
  // The stator covers the whole period, the rotor a part that the slide carries over
  // the period's end.
  number_own(stator, random_edges(random, stator, 0.0, 1.0, 40), 0, shiftOf);
  number_own(rotor, random_edges(random, rotor, 0.1, 0.6, 25), 1, shiftOf);
  // Each side gets only the other's edge positions, not its table. The neighbour's numbers
  // therefore have to be worked out again from the positions and the shift, and must come out as
  // the neighbour itself numbered them. Both lists exist by now, since number_own filled them.
  stator.x->AddConnectionMesh(0, 1, copy_of(*rotor.x->edgePositions));
  rotor.x->AddConnectionMesh(1, 0, copy_of(*stator.x->edgePositions));
  stator.x->MakeConnections(shiftOf);
  rotor.x->MakeConnections(shiftOf);

  // Brute force: every position both domains use, in the order of the own numbering.
  auto pairs = [](const Regular& own, const Regular& other) {
    std::vector<std::pair<int, int>> p;
    const VX_SimpleArray<int>& a = *own.x->variableTable->compactIndex;
    const VX_SimpleArray<int>& b = *other.x->variableTable->compactIndex;
    for (int position = 0; position < a.Count(); ++position) {
      // A compact index of -1 means that the domain does not use the position.
      if (a[position] != -1 && b[position] != -1) p.emplace_back(a[position], b[position]);
    }
    std::sort(p.begin(), p.end());
    return p;
  };
  auto listed = [](const Regular& own) {
    const VX_SlidingConnectionMesh& c = *own.x->connectionMeshes[0];
    EXPECT_EQ(c.ownIndices->Count(), c.neighbourIndices->Count());
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < c.ownIndices->Count(); ++i) {
      // The list is not sorted here, so the comparison below also checks its order, which is the
      // own numbering's.
      EXPECT_TRUE((*c.ownIndices)[i].positive && (*c.neighbourIndices)[i].positive);
      p.emplace_back((*c.ownIndices)[i].index, (*c.neighbourIndices)[i].index);
    }
    return p;
  };
  const auto expected = pairs(stator, rotor);
  // These two bounds keep the test from passing emptily: there must be shared unknowns, and some
  // of the stator's must not be shared.
  EXPECT_GT(expected.size(), 5u);
  EXPECT_LT(expected.size(), static_cast<size_t>(stator.x->variableTable->usedPositions->Count()));
  EXPECT_EQ(listed(stator), expected);
  // The same unknowns seen from the rotor, so the pairs are swapped and follow the rotor's
  // numbering.
  EXPECT_EQ(listed(rotor), pairs(rotor, stator));
  EXPECT_GT(stator.x->variableTable->sharedVariables->Count(), 0);
}

TEST(SlidingVariables, ANeighbourOnOtherUnknownsGivesTwoEmptyLists) {
  Shape shape;
  Regular own(shape);
  std::mt19937 random(8);
  // The own edges end at 0.3 of the period plus 0.6 h at most, which is 3.0 h with 8 divisions.
  number_own(own, random_edges(random, own, 0.0, 0.3, 10), 0, nullptr);
  auto theirs = std::make_unique<EdgePositionArray>();
  EDGE_POSITION far;
  far.startRing = far.endRing = 2;
  // From 4.8 h to 5.6 h on ring 2, so the terms fall on divisions 4 and 5, which the own edges do
  // not reach.
  far.startCoordinate = 0.6 * own.x->period;
  far.endCoordinate = 0.7 * own.x->period;
  theirs->Append(far);
  own.x->AddConnectionMesh(0, 1, std::move(theirs));
  own.x->MakeConnections(nullptr);
  const VX_SlidingConnectionMesh& c = *own.x->connectionMeshes[0];
  // The lists are made even when nothing is shared, so their counts can be read without a test for
  // null.
  ASSERT_NE(c.ownIndices, nullptr);
  EXPECT_EQ(c.ownIndices->Count(), 0);
  EXPECT_EQ(c.neighbourIndices->Count(), 0);
  EXPECT_EQ(own.x->variableTable->sharedVariables->Count(), 0);
}

TEST(SlidingVariables, OnlyAMovingListIsShifted) {
  Shape shape;
  Regular m(shape);
  // The result depends on motion, so the test can tell which list was passed in: 3 gives 0.3 and 2
  // gives 0.2.
  const SlideShiftOf shiftOf = [](const EdgePositionArray& list) { return 0.1 * list.motion; };
  EdgePositionArray stator, rotor;
  rotor.fixed = 1;
  rotor.motion = 3;
  // This list has not been marked as moving, so the shift is exactly 0.
  EXPECT_EQ(VX_SlidingMeshExtruction::ListShift(stator, shiftOf), 0.0);
  EXPECT_DOUBLE_EQ(VX_SlidingMeshExtruction::ListShift(rotor, shiftOf), 0.3);
  m.x->edgePositions = std::make_unique<EdgePositionArray>();
  m.x->edgePositions->fixed = 1;
  m.x->edgePositions->motion = 2;
  m.x->UpdateShift(shiftOf);
  EXPECT_DOUBLE_EQ(m.x->shift, 0.2);
  EXPECT_DOUBLE_EQ(m.x->fitness, 1e-10);
  shape.fitness = 0.02;
  Regular f(shape);
  EXPECT_DOUBLE_EQ(f.x->fitness, 0.02);
  // A fraction of a division above this limit counts as the next division. For 0.02 the limit is
  // 0.9902, and for 0.01 it is 0.9951, which is why 0.999 h snapped to 1 h in the tests above.
  EXPECT_DOUBLE_EQ(f.x->upperSnap, 1.0 - 0.49 * 0.02);
}

}  // namespace
