/*
 * Turns a solver type number and a symmetry flag into the solverKind that an iteration record
 * carries.
 */
#include "matrix/solver/VX_SolverKind.h"

void set_solver_kind(cg_iteration* record, int type, bool symmetric) {
  if (symmetric) {
    record->solverKind = type == 1   ? solver_kind_domain_incomplete_cholesky
                         : type == 2 ? solver_kind_domain_additive_schwarz
                                     : solver_kind_cg_incomplete_cholesky;
    return;
  }
  switch (type) {
    case 1: record->solverKind = solver_kind_asymmetric_type1; break;
    case 2: record->solverKind = solver_kind_asymmetric_type2; break;
    case 3: record->solverKind = solver_kind_asymmetric_type3; break;
    case 4:
      // Only this case writes kindParameter; on the other paths the record keeps the value it
      // already had.
      record->solverKind = solver_kind_asymmetric_type4;
      record->kindParameter = asymmetric_type4_kind_parameter;
      break;
    default: record->solverKind = solver_kind_asymmetric_other; break;
  }
}
