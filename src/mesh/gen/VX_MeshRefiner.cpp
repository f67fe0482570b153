#include "mesh/gen/VX_MeshRefiner.h"

#include <climits>

#include "basic/VX_CylindricalMap.h"
#include "basic/VX_Error.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace {

// A new node of a refined element: the mean of `count` parent nodes (0-based local
// numbers): 2 for an edge midpoint, 4 for a face or quadrilateral centre, 8 for the
// centre of a hexahedron.
struct NewNode {
  int count;
  int parents[8];
};

// How one element type is refined. Node slots 0 .. nodes-1 are the parent's nodes,
// slot nodes + m the m-th new node; every child lists `nodes` slots.
struct ChildTable {
  int nodes;
  int newNodeCount;
  const NewNode* newNodes;
  int children;
  const int* childSlots;  // children rows of nodes slots
};

constexpr int kMaxSlots = 27;

// HEXA_N8E12: the 12 edge midpoints in the order of the type's edge table, the 6 face
// centres in face order (outward node order), the cell centre. Child k covers octant k
// of the reference cube, (-,-,-), (+,-,-), (-,+,-), (+,+,-), then the same with +zeta,
// with its nodes in the parent's node order.
const NewNode hexahedron_new_nodes[] = {
    {2, {0, 1}},       {2, {3, 2}},       {2, {7, 6}},       {2, {4, 5}},
    {2, {0, 3}},       {2, {4, 7}},       {2, {5, 6}},       {2, {1, 2}},
    {2, {0, 4}},       {2, {1, 5}},       {2, {2, 6}},       {2, {3, 7}},
    {4, {0, 3, 2, 1}}, {4, {4, 5, 6, 7}}, {4, {0, 1, 5, 4}}, {4, {1, 2, 6, 5}},
    {4, {3, 7, 6, 2}}, {4, {0, 4, 7, 3}}, {8, {0, 1, 2, 3, 4, 5, 6, 7}}};
const int hexahedron_children[8 * 8] = {
    0,  8,  20, 12, 16, 22, 26, 25,  //
    8,  1,  15, 20, 22, 17, 23, 26,  //
    12, 20, 9,  3,  25, 26, 24, 19,  //
    20, 15, 2,  9,  26, 23, 18, 24,  //
    16, 22, 26, 25, 4,  11, 21, 13,  //
    22, 17, 23, 26, 11, 5,  14, 21,  //
    25, 26, 24, 19, 13, 21, 10, 7,   //
    26, 23, 18, 24, 21, 14, 6,  10};

// PRISM_N6E9: the 9 edge midpoints in edge-table order, the centres of the three
// quadrilateral faces; three corner prisms and the middle one of the lower layer, then
// the upper layer likewise.
const NewNode prism_new_nodes[] = {
    {2, {0, 1}}, {2, {1, 2}}, {2, {2, 0}}, {2, {3, 4}},       {2, {4, 5}},       {2, {5, 3}},
    {2, {0, 3}}, {2, {1, 4}}, {2, {2, 5}}, {4, {0, 1, 4, 3}}, {4, {1, 2, 5, 4}}, {4, {2, 0, 3, 5}}};
const int prism_children[8 * 6] = {
    0,  6,  8,  12, 15, 17,  //
    1,  7,  6,  13, 16, 15,  //
    2,  8,  7,  14, 17, 16,  //
    6,  7,  8,  15, 16, 17,  //
    12, 15, 17, 3,  9,  11,  //
    13, 16, 15, 4,  10, 9,   //
    14, 17, 16, 5,  11, 10,  //
    15, 16, 17, 9,  10, 11};

// QUAD_N4E4: the 4 edge midpoints in edge-table order, the centre; quadrants (-,-),
// (+,-), (-,+), (+,+).
const NewNode quadrilateral_new_nodes[] = {
    {2, {0, 1}}, {2, {3, 2}}, {2, {0, 3}}, {2, {1, 2}}, {4, {0, 1, 2, 3}}};
const int quadrilateral_children[4 * 4] = {
    0, 4, 8, 6,  //
    4, 1, 7, 8,  //
    6, 8, 5, 3,  //
    8, 7, 2, 5};

// TRIANGLE_N3E3: the 3 edge midpoints; the corner triangles at nodes 1, 2, 3, then the
// middle one.
const NewNode triangle_new_nodes[] = {{2, {0, 1}}, {2, {1, 2}}, {2, {2, 0}}};
const int triangle_children[4 * 3] = {
    0, 3, 5,  //
    1, 4, 3,  //
    2, 5, 4,  //
    3, 4, 5};

const NewNode line_new_nodes[] = {{2, {0, 1}}};
const int line_children[2 * 2] = {0, 2, 2, 1};

