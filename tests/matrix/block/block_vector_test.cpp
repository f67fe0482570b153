/*
 * Checks block vectors and the profiles that shape them: how a global unknown number becomes a
 * block and a local number, how arithmetic pairs the blocks of two vectors, and how vectors are
 * compressed, printed, written and read back. Profiles are built in two forms, one with block
 * sizes alone, which gives dense blocks, and one with listed unknowns, which gives sparse blocks.
 * Most vector tests run for both real and complex entries. Unsupported operations and unsuitable
 * operands are expected to stop the job with the text of the failed condition. File tests redirect
 * the global run_directory and restore it afterwards.
 */
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockPutGetProfile.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/block/VX_VariableDependence.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::scalar;
using vxtest::scalars;
using vxtest::values_of;

const std::string block_source = "src/matrix/block/VX_BlockVector.cpp";
const std::string block_profile_source = "src/matrix/block/VX_BlockVectorProfile.cpp";
// Origin of the failures raised in the general vector code, as for GetData and Accumulate on a
// block vector.
const std::string vector_source = "src/matrix/vector/VX_Vector.cpp";

// The full form holds sizes only: HasBlockProfiles is false and each unknown of each block counts
// as present.
std::unique_ptr<VX_BlockVectorProfile> full_profile(const std::vector<int>& sizes) {
  auto profile = std::make_unique<VX_BlockVectorProfile>();
  for (int n : sizes) profile->AppendBlock(n);
  return profile;
}

// An ascending list of unknown numbers in nodes of its own.
struct SortedList {
  std::vector<SORTED_INT_NODE> nodes;
  SORTED_INT_LIST list{nullptr, nullptr};
  // The nodes get their final number in the initializer, so the addresses stored as links stay
  // valid. The list points into this object's own nodes; a copy would still point into the source,
  // so the object is to be used in place.
  explicit SortedList(const std::vector<int>& values) : nodes(values.size()) {
    for (size_t k = 0; k < values.size(); ++k) {
      nodes[k] = {values[k], k + 1 < values.size() ? &nodes[k + 1] : nullptr};
    }
    if (!values.empty()) list.head = &nodes[0];
  }
};

std::unique_ptr<VX_BlockVectorProfile> listed_profile(const std::vector<int>& sizes,
                                                      const std::vector<int>& unknowns) {
  // Both the block sizes and the list are locals that end with this function, so the returned
  // profile must have copied what it needs from them.
  auto blocks = full_profile(sizes);
  SortedList list(unknowns);
  return std::make_unique<VX_BlockVectorProfile>(*blocks, list.list);
}

using Indices = std::vector<unsigned>;

// The per-block indices of a sparse-form profile.
std::vector<Indices> block_indices(const VX_BlockVectorProfile& profile) {
  // A dropped block and a block that lists nothing both come back as {}. Where the difference
  // matters, the tests also compare GetBlockProfile with nullptr.
  std::vector<Indices> result;
  for (int b = 0; b < profile.NumBlocks(); ++b) {
    const VX_SparseVectorProfile* block = profile.GetBlockProfile(b);
    result.push_back(block ? Indices(block->Array(), block->Array() + block->Count()) : Indices{});
  }
  return result;
}

// Has one entry more than there are blocks, starting with 0; an empty block repeats the shift
// before it.
std::vector<unsigned> shifts_of(const VX_BlockVectorProfile& profile) {
  const VX_ShiftSum<unsigned int>& s = profile.Shifts();
  return std::vector<unsigned>(s.Array(), s.Array() + s.Count());
}

// What `print` writes to a fresh text run file.
std::string printed(const std::function<void(VX_TextFile&)>& print) {
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  // VX_TextFile is given a bare name, so the directory has to be set before the file is opened.
  // Closing flushes the text before it is read, and the string is taken while the folder still
  // exists.
  run_directory = dir.Dir() + "/";
  VX_TextFile file("print");
  file.Open("w");
  print(file);
  file.Close();
  run_directory = saved;
  return dir.Read("print");
}

