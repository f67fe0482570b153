/*
 * Common behaviour of the volume element types: setters through which shape and edge classes
 * install their tables, mappings of reference edge vectors and curls to global ones, and the
 * hand-over of a finished type's sizes to the mesh library's table. Order matters. SetFaces
 * supplies the count that SetFaceTypes checks, and VX_Singleton registers a type before
 * RecordSizes stores its entry under the registry index.
 */
#include "element/type/VX_SolidElementType.h"

#include "basic/VX_Check.h"
#include "element/type/VX_FacetElementType.h"
#include "mesh/data/VX_ElementTypeTable.h"

// Leaves kind and partner untouched. As the default of thin_test it lets the pointer be called
// without a null test.
int no_thin_test(const double*, int, double, int*, int*) { return 0; }

// Reference coordinates of a node. The index is checked: mesh code reads the node
// tables with indices taken from files, and a bad index would read beyond the table
// of the type.
const double* VX_SolidElementType::NodeCoordinates(int i) const {
  VX_CHECK(i >= 0);
  VX_CHECK(i<NumNodes());
  return node_coordinates + 3 * i;
}

// Keeps the pointers without copying the rows, so the tables must live as long as the type.
void VX_SolidElementType::SetFaces(int count, const int (*inward)[kFaceNodeColumns],
                                   const int (*outward)[kFaceNodeColumns]) {
  num_faces = count;
  face_nodes_inward = inward;
  face_nodes_outward = outward;
}

// Takes the outward table before the inward one, the reverse of SetFaces. Both have the same type,
// so exchanged arguments would compile and give wrong edge signs.
void VX_SolidElementType::SetEdges(int count, const int (*table)[2],
                                   const int (*outward)[kFaceEdgeColumns],
                                   const int (*inward)[kFaceEdgeColumns]) {
  num_edges = count;
  edge_table = table;
  face_edges_outward = outward;
  face_edges_inward = inward;
}

// Needs num_faces from SetFaces first. The array holds plain pointers and does not own the facet
// types.
void VX_SolidElementType::SetFaceTypes(std::initializer_list<const VX_FacetElementType*> types) {
  VX_CHECK(static_cast<int>(types.size()) == num_faces);
  face_types = std::make_unique<const VX_FacetElementType*[]>(static_cast<size_t>(num_faces));
  for (int f = 0; f < num_faces; ++f) face_types[f] = types.begin()[f];
}

// The cross products depend only on G and are formed once for all edges. With G twice the identity
// a reference curl (1, 0, 0) becomes (4, 0, 0), while CovariantEdgeFunctions only doubles a
// vector.
void VX_SolidElementType::CovariantEdgeCurls(int count, const double G[3][3], double* C) {
  double cross[3][3];
  GradientCrossProducts(G, cross);
  for (int e = 0; e < count; ++e) {
    double* c = C + 3 * e;
    // The components are copied first because the loop overwrites them while later components
    // still need them.
    const double c1 = c[0], c2 = c[1], c3 = c[2];
    for (int m = 0; m < 3; ++m) c[m] = c1 * cross[0][m] + c2 * cross[1][m] + c3 * cross[2][m];
  }
}

// Slots that each type supplies; until it does, using one stops the process.
void VX_SolidElementType::ShapeFunctions(double, double, double, double*) const {
  VX_UNSUPPORTED();
}

void VX_SolidElementType::ShapeDerivatives(double, double, double, double*) const {
  VX_UNSUPPORTED();
}

void VX_SolidElementType::EdgeFunctions(double, double, double, const double[3][3],
                                        double*) const {
  VX_UNSUPPORTED();
}

void VX_SolidElementType::EdgeCurls(double, double, double, const double[3][3], double*) const {
  VX_UNSUPPORTED();
}

void VX_SolidElementType::Refine(VX_MetricSolidRef&, VX_Mesh&) const { VX_UNSUPPORTED(); }

