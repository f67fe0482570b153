/*
 * Checks the binary record of VX_DomainVectors, its printed form, and its arithmetic together with
 * the rules on the accumulated state. The profile helper gives the own domain 2 + 3 unknowns, so
 * that two blocks are involved. process_rank is set to 0 before a profile is made, because the
 * tests reach the values as domain 0, and the old rank is put back at the end. += and AddScaled
 * compare the states of both vectors, while -= does not.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

class RunFiles {
 public:
  RunFiles() { run_directory = dir.Dir() + "/"; }
  ~RunFiles() { run_directory = saved; }

 private:
  vxtest::RunDirectory dir;
  std::string saved = run_directory;
};

// A domain vector profile of `domains` domains whose own entry (domain 0) has blocks
// of 2 and 3 unknowns.
std::unique_ptr<VX_DomainVectorProfile> two_blocks(int domains) {
  auto profile = std::make_unique<VX_DomainVectorProfile>(domains);
  auto* own = new VX_BlockVectorProfile();
  own->AppendBlock(2);
  own->AppendBlock(3);
  profile->SetOwnProfile(own);
  return profile;
}

void fill(VX_DomainVectors<double>& v, double base) {
  // 5 is the sum of the two block sizes; entries 0 and 1 lie in the first block, 2 to 4 in the
  // second.
  for (int i = 0; i < 5; ++i) v.GetDomainVector(0)->At(i) = base + i;
}

TEST(DomainVectorsRecord, ReadsItsOwnRecordAndRefusesAnotherDomainCount) {
  RunFiles files;
  const int saved = process_rank;
  process_rank = 0;
  auto twoDomains = two_blocks(2);
  VX_DomainVectors<double> written(twoDomains.get());
  fill(written, 1.5);
  VX_BinaryFile out("vector");
  out.Open("w");
  written.Write(out);
  out.Close();

  VX_DomainVectors<double> same(twoDomains.get());
  VX_BinaryFile in("vector");
  in.Open("r");
  EXPECT_TRUE(same.Read(in));
  EXPECT_EQ(std::fgetc(in.Stream()), EOF) << "the record is read to its end";
  in.Close();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(same.GetDomainVector(0)->Get(i), 1.5 + i);
  EXPECT_FALSE(same.Accumulated()) << "Read keeps the state";

  auto oneDomain = two_blocks(1);
  VX_DomainVectors<double> other(oneDomain.get());
  fill(other, -4.0);
  VX_BinaryFile again("vector");
  again.Open("r");
  // A record of 2 domains does not fit a vector of 1. The return value reports this mismatch, and
  // the entries -4 to 0 must survive it.
  EXPECT_FALSE(other.Read(again));
  again.Close();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(other.GetDomainVector(0)->Get(i), -4.0 + i) << "left unchanged";
  process_rank = saved;
}

TEST(DomainVectorsPrint, PrintsTheDomainCountThenTheOwnBlockVector) {
  const int saved = process_rank;
  process_rank = 0;
  auto profile = two_blocks(3);
  VX_DomainVectors<double> v(profile.get());
  std::FILE* stream = std::tmpfile();
  v.Print(stream);
  // A stream opened for update has to be repositioned between writing and reading; rewind does
  // this and returns to the first line.
  std::rewind(stream);
  char line[128];
  ASSERT_TRUE(std::fgets(line, sizeof line, stream));
  EXPECT_STREQ(line, "VX_DomainVectors  numDomains = 3\n");
  ASSERT_TRUE(std::fgets(line, sizeof line, stream));
  EXPECT_STREQ(line, "   Domain 0\n");
  ASSERT_TRUE(std::fgets(line, sizeof line, stream));
  EXPECT_STREQ(line, "VX_BlockVector  numBlocks = 2\n");
  std::fclose(stream);
  process_rank = saved;
}

TEST(DomainVectorsChecks, StateRulesAndUnsupportedOperations) {
  const int saved = process_rank;
  process_rank = 0;
  auto profile = two_blocks(1);
  VX_DomainVectors<std::complex<double>> a(profile.get());
  VX_DomainVectors<std::complex<double>> b(profile.get());
  b.SetAccumulated(true);
  EXPECT_CHECK_FAILS(a += b, "Accumulated\\(\\)==du->Accumulated\\(\\)");
  EXPECT_CHECK_FAILS(a.AddScaled(b, 2.0), "Accumulated\\(\\) == du->Accumulated\\(\\)");
  // a is distributed, as a new vector is, and a product needs at least one accumulated factor.
  // SquaredNorm has one vector, so that one must be accumulated.
  EXPECT_CHECK_FAILS(a.Dot(a), "Accumulated\\(\\) \\|\\| du->Accumulated\\(\\)");
  EXPECT_CHECK_FAILS(a.SquaredNorm(), "Assertion failed: accumulated,");
  EXPECT_CHECK_FAILS(a /= std::complex<double>(0.0, 0.0), "factor !=0\\.");
  EXPECT_CHECK_FAILS(a.At(0), "Assertion failed: false,");
  b.GetDomainVector(0)->At(1) = {2.0, 1.0};
  a -= b;  // no state check
  // a is -b here, so entry 1 is -2 - i, and (-2 - i) / i = -1 + 2i.
  a /= std::complex<double>(0.0, 1.0);
  EXPECT_EQ(a.GetDomainVector(0)->Get(1), std::complex<double>(-1.0, 2.0));
  // Accumulate without put/gets only sets the state; = copies the state.
  a.Accumulate();
  EXPECT_TRUE(a.Accumulated());
  EXPECT_EQ(a.GetDomainVector(0)->Get(1), std::complex<double>(-1.0, 2.0));
  VX_DomainVectors<std::complex<double>> c(profile.get());
  // The cast picks operator= as declared in the base class, which the derived class's own
  // operator= could hide. The copied state also matters below: c += a needs both states to agree.
  static_cast<VX_Vector<std::complex<double>>&>(c) = a;
  EXPECT_TRUE(c.Accumulated());
  EXPECT_EQ(c.GetDomainVector(0)->Get(1), std::complex<double>(-1.0, 2.0));
  // The arithmetic reaches every block: c = a; 2 (c + a) - a + 3 a = 6 a; 0.5 c + a = 4 a.
  c += a;
  c *= 2.0;
  c -= a;
  c.AddScaled(a, 3.0);
  c.ScaleAndAdd(0.5, a);
  EXPECT_EQ(c.GetDomainVector(0)->Get(1), std::complex<double>(-4.0, 8.0));
  EXPECT_EQ(c.GetDomainVector(0)->Get(4), std::complex<double>(0.0, 0.0));
  process_rank = saved;
}

}  // namespace