// Block 1 has no unknowns and gets no line in the output, but block 2 keeps its number. In the
// full form the number of entries equals the dimension, 3 + 0 + 2 = 5.
TEST(BlockVectorProfile, FullFormHasShiftsAndPrintsTheRangesOfNonEmptyBlocks) {
  auto profile = full_profile({3, 0, 2});
  EXPECT_EQ(profile->NumBlocks(), 3);
  EXPECT_EQ(shifts_of(*profile), (std::vector<unsigned>{0, 3, 3, 5}));
  EXPECT_EQ(profile->GetDimension(), 5);
  EXPECT_EQ(profile->NumEntries(), 5);
  EXPECT_FALSE(profile->HasBlockProfiles());
  EXPECT_EQ(profile->GetBlockProfile(1), nullptr);
  EXPECT_EQ(printed([&](VX_TextFile& f) { profile->Print(f); }),
            "VX_BlockVectorProfile blocks= 3\n"
            " block no = 0, variables 0 to 2 \n"
            " block no = 2, variables 3 to 4 \n"
            "\n");

  // Even without blocks the leading shift 0 is there, and the dimension is 0.
  VX_BlockVectorProfile none;
  EXPECT_EQ(shifts_of(none), (std::vector<unsigned>{0}));
  EXPECT_EQ(none.GetDimension(), 0);
}

// A listed unknown is stored relative to the start of its block. With sizes {3, 3, 4} the blocks
// start at 0, 3 and 6, so 4 and 5 become 1 and 2 of block 1, and 9 becomes 3 of block 2. With
// sizes {2, 0, 3} the valid range is 0 to 4, so -1, 5 and 7 vanish, while 2 and 4 become 0 and 2
// of block 2.
TEST(BlockVectorProfile, SortedListIsSplitOverTheBlocksInLocalNumbers) {
  struct Case {
    std::vector<int> sizes, unknowns;
    std::vector<Indices> expected;
  };
  const std::vector<Case> cases = {
      {{3, 3, 4}, {1, 4, 5, 9}, {{1}, {1, 2}, {3}}},
      {{3, 3, 4}, {0, 1, 2}, {{0, 1, 2}, {}, {}}},
      {{3, 3, 4}, {}, {{}, {}, {}}},
      // Unknowns outside every block are left out; an empty block lists nothing.
      {{2, 0, 3}, {-1, 1, 2, 4, 5, 7}, {{1}, {}, {0, 2}}},
  };
  for (const Case& c : cases) {
    auto profile = listed_profile(c.sizes, c.unknowns);
    ASSERT_TRUE(profile->HasBlockProfiles());
    EXPECT_EQ(block_indices(*profile), c.expected);
    int entries = 0;
    for (int b = 0; b < profile->NumBlocks(); ++b) {
      // The dimension of a block profile is the full block size, however few unknowns it lists;
      // the number of entries is what follows the list.
      EXPECT_EQ(profile->GetBlockProfile(b)->GetDimension(), c.sizes[static_cast<size_t>(b)]);
      entries += profile->GetBlockProfile(b)->NumEntries();
    }
    EXPECT_EQ(profile->NumEntries(), entries);
    EXPECT_EQ(shifts_of(*profile), shifts_of(*full_profile(c.sizes)));
  }

  auto profile = listed_profile({3, 3, 4}, {1, 4, 5, 9});
  EXPECT_EQ(printed([&](VX_TextFile& f) { profile->Print(f); }),
            "VX_BlockVectorProfile blocks= 3\n"
            " block no = 0, variables 0 to 2 \n"
            "VX_SparseVectorProfile dimension = 3\nVX_SparseVectorProfile size      = 1\n    1 \n\n"
            " block no = 1, variables 3 to 5 \n"
            "VX_SparseVectorProfile dimension = 3\nVX_SparseVectorProfile size      = 2\n    1 \n    2 \n\n"
            " block no = 2, variables 6 to 9 \n"
            "VX_SparseVectorProfile dimension = 4\nVX_SparseVectorProfile size      = 1\n    3 \n\n"
            "\n");
}

