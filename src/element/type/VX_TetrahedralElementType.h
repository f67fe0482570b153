#pragma once

#include "element/type/VX_SolidElementType.h"

// The tetrahedral shape: reference element x, y, z >= 0, x + y + z <= 1, 4 faces (face
// f opposite node f+1), centre (1/4, 1/4, 1/4); nodes 1 to 4 at the corners and 5 to
// 10 at the edge middles.
class VX_TetrahedralElementType : public VX_SolidElementType {
 public:
  // The shape's linear and selected types, set by select_element_types.
  static const VX_SolidElementType* linear_type;
  static const VX_SolidElementType* selected_type;

  int ShapeCode() const override { return 5; }
  const VX_SolidElementType* LinearType() const override { return linear_type; }
  const VX_SolidElementType* SelectedType() const override { return selected_type; }
  int FaceNodeInward(int face, int i) const override;
  int FaceNodeOutward(int face, int i) const override;

 protected:
  VX_TetrahedralElementType();
  ~VX_TetrahedralElementType() = default;
};

// Reference coordinates of the 10 tetrahedral nodes (three per node).
extern const double tetrahedral_node_coordinates[30];
// Face maps: (s, t) of a triangular face onto the tetrahedron.
void tetrahedral_face_map(int face, double s, double t, double* point);
// The element current pattern of the tetrahedra.
void tetrahedral_current_pattern(int from_face, int to_face, double* values);

// Node functions of the 10-node tetrahedron, with its node and post-file tables.
class TETRA_N10 : public virtual VX_TetrahedralElementType {
 protected:
  TETRA_N10();
  ~TETRA_N10() = default;
};

// The six lowest-order edge functions of the tetrahedra, with their edge table and
// face edges.
class TETRA_E6 : public virtual VX_TetrahedralElementType {
 public:
  int FaceEdgeOutward(int face, int i) const override;
  int FaceEdgeInward(int face, int i) const override;

 protected:
  TETRA_E6();
  ~TETRA_E6() = default;
};
