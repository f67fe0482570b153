#pragma once

#include <string>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "basic/VX_Symmetry.h"

class VX_CartecianCoordinate;

// A local coordinate system: an origin and three orthonormal unit axes in global
// components (ey = ez x ex), with optional mirror flags. Positions are in metres.
//
// Vector and tensor transforms take an "angle": the pair {cos, sin} that AngleAt
// gives at a point. Only cylindrical systems use it (their radial and tangential
// directions turn with the point); the others ignore it and accept null.
// Transforms may write their result over their input.
class VX_Coordinate : public VX_IdObject {
 public:
  ~VX_Coordinate() override;

  // A new system of the same class with equal fields and its own copy of the flags;
  // owned by the caller.
  virtual VX_Coordinate* Clone() const;
  // cos and sin of the point's angle about the local z axis (cylindrical systems);
  // the other systems answer cos 1 and sin 0.
  virtual void AngleAt(const VX_3dPoint* point, double* cosine, double* sine) const;
  // global = B local B^T for tensors of nine values, row-major, where the columns of
  // B are the global images of the local unit vectors.
  virtual void TransformTensor(const double* local, double* global, const double* angle) const;
  virtual void LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                                   const double* angle) const;
  // origin + px ex + py ey + pz ez (local cartesian components, also for cylindrical
  // systems).
  virtual void LocalToGlobalPoint(VX_3dPoint* out, const VX_3dPoint* p) const;
  virtual void GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                                   const double* angle) const;
  virtual void GlobalToLocalPoint(VX_3dPoint* out, const VX_3dPoint* p) const;
  // A new system, owned by the caller, whose z axis is the given local direction
  // (cartesian systems; the direction is then replaced by (0, 0, 1), its components
  // in the new system), or a plain clone (cylindrical systems, direction unchanged).
  virtual VX_Coordinate* DirectionFrame(VX_3dVector* direction) const;
  // Makes out the cartesian frame of this system at the point along the local
  // vector (cylindrical systems), or a copy of this system (the others).
  virtual void FrameAt(const VX_3dPoint* point, const VX_3dVector* localVector,
                       VX_CartecianCoordinate* out) const;
  virtual int IsCylindrical() const { return 0; }

  // Makes the axes orthonormal: ez is normalised, ex loses its part along ez and is
  // normalised, ey = ez x ex. Returns false when ez has no length or ex is parallel to
  // ez (the axes are then not usable).
  bool Orthonormalize();
  // (r, theta, z) in place to the global point origin + r cos ex + r sin ey + z ez.
  void CylindricalToGlobal(VX_3dPoint* point) const;
  // A global point in place to (r, theta, z) about the local z axis; theta in (-pi, pi].
  void GlobalToCylindrical(VX_3dPoint* point) const;
  // Sets the axes of out (and its type to cartesian) so that its z axis is the local
  // vector turned to global at the angle; out's origin, id and flags are not changed.
  void MakeAlignedCoordinate(const VX_3dVector* vector, const double* angle,
                             VX_CartecianCoordinate* out) const;
  // Gives the system its own copy of the flags, replacing any it had.
  void SetSymmetry(const SYMMETRY_FLAGS& flags);

  int type;  // 1 cartesian, 2 cylindrical, 0 the global system
  VX_3dPoint origin;
  VX_3dVector ex;
  VX_3dVector ey;
  VX_3dVector ez;
  SYMMETRY_FLAGS* symmetry = nullptr;  // owned; null when the system has no flags

 protected:
  // Global axes; the class sets the type.
  VX_Coordinate(int id, int type, const VX_3dPoint& origin);
  // Copies every field; the flags are copied, not shared.
  VX_Coordinate(const VX_Coordinate& other);
  VX_Coordinate& operator=(const VX_Coordinate& other);
};

class VX_CartecianCoordinate : public VX_Coordinate {
 public:
  explicit VX_CartecianCoordinate(int id = 0, const VX_3dPoint& origin = {0.0, 0.0, 0.0})
      : VX_Coordinate(id, 1, origin) {}
  // A copy of any system's fields (the type is kept).
  explicit VX_CartecianCoordinate(const VX_Coordinate& other) : VX_Coordinate(other) {}
  VX_CartecianCoordinate(const VX_CartecianCoordinate& other) : VX_Coordinate(other) {}
  VX_CartecianCoordinate& operator=(const VX_Coordinate& other) {
    VX_Coordinate::operator=(other);
    return *this;
  }
  VX_CartecianCoordinate& operator=(const VX_CartecianCoordinate& other) {
    VX_Coordinate::operator=(other);
    return *this;
  }