TEST(BlockVectorProfile, CopiesAreDeepAndAddProfileMergesBlockByBlock) {
  auto original = listed_profile({3, 3, 4}, {1, 4, 9});
  std::unique_ptr<VX_VectorProfile> clone(original->Clone());
  auto* copy = dynamic_cast<VX_BlockVectorProfile*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(block_indices(*copy), block_indices(*original));
  // Equal contents at different addresses: merging into the copy below must leave the original as
  // it was.
  EXPECT_NE(copy->GetBlockProfile(0), original->GetBlockProfile(0));

  // Union block by block; the other profile is unchanged.
  auto other = listed_profile({3, 3, 4}, {0, 5, 9});
  EXPECT_EQ(copy->AddProfile(*other), copy);
  // Unknown 9 is in both profiles and appears once in the result, while 4 and 5 join as {1, 2} in
  // block 1.
  EXPECT_EQ(block_indices(*copy), (std::vector<Indices>{{0, 1}, {1, 2}, {3}}));
  EXPECT_EQ(block_indices(*original), (std::vector<Indices>{{1}, {1}, {3}}));
  EXPECT_EQ(block_indices(*other), (std::vector<Indices>{{0}, {2}, {3}}));

  // A dropped block takes the other's block; a dropped block of the other adds nothing.
  original->DeleteBlockProfile(2);
  other->DeleteBlockProfile(0);
  original->AddProfile(*other);
  EXPECT_EQ(block_indices(*original), (std::vector<Indices>{{1}, {1, 2}, {3}}));
  // The block taken over is a copy, so the two profiles do not share it.
  EXPECT_NE(original->GetBlockProfile(2), other->GetBlockProfile(2));

  // A full-form profile becomes a copy of the other.
  auto full = full_profile({1, 1});
  // The receiver loses its own shape of two single unknowns and takes the other's sizes, lists and
  // even its dropped block 0.
  full->AddProfile(*other);
  EXPECT_EQ(shifts_of(*full), (std::vector<unsigned>{0, 3, 6, 10}));
  EXPECT_EQ(block_indices(*full), block_indices(*other));
  EXPECT_EQ(full->GetBlockProfile(0), nullptr);

  // Adding a profile to itself is allowed and returns the receiver.
  EXPECT_EQ(other->AddProfile(*other), other.get());
  // Blocks are merged by number, so profiles with different block counts are refused.
  auto fewer = listed_profile({3, 3}, {1});
  EXPECT_CHECK_FAILS(other->AddProfile(*fewer),
                     check_failure("n==NumBlocks()", block_profile_source));
}

// GoogleTest builds a new fixture for every test, so a test may alter the profiles, as the
// compression test does with listed, without affecting the others. The vectors are given plain
// pointers to these profiles, which the fixture keeps alive while the test body runs.
template <class T>
class BlockVectorTest : public ::testing::Test {
 protected:
  // Blocks of 3, 0 and 2 unknowns, all full.
  std::unique_ptr<VX_BlockVectorProfile> full = full_profile({3, 0, 2});
  // Unknowns 1, 4, 5 and 9 over blocks [0, 3), [3, 6), [6, 10).
  std::unique_ptr<VX_BlockVectorProfile> listed = listed_profile({3, 3, 4}, {1, 4, 5, 9});

  // x[i] = values[i] through At.
  static void set(VX_BlockVector<T>& x, const std::vector<Complex>& values) {
    // The literals are complex and scalar<T> adapts them to the entry type, so one table of values
    // serves both runs.
    for (size_t i = 0; i < values.size(); ++i) x.At(static_cast<int>(i)) = scalar<T>(values[i]);
  }
};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(BlockVectorTest, Scalars);

