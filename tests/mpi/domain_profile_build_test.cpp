/*
 * Checks two results of a distributed matrix profile that no process can work out from its own
 * data alone, so the tests run under MPI and every rank builds its part before the joint call. The
 * first test gives paired ranks unequal sparsity patterns plus matching interface lists, then
 * compares the rows after the build. The second captures printed statistics in a private directory
 * and compares them with counts that each rank recomputes by itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "io/VX_File.h"
#include "support/SlabLaplace.h"
#include "matrix/block/VX_BlockVectorProfile.h"

namespace {

// There is one head more than there are rows: row r occupies entries heads[r] up to heads[r + 1],
// and the last head is the entry count.
std::vector<unsigned long long> heads_of(const VX_MatrixProfile& p) {
  return {p.RowHeadData(), p.RowHeadData() + p.GetDimension() + 1};
}
std::vector<unsigned int> columns_of(const VX_MatrixProfile& p) {
  return {p.ColumnData(), p.ColumnData() + p.NumEntries()};
}

TEST(DomainProfileBuild, ACouplingKnownToOneSideAppearsOnBoth) {
  process_rank = mpi_rank();
  const int rank = mpi_rank();
  // Flipping the lowest bit pairs 0 with 1 and 2 with 3; with an odd process count the last rank
  // gets a partner equal to mpi_size(), hence the range checks below.
  const int partner = rank ^ 1;
  const bool even = rank % 2 == 0;
  // Pairs (0, 1), (2, 3) share two unknowns: the even side's 0 and 1 are the odd
  // side's 2 and 1. Only the even side couples them. A process without a partner has
  // no lists.
  VX_BlockVectorProfile unknowns;
  unknowns.AppendBlock(3);
  auto* blocks = new VX_BlockSymmetricMatrixProfile(unknowns);
  VX_DomainSymmetricMatrixProfile profile(mpi_size());
  profile.SetOwnProfile(blocks);
  VX_MatrixProfile* block = blocks->GetBlock(0, 0);
  ASSERT_NE(block, nullptr);
  auto heads = std::make_unique<VX_ProfileRowHeads>();
  auto columns = std::make_unique<VX_ProfileColumns>();
  // Even ranks store columns {0}, {0, 1}, {2} for rows 0 to 2, so row 1 is coupled to 0; odd ranks
  // store the diagonal only.
  for (unsigned long long h : even ? std::vector<unsigned long long>{0, 1, 3, 4} : std::vector<unsigned long long>{0, 1, 2, 3}) {
    heads->Append(h);
  }
  for (unsigned int c : even ? std::vector<unsigned int>{0, 0, 1, 2} : std::vector<unsigned int>{0, 1, 2}) {
    columns->Append(c);
  }
  block->Adopt(std::move(heads), std::move(columns));

  VX_VectorPutGetProfiles vectorProfiles;
  auto* lists = new VX_BlockVectorPutGetProfile(mpi_size(), 0);
  if (partner < mpi_size()) {
    auto* list = new VX_PutGetVectorProfile();
    list->fromDomain = rank;
    list->toDomain = partner;
    // Entries correspond by position, so both sides must append in the same order: 0 pairs with 2,
    // and 1 with 1.
    for (int index : even ? std::vector<int>{0, 1} : std::vector<int>{2, 1}) {
      SIGNED_INDEX s;
      s.index = index;
      s.positive = 1;
      list->Append(s);
    }
    lists->GetLists(rank).Append(list);
  }
  if (!vectorProfiles.AddProfile(lists)) delete lists;

  profile.Build(0, 0, &vectorProfiles);

  block = profile.OwnProfile()->GetBlock(0, 0);
  if (even) {
    EXPECT_EQ(heads_of(*block), (std::vector<unsigned long long>{0, 1, 3, 4}));
  } else if (partner < mpi_size()) {
    // The even side's entry (1, 0) maps to (1, 2) here and is stored in the lower triangle as (2,
    // 1), so row 2 grows to columns 1 and 2.
    EXPECT_EQ(heads_of(*block), (std::vector<unsigned long long>{0, 1, 2, 4}));
    EXPECT_EQ(columns_of(*block), (std::vector<unsigned int>{0, 1, 1, 2}));
  }
  if (partner >= mpi_size() && !even) {
    EXPECT_EQ(heads_of(*block), (std::vector<unsigned long long>{0, 1, 2, 3}));
  }
}

TEST(DomainProfileStatistics, TheTotalIsSummedOverTheProcesses) {
  process_rank = mpi_rank();
  // Each process prints its own slab's blocks into a run directory of its own; the
  // total line carries the stored values of all slabs.
  char root[] = "/tmp/vx_statisticsXXXXXX";
  // mkdtemp overwrites the X characters in place, so root must be a writable array.
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string saved = run_directory;
  run_directory = std::string(root) + "/";
  vxtest::SlabLaplace slab(5, mpi_size(), mpi_rank());
  VX_DomainSymmetricMatrixProfile profile(mpi_size());
  profile.SetOwnProfile(slab.matrixProfile.release());
  VX_TextFile out("output");
  out.Open("w");
  profile.PrintStatistics(&out, "System matrix");
  out.Close();
  std::ifstream in(std::string(root) + "/output");
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  // rmdir removes only an empty directory, so the file has to go first.
  std::remove((std::string(root) + "/output").c_str());
  rmdir(root);
  run_directory = saved;

  int total = 0;
  // Rebuilding every rank's slab locally gives the expected total without communication,
  // independent of the sum under test.
  for (int p = 0; p < mpi_size(); ++p) {
    vxtest::SlabLaplace other(5, mpi_size(), p);
    total += static_cast<int>(other.matrixProfile->GetBlockProfile(0)->NumEntries());
  }
  char line[128];
  std::snprintf(line, sizeof line, "                          total                      %9d\n", total);
  EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
  std::snprintf(line, sizeof line, "                     %d (0,0)    %9d", mpi_rank(), slab.NumLocal());
  EXPECT_NE(text.str().find(line), std::string::npos) << text.str();
}

}  // namespace
