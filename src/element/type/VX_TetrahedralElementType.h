#pragma once

#include "element/type/VX_SolidElementType.h"

// The tetrahedral shape: reference element x, y, z >= 0, x + y + z <= 1, 4 faces (face
// f opposite node f+1), centre (1/4, 1/4, 1/4); nodes 1 to 4 at the corners and 5 to
// 10 at the edge middles.
class VX_TetrahedralElementType : public VX_ElementShape<VX_SolidElementType, 5> {
 protected:
  VX_TetrahedralElementType();
  ~VX_TetrahedralElementType() = default;
};

// Barycentric coordinates L1 = 1 - xi - eta - zeta, L2 = xi, L3 = eta, L4 = zeta.
void tetrahedral_barycentric(double xi, double eta, double zeta, double* L);
// Reference gradients of L1 .. L4: (-1, -1, -1), (1, 0, 0), (0, 1, 0), (0, 0, 1).
extern const double tetrahedral_barycentric_gradients[4][3];
// Reference coordinates of the 10 tetrahedral nodes (three per node).
extern const double tetrahedral_node_coordinates[30];
// Face maps: (s, t) of a triangular face onto the tetrahedron.
void tetrahedral_face_map(int face, double s, double t, double* point);
// The element current pattern of the tetrahedra.
void tetrahedral_current_pattern(int from_face, int to_face, double* values);

// Node functions of the 10-node tetrahedron, with its node and post-file tables:
// corners N_i = L_i (2 L_i - 1), the middle of edge (i, j) N = 4 L_i L_j.
class TETRA_N10 : public virtual VX_TetrahedralElementType {
 public:
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 protected:
  TETRA_N10();
  ~TETRA_N10() = default;
};

// The six lowest-order (Whitney) edge functions of the tetrahedra, with their edge
// table and face edges: for edge (i, j), W = L_i grad L_j - L_j grad L_i with curl
// 2 grad L_i x grad L_j. Each has a unit tangential integral along its own edge and
// none along the others.
class TETRA_E6 : public virtual VX_TetrahedralElementType {
 public:
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override;
  void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                 double* C) const override;

 protected:
  TETRA_E6();
  ~TETRA_E6() = default;
};