TYPED_TEST(BlockVectorTest, BlocksFollowTheProfileAndEntriesAreFoundInTheirBlock) {
  using T = TypeParam;
  VX_BlockVector<T> x(this->full.get());
  EXPECT_EQ(x.GetProfile(), this->full.get());
  EXPECT_EQ(x.NumBlocks(), 3);
  EXPECT_EQ(x.GetDimension(), 5);
  for (int b = 0; b < 3; ++b) {
    ASSERT_NE(dynamic_cast<VX_DenseVector<T>*>(x.GetBlock(b)), nullptr);
    EXPECT_EQ(x.GetBlock(b)->GetDimension(), this->full->BlockSize(b));
  }
  this->set(x, {1, 2, {3, 1}, 4, {5, -2}});
  EXPECT_EQ(values_of(x), scalars<T>({1, 2, {3, 1}, 4, {5, -2}}));
  // Entry 4 lies in block 2, which starts at 3, so it is the same number as element 1 of that
  // block's data.
  EXPECT_EQ(x.Get(4), scalar<T>({5, -2}));
  EXPECT_EQ(x.GetBlock(2)->GetData()[1], scalar<T>({5, -2}));
  // Index 5 is one past the end and -1 lies before the start; neither belongs to a block, so no
  // address is found.
  EXPECT_CHECK_FAILS(x.Get(5), check_failure("a", block_source));
  EXPECT_CHECK_FAILS(x.At(-1), check_failure("a", block_source));
  // The values are spread over separate blocks, so there is no single array to hand out.
  EXPECT_CHECK_FAILS(x.GetData(), check_failure("false", vector_source));
  // Block 0 in place, blocks 1 and 2 (0 and 2 values) copied after each other.
  const T* first = nullptr;
  // Has one slot more than the two copied values need; the last slot must keep its 7, which shows
  // that nothing is written past them.
  std::vector<T> rest(3, scalar<T>({7, 7}));
  EXPECT_TRUE(x.DenseValues(&first, rest.data()));
  EXPECT_EQ(first, x.GetBlock(0)->GetData());
  EXPECT_EQ(std::vector<T>(first, first + 3), scalars<T>({1, 2, {3, 1}}));
  EXPECT_EQ(rest, scalars<T>({4, {5, -2}, {7, 7}}));

  VX_BlockVector<T> b(this->listed.get());
  std::vector<T> untouched(10, scalar<T>({7, 7}));
  first = nullptr;
  // With sparse blocks the call reports false and leaves both the pointer and the buffer as they
  // were.
  EXPECT_FALSE(b.DenseValues(&first, untouched.data()));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(untouched, std::vector<T>(10, scalar<T>({7, 7})));
  for (int k = 0; k < 3; ++k) {
    auto* sparse = dynamic_cast<VX_SparseVector<T>*>(b.GetBlock(k));
    ASSERT_NE(sparse, nullptr);
    // The sparse block uses the profile's own index object, not a copy of it.
    EXPECT_EQ(sparse->GetIndex(), this->listed->GetBlockProfile(k));
  }
  // Unknown 5 is local number 2 of block 1, which starts at 3.
  b.At(5) = scalar<T>({2, 2});
  EXPECT_EQ(b.Get(5), scalar<T>({2, 2}));
  EXPECT_EQ(b.GetBlock(1)->Get(2), scalar<T>({2, 2}));
  // Unknown 3 lies inside block 1 but is not listed there, so the block is found and the failure
  // comes from the sparse vector's lookup.
  EXPECT_CHECK_FAILS(b.Get(3),
                     check_failure("ad!=INVALID_INDEX", "src/matrix/vector/VX_SparseVector.cpp"));
}

