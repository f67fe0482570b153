// The sliding unknowns of a sliding surface and the interpolation of the domain's sliding
// edges by them (the VX_SlidingMeshExtruction operations after the chain is built).
#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "potential/VX_Potentials.h"

namespace {

// Value of Kind() for a condition whose next period sees the chain reversed: ring r maps to ring n
// - r and column k to column n - k - 1.
constexpr int claw_type_kind = 3;

}  // namespace

void SlidingVariableTable::Reset(int n) {
  VX_CHECK(n >= 0);
  count = n;
  compactIndex->SetCount(n);
  // Refilling every entry, not just newly added ones, drops the marks and numbers of the previous
  // use.
  std::fill(compactIndex->Array(), compactIndex->Array() + n, -1);
  usedPositions->Empty();
  sharedVariables->Empty();
}

int SlidingVariableTable::NumberUsed() {
  usedPositions->Empty();
  int* index = compactIndex->Array();
  int next = 0;
  for (int p = 0; p < compactIndex->Count(); ++p) {
    // A mark is 1 and an unused entry -1. The first number given out is 0, which this test also
    // skips, so a second run without Reset and fresh marks would lose that position.
    if (index[p] <= 0) continue;
    index[p] = next++;
    usedPositions->Append(p);
  }
  return next;
}

void SlidingCombination::Add(int position, double coefficient) {
  if (coefficient == 0.0) return;
  for (int i = 0; i < count; ++i) {
    VARIABLE& term = terms[static_cast<size_t>(i)];
    // A merged term stays in the list even if its coefficients cancel to 0. Count and the position
    // marks therefore still agree, which MakeConnections relies on when it rebuilds a neighbour's
    // numbering from the terms.
    if (term.position == position) {
      term.coefficient += coefficient;
      return;
    }
  }
  const VARIABLE term{position, sliding_variable_name, coefficient};
  // Clear only resets count, so slots left over from a longer combination are overwritten before
  // the vector grows.
  if (count < static_cast<int>(terms.size())) {
    terms[static_cast<size_t>(count)] = term;
  } else {
    terms.push_back(term);
  }
  ++count;
}

double SlidingCombination::Apply(const double* values) const {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const VARIABLE& term = terms[static_cast<size_t>(i)];
    // values is indexed by the raw position, not by the compact number that NumberUsed assigns.
    sum += term.coefficient * values[term.position];
  }
  return sum;
}