const ChildTable hexahedron_table = {8, 19, hexahedron_new_nodes, 8, hexahedron_children};
const ChildTable prism_table = {6, 12, prism_new_nodes, 8, prism_children};
const ChildTable quadrilateral_table = {4, 5, quadrilateral_new_nodes, 4, quadrilateral_children};
const ChildTable triangle_table = {3, 3, triangle_new_nodes, 4, triangle_children};
const ChildTable line_table = {2, 1, line_new_nodes, 2, line_children};

const ChildTable* solid_child_table(const VX_SolidTypeSizes& type) {
  if (type.shape == VX_SolidShape::hexahedron && type.nodes == 8 && type.edges == 12) {
    return &hexahedron_table;
  }
  if (type.shape == VX_SolidShape::prism && type.nodes == 6 && type.edges == 9) {
    return &prism_table;
  }
  return nullptr;
}

const ChildTable* facet_child_table(const VX_FacetTypeSizes& type) {
  if (type.nodes == 4 && type.edges == 4) return &quadrilateral_table;
  if (type.nodes == 3 && type.edges == 3) return &triangle_table;
  return nullptr;
}

[[noreturn]] __attribute__((cold, noinline)) void no_child_table(const char* kind, const char* type,
                                                                  int typeIndex, int id) {
  stop_runf(1, StopLog::errors_and_check,
            "%s element type %s (type index %d) of %s Element(%d) cannot be refined: REFINE "
            "refines only HEXA_N8E12, PRISM_N6E9, QUAD_N4E4, TRIANGLE_N3E3 and line elements.\n"
            " Job stops.\n",
            kind, type ? type : "?", typeIndex, kind, id);
}

[[noreturn]] __attribute__((cold, noinline)) void degenerate_edge(const VX_NodeArray& nodes,
                                                                   const char* kind, int id,
                                                                   int node) {
  stop_runf(1, StopLog::errors_and_check,
            "An edge of %s Element(%d) joins Node(%d) to itself; it cannot be refined.\n"
            " Job stops.\n",
            kind, id, nodes[node].id);
}

// The mean of the parent nodes in the modified cylindrical map, when the map suits them;
// false leaves the Cartesian mean.
bool cylindrical_mean(const VX_NodeArray& nodes, const int* sorted, int count,
                      const VX_GeometrySettings& geometry, VX_Node* candidate) {
  VX_3dPoint parents[8];
  double weights[8];
  for (int k = 0; k < count; ++k) {
    const VX_Node& n = nodes[sorted[k]];
    parents[k] = {n.x, n.y, n.z};
    weights[k] = 1.0 / count;
  }
  if (!cylindrical_map_suits(parents, count, geometry)) return false;
  const VX_3dPoint p = cylindrical_weighted_point(parents, weights, count);
  candidate->x = p.x;
  candidate->y = p.y;
  candidate->z = p.z;
  return true;
}

// Makes the new nodes of one element whose parent nodes are in slots[0 .. nodes-1],
// writing their indices after them. Each is the mean of its parent nodes summed in
// ascending node-index order (scaling by 1/2, 1/4, 1/8 is exact), so that every element
// sharing the edge or face computes the same bits; for curved cells in the cylindrical
// map where it suits them.
void make_new_nodes(VX_NodeArray& nodes, const ChildTable& table, int* slots, const char* kind,
                    int id, const VX_GeometrySettings& geometry, bool curvedCells) {
  for (int m = 0; m < table.newNodeCount; ++m) {
    const NewNode& rule = table.newNodes[m];
    int sorted[8];
    for (int k = 0; k < rule.count; ++k) {
      const int node = slots[rule.parents[k]];
      int p = k;
      for (; p > 0 && sorted[p - 1] > node; --p) sorted[p] = sorted[p - 1];
      sorted[p] = node;
    }
    if (rule.count == 2 && sorted[0] == sorted[1]) degenerate_edge(nodes, kind, id, sorted[0]);
    double x = 0.0, y = 0.0, z = 0.0;
    for (int k = 0; k < rule.count; ++k) {
      const VX_Node& n = nodes[sorted[k]];
      x += n.x;
      y += n.y;
      z += n.z;
    }
    const double scale = 1.0 / rule.count;
    VX_Node candidate;
    if (!curvedCells || !cylindrical_mean(nodes, sorted, rule.count, geometry, &candidate)) {
      candidate.x = x * scale;
      candidate.y = y * scale;
      candidate.z = z * scale;
    }
    slots[table.nodes + m] = nodes.AddUniqueNode(candidate, geometry);
  }
}

