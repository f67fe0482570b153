/*
 * Compares points within a tolerance, builds unit vectors and plane frames, and tests points
 * against lines and planes. The point comparisons share one three-key routine and differ in the
 * order of the coordinates. A plane's row goes through ResetFrame into SetFrame, which gets its
 * axes from unit_vector and perpendicular_to; the plane search then tests facet corners against
 * those frames. The thread record is separate global state.
 */
#include "basic/VX_Geometry.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "basic/VX_Error.h"

const VX_InfiniteLine z_axis_line = {{0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}};

VX_ThreadRecord thread_record = {0, 0, 0};

namespace {

// -1, 1 or 0 for one key: b above, below or within the tolerance of a.
inline int compare_key(double a, double b, double tolerance) {
  if (b > a + tolerance) return -1;
  if (b < a - tolerance) return 1;
  return 0;
}

// A later key counts only when the earlier ones tie: with tolerance 1e-4, a = (0, 0, 0) and b =
// (0.00005, 1, 0) tie in x, and y then gives -1.
inline int compare_keys(double a0, double b0, double a1, double b1, double a2, double b2,
                        const VX_GeometrySettings& geometry) {
  const double tolerance = geometry.distanceJudge;
  int result = compare_key(a0, b0, tolerance);
  if (result != 0) return result;
  result = compare_key(a1, b1, tolerance);
  if (result != 0) return result;
  return compare_key(a2, b2, tolerance);
}

}  // namespace

int compare_points_xyz(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry) {
  return compare_keys(a->x, b->x, a->y, b->y, a->z, b->z, geometry);
}

int compare_points_yzx(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry) {
  return compare_keys(a->y, b->y, a->z, b->z, a->x, b->x, geometry);
}

int compare_points_zxy(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry) {
  return compare_keys(a->z, b->z, a->x, b->x, a->y, b->y, geometry);
}

int points_equal(const VX_3dPoint* a, const VX_3dPoint* b, const VX_GeometrySettings& geometry) {
  return compare_points_xyz(a, b, geometry) == 0 ? 1 : 0;
}

bool unit_vector(VX_3dVector* v) {
  const double square = vector_dot(v, v);
  if (square >= DBL_MIN && square <= DBL_MAX) {
    const double length = std::sqrt(square);
    *v = (1.0 / length) * *v;
    return true;
  }
  // The squares of components below about 1e-154 underflow (to a subnormal that keeps
  // few digits, or to 0) and those above about 1e154 overflow, so such a vector cannot
  // be measured as it is: divided by its largest component it measures between 1 and
  // sqrt 3.
  const bool finite = std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
  const double largest = std::fmax(std::fmax(std::fabs(v->x), std::fabs(v->y)), std::fabs(v->z));
  // fmax skips NaN, so (NaN, 1, 0) has largest 1 and it is the finite test that turns it away.
  if (finite && largest > 0.0) {
    VX_3dVector scaled = {v->x / largest, v->y / largest, v->z / largest};
    const double length = vector_length(&scaled);
    *v = (1.0 / length) * scaled;
    return true;
  }
  vector_zero(v);
  return false;
}

// Drops a smallest component, swaps the other two and negates one, so the dot product with v
// cancels: (1, 2, 3) gives (0, 3, -2), and 2 * 3 - 3 * 2 = 0.
VX_3dVector perpendicular_to(const VX_3dVector* v) {
  const double ax = std::fabs(v->x);
  const double ay = std::fabs(v->y);
  const double az = std::fabs(v->z);
  if (ay > ax) {
    if (az > ay) return {0.0, v->z, -v->y};
    if (az >= ax) return {0.0, -v->z, v->y};
    return {v->y, -v->x, 0.0};
  }
  if (az > ax) return {v->z, 0.0, -v->x};
  if (az > ay) return {-v->z, 0.0, v->x};
  return {-v->y, v->x, 0.0};
}