TYPED_TEST(BlockVectorTest, ArithmeticPairsBlockBWithBlockB) {
  using T = TypeParam;
  VX_BlockVector<T> x(this->full.get()), u(this->full.get());
  const T a = scalar<T>({2, -1});
  // x0 and u0 repeat the values that reset stores, so the rules can work from the operands as they
  // were before the operation. The two sets of numbers must be changed together.
  const std::vector<T> x0 = scalars<T>({1, {2, 3}, -1, 4, {0, 1}});
  const std::vector<T> u0 = scalars<T>({{1, 1}, 5, 2, -3, 2});
  const auto reset = [&] {
    this->set(x, {1, {2, 3}, -1, 4, {0, 1}});
    this->set(u, {{1, 1}, 5, 2, -3, 2});
  };
  // The rule is the same expression the operation should apply to each entry, on small whole
  // numbers, so the results are compared exactly.
  const auto expect_each = [&](const char* what, auto rule) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(x.Get(i), rule(x0[i], u0[i])) << what << " " << i;
  };

  reset();
  EXPECT_EQ(&x.AddScaled(u, a), &x);
  expect_each("AddScaled", [&](T xi, T ui) { return xi + a * ui; });
  reset();
  EXPECT_EQ(&x.ScaleAndAdd(a, u), &x);
  expect_each("ScaleAndAdd", [&](T xi, T ui) { return a * xi + ui; });
  reset();
  // The roles are reversed here: u is the scaled operand, and x is both the target and the
  // returned vector.
  EXPECT_EQ(&u.AddScaledTo(x, a), &x);
  expect_each("AddScaledTo", [&](T xi, T ui) { return xi + a * ui; });
  reset();
  x *= a;
  expect_each("*=", [&](T xi, T) { return xi * a; });
  reset();
  x /= a;
  expect_each("/=", [&](T xi, T) { return xi / a; });
  // SetAll and Zero overwrite every entry, so no reset is needed before them.
  x.SetAll(a);
  expect_each("SetAll", [&](T, T) { return a; });
  x.Zero();
  expect_each("Zero", [&](T, T) { return T(0); });

  reset();
  // The products are summed without conjugating either factor. For complex entries this gives -3 +
  // 18i; conjugating x would give -3 - 16i.
  T dot = T(0);
  for (int i = 0; i < 5; ++i) dot += x0[i] * u0[i];
  EXPECT_EQ(x.Dot(u), dot);
}

TYPED_TEST(BlockVectorTest, PairedOperationsCheckTheirOperands) {
  using T = TypeParam;
  VX_BlockVector<T> x(this->full.get());
  // Two blocks against the three of x, with matching sizes in the blocks they have in common.
  auto shorter = full_profile({3, 0});
  VX_BlockVector<T> du(shorter.get());
  const T a = scalar<T>({3, 0});

  // du has fewer blocks: only those blocks change.
  this->set(x, {1, 1, 1, 1, 1});
  // The other entries of du are expected to start at zero, so just entry 2 changes: 1 + 3 * 1 = 4.
  du.At(2) = T(1);
  x.AddScaled(du, a);
  EXPECT_EQ(values_of(x), scalars<T>({1, 1, 4, 1, 1}));

  // The operand may have fewer blocks than the target but not more; the two calls check the same
  // rule from opposite sides. ScaleAndAdd is stricter and wants equal counts.
  EXPECT_CHECK_FAILS(du.AddScaled(x, a), check_failure("n <= NumBlocks()", block_source));
  EXPECT_CHECK_FAILS(x.AddScaledTo(du, a), check_failure("n <= du->NumBlocks()", block_source));
  EXPECT_CHECK_FAILS(x.ScaleAndAdd(a, du), check_failure("n == NumBlocks()", block_source));
  // The length of 5 matches that of x, but the operand must itself be a block vector.
  VX_DenseVector<T> dense(5);
  EXPECT_CHECK_FAILS(x.AddScaled(dense, a), check_failure("du", block_source));
  EXPECT_CHECK_FAILS(x.Dot(dense), check_failure("uu", block_source));
  EXPECT_CHECK_FAILS(x /= T(0), check_failure("factor !=0.", block_source));
  if constexpr (std::is_same_v<T, Complex>) {
    // Entry 2 is still 4 from the AddScaled above, so the quotient is 4 / 2i = -2i.
    x /= Complex(0, 2);
    EXPECT_EQ(x.Get(2), Complex(4, 0) / Complex(0, 2));
  }
}

