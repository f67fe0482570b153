#include <gtest/gtest.h>

#include <complex>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PutGet.h"
#include "support/ScalarValue.h"
#include "support/SlabLaplace.h"

namespace {

using vxtest::value_of;

// The slab Laplacian's unknowns as block 1 of a two-block distributed vector; block 0
// holds one unknown of each domain's own (never shared, never masked). The slab's
// interface lists and owner flags move to block 1.
struct SlabVectors {
  explicit SlabVectors(int n) : slab(n, mpi_size(), mpi_rank()), profile(mpi_size()) {
    process_rank = mpi_rank();
    auto* blocks = new VX_BlockVectorProfile();
    blocks->AppendBlock(1);
    blocks->AppendBlock(slab.NumLocal());
    profile.SetOwnProfile(blocks);
    slab.putGet->SetRowBlockNo(1);
    if (profiles.AddProfile(slab.putGet.get())) slab.putGet.release();
    slab.dependence->SetBlock(1);
    profiles.AddVariableDependence(slab.dependence.release());
  }

  // The one-process value of global unknown g (an interface unknown is held whole by
  // the lower slab's process), and of the private unknown of domain p.
  template <class T>
  static T Global(int g, double shift) {
    return value_of<T>(1.0 + 0.125 * ((g * 7) % 11) + shift, 0.25 * ((g * 5) % 3) - 0.3);
  }
  template <class T>
  static T Private(int p, double shift) {
    return value_of<T>(2.0 - p + shift, 0.5 * p);
  }
  // This slab's share of its local unknown u: a shared plane is split 1/4 (lower slab)
  // to 3/4 (upper slab).
  double Share(int u) const {
    const int k = slab.firstPlane + u / (slab.n * slab.n);
    if (k == slab.firstPlane && slab.domain > 0) return 0.75;
    if (k == slab.lastPlane && slab.domain + 1 < slab.domains) return 0.25;
    return 1.0;
  }
  template <class T>
  void Fill(VX_DomainVectors<T>& v, double shift, bool distributed) const {
    VX_BlockVector<T>* own = v.GetDomainVector(mpi_rank());
    own->At(0) = Private<T>(mpi_rank(), shift);
    for (int u = 0; u < slab.NumLocal(); ++u) {
      own->At(1 + u) = Global<T>(slab.Global(u), shift) * (distributed ? Share(u) : 1.0);
    }
    v.SetAccumulated(!distributed);
  }
  // The inner product and squared norm over the whole grid, on one process.
  template <class T>
  T Dot(double shiftX, double shiftY) const {
    T s = T();
    for (int p = 0; p < slab.domains; ++p) s += Private<T>(p, shiftX) * Private<T>(p, shiftY);
    for (int g = 0; g < slab.NumGlobal(); ++g) s += Global<T>(g, shiftX) * Global<T>(g, shiftY);
    return s;
  }
  template <class T>
  double SquaredNorm(double shift) const {
    double s = 0.0;
    for (int p = 0; p < slab.domains; ++p) s += std::norm(std::complex<double>(Private<T>(p, shift)));
    for (int g = 0; g < slab.NumGlobal(); ++g) s += std::norm(std::complex<double>(Global<T>(g, shift)));
    return s;
  }

  vxtest::SlabLaplace slab;
  VX_DomainVectorProfile profile;
  VX_VectorPutGetProfiles profiles;
};

template <class T>
class DomainVectorsTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(DomainVectorsTest, Scalars);

// True when every process holds bitwise the same value.
template <class V>
bool same_everywhere(const V& value) {
  std::vector<V> values(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&value, static_cast<int>(sizeof(V)), values.data());
  for (const V& v : values) {
    if (std::memcmp(&v, &value, sizeof(V)) != 0) return false;
  }
  return true;
}

TYPED_TEST(DomainVectorsTest, DotOfAccumulatedVectorsEqualsTheOneProcessValue) {
  using T = TypeParam;
  SlabVectors s(5);
  VX_PutGets<T> putGets(s.profiles);
  VX_DomainVectors<T> x(&s.profile, &putGets, s.profiles.Dependences());
  VX_DomainVectors<T> y(&s.profile, &putGets, s.profiles.Dependences());
  s.Fill(x, 0.0, true);
  s.Fill(y, 0.5, false);
  const T expected = s.Dot<T>(0.0, 0.5);

  // One distributed factor paired with an accumulated one.
  const T mixed = x.Dot(y);
  EXPECT_LE(std::abs(mixed - expected), 1e-12 * std::abs(expected));
  EXPECT_TRUE(same_everywhere(mixed));

  x.Accumulate();
  EXPECT_TRUE(x.Accumulated());
  const T both = x.Dot(y);
  EXPECT_LE(std::abs(both - expected), 1e-12 * std::abs(expected));
  EXPECT_TRUE(same_everywhere(both));

  const double norm = x.SquaredNorm();
  EXPECT_LE(std::abs(norm - s.SquaredNorm<T>(0.0)), 1e-12 * s.SquaredNorm<T>(0.0));
  EXPECT_TRUE(same_everywhere(norm));
}

TYPED_TEST(DomainVectorsTest, AccumulateTwiceChangesNothing) {
  using T = TypeParam;
  SlabVectors s(5);
  VX_PutGets<T> putGets(s.profiles);
  VX_DomainVectors<T> x(&s.profile, &putGets, s.profiles.Dependences());
  s.Fill(x, 0.25, true);
  x.Accumulate();
  // Every unknown now holds its whole value.
  const VX_BlockVector<T>* own = x.GetDomainVector(mpi_rank());
  for (int u = 0; u < s.slab.NumLocal(); ++u) {
    const T whole = SlabVectors::Global<T>(s.slab.Global(u), 0.25);
    EXPECT_LE(std::abs(own->Get(1 + u) - whole), 1e-15 * std::abs(whole)) << "unknown " << u;
  }
  std::vector<T> once(static_cast<size_t>(own->GetDimension()));
  for (size_t i = 0; i < once.size(); ++i) once[i] = own->Get(static_cast<int>(i));
  x.Accumulate();
  for (size_t i = 0; i < once.size(); ++i) EXPECT_EQ(own->Get(static_cast<int>(i)), once[i]);
}

TEST(DomainVectorsDimension, CountsASharedUnknownOncePerSharingDomain) {
  // The slab vector: every process's block lengths summed, so an interface plane of
  // n * n unknowns counts twice.
  SlabVectors s(5);
  VX_DomainVectors<double> x(&s.profile);
  const int n = s.slab.n;
  EXPECT_EQ(x.GetDimension(), mpi_size() + n * n * n + (mpi_size() - 1) * n * n);

  // One unknown held by every process (shared by all domains) counts once per process.
  VX_DomainVectorProfile single(mpi_size());
  auto* one = new VX_BlockVectorProfile();
  one->AppendBlock(1);
  single.SetOwnProfile(one);
  VX_DomainVectors<double> v(&single);
  EXPECT_EQ(v.GetDimension(), mpi_size());

  // A process without a block vector contributes 0 but takes part in the sum.
  VX_DomainVectorProfile partial(mpi_size());
  if (mpi_rank() > 0) {
    auto* own = new VX_BlockVectorProfile();
    own->AppendBlock(2);
    partial.SetOwnProfile(own);
  }
  VX_DomainVectors<double> w(&partial);
  w.SetAccumulated(true);
  EXPECT_EQ(w.GetDimension(), 2 * (mpi_size() - 1));
  EXPECT_EQ(w.SquaredNorm(), 0.0);
}

}  // namespace