int VX_SlidingMeshExtruction::CreateSlidingVariables() {
  VX_CHECK(surfaceData != nullptr && surfaceData->division > 0);
  VX_CHECK(conditions != nullptr && conditions->Count() > 0);
  const int N = surfaceData->division;
  const int n = ChainEdgeCount();
  VX_CHECK(n > 0);
  const int symmetricity = conditions->Condition(0).symmetricity;
  // Counts records, not unknowns: N + 1 per column, and N for each of the n - 1 inner rings and
  // each free end ring. With N = 4, n = 3 and both ends free that is 15 + 16 = 31, while only 28
  // are independent if column edge N repeats an image.
  numVariables = (N + 1) * n + N * (firstRingFree + n + lastRingFree - 1);
  variableBlock.Allocate(static_cast<size_t>(numVariables));
  variablePointers.Allocate(static_cast<size_t>(2 * n + 1));
  ringVariables = variablePointers.get();
  // One pointer block serves both tables: n + 1 ring pointers, then n column pointers.
  columnVariables = ringVariables + n + 1;
  variableTable = std::make_unique<SlidingVariableTable>();
  variableTable->Reset(numVariables);

  VARIABLE* next = variableBlock.get();
  int m = 0;
  for (int k = 0; k <= n; ++k) {
    ringVariables[k] = nullptr;
    if ((k == 0 && !firstRingFree) || (k == n && !lastRingFree)) continue;
    if (k == n && (endSign != 0 || circulating)) {
      const VARIABLE* first = ringVariables[0];
      // The copy needs ring 0 to exist already, so rings are built in increasing k; if ring 0 is
      // excluded, the last ring stays null too.
      if (!first) continue;
      const double sign = endSign != 0 ? endSign : 1.0;
      for (int j = 0; j < N; ++j) {
        next[j] = {first[j].position, sliding_variable_name, sign * first[j].coefficient};
      }
    } else {
      for (int j = 0; j < N; ++j) next[j] = {m++, sliding_variable_name, 1.0};
    }
    ringVariables[k] = next;
    next += N;
  }
  for (int k = 0; k < n; ++k) {
    columnVariables[k] = next;
    // Record N of each column is left for the next loop, because a reversed image may refer to a
    // column with a higher index that has no records yet.
    for (int j = 0; j < N; ++j) next[j] = {m++, sliding_variable_name, 1.0};
    next += N + 1;
  }
  // Column edge N lies on the period's end: the image of column edge 0, or for a
  // claw-type period (whose image runs the chain backwards) of column n - k - 1's edge 0
  // taken against its direction.
  const bool claw = conditions->Condition(0).Kind() == claw_type_kind;
  for (int k = 0; k < n; ++k) {
    VARIABLE& end = columnVariables[k][N];
    if (symmetricity == -1) {
      end = {m++, sliding_variable_name, 1.0};
      continue;
    }
    const VARIABLE& image = columnVariables[claw ? n - k - 1 : k][0];
    double sign = symmetricity != 0 ? -1.0 : 1.0;
    // Reversing the chain flips the column's direction, so an antiperiodic reversed image ends up
    // with +1 and a periodic one with -1.
    if (claw) sign = -sign;
    end = {image.position, sliding_variable_name, sign * image.coefficient};
  }
  // Copied records take space without a new number, so m can stay below numVariables; neither may
  // exceed the allocation.
  VX_CHECK(next <= variableBlock.get() + numVariables && m <= numVariables);
  return m;
}

void VX_SlidingMeshExtruction::SetFitness() {
  const double given = surfaceData ? surfaceData->fitness : 0.0;
  fitness = given == 0.0 ? 1e-10 : given;
  // Both snap bounds derive from fitness, so they have to change together; Snap reads this one for
  // fractions just under 1.
  upperSnap = 1.0 - 0.49 * fitness;
}

double VX_SlidingMeshExtruction::ListShift(const EdgePositionArray& list,
                                           const SlideShiftOf& shiftOf) {
  // Despite its name, a nonzero fixed marks a list whose owner moves. An empty shiftOf also gives
  // 0.
  return list.fixed != 0 && shiftOf ? shiftOf(list) : 0.0;
}

void VX_SlidingMeshExtruction::UpdateShift(const SlideShiftOf& shiftOf) {
  shift = edgePositions ? ListShift(*edgePositions, shiftOf) : 0.0;
  SetFitness();
}

VX_SlidingMeshExtruction::Snapped VX_SlidingMeshExtruction::Snap(double x) const {
  // The cast truncates toward zero, so x must not be negative; EdgeCombination ensures this. With
  // pitch 0.1 and fitness 0.01, x = 0.2999 gives q = 2.999, whose fraction exceeds 0.9951, so it
  // becomes division 3 with fraction 0.
  const double q = x / pitch;
  Snapped s{static_cast<int>(q), 0.0};
  s.fraction = q - s.division;
  if (s.fraction < 0.49 * fitness) {
    s.fraction = 0.0;
  } else if (s.fraction > upperSnap) {
    ++s.division;
    s.fraction = 0.0;
  }
  return s;
}

void VX_SlidingMeshExtruction::RingImage(int& d, int& r, double& sign) const {
  const int N = surfaceData->division;
  sign = 1.0;
  // An upper end may pass two periods, or snap to exactly 2N, so the division is wrapped first.
  // With N = 4, division 9 becomes 1 and stays in the first period, while 6 becomes 2 with the
  // sign and ring of the second period's image.
  d %= 2 * N;
  if (d < N) return;
  d -= N;
  const VX_Cyclic& first = conditions->Condition(0);
  if (first.symmetricity != 0) sign = -1.0;
  if (first.Kind() == claw_type_kind) r = ChainEdgeCount() - r;
}