  VX_Coordinate* Clone() const override { return new VX_CartecianCoordinate(*this); }
  void TransformTensor(const double* local, double* global, const double* angle) const override;
  void LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  void GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  VX_Coordinate* DirectionFrame(VX_3dVector* direction) const override;
};

// A cylindrical system: vectors and tensors have (r, theta, z) components at the
// angle of the point where they are taken; points keep local cartesian components.
class VX_CylindricalCoordinate : public VX_Coordinate {
 public:
  explicit VX_CylindricalCoordinate(int id = 0, const VX_3dPoint& origin = {0.0, 0.0, 0.0})
      : VX_Coordinate(id, 2, origin) {}
  VX_CylindricalCoordinate(const VX_CylindricalCoordinate& other) : VX_Coordinate(other) {}

  VX_Coordinate* Clone() const override { return new VX_CylindricalCoordinate(*this); }
  // cos 1 and sin 0 on the axis.
  void AngleAt(const VX_3dPoint* point, double* cosine, double* sine) const override;
  void TransformTensor(const double* local, double* global, const double* angle) const override;
  void LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  void GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  VX_Coordinate* DirectionFrame(VX_3dVector*) const override { return Clone(); }
  void FrameAt(const VX_3dPoint* point, const VX_3dVector* localVector,
               VX_CartecianCoordinate* out) const override;
  int IsCylindrical() const override { return 1; }
};

// The built-in global system (id 0, type 0, global axes): every transform copies.
class VX_GlobalCoordinate : public VX_CartecianCoordinate {
 public:
  VX_GlobalCoordinate() { type = 0; }
  VX_GlobalCoordinate(const VX_GlobalCoordinate& other) : VX_CartecianCoordinate(other) {}

  VX_Coordinate* Clone() const override { return new VX_GlobalCoordinate(*this); }
  void TransformTensor(const double* local, double* global, const double* angle) const override;
  void LocalToGlobalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  void LocalToGlobalPoint(VX_3dPoint* out, const VX_3dPoint* p) const override;
  void GlobalToLocalVector(VX_3dVector* out, const VX_3dVector* v,
                           const double* angle) const override;
  void GlobalToLocalPoint(VX_3dPoint* out, const VX_3dPoint* p) const override;
};

// The systems of the COORDINATE cards; owns them.
class VX_Coordinates : public VX_PointerArray<VX_Coordinate> {
 public:
  explicit VX_Coordinates(int capacity) { SetCapacity(capacity); }
};

// The global system; exists for the whole run.
extern VX_GlobalCoordinate* const global_coordinate;
// The systems of the input; null when there are none. Owned by the program.
extern VX_Coordinates* coordinate_systems;

// The system with the id: 0 is global_coordinate, otherwise the first system of
// coordinate_systems with that id. An unknown id writes "**** Coordinate ID %d is not
// found. *******\n" to "stderr" and "check" and stops the job with code 1; a non-empty
// asker names the card field that gave the id ("COORD_ID of MOTION 1, Line 40 of file
// input, ...") in "**** Coordinate ID %d is not found (the ASKER): no COORDINATE card
// has this ID. *******\n".
VX_Coordinate* find_coordinate(int id, const std::string& asker = std::string());
// The coordinate system of that ID, or nullptr where no card defines it.
VX_Coordinate* coordinate_or_null(int id);

// The system of a rotation axis through (x0, y0, z0) along (ax, ay, az):
// global_coordinate when the axis is the global z axis (origin 0, axis (0, 0, a > 0)),
// otherwise a new cartesian system (id 0) with that origin and z axis, taken through
// the named allocator as "VX_Coordinate". Release it with release_axis_coordinate
// (never with delete). The axis must not be zero.
VX_Coordinate* create_axis_coordinate(double x0, double y0, double z0, double ax, double ay,
                                      double az);
// Releases a system made by create_axis_coordinate; global_coordinate and null are
// left alone.
void release_axis_coordinate(VX_Coordinate* coordinate);
