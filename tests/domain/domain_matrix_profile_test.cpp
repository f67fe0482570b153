/*
 * Checks how VX_DomainSymmetricMatrixProfile is written, read, skipped and reported in statistics.
 * A test sets run_directory and process_rank first, builds a profile for that rank from the slab
 * Laplacian, and puts records into one file with the marker -7 behind them. Read fills a profile
 * from a record, while Skip passes over one after comparing it with the profile it is called on.
 * Meeting the marker next shows that a call stopped at the end of its record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "io/VX_File.h"
#include "support/JobStop.h"
#include "support/SlabLaplace.h"
#include "support/TestSupport.h"

namespace {

class RunFiles {
 public:
  RunFiles() { run_directory = dir.Dir() + "/"; }
  ~RunFiles() { run_directory = saved; }
  // Public so that a test can read back a file it has written.
  vxtest::RunDirectory dir;

 private:
  std::string saved = run_directory;
};

class RankScope {
 public:
  explicit RankScope(int rank) : saved(process_rank) { process_rank = rank; }
  ~RankScope() { process_rank = saved; }

 private:
  int saved;
};

// Domain `rank` of the slab Laplacian cut into `domains` slabs, as a domain profile.
std::unique_ptr<VX_DomainSymmetricMatrixProfile> slab_profile(int domains, int rank) {
  vxtest::SlabLaplace slab(5, domains, rank);
  auto profile = std::make_unique<VX_DomainSymmetricMatrixProfile>(domains);
  // release gives up the slab's hold on the profile, which has to outlive the local slab.
  profile->SetOwnProfile(slab.matrixProfile.release());
  return profile;
}

std::vector<unsigned long long> heads_of(const VX_MatrixProfile& p) {
  // A profile of n rows has n + 1 heads, the last one being the end of the last row, so the range
  // needs the extra element.
  return {p.RowHeadData(), p.RowHeadData() + p.GetDimension() + 1};
}
std::vector<unsigned int> columns_of(const VX_MatrixProfile& p) {
  return {p.ColumnData(), p.ColumnData() + p.NumEntries()};
}

void write(const char* name, const std::vector<const VX_DomainSymmetricMatrixProfile*>& profiles) {
  VX_BinaryFile out(name);
  out.Open("w");
  for (const auto* p : profiles) p->Write(out);
  out.WriteInt(-7);
  out.Close();
}

TEST(DomainMatrixProfileRecord, ReadRebuildsTheOwnProfileAndSkipEndsWhereReadEnds) {
  RunFiles files;
  RankScope rank(1);
  auto original = slab_profile(3, 1);
  VX_DomainSymmetricMatrixProfile empty(3);
  write("system_matrices", {original.get(), &empty});

  VX_BinaryFile in("system_matrices");
  in.Open("r");
  // Made without a domain count: Read takes the 3 from the record.
  VX_DomainSymmetricMatrixProfile back;
  back.Read(in);
  VX_DomainSymmetricMatrixProfile backEmpty;
  backEmpty.Read(in);
  EXPECT_EQ(in.ReadInt(), -7);
  in.Close();

  ASSERT_EQ(back.NumDomains(), 3);
  EXPECT_EQ(back.GetDomainProfile(0), nullptr);
  ASSERT_NE(back.OwnProfile(), nullptr);
  EXPECT_EQ(heads_of(*back.OwnProfile()), heads_of(*original->OwnProfile()));
  EXPECT_EQ(columns_of(*back.OwnProfile()), columns_of(*original->OwnProfile()));
  VX_MatrixProfile* block = back.OwnProfile()->GetBlockProfile(0);
  VX_MatrixProfile* expected = original->OwnProfile()->GetBlockProfile(0);
  EXPECT_EQ(heads_of(*block), heads_of(*expected));
  EXPECT_EQ(columns_of(*block), columns_of(*expected));
  EXPECT_EQ(backEmpty.NumDomains(), 3);
  EXPECT_EQ(backEmpty.OwnProfile(), nullptr);

  VX_BinaryFile skip("system_matrices");
  skip.Open("r");
  original->Skip(skip);
  empty.Skip(skip);
  EXPECT_EQ(skip.ReadInt(), -7);
  skip.Close();
}

TEST(DomainMatrixProfileRecord, ARecordOfAnotherDomainCountOrDomainIsRefused) {
  RunFiles files;
  RankScope rank(1);
  auto threeDomains = slab_profile(3, 1);
  write("three", {threeDomains.get()});
  auto twoDomains = slab_profile(2, 1);
  // Agrees with the record in the domain count, so the comparison gets as far as the flag for an
  // own profile: 1 in the file, 0 here.
  VX_DomainSymmetricMatrixProfile noProfile(3);

  VX_BinaryFile in("three");
  in.Open("r");
  EXPECT_STOP(twoDomains->Skip(in), 1, "file three.*domain count 3, expected 2");
  in.Close();
  // Closing and reopening puts each attempt at the start of the record, whatever the refused call
  // has read.
  in.Open("r");
  EXPECT_STOP(twoDomains->Read(in), 1, "file three.*domain count 3, expected 2");
  in.Close();
  in.Open("r");
  EXPECT_STOP(noProfile.Skip(in), 1, "file three.*own domain profile flag 1, expected 0");
  in.Close();
}

TEST(DomainMatrixProfileRecord, AProcessWithoutADomainWritesAndReadsOnlyTheDomainCount) {
  RunFiles files;
  // With 3 domains the ranks that hold one are 0 to 2, so rank 3 has none.
  RankScope rank(3);
  VX_DomainSymmetricMatrixProfile none(3);
  write("system_matrices", {&none, &none});
  VX_BinaryFile in("system_matrices");
  in.Open("r");
  VX_DomainSymmetricMatrixProfile fresh;
  fresh.Read(in);
  none.Skip(in);
  EXPECT_EQ(in.ReadInt(), -7);
  in.Close();
  EXPECT_EQ(fresh.NumDomains(), 3);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(fresh.GetDomainProfile(d), nullptr);
}

TEST(DomainMatrixProfileStatistics, ListsEveryStoredBlockAndTheTotal) {
  RunFiles files;
  RankScope rank(0);
  auto profile = slab_profile(1, 0);
  VX_TextFile out("output");
  out.Open("w");
  profile->PrintStatistics(&out, "System matrix");
  out.Close();
  // Taken from the profile so that the text comparison tests the layout alone; the last check pins
  // the number itself.
  const int values = static_cast<int>(profile->OwnProfile()->GetBlockProfile(0)->NumEntries());
  char line[200];
  std::string expected = "               *****************  System matrix    ***************** \n"
                         "                    Domain   Number of unknowns       non_zero elements\n";
  std::snprintf(line, sizeof line, "                     0 (0,0)    %9d          %9d\n", 125, values);
  expected += line;
  std::snprintf(line, sizeof line, "                          total                      %9d\n", values);
  expected += line;
  expected += std::string(97, '*') + "\n\n\n";
  EXPECT_EQ(files.dir.Read("output"), expected);
  // Each of the 3 directions has 25 grid lines of 4 edges, 100 in all, so 125 + 300 = 425. An edge
  // counts once because a symmetric profile stores one triangle.
  EXPECT_EQ(values, 125 + 3 * 4 * 25) << "the diagonal and the grid edges of 5 x 5 x 5 nodes";
}

}  // namespace