void VX_SlidingMeshExtruction::AddTerm(const VARIABLE& record, double weight,
                                       SlidingCombination& result, bool mark) {
  const double coefficient = weight * record.coefficient;
  if (coefficient == 0.0) return;
  result.Add(record.position, coefficient);
  // Marks go by position, so a copied record marks the unknown it stands for, not itself.
  if (mark) (*variableTable->compactIndex)[record.position] = 1;
}

void VX_SlidingMeshExtruction::RingEdgeCombination(int r, double a, double b,
                                                   SlidingCombination& result, bool mark) {
  const Snapped sa = Snap(a), sb = Snap(b);
  const double E = a < b ? 1.0 : -1.0;
  const Snapped lower = a < b ? sa : sb;
  const Snapped upper = a < b ? sb : sa;
  // Each division weighs by the part of it that the edge covers, and E gives the direction. From
  // 1.25 to 3.5 divisions the weights are 0.75, 1 and 0.5; for the reverse edge all three are
  // negative.
  for (int d = lower.division; d <= upper.division; ++d) {
    double weight = 1.0;
    if (d == lower.division) {
      weight =
          lower.division == upper.division ? upper.fraction - lower.fraction : 1.0 - lower.fraction;
    } else if (d == upper.division) {
      weight = upper.fraction;
    }
    if (weight == 0.0) continue;
    // RingImage changes its arguments, so copies are passed; the loop counter and the ring must
    // survive for the next division.
    int j = d, ring = r;
    double sign;
    RingImage(j, ring, sign);
    const VARIABLE* records = ringVariables[ring];
    if (records) AddTerm(records[j], weight * sign * E, result, mark);
  }
}

void VX_SlidingMeshExtruction::ColumnEdgeCombination(int A, int B, double a, double b,
                                                     SlidingCombination& result, bool mark) {
  const int n = ChainEdgeCount();
  const int N = surfaceData->division;
  const VX_Cyclic& first = conditions->Condition(0);
  Snapped s = Snap(a);
  int c;
  double F;
  // A node on the axis has no meaningful periodic coordinate, so the position along the period
  // comes from the edge's other node. F is +1 when the edge runs toward the higher ring.
  if (firstOnAxis && A == 0) {
    c = 0;
    F = 1.0;
    s = Snap(b);
  } else if (firstOnAxis && B == 0) {
    c = 0;
    F = -1.0;
  } else {
    F = A < B ? 1.0 : -1.0;
    if (lastOnAxis && A == n) {
      c = n - 1;
      F = -1.0;
      s = Snap(b);
    } else if (lastOnAxis && B == n) {
      c = A;
      F = 1.0;
    } else {
      c = std::min(A, B);
    }
  }
  int d = s.division;
  // With symmetricity -1 column edge N is an unknown of its own, so the column is not folded back
  // into the first period.
  if (first.symmetricity != -1) {
    while (d >= N) {
      d -= N;
      if (first.Kind() == claw_type_kind) {
        c = n - c - 1;
        // Chain reversal and antiperiodicity each flip the sign, so F changes only when exactly
        // one of them applies.
        if (first.symmetricity == 0) F = -F;
      } else if (first.symmetricity != 0) {
        F = -F;
      }
    }
  }
  VX_CHECK(c >= 0 && c < n && d >= 0 && d + (s.fraction != 0.0 ? 1 : 0) <= N);
  const VARIABLE* column = columnVariables[c];
  // Between two columns the edge is interpolated linearly: at 2.25 divisions edge 2 gets 0.75 F
  // and edge 3 gets 0.25 F. For d = N - 1 the second record is edge N, which carries the period's
  // image.
  if (s.fraction != 0.0) {
    AddTerm(column[d], (1.0 - s.fraction) * F, result, mark);
    AddTerm(column[d + 1], s.fraction * F, result, mark);
  } else {
    AddTerm(column[d], F, result, mark);
  }
}

