#pragma once

#include "matrix/solver/VX_IterationSettings.h"

// Values of cg_iteration::solverKind: the solver and preconditioner an equation builds.
// Kinds 3, 5 to 13 and any other value build no solver.
enum SolverKind : int {
  solver_kind_cg_incomplete_cholesky = 0,
  solver_kind_cg_gauss_seidel = 1,
  solver_kind_cg_unpreconditioned = 2,
  // Distributed CG with a per-domain incomplete-Cholesky preconditioner.
  solver_kind_domain_incomplete_cholesky = 4,
  solver_kind_asymmetric_type1 = 6,
  solver_kind_asymmetric_other = 7,
  solver_kind_asymmetric_type2 = 8,
  solver_kind_asymmetric_type3 = 9,
  solver_kind_asymmetric_type4 = 10,
  // Kinds of block-matrix systems (a block scaler when scaling).
  solver_kind_block_12 = 12,
  solver_kind_block_13 = 13,
  // Distributed CG with the additive-Schwarz incomplete-Cholesky preconditioner.
  solver_kind_domain_additive_schwarz = 14,
};

// The kindParameter of an asymmetric system of solver type 4.
constexpr int asymmetric_type4_kind_parameter = 10;

// Whether the kind is one of the distributed conjugate-gradient solvers, which only the
// domain equation builds.
constexpr bool is_distributed_solver_kind(int kind) {
  return kind == solver_kind_domain_incomplete_cholesky || kind == solver_kind_domain_additive_schwarz;
}

// Sets record->solverKind from the solver type and the symmetry of the system:
//   type       1   2   3   4   other
//   symmetric  4  14   0   0   0
//   otherwise  6   8   9  10   7
// Type 4 of an asymmetric system also sets record->kindParameter to 10. Kind 14 is the
// distributed conjugate-gradient solver with additive-Schwarz preconditioning.
void set_solver_kind(cg_iteration* record, int type, bool symmetric);
