#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "mesh/SolidFaces.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_Division.h"
#include "support/BoxMesh.h"

namespace {

void set_axis(VX_Division::Axis& axis, int low, int mat, int up) {
  axis.airLower = 0.0;
  axis.matLower = low;
  axis.matUpper = low + mat;
  axis.airUpper = low + mat + up;
  VX_Division division;
  for (auto [interval, count] : {std::pair{&axis.lowerAir, low}, {&axis.material, mat},
                                 {&axis.upperAir, up}}) {
    interval->count = count;
    division.ReadRatios(*interval, nullptr);
  }
}

vxtest::SolidCollection make(const VX_Division& division, bool domain) {
  VX_Mesh mesh(0);
  if (domain) {
    division.MakeDomainMesh(mesh);
  } else {
    division.Generate({0.0, 0.0, 0.0}, mesh, 0, 0, 0);
  }
  mesh.CheckVolumes();
  vxtest::SolidCollection c;
  vxtest::collect(mesh, c);
  return c;
}

// With DIVIDE every process makes the block of its rank (x fastest); together the
// blocks are the box that one process makes alone, with the same node ids and
// positions, the same solids, and faces that meet across the blocks. The box has 6 x 3
// cells, so blocks start at odd cells and share uneven planes.
TEST(DivisionMpi, EveryProcessMakesItsBlockAndTheBlocksAreTheWholeBox) {
  vxtest::record_element_types();
  process_rank = mpi_rank();
  process_count = mpi_size();
  if (process_count != 1 && process_count != 2 && process_count != 4) {
    GTEST_SKIP() << "the blocks of this box are laid out for 1, 2 or 4 processes";
  }
  for (int elementType : {0, 2}) {
    SCOPED_TRACE(elementType);
    VX_Division d;
    d.ELEMENT_TYPE = elementType;
    set_axis(d.x, 1, 4, 1);
    set_axis(d.y, 1, 1, 1);
    set_axis(d.z, 0, 2, 0);
    const vxtest::SolidCollection whole = make(d, false);
    d.DIVIDE = true;
    d.MESH_NX = process_count >= 2 ? 2 : 1;
    d.MESH_NY = process_count / d.MESH_NX;
    const vxtest::SolidCollection own = make(d, true);
    // Block (ix, iy): 3 cells along x when divided, 1 or 2 along y.
    const int ix = process_rank % d.MESH_NX, iy = process_rank / d.MESH_NX;
    const int cx = d.MESH_NX == 1 ? 6 : 3;
    const int cy = d.MESH_NY == 1 ? 3 : (iy == 0 ? 1 : 2);
    const size_t perCell = elementType == 0 ? 1 : 5;
    EXPECT_EQ(own.solids.size(), cx * cy * 2 * perCell) << "block " << ix << " " << iy;

    const std::vector<std::string> texts = mpi_gather_strings(vxtest::to_text(own), 0);
    if (process_rank != 0) continue;
    vxtest::SolidCollection blocks;
    for (const std::string& text : texts) vxtest::add_text(text, blocks);
    EXPECT_EQ(blocks.conflicts, "");
    EXPECT_EQ(blocks.nodes.size(), whole.nodes.size());
    for (const auto& [id, p] : whole.nodes) {
      ASSERT_EQ(blocks.nodes.count(id), 1u) << id;
      EXPECT_EQ(blocks.nodes[id].x, p.x);
      EXPECT_EQ(blocks.nodes[id].y, p.y);
      EXPECT_EQ(blocks.nodes[id].z, p.z);
    }
    EXPECT_EQ(check_faces(blocks), "");
    double smallest;
    EXPECT_NEAR(total_volume(blocks, &smallest), total_volume(whole), 1e-12);
    EXPECT_GT(smallest, 0.0);
    std::multiset<std::vector<int>> a, b;
    for (const vxtest::SolidRecord& r : whole.solids) a.insert(r.nodes);
    for (const vxtest::SolidRecord& r : blocks.solids) b.insert(r.nodes);
    EXPECT_EQ(a, b);
    // Hexahedra keep the cell numbers of the whole box.
    if (elementType == 0) {
      std::set<int> ids;
      for (const vxtest::SolidRecord& r : blocks.solids) ids.insert(r.id);
      EXPECT_EQ(ids.size(), whole.solids.size());
      EXPECT_EQ(*ids.rbegin(), static_cast<int>(whole.solids.size()));
    }
  }
  process_rank = 0;
  process_count = 1;
}

}  // namespace