// Appends the children of one element to the array: consecutive ids above the array's
// highest one, the parent's type field and property.
template <class T>
void append_children(VX_ElementArray<T>& array, const ChildTable& table, const int* slots,
                     int type, int property) {
  for (int c = 0; c < table.children; ++c) {
    VX_CHECK(array.max < INT_MAX);
    int* list = array.Append(array.max + 1, type, property, table.nodes);
    const int* row = table.childSlots + c * table.nodes;
    for (int j = 0; j < table.nodes; ++j) list[j] = slots[row[j]];
  }
}

// The array's id range becomes that of the ids it holds (empty without elements).
template <class T>
void reset_id_range(VX_ElementArray<T>& array) {
  array.min = INT_MAX;
  array.max = 0;
  for (int i = 0; i < array.Count(); ++i) array.Widen(array[i].id);
}

// The parent node indices of element i into slots.
template <class T>
void copy_parent_nodes(const VX_ElementArray<T>& array, int i, int nodes, int* slots) {
  const int start = array[i].nodeStart;
  VX_CHECK(start >= 0 && start + nodes <= array.nodeList.Count());
  for (int k = 0; k < nodes; ++k) slots[k] = array.nodeList[start + k];
}

}  // namespace

void VX_MeshRefiner::Refine() {
  VX_NodeArray& nodes = *mesh.nodes;
  VX_CHECK(mesh.solids->secondList.Count() == 0 && mesh.facets->secondList.Count() == 0 &&
           mesh.lines->secondList.Count() == 0);
  const bool ownTree = nodes.searchTree == nullptr;
  if (ownTree) nodes.searchTree = NodeSearchTree::Build(nodes);
  RefineSolids();
  RefineLines();
  RefineFacets();
  // Only children remain: the element range becomes exactly the join of the arrays'.
  mesh.UpdateElementIdRange();
  mesh.WidenElementIdRange();
  if (ownTree) nodes.searchTree.reset();
}

void VX_MeshRefiner::RefineSolids() {
  VX_SolidElementArray& solids = *mesh.solids;
  VX_NodeArray& nodes = *mesh.nodes;
  int slots[kMaxSlots];
  const int n = solids.Count();
  for (int i = 0; i < n; ++i) {
    const VX_SolidElement parent = solids[i];
    const VX_SolidTypeSizes& type = element_type_table.Solid(parent.typeIndex);
    const ChildTable* table = solid_child_table(type);
    const int fileId = mesh.places.FileElementId(parent.id);
    if (!table) no_child_table("Solid", type.name, parent.typeIndex, fileId);
    copy_parent_nodes(solids, i, table->nodes, slots);
    make_new_nodes(nodes, *table, slots, "Solid", fileId, geometry, curvedCells);
    mesh.places.NoteCells(solids.max + 1, table->children, parent.id);
    append_children(solids, *table, slots, parent.typeIndex, parent.property);
    solids[i].id = -1;
  }
  solids.UpdateNodeLists();
  solids.centres.reset();
  reset_id_range(solids);
  mesh.WidenElementIdRange();
}

void VX_MeshRefiner::RefineLines() {
  VX_LineElementArray& lines = *mesh.lines;
  const int n = lines.Count();
  if (n == 0) return;
  lines.Join(mesh.elementIdRange);
  int slots[3];
  for (int i = 0; i < n; ++i) {
    const VX_LineElement parent = lines[i];
    copy_parent_nodes(lines, i, 2, slots);
    make_new_nodes(*mesh.nodes, line_table, slots, "Line", parent.id, geometry, curvedCells);
    append_children(lines, line_table, slots, parent.typeCode, parent.property);
    lines[i].id = -1;
  }
  lines.UpdateNodeLists();
  reset_id_range(lines);
  mesh.WidenElementIdRange();
}

void VX_MeshRefiner::RefineFacets() {
  VX_FaceElementArray& facets = *mesh.facets;
  const int n = facets.Count();
  if (n == 0) return;
  facets.Join(mesh.elementIdRange);
  int slots[kMaxSlots];
  for (int i = 0; i < n; ++i) {
    const VX_FacetElement parent = facets[i];
    const VX_FacetTypeSizes& type = element_type_table.Facet(parent.typeIndex);
    const ChildTable* table = facet_child_table(type);
    const int fileId = mesh.places.FileElementId(parent.id, true);
    if (!table) no_child_table("Facet", type.name, parent.typeIndex, fileId);
    copy_parent_nodes(facets, i, table->nodes, slots);
    make_new_nodes(*mesh.nodes, *table, slots, "Facet", fileId, geometry, curvedCells);
    mesh.places.NoteCells(facets.max + 1, table->children, parent.id, true);
    append_children(facets, *table, slots, parent.typeIndex, parent.property);
    facets[i].id = -1;
  }
  facets.UpdateNodeLists();
  reset_id_range(facets);
  mesh.WidenElementIdRange();
}
