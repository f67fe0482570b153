/*
 * Converts points, vectors and tensors between local and global axes, and finds or makes the
 * systems that hold those axes. The base class carries the origin, axes and flags; subclasses
 * override the transforms, so shared steps such as MakeAlignedCoordinate reach the right rule by
 * virtual call. For a cylindrical system a caller first takes cos and sin from AngleAt, then hands
 * that pair to the vector or tensor transform. Lookups answer id 0 with the built-in global system
 * and search coordinate_systems for other ids.
 */
#include "basic/VX_Coordinate.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"

namespace {

VX_GlobalCoordinate the_global_coordinate;

// Sets the axes of out to a frame whose z axis is g (global components): the x axis is
// the unit vector perpendicular to g in the plane of g's largest components.
void set_frame_along(VX_Coordinate* out, const VX_3dVector& g) {
  // g is taken unscaled, so the frame is orthonormal only when g is a unit vector.
  out->ez = g;
  // The branch keeps the divisor away from zero: for a unit g with |g.z| at most 0.5, x and y
  // together have a length of at least 0.86. g = (0, 0, 1) gives ex = (1, 0, 0); g = (1, 0, 0)
  // gives ex = (0, 1, 0).
  if (std::fabs(g.z) > 0.5) {
    const double length = std::sqrt(g.z * g.z + g.x * g.x);
    out->ex = {g.z / length, 0.0, -g.x / length};
  } else {
    const double length = std::sqrt(g.y * g.y + g.x * g.x);
    out->ex = {-g.y / length, g.x / length, 0.0};
  }
  vector_cross(&out->ez, &out->ex, &out->ey);
  out->type = 1;
}

// Cartesian rule with the system's axes.
VX_3dVector axes_to_global(const VX_Coordinate& c, const VX_3dVector& v) {
  return v.x * c.ex + v.y * c.ey + v.z * c.ez;
}

// Dot products undo axes_to_global only because the axes are orthonormal, which makes the
// transpose the inverse.
VX_3dVector global_to_axes(const VX_Coordinate& c, const VX_3dVector& v) {
  return {vector_dot(&v, &c.ex), vector_dot(&v, &c.ey), vector_dot(&v, &c.ez)};
}

}  // namespace

VX_GlobalCoordinate* const global_coordinate = &the_global_coordinate;
VX_Coordinates* coordinate_systems = nullptr;

VX_Coordinate::VX_Coordinate(int id, int type, const VX_3dPoint& origin)
    : type(type), origin(origin), ex{1.0, 0.0, 0.0}, ey{0.0, 1.0, 0.0}, ez{0.0, 0.0, 1.0} {
  this->id = id;
}

VX_Coordinate::VX_Coordinate(const VX_Coordinate& other)
    : VX_IdObject(other),
      type(other.type),
      origin(other.origin),
      ex(other.ex),
      ey(other.ey),
      ez(other.ez),
      symmetry(other.symmetry ? new SYMMETRY_FLAGS(*other.symmetry) : nullptr) {}

VX_Coordinate& VX_Coordinate::operator=(const VX_Coordinate& other) {
  if (this == &other) return *this;
  id = other.id;
  type = other.type;
  origin = other.origin;
  ex = other.ex;
  ey = other.ey;
  ez = other.ez;
  if (other.symmetry) {
    // Reuses the existing flags block if there is one, so the two systems never share a pointer
    // that both destructors would delete.
    SetSymmetry(*other.symmetry);
  } else {
    delete symmetry;
    symmetry = nullptr;
  }
  return *this;
}

VX_Coordinate::~VX_Coordinate() { delete symmetry; }

// A subclass without its own Clone ends the process here; vx_check_failed does not return, so no
// value is needed.
VX_Coordinate* VX_Coordinate::Clone() const { VX_UNSUPPORTED(); }

// The pair (1, 0) means no turn, so callers can ask for the angle without testing the kind of
// system.
void VX_Coordinate::AngleAt(const VX_3dPoint*, double* cosine, double* sine) const {
  *cosine = 1.0;
  *sine = 0.0;
}

void VX_Coordinate::TransformTensor(const double*, double*, const double*) const {
  VX_UNSUPPORTED();
}

void VX_Coordinate::LocalToGlobalVector(VX_3dVector*, const VX_3dVector*, const double*) const {
  VX_UNSUPPORTED();
}

void VX_Coordinate::LocalToGlobalPoint(VX_3dPoint* out, const VX_3dPoint* p) const {
  *out = origin + axes_to_global(*this, *p);
}

void VX_Coordinate::GlobalToLocalVector(VX_3dVector*, const VX_3dVector*, const double*) const {
  VX_UNSUPPORTED();
}

void VX_Coordinate::GlobalToLocalPoint(VX_3dPoint* out, const VX_3dPoint* p) const {
  *out = global_to_axes(*this, *p - origin);
}

