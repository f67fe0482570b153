/*
 * Builds the box meshes in memory, without reading a file. Fill appends the grid nodes first, then
 * cuts every cell into solids by picking from its eight corner ids through an order table. The
 * node numbering ties the steps together: solids and facets find their nodes by computing ids with
 * NodeId, not by searching. Facets and the potential-interface preparation therefore come after
 * Fill on the same mesh.
 */
#include "support/BoxMesh.h"

#include "basic/VX_Geometry.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"

namespace vxtest {

namespace {

// Corners of a cell in the order A, B, C, D (lower face) and E, F, G, H above them.
enum Corner { A, B, C, D, E, F, G, H };

const int prisms[2][6] = {{A, C, D, E, G, H}, {A, B, C, E, F, G}};
// All six tetrahedra share the body diagonal D-F. Opposite cell faces are cut along parallel
// diagonals, such as B-D below and F-H above, which makes neighbouring cells conform.
const int tetrahedra[6][4] = {{A, B, D, F}, {A, D, E, F}, {E, D, H, F},
                              {B, C, D, F}, {G, C, F, D}, {H, D, G, F}};

}  // namespace

// The constants in types only name indices, so a type added there needs its Instance call here
// too.
void record_element_types() {
  TRIANGLE_N3E3::Instance();
  QUAD_N4E4::Instance();
  QUAD_N8E4::Instance();
  HEXA_N8E12::Instance();
  TETRA_N4E6::Instance();
  PRISM_N6E9::Instance();
  PYRAMID_N5E8::Instance();
  TETRA_N10E6::Instance();
}

// A new BoxCells value would count as one hexahedron here, while the last branch of Fill would cut
// its cells into tetrahedra.
int BoxMesh::SolidsPerCell() const {
  switch (cells) {
    case BoxCells::Prisms: return 2;
    case BoxCells::Tetrahedra: return 6;
    default: return 1;
  }
}

int BoxMesh::NodesPerSolid() const {
  switch (cells) {
    case BoxCells::Prisms: return 6;
    case BoxCells::Tetrahedra: return 4;
    default: return 8;
  }
}

void BoxMesh::Fill(VX_Mesh* mesh) const {
  VX_NodeArray& nodes = *mesh->nodes;
  nodes.Reserve(nodes.Count() + NodeCount());
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        VX_Node& node = nodes.AppendNew();
        node.x = origin.x + i * dx;
        node.y = origin.y + j * dy;
        node.z = origin.z + k * dz;
        node.id = NodeId(i, j, k);
        nodes.Widen(node.id);
      }
    }
  }

  VX_SolidElementArray& solids = *mesh->solids;
  solids.Reserve(solids.Count() + SolidCount());
  solids.nodeList.Reserve(solids.nodeList.Count() + SolidCount() * NodesPerSolid());
  int type = typeIndex;
  // An explicit typeIndex changes only the recorded type; the number of nodes written still
  // follows cells.
  if (type < 0) {
    type = cells == BoxCells::Prisms       ? types::prism
           : cells == BoxCells::Tetrahedra ? types::tetrahedron
                                           : types::hexahedron;
  }
  int running = 1;
  auto append = [&](int id, const int* corners, const int* order, int n) {
    VX_SolidElement& solid = solids.AppendNew();
    solid.id = id;
    // Taken before the nodes are appended, so it points at this solid's first entry.
    solid.nodeStart = solids.nodeList.Count();
    solid.typeIndex = type;
    solid.property = property;
    for (int m = 0; m < n; ++m) {
      const int nodeId = corners[order[m]];
      // Id minus 1 is the node's index only if the mesh had no nodes before Fill.
      solids.nodeList.Append(resolved ? nodeId - 1 : nodeId);
    }
    solids.Widen(id);
  };
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const int a = NodeId(i, j, k);
        // Ids per node layer, (nx + 1)(ny + 1). With nx = 2, ny = 1 it is 6, and cell (1, 0, 0)
        // gets the corners 2, 3, 6, 5 and 8, 9, 12, 11.
        const int up = NodeId(0, 0, 1) - 1;
        const int corners[8] = {a,      a + 1,      a + nx + 2,      a + nx + 1,
                                a + up, a + up + 1, a + up + nx + 2, a + up + nx + 1};
        if (cells == BoxCells::Hexahedra) {
          static const int order[8] = {A, B, C, D, E, F, G, H};
          append(k * nx * ny + j * nx + i + 1, corners, order, 8);
        } else if (cells == BoxCells::Prisms) {
          for (const int* order : prisms) append(running++, corners, order, 6);
        } else {
          for (const int* order : tetrahedra) append(running++, corners, order, 4);
        }
      }
    }
  }
  mesh->UpdateIdRanges();
}

void BoxMesh::AddFacetsAtX(VX_Mesh* mesh, int i, int property, int firstId) const {
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      // Runs along y, then z: counterclockwise seen from +x.
      const int corners[4] = {NodeId(i, j, k), NodeId(i, j + 1, k), NodeId(i, j + 1, k + 1),
                              NodeId(i, j, k + 1)};
      int* nodes = mesh->facets->Append(firstId++, types::quadrilateral, property, 4);
      // Writes indices whatever resolved says.
      for (int m = 0; m < 4; ++m) nodes[m] = corners[m] - 1;
    }
  }
  mesh->UpdateIdRanges();
}

void prepare_potential_interfaces(VX_Mesh* mesh) {
  const VX_MeshSettings settings;  // a run without EXTEND_TOTAL and gap materials
  mesh->solids->propertyIds = 0;
  // The settings are default-constructed, so changed defaults change what the tests prepare.
  mesh->SetPotentialRegions(settings.extendTotal);
  mesh->GetEdges();
  mesh->BuildSurfaceFacets(settings.gapSurfaces, VX_GeometrySettings{});
  mark_interface_solids(nullptr, mesh, false);
  mesh->solids->ComputeMaxSizes();
}

}  // namespace vxtest
