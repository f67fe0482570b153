// Figures of the sliding-edge interpolation: 10^4 edge positions (ring, column and skewed
// edges, a third each, spread over two periods) on a regular sliding mesh of 20 chain edges
// and 180 divisions are expressed in sliding unknowns, as the sliding potentials do at every
// change of slide: the combinations alone, then with their potentials built and the used
// unknowns numbered. Prints the microseconds per position and the heap allocations once the
// tables exist. The goal is under 2 us a position with no allocation per term.
#include <cstdio>
#include <memory>
#include <random>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "basic/VX_Geometry.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "potential/VX_Potentials.h"

int main() {
  constexpr int kPositions = 10000;
  constexpr int kChainEdges = 20;
  constexpr int kRepeats = 50;
  auto conditions = std::make_unique<VX_PeriodicConditions>();
  conditions->Append(std::make_unique<VX_RotationalPeriodicBoundary>(1, 90.0));
  SlideSurfaceData data;
  data.division = 180;
  const VX_BoundarySettings boundary;
  const VX_GeometrySettings geometry;
  VX_SlidingMeshExtruction x(1, nullptr, 1, conditions.get(), &data, boundary, geometry);
  for (int k = 0; k < kChainEdges; ++k) {
    SimpleMesh::Edge e;
    e.edge = k;
    e.start = k;
    e.end = k + 1;
    x.surfaceEdges->Append(e);
  }
  conditions->Condition(0).PeriodicKind(x.coordinateKind, x.period);
  x.pitch = x.period / data.division;
  x.firstRingFree = x.lastRingFree = 1;
  const int unknowns = x.CreateSlidingVariables();

  std::mt19937 random(1);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  x.edgePositions = std::make_unique<EdgePositionArray>();
  x.edgePositions->fixed = 1;
  for (int i = 0; i < kPositions; ++i) {
    EDGE_POSITION p;
    p.edge = i;
    p.startRing = static_cast<int>(unit(random) * kChainEdges);
    p.endRing = i % 3 == 0 ? p.startRing : p.startRing + 1;
    p.startCoordinate = 2.0 * x.period * unit(random);
    p.endCoordinate = p.startCoordinate + (i % 3 == 1 ? 0.0 : 0.7 * x.pitch);
    x.edgePositions->Append(p);
  }
  const SlideShiftOf shiftOf = [](const EdgePositionArray&) { return 0.01; };
  x.UpdateShift(shiftOf);

  SlidingCombination combination;
  double checksum = 0.0;
  // One pass first, so the combination's storage has its size.
  for (int i = 0; i < kPositions; ++i) {
    combination.Clear();
    x.EdgeCombination((*x.edgePositions)[i], x.shift, combination, false);
  }
  long long before = vxbench::heap_allocations.load();
  const double alone = vxbench::seconds([&] {
    for (int r = 0; r < kRepeats; ++r) {
      for (int i = 0; i < kPositions; ++i) {
        combination.Clear();
        x.EdgeCombination((*x.edgePositions)[i], x.shift, combination, false);
        checksum += combination.Count();
      }
    }
  });
  const long long allocationsAlone = vxbench::heap_allocations.load() - before;

  VX_Potentials potentials;
  std::unique_ptr<int[]> slide(new int[kPositions]);
  long long allocationsBuilt = 0;
  const double built = vxbench::seconds([&] {
    for (int r = 0; r < kRepeats; ++r) {
      potentials.potentials->Empty();
      potentials.variables->Empty();
      if (r == 1) before = vxbench::heap_allocations.load();
      x.variableTable->Reset(x.numVariables);
      for (int i = 0; i < kPositions; ++i) {
        slide[static_cast<size_t>(i)] = -1;
        x.EdgeSlidingPotential(i, potentials, &slide[static_cast<size_t>(i)]);
      }
      checksum += x.variableTable->NumberUsed();
    }
    allocationsBuilt = vxbench::heap_allocations.load() - before;
  });
  std::printf(
      "positions %d  sliding unknowns %d  combination %.3f us  with potentials and numbering "
      "%.3f us  allocations after the first pass %lld, %lld  (checksum %.0f, %d variables)\n",
      kPositions, unknowns, 1e6 * alone / (kRepeats * kPositions),
      1e6 * built / (kRepeats * kPositions), allocationsAlone, allocationsBuilt, checksum,
      potentials.NumVariableRecords());
  return 0;
}