void VX_SlidingMeshExtruction::SkewEdgeCombination(int A, int B, double a, double b,
                                                   SlidingCombination& result, bool mark) {
  const int n = ChainEdgeCount();
  const int N = surfaceData->division;
  const VX_Cyclic& first = conditions->Condition(0);
  const Snapped sa = Snap(a), sb = Snap(b);
  const double w = b > a ? 1.0 : -1.0;
  const Snapped lower = b > a ? sa : sb;
  const Snapped upper = b > a ? sb : sa;
  const int upperRing = b > a ? B : A;
  // Length of the edge in divisions, after snapping both ends; it divides M below, so an empty
  // span returns early.
  const double span = (upper.division - lower.division) - lower.fraction + upper.fraction;
  if (lower.division > upper.division || span <= 0.0) return;
  const int lo = std::min(A, B), hi = std::max(A, B);
  // t is the height between the rings, 0 on lo and 1 on hi, and M is its change per division. The
  // walk goes by increasing coordinate whatever the edge's direction, so w restores the sign.
  const double M = upperRing == hi ? 1.0 / span : -1.0 / span;
  double t = upperRing == hi ? 0.0 : 1.0;
  const bool claw = first.Kind() == claw_type_kind;
  for (int d = lower.division; d <= upper.division; ++d) {
    const double alpha = d == lower.division ? lower.fraction : 0.0;
    const double beta = d == upper.division ? upper.fraction : 1.0;
    const double delta = beta - alpha;
    if (delta == 0.0) continue;
    // The edge is split at division borders. P is the height gained in this piece, R its mean
    // height and Y its mean place within the division. From 0.5 to 1.5 divisions, rising from lo
    // to hi, the first piece has delta 0.5, P 0.5, R 0.25 and Y 0.75: ring lo gets 0.375, ring hi
    // 0.125, column edges 0 and 1 get 0.125 and 0.375.
    const double P = M * delta;
    const double next = t + P;
    const double R = 0.5 * (t + next);
    const double Y = 0.5 * (alpha + beta);
    int j = d % (2 * N);
    int ring1 = lo, ring2 = hi, column = lo;
    double U = w, O = 1.0;
    if (j >= N) {
      j -= N;
      if (first.symmetricity != 0) U = -w;
      if (claw) {
        ring1 = n - lo;
        ring2 = n - hi;
        column = n - lo - 1;
        // The mirrored column runs from the image of hi to the image of lo, so only the column
        // terms take this extra sign; the ring terms keep U.
        O = -1.0;
      }
    }
    if (ringVariables[ring1]) AddTerm(ringVariables[ring1][j], (1.0 - R) * delta * U, result, mark);
    if (ringVariables[ring2]) AddTerm(ringVariables[ring2][j], R * delta * U, result, mark);
    AddTerm(columnVariables[column][j], (1.0 - Y) * P * U * O, result, mark);
    AddTerm(columnVariables[column][j + 1], Y * P * U * O, result, mark);
    t = next;
  }
}

void VX_SlidingMeshExtruction::EdgeCombination(const EDGE_POSITION& position, double by,
                                               SlidingCombination& result, bool mark) {
  const int n = ChainEdgeCount();
  const double twoPeriods = 2.0 * period;
  double a = position.startCoordinate + by;
  double b = position.endCoordinate + by;
  // Into the two periods that the regular mesh spans: neither end below 0, not both at
  // or beyond two periods.
  const double turns = std::floor(std::min(a, b) / twoPeriods);
  a -= turns * twoPeriods;
  b -= turns * twoPeriods;
  while (a < 0.0 || b < 0.0) {
    a += twoPeriods;
    b += twoPeriods;
  }
  while (a >= twoPeriods && b >= twoPeriods) {
    a -= twoPeriods;
    b -= twoPeriods;
  }
  const int A = position.startRing, B = position.endRing;
  VX_CHECK(A >= 0 && A <= n && B >= 0 && B <= n);
  if (A == B) {
    // Also on a ring without unknowns: its divisions add nothing, but their images in
    // the second period may lie on a ring that has unknowns (claw type).
    RingEdgeCombination(A, a, b, result, mark);
    return;
  }
  // An edge within the snap tolerance of a column counts as lying on it. An edge touching the axis
  // goes the same way whatever its coordinates, since the axis node's coordinate says nothing
  // about skew.
  if (fitness * pitch >= std::fabs(a - b) || (firstOnAxis && (A == 0 || B == 0)) ||
      (lastOnAxis && (A == n || B == n))) {
    ColumnEdgeCombination(A, B, a, b, result, mark);
  } else {
    SkewEdgeCombination(A, B, a, b, result, mark);
  }
}

