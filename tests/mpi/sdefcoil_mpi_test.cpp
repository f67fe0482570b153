#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "element/VX_IntegrationRules.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/regional/VX_SDEFCOIL.h"
#include "support/BoxMesh.h"

// The pair potentials of a surface-defined coil on a bar cut into one slice per process
// along x: the surfaces x = 0 and x = L lie wholly in the first and the last domain, yet
// every process gives its nodes the values of the one-domain bar (phi1 = x / L,
// phi2 = CURRENT y / H), so the nodes that two slices share agree to the last bit.
namespace {

// Facets of face id `id` on the plane of node column `index` of `axis` (0 x, 1 y) of
// the box, the normal along +axis when up.
void plane_facets(VX_Mesh* mesh, const vxtest::BoxMesh& box, int axis, int index, int id, bool up,
                  int* facetId) {
  const int n[3] = {box.nx, box.ny, box.nz};
  const int b = (axis + 1) % 3, c = (axis + 2) % 3;
  const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int v = 0; v < n[c]; ++v) {
    for (int w = 0; w < n[b]; ++w) {
      int* nodes = mesh->facets->Append(++*facetId, vxtest::types::quadrilateral, id, 4);
      for (int m = 0; m < 4; ++m) {
        int ijk[3];
        ijk[axis] = index;
        ijk[b] = w + steps[up ? m : 3 - m][0];
        ijk[c] = v + steps[up ? m : 3 - m][1];
        nodes[m] = box.NodeId(ijk[0], ijk[1], ijk[2]) - 1;
      }
    }
  }
  mesh->UpdateIdRanges();
}

TEST(SdefcoilMpi, EveryDomainMeasuresAgainstTheWholeSurfaces) {
  process_rank = mpi_rank();
  process_count = mpi_size();
  vxtest::record_element_types();
  set_integration_rules(2, 3, 5, 0);
  const int domains = mpi_size();
  const int r = process_rank;
  const int cells = 2;  // along x per slice
  const double dx = 0.25, length = domains * cells * dx, height = 0.6;
  VX_MeshSet set(domains);
  VX_Mesh* mesh = set.OwnMesh();
  vxtest::BoxMesh box;
  box.nx = cells;
  box.ny = 3;
  box.nz = 2;
  box.dx = dx;
  box.dy = height / 3;
  box.dz = 0.5;
  box.origin = {r * cells * dx, 0.0, 0.0};
  box.property = 0;
  box.Fill(mesh);
  int facetId = 0;
  if (r == 0) plane_facets(mesh, box, 0, 0, 11, true, &facetId);
  if (r == domains - 1) plane_facets(mesh, box, 0, box.nx, 13, false, &facetId);
  plane_facets(mesh, box, 1, 0, 12, true, &facetId);
  plane_facets(mesh, box, 1, box.ny, 14, false, &facetId);

  const VX_GeometrySettings geometry;
  VX_SDEFCOIL_Region part(nullptr, 0, 1, geometry);
  const int ids[4] = {11, 12, 13, 14};
  for (int m = 0; m < 4; ++m) part.S_MAT_ID[m] = ids[m];
  part.current = 3.0;
  part.SetMeshSet(&set);
  part.BuildElementLists();
  part.CalcPotentials();
  for (int n = 0; n < mesh->nodes->Count(); ++n) {
    const VX_Node& node = (*mesh->nodes)[n];
    EXPECT_NEAR(part.phi[0][static_cast<size_t>(n)], node.x / length, 1e-14) << node.x;
    EXPECT_NEAR(part.phi[1][static_cast<size_t>(n)], 3.0 * node.y / height, 1e-14) << node.y;
  }
  release_integration_rules();
}

}  // namespace