TEST(BlockVectorMixed, RealVectorsTakeRealPartsAndAddIntoComplexOnes) {
  auto profile = full_profile({2, 1});
  VX_BlockVector<double> x(profile.get());
  VX_BlockVector<Complex> z(profile.get());
  x.At(0) = 1;
  x.At(2) = -2;
  z.At(0) = Complex(1, 2);
  z.At(1) = Complex(0, 1);
  const Complex a(2, 3);

  // Only the real part of each product is added: a * (1 + 2i) = -4 + 7i turns entry 0 from 1 into
  // -3, and a * i = -3 + 2i gives -3 for entry 1. Entry 2 of z was not set, so x keeps its -2
  // there.
  x.AddScaled(z, a);
  EXPECT_EQ(values_of(x), (std::vector<double>{1 + (a * Complex(1, 2)).real(), (a * Complex(0, 1)).real(), -2}));
  // Uses x as changed by the previous call, so z's entry 0 becomes 1 + 2i + (2 + 3i) * (-3) = -5 -
  // 7i.
  x.AddScaledTo(z, a);
  EXPECT_EQ(z.Get(0), Complex(1, 2) + a * x.Get(0));
  EXPECT_EQ(z.Get(2), a * -2.0);

  VX_BlockVector<double> y(profile.get());
  // A complex vector does not add into a real one this way, and a complex target does not take a
  // real operand through AddScaled; the supported route for that sum is AddScaledTo called on the
  // real vector.
  EXPECT_CHECK_FAILS(z.AddScaledTo(y, 1.0), check_failure("false", block_source));
  EXPECT_CHECK_FAILS(z.AddScaled(x, 1.0), check_failure("false", block_source));
}

TYPED_TEST(BlockVectorTest, CompressDropsAllZeroBlocksWithTheirProfiles) {
  using T = TypeParam;
  VX_BlockVector<T> load(this->listed.get());
  load.At(1) = scalar<T>({1, 1});
  load.At(4) = T(2);
  // Entries 5 and 9 are still zero. Dropping 5 shortens block 1, while 9 was the only entry of
  // block 2, so that block goes as a whole. The profile passed in is changed along with the
  // vector.
  EXPECT_EQ(load.Compress(*this->listed), &load);
  // Block 2 was all zero; block 1 keeps only its non-zero entry.
  EXPECT_EQ(load.GetBlock(2), nullptr);
  EXPECT_EQ(this->listed->GetBlockProfile(2), nullptr);
  EXPECT_EQ(block_indices(*this->listed), (std::vector<Indices>{{1}, {1}, {}}));
  // Scaling, zeroing and printing have to step over the missing block.
  load *= T(2);
  load.Zero();
  const std::string text = printed([&](VX_TextFile& f) { load.Print(f.Stream()); });
  EXPECT_EQ(text.find("Block  2"), std::string::npos) << text;
  // rfind with start position 0 matches at the beginning only, so this tests the prefix of the
  // printed text.
  EXPECT_EQ(text.rfind("VX_BlockVector  numBlocks = 3\n   Block  0\nVX_SparseVector\n", 0), 0u) << text;

  // A vector built on the compressed profile has a full block there. Dot skips the
  // dropped block of its operand, but a dropped block of its own cannot pair.
  VX_BlockVector<T> later(this->listed.get());
  EXPECT_NE(dynamic_cast<VX_DenseVector<T>*>(later.GetBlock(2)), nullptr);
  // Unknown 5 is left out because compression removed it from block 1, while 6 to 9 can all be
  // set, as block 2 of this vector is dense.
  for (int i : {1, 4, 6, 7, 8, 9}) later.At(i) = T(1);
  load.At(4) = T(3);
  // Zero cleared entry 1 of load, so entry 4 alone contributes: 1 * 0 + 1 * 3 = 3.
  EXPECT_EQ(later.Dot(load), T(3));
  EXPECT_CHECK_FAILS(load.Dot(later), check_failure("v", block_source));
  EXPECT_CHECK_FAILS(load.AddScaled(later, T(1)), check_failure("block != nullptr", block_source));
  // Entry 7 belongs to the dropped block, so there is no address for it.
  EXPECT_CHECK_FAILS(load.At(7), check_failure("a", block_source));

  // Dense blocks are never compressed.
  VX_BlockVector<T> x(this->full.get());
  EXPECT_CHECK_FAILS(x.Compress(*this->full), check_failure("false", block_source));
  // A vector can be compressed only together with the very profile it was built on.
  EXPECT_CHECK_FAILS(x.Compress(*this->listed), check_failure("&prof == profile", block_source));
}

