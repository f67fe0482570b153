#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "mesh/core/VX_MeshSet.h"
#include "support/BoxMesh.h"

namespace {

// Every process's "check" text, written into a temporary file while the test runs.
class CheckCapture {
 public:
  CheckCapture() : file(std::tmpfile()) { check_stream = file; }
  ~CheckCapture() {
    check_stream = nullptr;
    std::fclose(file);
  }
  std::string Text() {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file;
};

std::string shift_lines(int mesh, int elementShift, int nodeShift) {
  char line[200];
  std::string text;
  if (elementShift) {
    std::snprintf(line, sizeof line,
                  " *********** Element ids of Mesh %d are added by shift=%d . ******\n", mesh,
                  elementShift);
    text += line;
  }
  if (nodeShift) {
    std::snprintf(line, sizeof line,
                  " *********** Node ids of Mesh %d are added by shift=%d . ******\n", mesh,
                  nodeShift);
    text += line;
  }
  return text;
}

// The 4 x 5 x 5 box: element ids 1..100, node ids 1..180.
void fill_box(VX_Mesh* mesh) {
  vxtest::BoxMesh box;
  box.nx = 4;
  box.ny = 5;
  box.nz = 5;
  box.Fill(mesh);
}

// Every domain holds the same box; domain d ends up with element ids 1000 d + 1 ..
// 1000 d + 100 and node ids shifted alike, each shift reported in its own "check".
TEST(MeshSetIds, EqualDomainsAreShiftedByThousands) {
  process_rank = mpi_rank();
  const int domains = mpi_size();
  CheckCapture check;
  VX_MeshSet set(domains);
  VX_Mesh* own = set.OwnMesh();
  ASSERT_NE(own, nullptr);
  fill_box(own);
  set.MakeIdsUnique();
  EXPECT_TRUE(set.CheckIdRanges());

  const int shift = domains == 1 ? 0 : 1000 * process_rank;
  EXPECT_EQ(own->elementIdRange.min, 1 + shift);
  EXPECT_EQ(own->elementIdRange.max, 100 + shift);
  EXPECT_EQ((*own->solids)[99].id, 100 + shift);
  EXPECT_EQ(own->nodes->min, 1 + shift);
  EXPECT_EQ(own->nodes->max, 180 + shift);
  EXPECT_EQ((*own->nodes)[179].id, 180 + shift);
  EXPECT_EQ(check.Text(), shift_lines(own->meshNumber, shift, shift));
}

// Domain d's mesh: domain 1 is empty; domain 0 is a row of 4 cells (element ids 1..4,
// node ids 1..20); domain d > 1 a row of d + 1 cells whose element ids start at
// 2 d - 2, so that domain 2 overlaps domain 0 but not the empty domain 1.
void fill_domain(VX_Mesh* mesh, int d) {
  if (d == 1) return;
  vxtest::BoxMesh box;
  box.nx = d == 0 ? 4 : d + 1;
  box.Fill(mesh);
  if (d > 1) {
    mesh->solids->ShiftIds(2 * d - 3);
    mesh->UpdateElementIdRange();
  }
}

// Every process's shifts equal what one process computes from all the ranges, and the
// domain after the empty one is compared with domain 0, not with the empty range.
TEST(MeshSetIds, ShiftsEqualTheOneProcessRuleWithAnEmptyDomain) {
  process_rank = mpi_rank();
  const int domains = mpi_size();
  std::vector<VX_IdRange> elementRanges(static_cast<size_t>(domains));
  std::vector<VX_IdRange> nodeRanges(static_cast<size_t>(domains));
  for (int d = 0; d < domains; ++d) {
    VX_Mesh mesh(d);
    fill_domain(&mesh, d);
    elementRanges[d] = mesh.elementIdRange;
    nodeRanges[d] = *mesh.nodes;
  }
  std::vector<int> elementShifts(static_cast<size_t>(domains));
  std::vector<int> nodeShifts(static_cast<size_t>(domains));
  id_range_shifts(domains, elementRanges.data(), elementShifts.data());
  id_range_shifts(domains, nodeRanges.data(), nodeShifts.data());
  if (domains >= 3) {
    EXPECT_EQ(elementShifts[2], 1000);
  }

  CheckCapture check;
  VX_MeshSet set(domains);
  VX_Mesh* own = set.OwnMesh();
  ASSERT_NE(own, nullptr);
  fill_domain(own, process_rank);
  const int r = process_rank;
  const int firstElement = own->solids->Count() ? (*own->solids)[0].id : 0;
  set.MakeIdsUnique();
  EXPECT_TRUE(set.CheckIdRanges());
  if (own->solids->Count()) {
    EXPECT_EQ((*own->solids)[0].id, firstElement + elementShifts[r]);
  }
  EXPECT_EQ(check.Text(), shift_lines(r, elementShifts[r], nodeShifts[r]));
}

}  // namespace