void VX_SolidElementType::CovariantEdgeFunctions(int count, const double G[3][3], double* W) {
  for (int e = 0; e < count; ++e) {
    double* w = W + 3 * e;
    const double w1 = w[0], w2 = w[1], w3 = w[2];
    for (int m = 0; m < 3; ++m) w[m] = w1 * G[0][m] + w2 * G[1][m] + w3 * G[2][m];
  }
}

// With the tetrahedron's rows, from face 2 to face 3 adds -1 to edge 6 (row entry -6) and, the
// sign turned twice, +1 to edge 5. Equal faces cancel to zeros.
void apply_current_pattern(const int (*rows)[2], int num_faces, int num_edges, int from_face,
                           int to_face, double* values) {
  for (int e = 0; e < num_edges; ++e) values[e] = 0.0;
  const auto add = [&](int face, double c) {
    // Also keeps the index face - 1 inside `rows`.
    if (face < 2 || face > num_faces) return;
    for (int edge : rows[face - 1]) {
      if (edge > 0) values[edge - 1] += c;
      if (edge < 0) values[-edge - 1] -= c;
    }
  };
  add(to_face, 1.0);
  add(from_face, -1.0);
}

// Runs on the complete object, so Name and ShapeFunctions reach the overrides of the concrete
// type. A type with nodes must have a centre, a known shape code and its own ShapeFunctions, or
// the process stops here.
void VX_SolidElementType::RecordSizes() const {
  if (num_nodes <= 0) return;  // a type without nodes has nothing to record
  VX_SolidTypeSizes sizes;
  sizes.nodes = num_nodes;
  sizes.edges = num_edges;
  sizes.edgeNodes = edge_table;
  sizes.name = Name();
  sizes.shortName = short_name;
  // Faces of one solid may be of different types, so the largest node and edge counts are sought
  // over all of them.
  for (int f = 0; face_types && f < num_faces; ++f) {
    if (face_types[f]->NumNodes() > sizes.faceNodes) sizes.faceNodes = face_types[f]->NumNodes();
    if (face_types[f]->NumEdges() > sizes.faceEdges) sizes.faceEdges = face_types[f]->NumEdges();
  }
  if (face_types) {
    VX_CHECK_SIZE(num_faces, VX_SolidTypeSizes::maxFaces);
    sizes.faces = num_faces;
    for (int f = 0; f < num_faces; ++f) {
      const VX_FacetElementType* face = face_types[f];
      // Checked before the copies below, which fill one table row per face.
      VX_CHECK(face->NumNodes() <= VX_SolidTypeSizes::maxFaceNodes &&
               face->NumEdges() <= VX_SolidTypeSizes::maxFaceEdges);
      sizes.faceType[f] = face->RegistryIndex();
      sizes.faceCorners[f] = face->NumSides();
      sizes.faceNodeCount[f] = face->NumNodes();
      sizes.faceEdgeCount[f] = face->NumEdges();
      for (int i = 0; i < face->NumNodes(); ++i) sizes.faceNodeTable[f][i] = FaceNodeOutward(f, i);
      for (int i = 0; i < face->NumEdges(); ++i) sizes.faceEdgeTable[f][i] = FaceEdgeOutward(f, i);
    }
  }
  switch (ShapeCode()) {
    case 5: sizes.shape = VX_SolidShape::tetrahedron; break;
    case 6: sizes.shape = VX_SolidShape::pyramid; break;
    case 4: sizes.shape = VX_SolidShape::prism; break;
    case 3: sizes.shape = VX_SolidShape::hexahedron; break;
    default: VX_UNSUPPORTED();
  }
  // Both conditions must hold before the call: it reads three centre coordinates and writes one
  // weight per node.
  VX_CHECK(num_nodes <= VX_SolidTypeSizes::maxNodes && centre != nullptr);
  ShapeFunctions(centre[0], centre[1], centre[2], sizes.centreWeights);
  element_type_table.SetSolid(registry_index, sizes);
}
