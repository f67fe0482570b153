#pragma once

#include <initializer_list>
#include <memory>

#include "element/type/VX_ElementType.h"

class VX_FacetElementType;
class VX_MetricSolidRef;
class VX_Mesh;

// Thin-conductor test of a type without one: never holds.
int no_thin_test(const double* values, int k, double criterion, int* kind, int* partner);

// A volume element type. Reference coordinates are (xi, eta, zeta). G is the 3 x 3
// gradient matrix of an element point: row k is the global gradient of reference
// coordinate k (G = J^-T). Evaluations write into caller-supplied arrays and allocate
// nothing: they run at every integration point of every element.
//
// Slots without a behaviour of their own fail the consistency check "false" until a
// type supplies them. The solid registry has ten entries: the nine solid types, the
// ten-node tetrahedron twice.
class VX_SolidElementType : public VX_ElementTypeRegistry<VX_SolidElementType, 10> {
 public:
  // What a failed lookup of an entry that was not created reports.
  static constexpr const char* kMissingEntry = "solid_registry[index] != nullptr";

  // Value of every node's shape function: N[num_nodes].
  virtual void ShapeFunctions(double xi, double eta, double zeta, double* N) const;
  // (dN/dxi, dN/deta, dN/dzeta) of node 1, then node 2, ...: dN[3 * num_nodes].
  virtual void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const;
  // Global vector of every edge function, the covariant image of its reference form:
  // W[3 * num_edges].
  virtual void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                             double* W) const;
  // Global curl of every edge function: C[3 * num_edges].
  virtual void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                         double* C) const;
  // Adds the children of one element to the mesh's solid array; the caller removes
  // the parent.
  virtual void Refine(VX_MetricSolidRef& element, VX_Mesh& mesh) const;
  // The first-order type and the type chosen by the element-order settings for the
  // shape; null until select_element_types has run.
  virtual const VX_SolidElementType* LinearType() const = 0;
  virtual const VX_SolidElementType* SelectedType() const = 0;
  // 1-based local node of position i (0-based) of face `face` (0-based), listed so that
  // the right-hand normal points into, respectively out of, the element. Corners come
  // first, then the face's mid-side nodes in the order of the face type's nodes.
  int FaceNodeInward(int face, int i) const { return face_nodes_inward[face][i]; }
  int FaceNodeOutward(int face, int i) const { return face_nodes_outward[face][i]; }
  // Signed 1-based local edge joining the face nodes of facet edge i (the face type's
  // edge table) with the face nodes in outward, respectively inward, order; negative
  // when the element edge runs from the facet edge's end node to its start node.
  int FaceEdgeOutward(int face, int i) const { return face_edges_outward[face][i]; }
  int FaceEdgeInward(int face, int i) const { return face_edges_inward[face][i]; }

  // Reference coordinates of node i (0-based): three doubles.
  const double* NodeCoordinates(int i) const;
  // The number of node ids of the type's entry in the native mesh file.
  int FileNodeCount() const { return post_node_count; }

  // Covariant mapping of reference edge vectors, in place: W holds the reference
  // components (w1, w2, w3) of every edge and receives w1 g1 + w2 g2 + w3 g3, g_k the
  // rows of G.
  static void CovariantEdgeFunctions(int count, const double G[3][3], double* W);
  // The matching mapping of reference curls, in place: C holds (c1, c2, c3) of every
  // edge and receives c1 (g2 x g3) + c2 (g3 x g1) + c3 (g1 x g2), that is
  // J^T c / det J.
  static void CovariantEdgeCurls(int count, const double G[3][3], double* C);

  // Widths of the rows of the face tables.
  static constexpr int kFaceNodeColumns = 8;
  static constexpr int kFaceEdgeColumns = 6;

  int num_faces = 0;
  // Facet type of every face (num_faces entries); null for a type without faces.
  std::unique_ptr<const VX_FacetElementType*[]> face_types;
  // The face tables behind FaceNodeInward ... FaceEdgeInward, one row per face: the
  // node tables belong to the shape, the edge tables to the edge functions.
  const int (*face_nodes_inward)[kFaceNodeColumns] = nullptr;
  const int (*face_nodes_outward)[kFaceNodeColumns] = nullptr;
  const int (*face_edges_outward)[kFaceEdgeColumns] = nullptr;
  const int (*face_edges_inward)[kFaceEdgeColumns] = nullptr;
  // Edge values of a unit element current entering by face `from_face` and leaving by
  // `to_face` (1-based); null when the type has none.
  void (*current_pattern)(int from_face, int to_face, double* values) = nullptr;
  // Maps reference point (s, t) of face `face` (0-based) to the solid's reference
  // coordinates; a face out of range leaves `point` unchanged.
  void (*face_map)(int face, double s, double t, double* point) = nullptr;
  int unknowns_per_edge = 1;
  // True when, within one element, every point gives the same G and the same edge curls
  // to the bit: the shape derivatives are constants (an affine map) and the edge
  // functions are of the first order. A quantity formed from the curls alone may then be
  // formed at an element's first point and kept for its others.
  bool constant_edge_curls = false;
  // Number of node ids a post file and the native mesh file write per element.
  int post_node_count = 0;
  // Number of valid test indices k of thin_test.
  int thin_test_count = 0;
  // Thin-conductor test k over one value per edge against the thin-element ratio
  // criterion (thin_criterion of the element settings): sets kind and partner and
  // returns non-zero when the test holds.
  int (*thin_test)(const double* values, int k, double criterion, int* kind,
                   int* partner) = no_thin_test;

  // Records the type's node, edge and face sizes and its shape under its registry
  // index in the mesh library's element-type table, which the mesh code reads. Done
  // once the type is fully constructed.
  void RecordSizes() const;

  // The cross products of the rows g_k of G: g2 x g3, g3 x g1, g1 x g2. Inline, as the
  // evaluation of B at many points forms it at each.
  static void GradientCrossProducts(const double G[3][3], double cross[3][3]) {
    // Row k is G[k + 1] x G[k + 2] (indices cyclic), written out for constant indices.
    const auto product = [&cross](int k, const double* a, const double* b) {
      cross[k][0] = a[1] * b[2] - a[2] * b[1];
      cross[k][1] = a[2] * b[0] - a[0] * b[2];
      cross[k][2] = a[0] * b[1] - a[1] * b[0];
    };
    product(0, G[1], G[2]);
    product(1, G[2], G[0]);
    product(2, G[0], G[1]);
  }

 protected:
  VX_SolidElementType() = default;
  ~VX_SolidElementType() = default;
  // Sets the shape's faces: their count and their node tables.
  void SetFaces(int count, const int (*inward)[kFaceNodeColumns],
                const int (*outward)[kFaceNodeColumns]);
  // Sets the edge table and the face edge tables of the edge functions.
  void SetEdges(int count, const int (*table)[2], const int (*outward)[kFaceEdgeColumns],
                const int (*inward)[kFaceEdgeColumns]);
  // Makes face_types and fills it with the facet types of faces 0, 1, ...
  void SetFaceTypes(std::initializer_list<const VX_FacetElementType*> types);
  // Sets the node lists and codes of the post files and the native mesh file, `count`
  // node ids per element.
  void SetFileTables(int count, const int* post_order, const int* femap_order,
                     const int* mirvo_order, int ideas, int femap, int noryx) {
    post_node_count = count;
    VX_ElementType::SetFileTables(post_order, femap_order, mirvo_order, ideas, femap, noryx);
  }
};

// Writes P(to_face) - P(from_face) into values[0 .. num_edges). Row k - 1 of `rows`
// holds P(k): up to two signed 1-based edges with unit values, 0 for none; P(1) is
// empty and faces outside 2 .. num_faces add nothing.
void apply_current_pattern(const int (*rows)[2], int num_faces, int num_edges, int from_face,
                           int to_face, double* values);
