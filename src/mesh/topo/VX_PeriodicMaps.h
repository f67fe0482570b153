#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/VX_3dVector.h"

// What the mesh needs of a periodic condition of the run: its kind, whether it is
// antiperiodic and the map of a point to its periodic image. The cyclic boundaries of
// the boundary conditions (translational, rotational, claw type, helical) implement it.
class VX_PeriodicMap {
 public:
  virtual ~VX_PeriodicMap() = default;
  // 1 translational, 2 rotational (about the z axis), 3 claw type, 4 helical.
  virtual int Kind() const = 0;
  // The periodic image of a point (metres).
  virtual VX_3dPoint Image(const VX_3dPoint& point) const = 0;
  bool Antiperiodic() const { return symmetricity == 1; }
  // Whether a point is on a pair that the map links both ways: the point and its image
  // are each other's image (a half turn, so that neither face of the sector is the
  // source by the map alone) and do not coincide. Points within tolerance (metres) in
  // every coordinate coincide.
  bool OnMutualPair(const VX_3dPoint& point, double tolerance) const {
    const VX_3dPoint image = Image(point);
    return Coincide(Image(image), point, tolerance) && !Coincide(image, point, tolerance);
  }
  // The role of a point in a pair that the map links both ways: 1 the image, 0 the
  // source; -1 when the point is on no such pair (OnMutualPair). inside is a point of
  // the model next to the point (the centre of an element that holds it).
  //
  // The role is that of the face the point lies on, so that every point of a face has
  // the same one at any angle of the faces, and every copy of a point in any domain the
  // same one, whatever element gives inside: the map is a half turn about an axis
  // parallel to z (through the midpoint of the point and its image), whose two faces
  // lie on one plane through the axis with the model on one side. Seen from the axis, a
  // face with the model turned backwards from it (clockwise about z) is the image, as the
  // face a sector of less than a half turn reaches by turning forward; the other face is
  // the source. A point within tolerance of the axis (a pair of the mirror of a claw-type
  // half turn) is the image when it lies above its partner in z.
  int MutualPairSide(const VX_3dPoint& point, const VX_3dPoint& inside, double tolerance) const {
    if (!OnMutualPair(point, tolerance)) return -1;
    const VX_3dPoint image = Image(point);
    if (std::fabs(point.x - image.x) > tolerance || std::fabs(point.y - image.y) > tolerance) {
      const double mx = 0.5 * (point.x + image.x);
      const double my = 0.5 * (point.y + image.y);
      const double turn = (point.x - mx) * (inside.y - my) - (point.y - my) * (inside.x - mx);
      return turn < 0.0 ? 1 : 0;
    }
    return point.z > image.z ? 1 : 0;
  }

  // 0 periodic, 1 antiperiodic, -1 a condition whose unpaired items stay free.
  int symmetricity = -1;
  // Where the input gives the condition (the line and text of its parameter card), for
  // the messages that refuse its pairing; empty for a condition that no card gives.
  std::string place;
  // What the pairing of this process's mesh made of the condition, for the check that
  // refuses a condition that pairs nothing: the nodes tied to another node (a node that
  // is its own image, on a rotation axis, ties nothing) and the facets paired with their
  // images. The pairing within the mesh sets them; the pairing between the domains adds
  // its own.
  int32_t tiedNodes = 0;
  int32_t pairedFacets = 0;

 private:
  static bool Coincide(const VX_3dPoint& a, const VX_3dPoint& b, double tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
  }
};

// The periodic conditions of the run in input order (not owned here: the boundary
// conditions' list derives from this one and owns them).
class VX_PeriodicMaps {
 public:
  virtual ~VX_PeriodicMaps() = default;
  int Count() const { return static_cast<int>(boundaries.size()); }
  VX_PeriodicMap& operator[](int k) const { return *boundaries[static_cast<size_t>(k)]; }

  std::vector<VX_PeriodicMap*> boundaries;
};