bool VX_InfiniteLine::Contains(const VX_3dPoint* point, const VX_GeometrySettings& geometry) const {
  VX_3dVector u = end - start;
  // With u of unit length, the length of the cross product below is the perpendicular distance
  // itself.
  unit_vector(&u);
  const VX_3dVector r = *point - start;
  VX_3dVector n;
  vector_cross(&u, &r, &n);
  return vector_length(&n) < geometry.distanceJudge;
}

bool point_is_on_line(const VX_3dPoint* point, const VX_InfiniteLine* line,
                      const VX_GeometrySettings& geometry) {
  const VX_3dVector w = line->end - line->start;
  const VX_3dVector r = line->start - *point;
  const double wr = vector_dot(&w, &r);
  // The squared distance to start less the squared projection on w; dividing by w . w spares
  // normalising w. For the z axis and point (3, 0, 5) this is 34 - 25 = 9. Coinciding end points
  // give 0 / 0, and the NaN fails the comparison.
  const double s = vector_dot(&r, &r) - wr * wr / vector_dot(&w, &w);
  return s < geometry.distanceJudgeSquare;
}

bool VX_PlaneSurface::SetFrame(const VX_3dPoint* point, const VX_3dVector* normal) {
  origin = *point;
  zAxis = *normal;
  // Kept now, since the later unit_vector calls overwrite nothing here but report on the derived
  // axes, not on the normal.
  const bool usable = unit_vector(&zAxis);
  xAxis = perpendicular_to(&zAxis);
  unit_vector(&xAxis);
  vector_cross(&zAxis, &xAxis, &yAxis);
  unit_vector(&yAxis);
  return usable;
}

bool VX_PlaneSurface::SetRow(double cx, double cy, double cz, double c) {
  row[0] = cx;
  row[1] = cy;
  row[2] = cz;
  row[3] = c;
  // A failed ResetFrame leaves the old frame in place, so it is cleared here lest it outlive its
  // row.
  if (ResetFrame()) return true;
  origin = {0.0, 0.0, 0.0};
  vector_zero(&xAxis);
  vector_zero(&yAxis);
  vector_zero(&zAxis);
  return false;
}

bool VX_PlaneSurface::ResetFrame() {
  VX_3dVector n = {row[0], row[1], row[2]};
  const double square = vector_dot(&n, &n);
  if (square >= DBL_MIN && square <= DBL_MAX) {
    const double length = std::sqrt(square);
    // n still has its given length, so one division makes the origin c times the unit normal: row
    // (0, 0, 2, 3) gives 1.5 * (0, 0, 2) = (0, 0, 3).
    const VX_3dPoint point = (row[3] / length) * n;
    return SetFrame(&point, &n);
  }
  // A normal whose square underflows or overflows still has a direction (unit_vector).
  if (!unit_vector(&n)) return false;
  const VX_3dPoint point = row[3] * n;
  return SetFrame(&point, &n);
}

VX_PlaneSurface* find_plane_of_facet(const VX_3dPoint* corners, int nodeCount,
                                     VX_SimpleArray<VX_PlaneSurface>* planes,
                                     const VX_GeometrySettings& geometry) {
  if (!planes) return nullptr;
  const int tested = nodeCount < 4 ? nodeCount : 4;
  for (int i = 0; i < planes->Count(); ++i) {
    VX_PlaneSurface& plane = (*planes)[i];
    bool fits = true;
    for (int k = 0; k < tested && fits; ++k) fits = plane.Contains(&corners[k], geometry);
    if (fits) return &plane;
  }
  return nullptr;
}

void zero_doubles(double* p, int n) {
  for (int i = 0; i < n; ++i) p[i] = 0.0;
}

// Once set, the count can fall but not rise: requests of 4, 8 and 2 in turn leave 4, 4 and 2.
void set_number_of_threads(VX_ThreadRecord* record, int requested) {
  if (requested != 0) {
    if (record->threadCount == 0 || requested < record->threadCount) record->threadCount = requested;
  } else if (record->threadCount == 0) {
    record->threadCount = 1;
  }
  if (record->threadCount != 1 && check_stream) {
    std::fprintf(check_stream, "*** Number of threads= %d ***********\n", record->threadCount);
  }
}