VX_Coordinate* VX_Coordinate::DirectionFrame(VX_3dVector*) const { VX_UNSUPPORTED(); }

void VX_Coordinate::FrameAt(const VX_3dPoint*, const VX_3dVector*,
                            VX_CartecianCoordinate* out) const {
  *out = *this;
}

// For ez = (0, 0, 2) and ex = (1, 0, 1), ez becomes (0, 0, 1), the part of ex along it is 1, and
// ex becomes (1, 0, 0) with ey = (0, 1, 0). ez must be scaled first, because the projection
// assumes unit length.
bool VX_Coordinate::Orthonormalize() {
  const double zLength = vector_length(&ez);
  ez = (1.0 / zLength) * ez;
  ex = ex - vector_dot(&ex, &ez) * ez;
  const double xLength = vector_length(&ex);
  ex = (1.0 / xLength) * ex;
  vector_cross(&ez, &ex, &ey);
  // The lengths are tested only after the divisions, so on false the axes may already hold
  // infinities or NaN; a NaN length fails the comparison too.
  return zLength > 0.0 && std::isfinite(zLength) && xLength > 0.0 && std::isfinite(xLength);
}

// Theta is in radians: (2, pi/2, 1) becomes the local point (0, 2, 1) before the axes and origin
// are applied.
void VX_Coordinate::CylindricalToGlobal(VX_3dPoint* point) const {
  const double r = point->x;
  const double theta = point->y;
  const VX_3dPoint local = {r * std::cos(theta), r * std::sin(theta), point->z};
  *point = origin + axes_to_global(*this, local);
}

void VX_Coordinate::GlobalToCylindrical(VX_3dPoint* point) const {
  VX_3dPoint local;
  GlobalToLocalPoint(&local, point);
  *point = {std::sqrt(local.x * local.x + local.y * local.y), std::atan2(local.y, local.x),
            local.z};
}

void VX_Coordinate::MakeAlignedCoordinate(const VX_3dVector* vector, const double* angle,
                                          VX_CartecianCoordinate* out) const {
  VX_3dVector g;
  // The virtual call decides what the components mean; a cylindrical system reads angle here, so
  // it must not be null for one. The turn keeps lengths, so a unit vector in gives the unit vector
  // set_frame_along needs.
  LocalToGlobalVector(&g, vector, angle);
  set_frame_along(out, g);
}

void VX_Coordinate::SetSymmetry(const SYMMETRY_FLAGS& flags) {
  if (symmetry) {
    *symmetry = flags;
  } else {
    symmetry = new SYMMETRY_FLAGS(flags);
  }
}

void VX_CartecianCoordinate::TransformTensor(const double* local, double* global,
                                             const double*) const {
  transform_tensor(ex, ey, ez, local, global);
}

void VX_CartecianCoordinate::LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                                                 const double*) const {
  *out = axes_to_global(*this, *v);
}

void VX_CartecianCoordinate::GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                                                 const double*) const {
  *out = global_to_axes(*this, *v);
}

// Id, origin and flags carry over to the new frame. In a system with global axes, direction (1, 0,
// 0) gives ez = (1, 0, 0), ex = (0, 1, 0) and ey = (0, 0, 1). The direction must have unit length.
VX_Coordinate* VX_CartecianCoordinate::DirectionFrame(VX_3dVector* direction) const {
  // Always a cartesian system, also for the global system: the copy of a global
  // system would ignore the new axes.
  VX_CartecianCoordinate* frame =
      new VX_CartecianCoordinate(static_cast<const VX_Coordinate&>(*this));
  VX_3dVector g;
  // Must run before direction is overwritten below; the null angle is fine because cartesian
  // transforms ignore it.
  LocalToGlobalVector(&g, direction, nullptr);
  set_frame_along(frame, g);
  *direction = {0.0, 0.0, 1.0};
  return frame;
}

void VX_CylindricalCoordinate::AngleAt(const VX_3dPoint* point, double* cosine,
                                       double* sine) const {
  const VX_3dVector d = *point - origin;
  const double x = vector_dot(&d, &ex);
  const double y = vector_dot(&d, &ey);
  const double r = std::sqrt(x * x + y * y);
  // On the axis the division would be 0/0, so the radial direction is taken as ex. Elsewhere x = 3
  // and y = 4 give r = 5, cos 0.6 and sin 0.8.
  if (r == 0.0) {
    *cosine = 1.0;
    *sine = 0.0;
  } else {
    *cosine = x / r;
    *sine = y / r;
  }
}

void VX_CylindricalCoordinate::TransformTensor(const double* local, double* global,
                                               const double* angle) const {
  const double c = angle[0];
  const double s = angle[1];
  // The first two arguments are the radial and tangential directions at the point; with cos 0 and
  // sin 1 they are ey and -ex.
  transform_tensor(c * ex + s * ey, c * ey - s * ex, ez, local, global);
}

