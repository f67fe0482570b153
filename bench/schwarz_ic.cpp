// The additive-Schwarz incomplete Cholesky of a domain equation against the
// single-process incomplete Cholesky of the linear equation, on the 7-point Laplacian
// of an N x N x N grid (diagonal 6, -1 between neighbours) held as block 0 of one
// domain. Both factorise the same values with shift 1 and apply to the same vector.
// Prints one line of the fields unknowns=, schwarz_factor_s=, schwarz_apply_s=,
// ic_factor_s=, ic_apply_s= and max_diff= (times in seconds). Apply times are per application, best
// of 10; max_diff is the largest difference of the two results (the two factorisations are the same
// algorithm on this matrix).
//
// Usage: schwarz_ic [N]   (default 100: 10^6 unknowns)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchTiming.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainPreconditioners.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_DenseVector.h"
#include "potential/VX_SystemPotentials.h"

namespace {

// One domain, one block: the grid's unknowns numbered x fastest.
struct Grid : VX_SystemPotentials {
  explicit Grid(int n) : vectors(1), matrices(1) {
    const int rows = n * n * n;
    auto* own = new VX_BlockVectorProfile();
    own->AppendBlock(rows);
    vectors.SetOwnProfile(own);
    auto* blocks = new VX_BlockSymmetricMatrixProfile(*own);
    VX_PotentialConnection connection(rows);
    for (int u = 0; u < rows; ++u) {
      const int i = u % n;
      const int j = (u / n) % n;
      const int k = u / (n * n);
      if (i > 0) connection.Add(u, u - 1 + 1);
      if (j > 0) connection.Add(u, u - n + 1);
      if (k > 0) connection.Add(u, u - n * n + 1);
    }
    blocks->SetFromConnections(connection, 0);
    matrices.SetOwnProfile(blocks);
    // Non-owning: the benchmark holds its profiles itself.
    domainVectorProfile = std::shared_ptr<VX_DomainVectorProfile>(std::shared_ptr<void>(), &vectors);
    domainMatrixProfile =
        std::shared_ptr<VX_DomainSymmetricMatrixProfile>(std::shared_ptr<void>(), &matrices);
  }
  VX_DomainVectorProfile vectors;
  VX_DomainSymmetricMatrixProfile matrices;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  if (n < 2) return 1;
  process_rank = 0;
  process_count = 1;
  Grid grid(n);
  VX_DomainSymmetricMatrices<double> A(&grid.matrices);
  VX_SparseMatrix<double>& block = *A.GetDomainMatrix(0)->SparseBlock(0);
  const unsigned long long* heads = block.RowHeads();
  const int rows = block.GetNumRows();
  for (int r = 0; r < rows; ++r) {
    for (unsigned long long p = heads[r]; p + 1 < heads[r + 1]; ++p) block.GetValues()[p] = -1.0;
    block.GetValues()[heads[r + 1] - 1] = 6.0;
  }

  cg_iteration record{};
  record.solverKind = solver_kind_domain_additive_schwarz;
  record.accelerationFactor = 1.0;
  VX_DomainEquations<double> equation(&record, &A, &grid);
  auto& schwarz =
      dynamic_cast<VX_AdditiveSchwarzPreconditioner<double>&>(*equation.GetPreconditioner());
  double factor = record.accelerationFactor;
  const double schwarzFactor = vxbench::seconds([&] { schwarz.FactorizeDomain(A, factor); });
  std::unique_ptr<VX_Vector<double>> r = equation.CreateVector();
  std::unique_ptr<VX_Vector<double>> z = equation.CreateVector();
  for (int u = 0; u < rows; ++u) r->GetDomainVector(0)->At(u) = 1.0 + (u % 7) * 0.125;
  r->SetAccumulated(true);
  double schwarzApply = 1e30;
  for (int k = 0; k < 10; ++k)
    schwarzApply = std::min(schwarzApply, vxbench::seconds([&] { schwarz.Apply(*r, *z); }));

  VX_SymmetricIncompleteCholeskyPreconditioner<double> ic(nullptr);
  ic.SetUp(block);
  double shift = 1.0;
  const double icFactor = vxbench::seconds([&] { ic.Factorize(block, false, shift); });
  VX_DenseVector<double> rd(rows);
  VX_DenseVector<double> zd(rows);
  for (int u = 0; u < rows; ++u) rd.At(u) = r->GetDomainVector(0)->Get(u);
  double icApply = 1e30;
  for (int k = 0; k < 10; ++k)
    icApply = std::min(icApply, vxbench::seconds([&] { ic.Apply(rd, zd); }));

  double diff = 0.0;
  for (int u = 0; u < rows; ++u)
    diff = std::max(diff, std::abs(zd.Get(u) - z->GetDomainVector(0)->Get(u)));
  std::printf(
      "unknowns=%d schwarz_factor_s=%.4f schwarz_apply_s=%.4f ic_factor_s=%.4f ic_apply_s=%.4f "
      "max_diff=%.3e\n",
      rows, schwarzFactor, schwarzApply, icFactor, icApply, diff);
  return 0;
}