TYPED_TEST(BlockVectorTest, WriteAndReadKeepTheBlockStructure) {
  using T = TypeParam;
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";
  VX_BlockVector<T> x(this->full.get());
  this->set(x, {1, {2, -1}, 3, 4, {5, 6}});
  VX_BinaryFile out("vector");
  out.Open("w");
  x.Write(out);
  out.Close();
  // A 4-byte block count is followed by a 4-byte length and the values of each block; the empty
  // block writes its length alone. For double that is 4 + 28 + 4 + 20 = 56 bytes.
  EXPECT_EQ(dir.Read("vector").size(), 4 + (4 + 3 * sizeof(T)) + 4 + (4 + 2 * sizeof(T)));

  VX_BinaryFile in("vector");
  VX_BlockVector<T> y(this->full.get());
  in.Open("r");
  EXPECT_TRUE(y.Read(in));
  EXPECT_EQ(values_of(y), values_of(x));
  in.Close();

  // A different block count, or a block of another length, does not fit.
  auto two = full_profile({3, 2});
  VX_BlockVector<T> fewer(two.get());
  in.Open("r");
  EXPECT_FALSE(fewer.Read(in));
  in.Close();
  auto other = full_profile({3, 1, 1});
  VX_BlockVector<T> shaped(other.get());
  in.Open("r");
  EXPECT_FALSE(shaped.Read(in));
  in.Close();
  // Block 0 fitted and was read before block 1, with length 0 in the file against 1 here, ended
  // the call. A failed Read can therefore leave the vector partly filled.
  EXPECT_EQ(values_of(shaped), scalars<T>({1, {2, -1}, 3, 0, 0}));
  run_directory = saved;
}

TEST(BlockVectorUnsupported, CopyingAndNormOperationsEndTheJob) {
  auto profile = full_profile({2});
  VX_BlockVector<double> x(profile.get()), u(profile.get());
  const double values[2] = {1, 2};
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"CopyFrom", [&] { x.CopyFrom(values); }},
      {"=", [&] { static_cast<VX_Vector<double>&>(x) = u; }},
      {"+=", [&] { x += u; }},
      {"-=", [&] { x -= u; }},
      {"SquaredNorm", [&] { x.SquaredNorm(); }},
      {"Copy", [&] { x.Copy(u); }},
      {"Add", [&] { x.Add(u); }},
      {"Subtract", [&] { x.Subtract(u); }},
      {"Multiply", [&] { x.Multiply(2); }},
      {"Divide", [&] { x.Divide(2); }},
  };
  for (const auto& operation : operations) {
    SCOPED_TRACE(operation.first);
    EXPECT_CHECK_FAILS(operation.second(), check_failure("false", block_source));
  }
  // This failure comes from the general vector code, unlike those in the table. Setting the
  // accumulated flag, by contrast, is accepted.
  EXPECT_CHECK_FAILS(x.Accumulate(), check_failure("false", vector_source));
  x.SetAccumulated(true);
}

