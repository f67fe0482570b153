/*
 * Checks sparse vectors and the index profiles they are built on. A profile holds an ordered list
 * of element indices, and a vector made from a pointer to it keeps one value per listed index, so
 * the k-th value belongs to the k-th index. The tests cover the union, cloning and printing of
 * profiles, then element access, arithmetic, compression and storage of vectors. Vectors combine
 * by position when they point at the same profile object, so a list that other vectors depend on
 * may not change. The printing tests set the global run_directory and clear it afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "matrix/vector/VX_DomainIndex.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/vector/VX_VectorProfile.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::scalar;
using vxtest::scalars;
using vxtest::values_of;

// The expected source file shows which layer refuses a call: the common vector base, the sparse
// vector or the profile.
const std::string vector_source = "src/matrix/vector/VX_Vector.cpp";
const std::string sparse_source = "src/matrix/vector/VX_SparseVector.cpp";
const std::string profile_source = "src/matrix/vector/VX_VectorProfile.cpp";

// Indices go in exactly as given, unsorted and with repeats, because several cases depend on the
// list order. The caller owns the profile; vectors get a raw pointer to it.
std::unique_ptr<VX_SparseVectorProfile> profile_of(int dimension, const std::vector<unsigned>& indices) {
  auto profile = std::make_unique<VX_SparseVectorProfile>(dimension, static_cast<int>(indices.size()));
  for (unsigned i : indices) profile->Append(i);
  return profile;
}

// Returns a copy, so a list taken before an operation can be compared with the profile afterwards.
std::vector<unsigned> indices_of(const VX_SparseVectorProfile& profile) {
  return std::vector<unsigned>(profile.Array(), profile.Array() + profile.Count());
}

// Sets the stored values in list order.
template <class T>
void fill(VX_SparseVector<T>& x, const std::vector<Complex>& values) {
  const VX_SparseVectorProfile& profile = *x.GetIndex();
  // At takes an element index, not a list position, so profile[k] translates. With the list {2, 7,
  // 4}, values[1] lands in element 7. The caller must pass at least Count() values.
  for (int k = 0; k < profile.Count(); ++k) x.At(static_cast<int>(profile[k])) = scalar<T>(values[k]);
}

// The stored values in list order.
template <class T>
std::vector<T> stored(const VX_SparseVector<T>& x) {
  std::vector<T> result;
  for (unsigned i : indices_of(*x.GetIndex())) result.push_back(x.Get(static_cast<int>(i)));
  return result;
}

// A profile kind other than the sparse one.
class OtherProfile : public VX_VectorProfile {
 public:
  VX_VectorProfile* Clone() const override { return new OtherProfile; }
  // Equals the dimension of the sparse profile it is passed to, so the union refuses it for its
  // kind and not for its length.
  int GetDimension() const override { return 8; }
};

TEST(SparseVectorProfile, UnionIsAscendingWithoutRepeatsWhateverTheInputOrder) {
  struct Case {
    int dimension;
    std::vector<unsigned> mine, other, expected;
  };
  // Even an empty operand triggers sorting and removal of repeats: {4, 2, 4} joined with nothing
  // becomes {2, 4}.
  const std::vector<Case> cases = {
      {8, {5, 1}, {3, 1}, {1, 3, 5}},
      {8, {}, {}, {}},
      {8, {}, {7, 0}, {0, 7}},
      {6, {4, 2, 4}, {}, {2, 4}},
      {10, {0, 9}, {9, 8, 0, 1}, {0, 1, 8, 9}},
  };
  for (const Case& c : cases) {
    auto mine = profile_of(c.dimension, c.mine);
    auto other = profile_of(c.dimension, c.other);
    EXPECT_EQ(mine->AddProfile(*other), mine.get());
    EXPECT_EQ(indices_of(*mine), c.expected);
    // The storage is cut to the exact size of the union, with no spare room left.
    EXPECT_EQ(mine->Capacity(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(mine->GetDimension(), c.dimension);
    // The operand keeps its own order and repeats; the result goes into the profile the method is
    // called on.
    EXPECT_EQ(indices_of(*other), c.other);
  }
  // Joining a profile with itself leaves the list alone, so {5, 1} stays unsorted, whereas a union
  // with a different object would give {1, 5}.
  auto self = profile_of(8, {5, 1});
  self->AddProfile(*self);
  EXPECT_EQ(indices_of(*self), (std::vector<unsigned>{5, 1}));
}

TEST(SparseVectorProfile, UnionChecksItsOperand) {
  auto mine = profile_of(8, {1});
  auto longer = profile_of(9, {1});
  EXPECT_CHECK_FAILS(mine->AddProfile(*longer),
                     check_failure("dimension==prof.dimension", profile_source));
  OtherProfile other;
  EXPECT_CHECK_FAILS(mine->AddProfile(other), check_failure("&prof", profile_source));
  // Valid indices for dimension 8 are 0 to 7. Building the list with 8 goes through, and it is the
  // union that rejects it.
  auto outside = profile_of(8, {8});
  EXPECT_CHECK_FAILS(mine->AddProfile(*outside), check_failure("index < limit", profile_source));

  // OtherProfile overrides neither of these, so the calls reach the base class versions, which end
  // the job.
  EXPECT_CHECK_FAILS(other.AddProfile(*mine), check_failure("false", profile_source));
  EXPECT_CHECK_FAILS(other.NumEntries(), check_failure("false", profile_source));
}

TEST(SparseVectorProfile, CloneIsIndependentAndPrintListsTheIndices) {
  auto original = profile_of(12, {4, 0, 11});
  // Clone hands ownership to the caller through a base pointer; the cast below confirms that the
  // sparse kind survived.
  std::unique_ptr<VX_VectorProfile> clone(original->Clone());
  auto* copy = dynamic_cast<VX_SparseVectorProfile*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(indices_of(*copy), indices_of(*original));
  EXPECT_EQ(copy->GetDimension(), 12);
  EXPECT_EQ(copy->NumEntries(), 3);
  // Growing the copy must leave the original at three entries, which shows that the two lists do
  // not share storage.
  copy->Append(7);
  EXPECT_EQ(original->NumEntries(), 3);

  vxtest::RunDirectory dir;
  // The file opened below is placed under this prefix, which is why dir.Read can find it by its
  // bare name.
  run_directory = dir.Dir() + "/";
  VX_TextFile file("profile");
  file.Open("w");
  original->Print(file);
  // The same profile is printed again through its array base, whose Print takes a pointer. Both
  // routes must give the same text, hence text + text at the end.
  static_cast<const VX_SimpleArray<unsigned>&>(*original).Print(&file);
  file.Close();
  // Cleared so that the temporary path does not carry over into later tests of this process.
  run_directory.clear();
  const std::string text =
      "VX_SparseVectorProfile dimension = 12\n"
      "VX_SparseVectorProfile size      = 3\n"
      "    4 \n"
      "    0 \n"
      "    11 \n"
      "\n";
  EXPECT_EQ(dir.Read("profile"), text + text);
}

// The profile is a fixture member, so it is destroyed after the vectors local to a test body, and
// each test starts with a fresh one that no vector uses yet.
template <class T>
class SparseVectorTest : public ::testing::Test {
 protected:
  // Entries 2, 7 and 4 of a vector of 10.
  std::unique_ptr<VX_SparseVectorProfile> profile = profile_of(10, {2, 7, 4});
};

using Scalars = ::testing::Types<double, Complex>;
// Each typed test runs once for double and once for Complex. The shared inputs are written as
// complex numbers, and scalar<T> keeps just the real part for double.
TYPED_TEST_SUITE(SparseVectorTest, Scalars);

TYPED_TEST(SparseVectorTest, LookupGivesZeroForAbsentIndicesAndAtRefusesThem) {
  using T = TypeParam;
  VX_SparseVector<T> x(10, this->profile.get());
  EXPECT_EQ(x.GetDimension(), 10);
  // A new vector starts with zeros in its listed entries.
  EXPECT_EQ(stored(x), scalars<T>({0, 0, 0}));
  x.At(7) = scalar<T>({3, -1});
  x.At(4) = scalar<T>({-2, 5});
  // The dense listing shows the values at elements 4 and 7, while element 2 is listed in the
  // profile but still zero.
  EXPECT_EQ(values_of(x), scalars<T>({0, 0, 0, 0, {-2, 5}, 0, 0, {3, -1}, 0, 0}));
  // An index outside the vector reads as zero, just like one that is missing from the list.
  EXPECT_EQ(x.Get(-1), T(0));
  // At returns a reference, which needs a stored value behind it, so the unlisted index 3 ends the
  // job where Get would give zero.
  EXPECT_CHECK_FAILS(x.At(3), check_failure("ad!=INVALID_INDEX", sparse_source));
}

TYPED_TEST(SparseVectorTest, ArithmeticRunsOverTheValuesOfTheSameProfile) {
  using T = TypeParam;
  VX_SparseVector<T> x(10, this->profile.get()), u(10, this->profile.get());
  const std::vector<T> x0 = scalars<T>({{1, 2}, {-3, 0}, {0, 4}});
  const std::vector<T> u0 = scalars<T>({{5, -1}, {2, 2}, {1, 0}});
  const T a = scalar<T>({-0.5, 3});
  fill(u, {{5, -1}, {2, 2}, {1, 0}});
  // Each row pairs an operation with the formula for one entry. The lambdas capture nothing, so
  // they convert to plain function pointers.
  struct Step {
    const char* name;
    void (*apply)(VX_SparseVector<T>& x, const VX_SparseVector<T>& u, const T& a);
    T (*expect)(const T& x, const T& u, const T& a);
  };
  const std::vector<Step> steps = {
      {"+=", [](auto& x, auto& u, auto&) { x += u; }, [](auto& x, auto& u, auto&) { return x + u; }},
      {"-=", [](auto& x, auto& u, auto&) { x -= u; }, [](auto& x, auto& u, auto&) { return x - u; }},
      {"*=", [](auto& x, auto&, auto& a) { x *= a; }, [](auto& x, auto&, auto& a) { return x * a; }},
      {"/=", [](auto& x, auto&, auto& a) { x /= a; }, [](auto& x, auto&, auto& a) { return x / a; }},
      {"AddScaled", [](auto& x, auto& u, auto& a) { EXPECT_EQ(&x.AddScaled(u, a), &x); },
       [](auto& x, auto& u, auto& a) { return x + a * u; }},
      {"Zero", [](auto& x, auto&, auto&) { x.Zero(); }, [](auto&, auto&, auto&) { return T(0); }},
  };
  for (const Step& step : steps) {
    // Restored before each step, because the previous one has overwritten x.
    fill(x, {{1, 2}, {-3, 0}, {0, 4}});
    step.apply(x, u, a);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(stored(x)[k], step.expect(x0[k], u0[k], a)) << step.name;
    // The right-hand operand must come through each operation unchanged.
    EXPECT_EQ(stored(u), u0) << step.name;
  }
  // Relies on "Zero" being the last row of the table; a row added after it would break this line.
  EXPECT_EQ(x.SquaredNorm(), 0.0);
  // Summed in list order, as exact equality of floating-point sums depends on the order. The
  // result is 25 + 4 + 1 = 30 for double and 26 + 8 + 1 = 35 for Complex.
  EXPECT_EQ(u.SquaredNorm(), std::norm(u0[0]) + std::norm(u0[1]) + std::norm(u0[2]));
}

TYPED_TEST(SparseVectorTest, OperandsMustShareTheProfileObject) {
  using T = TypeParam;
  VX_SparseVector<T> x(10, this->profile.get());
  // Lists the same indices in the same order but is another object. The vectors compare profile
  // pointers, not contents, so twin is refused.
  auto equal = profile_of(10, {2, 7, 4});
  VX_SparseVector<T> twin(10, equal.get());
  VX_DenseVector<T> dense(10);
  const T a = scalar<T>({1, 0});
  EXPECT_CHECK_FAILS(x += twin, check_failure("uu->index==index", sparse_source));
  EXPECT_CHECK_FAILS(x -= twin, check_failure("uu->index==index", sparse_source));
  EXPECT_CHECK_FAILS(x.AddScaled(twin, a), check_failure("uu->GetIndex() == index", sparse_source));
  // A dense operand already fails the check for a sparse vector, before any profile is compared.
  EXPECT_CHECK_FAILS(x += dense, check_failure("uu", sparse_source));
  EXPECT_CHECK_FAILS(x.AddScaled(dense, a), check_failure("uu", sparse_source));
  // A dense vector reads its operand's value array and so refuses a sparse one.
  EXPECT_CHECK_FAILS(dense.AddScaled(x, a),
                     check_failure("&vu", "src/matrix/vector/VX_DenseVector.cpp"));
}

TYPED_TEST(SparseVectorTest, DotAndAddScaledToGoThroughTheListedIndicesOfAnyFamily) {
  using T = TypeParam;
  VX_SparseVector<T> x(10, this->profile.get());
  fill(x, {{1, 2}, {3, -1}, {0, 1}});
  VX_DenseVector<T> u(10);
  for (int i = 0; i < 10; ++i) u.At(i) = scalar<T>({1.0 + i, 0.5 * i});
  // Written out in list order 2, 7, 4 so that the rounding matches the loop over the profile.
  const T expected = x.Get(2) * u.Get(2) + x.Get(7) * u.Get(7) + x.Get(4) * u.Get(4);
  EXPECT_EQ(x.Dot(u), expected);

  VX_SparseVector<T> self(10, this->profile.get());
  fill(self, {{1, 2}, {3, -1}, {0, 1}});
  // There is no conjugation: (1+2i)^2 + (3-i)^2 + i^2 = (-3+4i) + (8-6i) - 1 = 4-2i. With real
  // parts alone it is 1 + 9 + 0 = 10.
  EXPECT_EQ(x.Dot(self), scalar<T>(std::is_same_v<T, double> ? Complex(10, 0) : Complex(4, -2)));

  const T a = scalar<T>({2, -1});
  const std::vector<T> before = values_of(u);
  EXPECT_EQ(&x.AddScaledTo(u, a), &u);
  // For unlisted indices x.Get(i) is zero, so this also checks that those entries of u keep their
  // earlier values.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(u.Get(i), before[i] + a * x.Get(i)) << i;

  // A complex target accepts both value types. Entry 2 becomes i for the real vector and i(1+2i) =
  // -2+i for the complex one.
  VX_DenseVector<Complex> y(10);
  EXPECT_EQ(&x.AddScaledTo(y, Complex(0, 1)), &y);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(y.Get(i), Complex(0, 1) * Complex(x.Get(i))) << i;
}

TYPED_TEST(SparseVectorTest, UnsupportedOperationsEndTheJob) {
  using T = TypeParam;
  VX_SparseVector<T> x(10, this->profile.get()), u(10, this->profile.get());
  const T a = scalar<T>({2, 0});
  // The unchecked forms cannot keep the profile rule: they refuse instead of doing nothing.
  EXPECT_CHECK_FAILS(x.Copy(u), check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(x.Add(u), check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(x.Subtract(u), check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(x.Multiply(a), check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(x.Divide(a), check_failure("false", sparse_source));

  // From here on the refusals come from the common base class, since the failing check lies in its
  // source file.
  VX_DomainIndex flags(0, 10);
  EXPECT_CHECK_FAILS(x.SetAll(a), check_failure("false", vector_source));
  // The cast selects the base class assignment; a plain x = u would pick the sparse vector's own
  // operator.
  EXPECT_CHECK_FAILS(static_cast<VX_Vector<T>&>(x) = u, check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.ScaleAndAdd(a, u), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.GetData(), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.Dot(u, flags), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.SquaredNorm(flags), check_failure("false", vector_source));
  // The file can stay closed because the refusal comes before the stream is used.
  VX_BinaryFile file("never_opened");
  EXPECT_CHECK_FAILS(x.Write(file), check_failure("false", vector_source));
  EXPECT_CHECK_FAILS(x.Read(file), check_failure("false", vector_source));
}

TEST(SparseVectorMixed, RealVectorAddsTheRealPartOfAComplexProduct) {
  auto profile = profile_of(5, {3, 0});
  VX_SparseVector<double> x(5, profile.get());
  VX_SparseVector<Complex> u(5, profile.get());
  x.At(3) = 1;
  x.At(0) = 1;
  u.At(3) = Complex(2, 3);
  u.At(0) = Complex(4, 5);
  // The product is formed in complex arithmetic and its imaginary part dropped: i(2+3i) = -3+2i
  // adds -3 to element 3, and i(4+5i) = -5+4i adds -5 to element 0.
  EXPECT_EQ(&x.AddScaled(u, Complex(0, 1)), &x);
  EXPECT_EQ(stored(x), (std::vector<double>{1 - 3, 1 - 5}));

  auto equal = profile_of(5, {3, 0});
  VX_SparseVector<Complex> twin(5, equal.get());
  EXPECT_CHECK_FAILS(x.AddScaled(twin, Complex(1, 0)),
                     check_failure("uu->GetIndex() == index", sparse_source));

  // The opposite mix is refused: a complex vector takes no real operand with a real factor, and
  // does not add itself to a real target.
  VX_SparseVector<double> real(5, profile.get());
  VX_DenseVector<double> y(5);
  EXPECT_CHECK_FAILS(u.AddScaled(real, 1.0), check_failure("false", sparse_source));
  EXPECT_CHECK_FAILS(u.AddScaledTo(y, 1.0), check_failure("false", sparse_source));
}

TYPED_TEST(SparseVectorTest, CompressDropsZerosAndKeepsTheOrder) {
  using T = TypeParam;
  // NaN does not compare equal to zero, so Compress has to keep such an entry.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<unsigned> indices;
    std::vector<Complex> values;
    bool removed;
    std::vector<unsigned> keptIndices;
    std::vector<Complex> keptValues;
  };
  // Zeros leave both the list and the values, e.g. {2, 4, 9} holding {0, 7, 0} shrinks to {4}
  // holding {7}. If nothing would remain, or the list is empty from the start, the result is null
  // and profile and values stay as they were.
  const std::vector<Case> cases = {
      {{2, 4, 9}, {0, 7, 0}, false, {4}, {7}},
      {{2, 4, 9}, {0, 0, 0}, true, {2, 4, 9}, {0, 0, 0}},
      {{}, {}, true, {}, {}},
      {{5, 1, 3}, {1, 2, 3}, false, {5, 1, 3}, {1, 2, 3}},
      {{8, 6, 0, 3}, {{0, 0}, {nan, 0}, {0, 0}, {-1, 0}}, false, {6, 3}, {{nan, 0}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    auto profile = profile_of(10, c.indices);
    VX_SparseVector<T> x(10, profile.get());
    fill(x, c.values);
    // The argument must be the very profile x was built on, because list and values shrink
    // together.
    VX_Vector<T>* result = x.Compress(*profile);
    EXPECT_EQ(result, c.removed ? nullptr : &x);
    EXPECT_EQ(indices_of(*profile), c.keptIndices);
    if (!c.removed) {
      EXPECT_EQ(profile->Capacity(), static_cast<int>(c.keptIndices.size()));
    }
    const std::vector<T> values = stored(x);
    ASSERT_EQ(values.size(), c.keptValues.size());
    for (size_t k = 0; k < values.size(); ++k) {
      // NaN is unequal even to itself, so it is tested by isnan instead of EXPECT_EQ.
      if (std::isnan(std::real(values[k]))) {
        EXPECT_TRUE(std::isnan(c.keptValues[k].real()));
      } else {
        EXPECT_EQ(values[k], scalar<T>(c.keptValues[k]));
      }
    }
  }
  // Needs if constexpr because assigning a Complex to a double element would not compile.
  if constexpr (!std::is_same_v<T, double>) {
    // A value with only an imaginary part is not zero.
    auto profile = profile_of(4, {0, 1});
    VX_SparseVector<T> x(4, profile.get());
    x.At(1) = Complex(0, -2);
    EXPECT_EQ(x.Compress(*profile), &x);
    // Element 0 was left at zero and is dropped, which moves the value of element 1 to the front
    // of the list.
    EXPECT_EQ(indices_of(*profile), (std::vector<unsigned>{1}));
    EXPECT_EQ(x.Get(1), Complex(0, -2));
  }
}

TYPED_TEST(SparseVectorTest, ASharedProfileIsNeitherCompressedNorGrown) {
  using T = TypeParam;
  // Held by pointer so that the end of the test can destroy it after the profile.
  auto first = std::make_unique<VX_SparseVector<T>>(10, this->profile.get());
  first->At(7) = scalar<T>({1, 1});
  EXPECT_EQ(this->profile->NumVectors(), 1);
  {
    VX_SparseVector<T> second(10, this->profile.get());
    EXPECT_EQ(this->profile->NumVectors(), 2);
    // Compressing would shorten the list that the second vector still uses to find its values, so
    // it is allowed just for a sole user.
    EXPECT_CHECK_FAILS(first->Compress(*this->profile),
                       check_failure("index->NumVectors() == 1", sparse_source));
    // The vector is all zero, yet the check on the number of users comes before the null result
    // for such vectors.
    second.Zero();
    EXPECT_CHECK_FAILS(second.Compress(*this->profile),
                       check_failure("index->NumVectors() == 1", sparse_source));
  }
  // Leaving the block destroyed the second vector, and the count follows.
  EXPECT_EQ(this->profile->NumVectors(), 1);

  // The union may not change a list that vectors index their values with; one that
  // adds nothing to an ascending list leaves it as it is.
  auto grown = profile_of(10, {0});
  // Adding index 0 would alter the list {2, 7, 4} while first depends on it.
  EXPECT_CHECK_FAILS(this->profile->AddProfile(*grown),
                     check_failure("NumVectors() == 0", profile_source));
  auto sorted = profile_of(10, {1, 3});
  auto subset = profile_of(10, {3});
  VX_SparseVector<T> over(10, sorted.get());
  sorted->AddProfile(*subset);
  EXPECT_EQ(indices_of(*sorted), (std::vector<unsigned>{1, 3}));

  // Equal contents are not enough here either; Compress compares the address with the vector's own
  // profile.
  auto other = profile_of(10, {2, 7, 4});
  EXPECT_CHECK_FAILS(first->Compress(*other), check_failure("&profile==index", sparse_source));

  // A vector may outlive its profile: it never touches it when destroyed.
  this->profile.reset();
  first.reset();
}

TEST(SparseVectorPrint, EveryStoredEntryIsPrintedZerosIncluded) {
  auto profile = profile_of(12, {11, 0, 5});
  VX_SparseVector<double> x(12, profile.get());
  x.At(11) = -2.5;
  x.At(5) = std::numeric_limits<double>::quiet_NaN();
  // Shares the profile with x but has its own values. Elements 11 and 5 stay zero and still get a
  // line, in the list order 11, 0, 5.
  VX_SparseVector<Complex> z(12, profile.get());
  z.At(0) = Complex(0, 3);

  vxtest::RunDirectory dir;
  run_directory = dir.Dir() + "/";
  VX_TextFile file("printed");
  file.Open("w");
  x.Print(file);
  z.Print(file);
  file.Close();
  run_directory.clear();
  EXPECT_EQ(dir.Read("printed"),
            "VX_SparseVector\n"
            "  11      -2.50000e+00\n"
            "  0       0.00000e+00\n"
            "  5               nan\n"
            "VX_SparseVector\n"
            "  11       0.00000e+00       0.00000e+00\n"
            "  0       0.00000e+00       3.00000e+00\n"
            "  5       0.00000e+00       0.00000e+00\n");
}

TEST(SparseVectorStorage, ValuesComeFromTheNamedAllocatorOnePerListedEntry) {
  // The trace has an "A" line for an allocation and an "F" line for a release. Neither the
  // profiles nor the vector without entries add a line, so two vectors give four.
  const std::vector<std::string> lines = vxtest::allocation_trace([] {
    auto profile = profile_of(100, {3, 50, 99});
    VX_SparseVector<double> x(100, profile.get());
    VX_SparseVector<Complex> z(100, profile.get());
    auto empty = profile_of(100, {});
    VX_SparseVector<double> none(100, empty.get());
  });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("A "), std::string::npos);
  // Three listed entries take 3 * 8 = 24 bytes as double and 3 * 16 = 48 as Complex; the dimension
  // of 100 plays no part.
  EXPECT_NE(lines[0].find(" 24 VX_SparseVector<T>::v"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find(" 48 VX_SparseVector<T>::v"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 2), "F ");
  EXPECT_EQ(lines[3].substr(0, 2), "F ");
}

}  // namespace