int VX_SlidingMeshExtruction::EdgeSlidingPotential(int i, VX_Potentials& potentials,
                                                   int* slideIndex) {
  VX_CHECK(edgePositions != nullptr && i >= 0 && i < edgePositions->Count());
  const EDGE_POSITION& position = (*edgePositions)[i];
  scratch.Clear();
  // Uses the shift and fitness set by UpdateShift, which must run first. Marking happens here, so
  // all own edges must pass through before NumberUsed numbers the positions.
  EdgeCombination(position, shift, scratch, true);
  const int count = scratch.Count();
  if (count == 0) return -1;
  VX_PotentialRef ref;
  ref = potentials.Extend(ref, count);
  VARIABLE* v = potentials.variables->Array() + potentials.PotentialAt(ref.index).first;
  // The terms are copied out because scratch is reused by the next edge and by MakeConnections.
  for (int k = 0; k < count; ++k) v[k] = scratch[k];
  *slideIndex = ref.index;
  return position.edge;
}

void VX_SlidingMeshExtruction::MakeConnections(const SlideShiftOf& shiftOf) {
  VX_CHECK(variableTable != nullptr);
  SetFitness();
  const int* compact = variableTable->compactIndex->Array();
  const VX_SimpleArray<int>& used = *variableTable->usedPositions;
  for (int domain = 0; domain < numDomains; ++domain) {
    VX_SlidingConnectionMesh* connection = nullptr;
    for (int k = 0; k < connectionMeshes.Count() && !connection; ++k) {
      VX_SlidingConnectionMesh* mesh = connectionMeshes[k];
      if (mesh && mesh->neighbourDomain == domain) connection = mesh;
    }
    if (!connection || !connection->positions) continue;
    const EdgePositionArray& theirs = *connection->positions;
    const double by = ListShift(theirs, shiftOf);
    // Sized by numVariables because it is indexed by position, and refilled for each neighbour so
    // that no marks carry over.
    usedScratch.assign(static_cast<size_t>(numVariables), -1);
    for (int p = 0; p < theirs.Count(); ++p) {
      scratch.Clear();
      EdgeCombination(theirs[p], by, scratch, false);
      for (int k = 0; k < scratch.Count(); ++k) {
        const VARIABLE& term = scratch[k];
        usedScratch[static_cast<size_t>(term.position)] = 1;
        // Terms are appended per neighbour edge, so a position can occur several times, with a
        // different coefficient each time.
        if (compact[term.position] != -1) variableTable->sharedVariables->Append(term);
      }
    }
    int next = 0;
    for (int& mark : usedScratch) {
      // Same increasing order as NumberUsed, so the numbers match those the neighbour gives its
      // own positions, provided both sides use the same shift and fitness.
      if (mark != -1) mark = next++;
    }
    auto own = std::make_unique<VX_SimpleArray<SIGNED_INDEX>>();
    connection->neighbourIndices = std::make_unique<VX_SimpleArray<SIGNED_INDEX>>();
    // Both lists grow together, so entry i of each names one unknown. If this domain uses
    // positions 2, 5, 9 and the neighbour 5, 9, 12, the own list holds 1, 2 and the neighbour list
    // 0, 1.
    for (int k = 0; k < used.Count(); ++k) {
      const int m = usedScratch[static_cast<size_t>(used[k])];
      if (m == -1) continue;
      own->Append(signed_index(k, true));
      connection->neighbourIndices->Append(signed_index(m, true));
    }
    connection->ownIndices = std::move(own);
  }
}