void VX_CylindricalCoordinate::LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                                                   const double* angle) const {
  const double c = angle[0];
  const double s = angle[1];
  // Turns (r, theta) components into the fixed ex, ey components: a purely radial (1, 0, 0) at cos
  // 0.6 and sin 0.8 becomes (0.6, 0.8, 0).
  const VX_3dVector turned = {v->x * c - v->y * s, v->x * s + v->y * c, v->z};
  *out = axes_to_global(*this, turned);
}

void VX_CylindricalCoordinate::GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                                                   const double* angle) const {
  const double c = angle[0];
  const double s = angle[1];
  const VX_3dVector a = global_to_axes(*this, *v);
  *out = {c * a.x + s * a.y, c * a.y - s * a.x, a.z};
}

void VX_CylindricalCoordinate::FrameAt(const VX_3dPoint* point, const VX_3dVector* localVector,
                                       VX_CartecianCoordinate* out) const {
  double angle[2];
  AngleAt(point, &angle[0], &angle[1]);
  VX_3dVector g;
  LocalToGlobalVector(&g, localVector, angle);
  *out = *this;
  // Has to follow the copy, which would otherwise overwrite the new axes; it also changes the
  // copied cylindrical type to cartesian.
  set_frame_along(out, g);
}

void VX_GlobalCoordinate::TransformTensor(const double* local, double* global,
                                          const double*) const {
  for (int i = 0; i < 9; ++i) global[i] = local[i];
}

void VX_GlobalCoordinate::LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                                              const double*) const {
  *out = *v;
}

void VX_GlobalCoordinate::LocalToGlobalPoint(VX_3dPoint* out, const VX_3dPoint* p) const {
  *out = *p;
}

void VX_GlobalCoordinate::GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                                              const double*) const {
  *out = *v;
}

void VX_GlobalCoordinate::GlobalToLocalPoint(VX_3dPoint* out, const VX_3dPoint* p) const {
  *out = *p;
}

// Id 0 is answered before the list is searched, so a listed system with id 0 is never returned.
// Null entries are skipped, and the first match wins.
VX_Coordinate* coordinate_or_null(int id) {
  if (id == 0) return global_coordinate;
  if (coordinate_systems) {
    for (int i = 0; i < coordinate_systems->Count(); ++i) {
      VX_Coordinate* c = (*coordinate_systems)[i];
      if (c && c->id == id) return c;
    }
  }
  return nullptr;
}

VX_Coordinate* find_coordinate(int id, const std::string& asker) {
  if (VX_Coordinate* c = coordinate_or_null(id)) return c;
  // The shorter message serves callers that cannot name the card field; both stops end the job, so
  // a caller that gets control back has a non-null system.
  if (asker.empty()) {
    stop_runf(1, StopLog::errors_and_check, "**** Coordinate ID %d is not found. *******\n", id);
  }
  stop_runf(1, StopLog::errors_and_check,
            "**** Coordinate ID %d is not found (the %s): no COORDINATE card has this ID. "
            "*******\n",
            id, asker.c_str());
}

VX_Coordinate* create_axis_coordinate(double x0, double y0, double z0, double ax, double ay,
                                      double az) {
  // The comparisons are exact and need no unit length: axis (0, 0, 5) at the origin gives the
  // global system, while (0, 0, -1) or any offset origin gets its own.
  if (x0 == 0.0 && y0 == 0.0 && z0 == 0.0 && ax == 0.0 && ay == 0.0 && az > 0.0) {
    return global_coordinate;
  }
  // The object is built inside a named block, so its release takes an explicit destructor call and
  // named_free with the same name.
  void* block = named_calloc(1, sizeof(VX_CartecianCoordinate), "VX_Coordinate");
  VX_CartecianCoordinate* axis = new (block) VX_CartecianCoordinate(0, {x0, y0, z0});
  axis->ez = {ax, ay, az};
  // The starting ex must not be parallel to ez, so y replaces x when the axis lies along x: (2, 0,
  // 0) ends as ez = (1, 0, 0), ex = (0, 1, 0), ey = (0, 0, 1).
  axis->ex = (ay != 0.0 || az != 0.0) ? VX_3dVector{1.0, 0.0, 0.0} : VX_3dVector{0.0, 1.0, 0.0};
  const bool usable = axis->Orthonormalize();
  // A zero axis ends up here; the block is given back before the check ends the process.
  if (!usable) release_axis_coordinate(axis);
  VX_CHECK(usable);
  return axis;
}

void release_axis_coordinate(VX_Coordinate* coordinate) {
  if (!coordinate || coordinate == global_coordinate) return;
  // The virtual destructor frees the flags and must run while the block is still allocated.
  coordinate->~VX_Coordinate();
  named_free(coordinate, "VX_Coordinate");
}
