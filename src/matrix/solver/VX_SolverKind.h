#pragma once

#include "matrix/solver/VX_IterationSettings.h"

// Sets record->solverKind from the solver type and the symmetry of the system:
//   type       1   2   3   4   other
//   symmetric  4  14   0   0   0
//   otherwise  6   8   9  10   7
// Type 4 of an asymmetric system also sets record->kindParameter to 10. Kind 14 is the
// distributed conjugate-gradient solver with additive-Schwarz preconditioning.
void set_solver_kind(cg_iteration* record, int type, bool symmetric);
