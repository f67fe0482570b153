#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"

// The geometric tolerance of the run: DISTANCE_JUDGE of the boundary block in metres
// (1e-4 at start) and its square (1e-8). The run's settings hold it (the boundary cards
// write it); every point comparison and every point-on-line or point-on-plane test is
// handed the record and reads it at the moment of the call, since the mesh-set
// pre-processing replaces a zero tolerance by a tenth of the shortest element edge after
// some of the objects that compare points are built. Set both through set_distance_judge.
struct VX_GeometrySettings {
  double distanceJudge = 1e-4;
  double distanceJudgeSquare = 1e-8;
  // The DISTANCE_JUDGE card (number and file) that gave the tolerance, for the stop that
  // refuses it once the meshes show it too large; card 0 when no card gave it.
  int distanceJudgeCard = 0;
  std::string distanceJudgeFile;
  std::string distanceJudgePlace;  // its line in the file, from card_place
};
inline void set_distance_judge(VX_GeometrySettings& geometry, double tolerance) {
  geometry.distanceJudge = tolerance;
  geometry.distanceJudgeSquare = tolerance * tolerance;
}

// Tolerance comparisons of two points. On the first key (in the named order) on which
// the coordinates differ by more than DISTANCE_JUDGE, the result is -1 when b is the
// larger and 1 when b is the smaller; 0 when all three keys agree within the tolerance.
// A difference of exactly the tolerance counts as equal.
//
// These are not strict weak orderings (equality within a tolerance is not transitive),
// so they must never be handed to std::sort or std::qsort: sort with heap_sort or
// VX_QuickSort (basic/VX_Sort.h), which stay inside the array whatever the compare
// function answers, and take the comparison with its tolerance as a VX_RecordCompare.
int compare_points_xyz(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry);
int compare_points_yzx(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry);
int compare_points_zxy(const VX_3dPoint* a, const VX_3dPoint* b,
                       const VX_GeometrySettings& geometry);
// 1 when every coordinate agrees within DISTANCE_JUDGE, else 0.
int points_equal(const VX_3dPoint* a, const VX_3dPoint* b, const VX_GeometrySettings& geometry);

// Scales v to unit length. A vector shorter than the smallest normalised double is
// first scaled by 2^1023 so that tiny but valid directions survive. Returns false and
// sets v to zero when v has no usable length (zero, or not a number).
bool unit_vector(VX_3dVector* v);
// A vector perpendicular to v, built from its two largest components (not normalised;
// zero for the zero vector).
VX_3dVector perpendicular_to(const VX_3dVector* v);

// The infinite straight line through two points.
struct VX_InfiniteLine {
  VX_3dPoint start;
  VX_3dPoint end;
  // True when the point lies closer than DISTANCE_JUDGE to the line. A line whose two
  // points coincide has no direction: every point then has distance 0.
  bool Contains(const VX_3dPoint* point, const VX_GeometrySettings& geometry) const;
};
static_assert(sizeof(VX_InfiniteLine) == 6 * sizeof(double), "a line is six doubles");

// The rotation axis, from (0, 0, 0) to (0, 0, 1).
extern const VX_InfiniteLine z_axis_line;

// True when the squared distance of the point from the line is below the squared
// tolerance. A line whose two points coincide contains no point.
bool point_is_on_line(const VX_3dPoint* point, const VX_InfiniteLine* line,
                      const VX_GeometrySettings& geometry);

// A plane with its own frame: the origin and three unit axes, z the normal, followed
// by the row it was given as: the normal (CX, CY, CZ) and the signed distance C of the
// plane from the global origin along the unit normal (metres).
struct VX_PlaneSurface {
  VX_3dPoint origin;
  VX_3dVector xAxis;
  VX_3dVector yAxis;
  VX_3dVector zAxis;
  double row[4];

  // Sets the origin to the point and the frame to the normal and two in-plane axes.
  // Returns whether the normal had a usable length; when it had none all three axes
  // are zero.
  bool SetFrame(const VX_3dPoint* point, const VX_3dVector* normal);
  // Distance of the point from the plane, metres.
  double DistanceTo(const VX_3dPoint* point) const {
    const VX_3dVector d = *point - origin;
    return std::fabs(vector_dot(&d, &zAxis));
  }
  // The point lies on the plane within DISTANCE_JUDGE.
  bool Contains(const VX_3dPoint* point, const VX_GeometrySettings& geometry) const {
    return DistanceTo(point) < geometry.distanceJudge;
  }
  const VX_3dVector* Normal() const { return &zAxis; }
  // Stores the row and builds the frame from it: the plane of the points x with
  // n . x = c, n the unit vector of (cx, cy, cz), origin c n. A zero normal leaves an
  // all-zero frame; returns whether the normal had a length.
  bool SetRow(double cx, double cy, double cz, double c);
  // Rebuilds the frame from the stored row as SetRow does; a zero normal returns false
  // and leaves the frame as it was.
  bool ResetFrame();
};
static_assert(sizeof(VX_PlaneSurface) == 16 * sizeof(double), "a plane is sixteen doubles");

// The first plane of the list on which every corner of a facet lies within
// DISTANCE_JUDGE. corners are the positions of the facet's nodes in node-list order;
// only the first four are tested (the corners of a quadrilateral; further entries are
// mid-side nodes). Null when the list is null or empty or no plane fits. The returned
// plane belongs to the list.
VX_PlaneSurface* find_plane_of_facet(const VX_3dPoint* corners, int nodeCount,
                                     VX_SimpleArray<VX_PlaneSurface>* planes,
                                     const VX_GeometrySettings& geometry);

// Sets n doubles from p on to 0.
void zero_doubles(double* p, int n);
// 1 when x is neither infinite nor NaN, else 0.
inline int is_finite(double x) { return std::isfinite(x) ? 1 : 0; }

// The run's thread record, made when the program starts. The processes compute on a
// single thread; the count is only reported.
struct VX_ThreadRecord {
  int32_t cleared;      // always 0
  int32_t threadCount;  // 0 until set_number_of_threads sets it
  int32_t reserved;
};
extern VX_ThreadRecord thread_record;

// Caps the record's thread count at requested (0 leaves it; a count not yet set takes
// requested, or 1 when requested is 0) and writes "*** Number of threads= %d
// ***********\n" to "check" when the count is not 1.
void set_number_of_threads(VX_ThreadRecord* record, int requested);