TEST(DomainRecords, OwnerFlagsAndDomainProfilesReleaseWhatTheyHold) {
  VX_VariableDependence dependence(2, 3);
  EXPECT_EQ(dependence.Block(), 2);
  EXPECT_EQ(dependence.NumDomains(), 3);
  EXPECT_EQ(dependence.GetDomainIndex(process_rank), nullptr);
  // The index is handed over as a bare new and not deleted here, so the dependence has to release
  // it.
  dependence.SetDomainIndex(process_rank, new VX_DomainIndex(process_rank, 4));
  // Flag 3 is the last of the four, and it starts out as 1.
  EXPECT_EQ(dependence.GetDomainIndex(process_rank)->flags[3], 1);

  VX_DomainVectorProfile domain(2);
  EXPECT_EQ(domain.OwnProfile(), nullptr);
  auto other = std::make_unique<VX_DomainVectorProfile>(2);
  other->SetOwnProfile(listed_profile({3, 3}, {1}).release());
  // The receiver has no own profile yet, so it takes a copy of the other's; the comparison of
  // addresses below confirms that nothing is shared.
  domain.AddProfile(*other);
  ASSERT_NE(domain.OwnProfile(), nullptr);
  EXPECT_NE(domain.OwnProfile(), other->OwnProfile());
  auto more = std::make_unique<VX_DomainVectorProfile>(2);
  more->SetOwnProfile(listed_profile({3, 3}, {4}).release());
  domain.AddProfile(*more);
  // Unknown 4 is local number 1 of block 1, so the merged lists are {1} and {1}.
  EXPECT_EQ(block_indices(*domain.OwnProfile()), (std::vector<Indices>{{1}, {1}}));
  std::unique_ptr<VX_VectorProfile> copy(domain.Clone());
  const auto* domainCopy = dynamic_cast<const VX_DomainVectorProfile*>(copy.get());
  ASSERT_NE(domainCopy, nullptr);
  EXPECT_EQ(domainCopy->NumDomains(), 2);
  EXPECT_EQ(block_indices(*domainCopy->OwnProfile()), block_indices(*domain.OwnProfile()));
  EXPECT_NE(domainCopy->OwnProfile(), domain.OwnProfile());
  // Neither a dimension nor an entry count is available for a domain profile as a whole; both
  // calls stop the job.
  EXPECT_CHECK_FAILS(domain.GetDimension(),
                     check_failure("false", "src/matrix/block/VX_DomainVectorProfile.h"));
  EXPECT_CHECK_FAILS(domain.NumEntries(),
                     check_failure("false", "src/matrix/block/VX_DomainVectorProfile.h"));
}

// An index list that counts its destructions.
struct CountedList : VX_PutGetIndices<SIGNED_INDEX> {
  explicit CountedList(int* deleted) : deleted(deleted) {}
  // The destructor is virtual in the base class, so deleting the list through a base pointer is
  // counted too.
  ~CountedList() override { ++*deleted; }
  // Points to a counter outside the list, which must still exist when the list is destroyed.
  int* deleted;
};

// The base profile with an empty print.
struct PlainProfile : VX_BlockPutGetProfile {
  using VX_BlockPutGetProfile::VX_BlockPutGetProfile;
  void Print(VX_TextFile*) const override {}
};

TEST(DomainRecords, BlockPutGetProfileDeletesEveryListOnce) {
  // Declared outside the inner scope, so it can still be read after the profile and its lists are
  // gone.
  int deleted = 0;
  {
    PlainProfile profile(3);
    EXPECT_EQ(profile.NumDomains(), 3);
    profile.GetLists(0).Append(new CountedList(&deleted));
    profile.GetLists(0).Append(new CountedList(&deleted));
    profile.GetLists(2).Append(new CountedList(&deleted));
    EXPECT_EQ(profile.GetLists(1).Count(), 0);
  }
  // Two lists in domain 0 and one in domain 2 make 3. A list left behind would give a smaller
  // count.
  EXPECT_EQ(deleted, 3);
}

}  // namespace
