// Figures of the rigid-motion transforms: one motion that turns about a tilted axis and
// translates, applied to 10^7 points (move_point, then inverse_motion_point) and to as
// many vectors (rotate_vector_by_motion). The goal is under 20 ns a transformed point:
// update_motions takes cos and sin once, the transforms take no trigonometric function
// and allocate nothing.
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "basic/VX_Coordinate.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/motion/VX_Motion.h"

int main() {
  constexpr int kPoints = 10000000;
  std::vector<VX_3dPoint> points(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    points[static_cast<size_t>(i)] = {1e-3 * (i % 1000), 1e-3 * ((i / 1000) % 1000), 1e-3 * i};
  }
  VX_Coordinate* axis = create_axis_coordinate(0.1, 0.2, 0.0, 0.3, 0.0, 1.0);
  TIME_EVOLUTION turning;
  turning.function = std::make_unique<VX_SimpleFunction>();
  static_cast<VX_SimpleFunction*>(turning.function.get())->C1 = 30.0;
  motion_table.motions.Allocate(1);
  MOTION& motion = motion_table.motions[0];
  motion.PHI = &turning;
  motion.axis = axis;
  update_motions(1.0);
  motion.x = 0.01;

  const long long before = vxbench::heap_allocations.load();
  const double move = vxbench::seconds([&] {
    for (VX_3dPoint& p : points) move_point(&p, &motion);
  });
  const double inverse = vxbench::seconds([&] {
    for (VX_3dPoint& p : points) inverse_motion_point(&p, &motion, &p);
  });
  const double turn = vxbench::seconds([&] {
    for (VX_3dPoint& p : points) rotate_vector_by_motion(&p, &motion);
  });
  const long long allocations = vxbench::heap_allocations.load() - before;
  double sum = 0.0;
  for (const VX_3dPoint& p : points) sum += p.x + p.y + p.z;
  std::printf(
      "points %d  move_point %.2f ns  inverse_motion_point %.2f ns  "
      "rotate_vector_by_motion %.2f ns  allocations %lld  (checksum %.6e)\n",
      kPoints, 1e9 * move / kPoints, 1e9 * inverse / kPoints, 1e9 * turn / kPoints, allocations,
      sum);
  motion_table.Clear();
  release_axis_coordinate(axis);
  return 0;
}
