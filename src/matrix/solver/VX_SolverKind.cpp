#include "matrix/solver/VX_SolverKind.h"

void set_solver_kind(cg_iteration* record, int type, bool symmetric) {
  if (symmetric) {
    record->solverKind = type == 1 ? 4 : type == 2 ? 14 : 0;
    return;
  }
  switch (type) {
    case 1: record->solverKind = 6; break;
    case 2: record->solverKind = 8; break;
    case 3: record->solverKind = 9; break;
    case 4:
      record->solverKind = 10;
      record->kindParameter = 10;
      break;
    default: record->solverKind = 7; break;
  }
}
