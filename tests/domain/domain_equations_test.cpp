/*
 * Tests the scalers and the equation object of the domain-decomposed solver within a single
 * process that plays one chosen domain. AsDomain sets the global process_rank first, because the
 * matrices, scalers and equations built afterwards are checked for that domain. The scaler tests
 * work on small matrices with known factors; the equation tests fill a cg_iteration record,
 * construct VX_DomainEquations from it and look at what was built. The matrix belongs to the test,
 * so the last tests also check its state after the equation has been deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "basic/VX_Process.h"
#include "domain/VX_DomainCG_Solver.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainPreconditioners.h"
#include "domain/VX_DomainScalers.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/sparse/VX_Scaler.h"
#include "support/JobStop.h"
#include "support/SlabSystem.h"

namespace {

// Sets process_rank for the length of a scope. Objects may nest, as when Diagonal's constructor
// makes one inside a test that already has one: destruction in reverse order gives each scope its
// own rank back.
class AsDomain {
 public:
  explicit AsDomain(int d) { process_rank = d; }
  ~AsDomain() { process_rank = saved; }

 private:
  // The member initializer runs before the constructor body, so it reads the previous rank before
  // the body overwrites it.
  int saved = process_rank;
};

// The empty braces zero every field not set here, so noSolver and renumbering are off unless a
// test turns them on. The acceleration factor is stored with its sign.
cg_iteration record_of(int kind, int scaling, double accelerationFactor = 1.0) {
  cg_iteration record{};
  record.solverKind = kind;
  record.scaling = scaling;
  record.accelerationFactor = accelerationFactor;
  return record;
}

// One unknown per block with the given diagonal values, one domain.
template <class T>
struct Diagonal {
  // Members are built in declaration order and destroyed in reverse, so the matrix, made from a
  // pointer to profile, goes before the profile does.
  explicit Diagonal(std::initializer_list<T> values) : profile(1), vectors(1) {
    AsDomain domain(0);
    for (size_t b = 0; b < values.size(); ++b) blocks.AppendBlock(1);
    auto* own = new VX_BlockSymmetricMatrixProfile(blocks);
    VX_PotentialConnection connection(static_cast<int>(values.size()));
    // Nothing was added to the connection, so no two unknowns are coupled and only diagonal
    // entries are filled below.
    own->SetFromConnections(connection, 0);
    profile.SetOwnProfile(own);
    vectors.SetOwnProfile(new VX_BlockVectorProfile(blocks));
    matrix = std::make_unique<VX_DomainSymmetricMatrices<T>>(&profile);
    int i = 0;
    // Each block has one unknown, so the running index is both the global unknown and the block
    // number.
    for (const T& v : values) {
      matrix->GetDomainMatrix(0)->Add(i, i, v);
      ++i;
    }
  }
  VX_BlockVectorProfile blocks;
  VX_DomainSymmetricMatrixProfile profile;
  VX_DomainVectorProfile vectors;
  std::unique_ptr<VX_DomainSymmetricMatrices<T>> matrix;
};

// The factor is 1/sqrt(|a_ii|), applied from both sides: 4 gives 0.5 and 0.5 * 4 * 0.5 = 1. These
// values are powers of two, so exact comparison holds. For 3+4i the modulus is 5, and the scaled
// entry (3+4i)/5 = 0.6+0.8i keeps its phase instead of becoming 1.
TEST(DomainScalers, FactorsComeFromTheDiagonalModulus) {
  AsDomain domain(0);
  Diagonal<double> real({4.0, 0.25});
  VX_DomainScalers<double> scaler;
  scaler.SetUp(real.matrix.get());
  ASSERT_NE(scaler.GetBlockScaler(0), nullptr);
  scaler.ScaleMatrix(*real.matrix);
  EXPECT_EQ(scaler.GetBlockScaler(0)->GetBlock(0)->GetD()[0], 0.5);
  EXPECT_EQ(scaler.GetBlockScaler(0)->GetBlock(1)->GetD()[0], 2.0);
  EXPECT_EQ(real.matrix->GetDomainMatrix(0)->GetBlock(0, 0)->Value(0, 0), 1.0);

  Diagonal<std::complex<double>> complex({{3.0, 4.0}});
  VX_DomainScalers<std::complex<double>> complexScaler;
  complexScaler.SetUp(complex.matrix.get());
  complexScaler.ScaleMatrix(*complex.matrix);
  EXPECT_DOUBLE_EQ(complexScaler.GetBlockScaler(0)->GetBlock(0)->GetD()[0], 1.0 / std::sqrt(5.0));
  const std::complex<double> scaled =
      complex.matrix->GetDomainMatrix(0)->GetBlock(0, 0)->Value(0, 0);
  EXPECT_NEAR(scaled.real(), 0.6, 1e-15);
  EXPECT_NEAR(scaled.imag(), 0.8, 1e-15);

  // Scaling then unscaling a vector gives it back, state untouched.
  VX_DomainVectors<double> v(&real.vectors);
  v.GetDomainVector(0)->At(0) = 3.0;
  v.GetDomainVector(0)->At(1) = -7.0;
  v.SetAccumulated(true);
  // The factors are 0.5 and 2, so 3 and -7 become 1.5 and -14, and unscaling divides them out
  // again without rounding.
  scaler.ScaleVector(v);
  EXPECT_EQ(v.GetDomainVector(0)->Get(1), -14.0);
  scaler.UnscaleVector(v);
  EXPECT_EQ(v.GetDomainVector(0)->Get(0), 3.0);
  EXPECT_EQ(v.GetDomainVector(0)->Get(1), -7.0);
  EXPECT_TRUE(v.Accumulated());
  // The cast gives the null argument a definite pointer type; the call is expected to fail a
  // check, not return a norm.
  EXPECT_CHECK_FAILS(scaler.ScaledSquaredNorm(static_cast<const double*>(nullptr)), "false");
}

TEST(DomainScalers, ApplyScalingScalesTheInterfaceCopyLikeTheMatrix) {
  // Domain 0 of two, its put/gets made without exchanging.
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 2, 0);
  auto A = s.Matrix<double>();
  VX_PutGets<double> putGets(*s.MatrixPutGetProfiles());
  A->SetPutGets(&putGets);
  // Taken before ScaleMatrix, so the copy starts from unscaled values and has to reach the scaled
  // ones through ApplyScaling alone.
  auto copy = VX_DomainSymmetricMatrices<double>::InterfaceCopy(*A);
  VX_DomainScalers<double> scaler;
  scaler.SetUp(A.get());
  scaler.ScaleMatrix(*A);
  scaler.ApplyScaling(*copy);
  const VX_SparseMatrix<double>& a = *A->GetDomainMatrix(0)->SparseBlock(0);
  const VX_SparseMatrix<double>& c = *copy->GetDomainMatrix(0)->SparseBlock(0);
  // Compares by storage position, which relies on both blocks keeping their entries in the same
  // order. Equality is exact, so both routes must round alike.
  for (uint64_t k = 0; k < a.GetSize(); ++k) EXPECT_EQ(c.GetValues()[k], a.GetValues()[k]);
  // putGets is declared after A and so is destroyed first; detaching it keeps A from holding a
  // dangling pointer.
  A->SetPutGets(nullptr);
}

// The profile has room for two domains but is given no block profile. SetUp must then leave a null
// block scaler, and ScaleMatrix must cope with it.
TEST(DomainScalers, ADomainWithoutABlockProfileHasNothingToScale) {
  AsDomain domain(1);
  VX_DomainSymmetricMatrixProfile profile(2);
  VX_DomainSymmetricMatrices<double> A(&profile);
  VX_DomainScalers<double> scaler;
  scaler.SetUp(&A);
  EXPECT_EQ(scaler.NumDomains(), 2);
  EXPECT_EQ(scaler.GetBlockScaler(1), nullptr);
  scaler.ScaleMatrix(A);
}

// The solver, preconditioner and scaler of each solver kind.
TEST(DomainEquations, KindAndScalerTables) {
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto A = s.Matrix<double>();
  struct Case {
    int kind;
    int scaling;
    bool additiveSchwarz;
    const char* scaler;  // "domain", "block", "void"
  };
  const Case cases[] = {
      {solver_kind_domain_additive_schwarz, 1, true, "domain"},
      {solver_kind_domain_additive_schwarz, 0, true, "void"},
      {solver_kind_domain_incomplete_cholesky, 1, false, "block"},
      {solver_kind_domain_incomplete_cholesky, 0, false, "void"},
  };
  for (const Case& c : cases) {
    // Puts kind and scaling into one number for the failure message: the last digit is the scaling
    // flag, the digits before it the kind.
    SCOPED_TRACE(c.kind * 10 + c.scaling);
    cg_iteration record = record_of(c.kind, c.scaling);
    VX_DomainEquations<double> equation(&record, A.get(), &s);
    EXPECT_NE(dynamic_cast<VX_DomainCG_Solver<double>*>(equation.GetSolver()), nullptr);
    auto* pre = equation.GetPreconditioner();
    EXPECT_EQ(dynamic_cast<VX_AdditiveSchwarzPreconditioner<double>*>(pre) != nullptr,
              c.additiveSchwarz);
    // Holds for both kinds, since the additive Schwarz preconditioner derives from this class;
    // only the check before it tells them apart.
    EXPECT_NE(dynamic_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<double>*>(pre),
              nullptr);
    // As a std::string, so that the comparisons below compare text and not pointers.
    const std::string scaler = c.scaler;
    VX_MatrixScaler<double>* made = equation.GetScaler();
    EXPECT_EQ(dynamic_cast<VX_DomainScalers<double>*>(made) != nullptr, scaler == "domain");
    EXPECT_EQ(dynamic_cast<VX_BlockScaler<double>*>(made) != nullptr, scaler == "block");
    EXPECT_EQ(dynamic_cast<VX_VoidScaler<double>*>(made) != nullptr, scaler == "void");
  }
  // Kinds without a distributed solver, and a record asking for none, build nothing.
  for (int kind : {0, 1, 2, 8, 12}) {
    cg_iteration record = record_of(kind, 0);
    EXPECT_CHECK_FAILS(VX_DomainEquations<double>(&record, A.get(), &s), "sol");
  }
  cg_iteration none = record_of(solver_kind_domain_additive_schwarz, 0);
  // The same kind and scaling built successfully in the table above, so only this flag can cause
  // the failure.
  none.noSolver = 1;
  EXPECT_CHECK_FAILS(VX_DomainEquations<double>(&none, A.get(), &s), "sol");
}

TEST(DomainEquations, OneDomainHasNoPutGetListsAndTheMatrixOutlivesTheEquation) {
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto A = s.Matrix<std::complex<double>>();
  cg_iteration record = record_of(solver_kind_domain_additive_schwarz, 1);
  // Renumbering is requested, yet with a single domain none is expected to be made.
  record.renumbering = 1;
  auto equation = std::make_unique<VX_DomainEquations<std::complex<double>>>(&record, A.get(), &s);
  EXPECT_EQ(equation->MatrixPutGets(), nullptr);
  EXPECT_EQ(equation->VectorPutGets(), nullptr);
  EXPECT_EQ(A->GetPutGets(), nullptr);
  EXPECT_EQ(equation->Renumbering(), nullptr);
  auto* x = equation->GetSolutionVector();
  auto* b = equation->GetLoadVector();
  EXPECT_TRUE(x->Accumulated());
  EXPECT_FALSE(b->Accumulated());
  EXPECT_EQ(b->FindBlockOwnerFlags(1), nullptr);

  // The equation received a plain pointer from A.get(), so deleting it must not delete the matrix.
  equation.reset();
  // The matrix is intact and usable after the equation has gone.
  EXPECT_EQ(A->GetDomainMatrix(0)->SparseBlock(0)->Value(0, 0), std::complex<double>(6.0));
}

TEST(DomainEquations, SharedSystemBuildsBothListsAndStartsEveryShiftAtTheFactor) {
  // Domain 1 of three: lists towards domains 0 and 2, made without exchanging.
  AsDomain domain(1);
  vxtest::SlabSystem s(4, 3, 1);
  auto A = s.Matrix<double>();
  cg_iteration record = record_of(solver_kind_domain_additive_schwarz, 1, -1.5);
  auto equation = std::make_unique<VX_DomainEquations<double>>(&record, A.get(), &s);
  ASSERT_NE(equation->MatrixPutGets(), nullptr);
  ASSERT_NE(equation->VectorPutGets(), nullptr);
  EXPECT_EQ(equation->MatrixPutGets()->Count(), 1);
  EXPECT_EQ(equation->VectorPutGets()->Count(), 1);
  // The lists are indexed from 0 by position, while domain matrices and vectors are indexed by
  // domain number, here 1.
  EXPECT_EQ((*equation->MatrixPutGets())[0]->Neighbours(), (std::vector<int>{0, 2}));
  EXPECT_EQ(A->GetPutGets(), equation->MatrixPutGets());

  auto* pre =
      dynamic_cast<VX_AdditiveSchwarzPreconditioner<double>*>(equation->GetPreconditioner());
  ASSERT_NE(pre, nullptr);
  // One shift per domain, each the absolute value of the -1.5 in the record.
  EXPECT_EQ(pre->Shifts(), (std::vector<double>{1.5, 1.5, 1.5}));
  VX_DomainPreconditioners<double>* objects = pre->DomainPreconditioners();
  ASSERT_NE(objects, nullptr);
  EXPECT_EQ(pre->GetDomainMatrix(), objects->Factor());
  EXPECT_NE(objects->Factor()->GetDomainMatrix(1), nullptr);
  // The factor has its storage from construction, but its values stay zero as nothing has been
  // factorised yet.
  EXPECT_EQ(objects->Factor()->GetDomainMatrix(1)->SparseBlock(0)->Value(0, 0), 0.0);

  // Created vectors: distributed zeros with the put/gets and the owner flags.
  std::unique_ptr<VX_Vector<double>> v = equation->CreateVector();
  EXPECT_FALSE(v->Accumulated());
  EXPECT_EQ(v->GetDomainVector(1)->Get(0), 0.0);
  EXPECT_NE(v->FindBlockOwnerFlags(1), nullptr);

  // SetUp replaces the per-solve objects.
  equation->SetUp();
  EXPECT_NE(pre->DomainPreconditioners(), objects);
  EXPECT_FALSE(equation->Factorized());
  EXPECT_FALSE(equation->Scaled());
  equation.reset();
  // The equation attached its own list to A, so its destructor has to detach it, or A would point
  // to freed memory.
  EXPECT_EQ(A->GetPutGets(), nullptr) << "the matrix keeps no put/gets of a deleted equation";
}

}  // namespace
