#pragma once

#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/QUAD_N8E4.h"
#include "element/type/TETRA_N10E6.h"
#include "element/type/TETRA_N4E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/io/VX_NoryxMeshReader.h"

namespace vxtest {

// Registry indices of the element types the mesh tests use: the types' fixed entries.
namespace types {
constexpr int hexahedron = HEXA_N8E12::kRegistryIndex;      // 8 nodes, 12 edges
constexpr int tetrahedron = TETRA_N4E6::kRegistryIndex;     // 4 nodes, 6 edges
constexpr int prism = PRISM_N6E9::kRegistryIndex;           // 6 nodes, 9 edges
constexpr int pyramid = PYRAMID_N5E8::kRegistryIndex;       // 5 nodes, 8 edges
constexpr int tetrahedron10 = TETRA_N10E6::kRegistryIndex;  // second order: 10 nodes, 6 edges
constexpr int triangle = TRIANGLE_N3E3::kRegistryIndex;     // facets: 3 nodes, 3 edges
constexpr int quadrilateral = QUAD_N4E4::kRegistryIndex;    // 4 nodes, 4 edges
constexpr int quadrilateral8 = QUAD_N8E4::kRegistryIndex;   // 8 nodes, 4 edges
}  // namespace types

// Creates the element types above, which record their sizes and edge tables in
// element_type_table; any other types the process created before do not move them.
void record_element_types();

enum class BoxCells {
  Hexahedra,   // one 8-node hexahedron per cell
  Prisms,      // two 6-node prisms per cell, split along the lower diagonal A-C
  Tetrahedra   // six 4-node tetrahedra per cell, conforming across cells
};

// An nx x ny x nz box of cells aligned with the axes, built directly in the mesh
// containers, numbered like the box division: node (i, j, k) has the id
// 1 + i + (nx + 1) j + (nx + 1)(ny + 1) k and is appended in id order (x fastest), so
// its index is its id minus 1; a hexahedron takes its cell number plus 1, prisms and
// tetrahedra a running number from 1, cells in the order k, j, i. All elements are
// positively oriented in the node order of their element types.
struct BoxMesh {
  int nx = 1;
  int ny = 1;
  int nz = 1;
  double dx = 1.0;  // cell sizes in metres
  double dy = 1.0;
  double dz = 1.0;
  VX_3dPoint origin = {0.0, 0.0, 0.0};
  BoxCells cells = BoxCells::Hexahedra;
  // Solid-type registry index written into every record; -1 for the linear type of the
  // cells (types::hexahedron, types::prism or types::tetrahedron).
  int typeIndex = -1;
  int property = 1;      // property field (material id) of every solid
  bool resolved = true;  // node lists hold node indices (true) or node ids as read

  int NodeCount() const { return (nx + 1) * (ny + 1) * (nz + 1); }
  int SolidsPerCell() const;
  int NodesPerSolid() const;
  int SolidCount() const { return nx * ny * nz * SolidsPerCell(); }
  int NodeId(int i, int j, int k) const { return 1 + i + (nx + 1) * j + (nx + 1) * (ny + 1) * k; }

  // Appends the nodes and the solids to the mesh, widening the node and solid ranges,
  // then updates the mesh's element range.
  void Fill(VX_Mesh* mesh) const;
  // After Fill with resolved node lists: one 4-node quadrilateral facet
  // (types::quadrilateral) with the property field per cell face in the plane of node
  // column i (x = origin.x + i dx), ids from firstId on.
  void AddFacetsAtX(VX_Mesh* mesh, int i, int property, int firstId) const;
};

// After Fill with the solids' properties set (resolved): the potential regions of the
// solids (through the mesh's run answers, VX_Mesh::Run), the edges, the surface facets with
// the potential interfaces, the interface-layer marks and the largest element sizes, as
// the mesh pre-processing of a run with the default mesh settings makes them.
void prepare_potential_interfaces(VX_Mesh* mesh);

// The native reader's entry of an element type whose file lists its nodeCount nodes in
// the type's own order.
inline VX_NoryxElementType native_entry(int index, int nodeCount) {
  VX_NoryxElementType type;
  type.registryIndex = index;
  type.nodeCount = nodeCount;
  type.fileNodeCount = nodeCount;
  for (int k = 0; k < nodeCount; ++k) type.order[k] = k + 1;
  return type;
}

}  // namespace vxtest
