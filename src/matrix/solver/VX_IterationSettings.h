#pragma once

// The two settings-and-results records of the run's iterative solutions. The analysis
// input makes one of each (zero-filled, through the named allocator) and fills the
// settings from its solver and Newton cards; every equation of the run then shares
// them. The records are plain data, so that the solvers can use them without linking
// the analysis code.

// Values of cg_iteration::status.
enum CgStatus : int {
  cg_not_solved = -1,  // the Newton iteration found the residual already small enough
  cg_not_converged = 0,
  cg_converged = 1,
};

// Settings and results of the conjugate-gradient solutions. The solver writes the
// result fields after each solution; totalIterations adds up over the whole run.
struct cg_iteration {
  double tolerance;           // relative residual at which a solution stops (ICCG_CONV)
  double initialError;        // relative residual of the starting vector of the last solution
  double finalError;          // relative residual reached by the last solution (the solver's error)
  int bestIteration;          // iteration of the best residual of the last solution
  int status;                 // a CgStatus: 1 converged, 0 not converged, -1 not solved
  double accelerationFactor;  // |ACCEL_FACTOR|, 1.0 when it is 0; raised by the
                              // incomplete-Cholesky factorisation when it must shift
  double divFactor;           // divergence factor (DIV_FACTOR)
  int divIterations;          // iterations without progress allowed (DIV_ITERATIONS)
  int solver;                 // solver type; 2 from the solver card
  int kindParameter;          // asymmetric_type4_kind_parameter (10) for an asymmetric
                              // system of type 4, else 0
  int totalIterations;        // solver iterations summed over the run
  int newtonMode;             // 1 while the Newton iteration drives the solutions
  int scaling;                // 1: the system is scaled before it is solved
  int renumbering;            // 1: the unknowns are renumbered
  int solverFlag;             // 1 from the making of the record on; nothing reads it
  int noSolver;               // 1: the equations build no solver
  int solverKind;             // a SolverKind (set_solver_kind)
  bool negativeAcceleration;  // ACCEL_FACTOR was negative: the additive-Schwarz
                              // factorisation uses a fixed shift
  int fixedShiftBlock;        // block of the fixed shift; always 0
  int nodeUnknowns;           // 1: the run's formulation gives conductors node unknowns
                              // beside their edge unknowns (POTENTIAL 2); the advice of a
                              // stalled solve names the formulation accordingly
};

// Settings and results of the Newton iteration.
struct non_linear_iteration {
  double convergence;  // stop threshold on the error of the first solver iteration
  double relaxation;   // relaxation factor of an update; 1.0 with the line search
  int maxIterations;   // most Newton iterations per step
  int extraSwitch;     // 0 or 1; nothing reads it
  int totalIterations; // Newton iterations summed over the run
  int initOption;      // 1: the solution vector is zeroed before each step's solution
  double convRatio;    // target reduction of the solver inside a Newton iteration
  double checkB;       // bound on the largest change of the flux density per iteration (T)
  int checkBStop;      // 1: the iteration stops on the flux-density bound instead of the
                       // residual test
  int lineSearch;      // 1: line search on
  int deltaA;          // 0: the first Newton load vector is the reference vector of the
                       // solver's residual norm
};

// The run's records; null until the analysis input makes them. Owned by the analysis
// input (named allocations "cg_iteration" and "non_linear_iteration").
inline cg_iteration* cg_iteration_record = nullptr;
inline non_linear_iteration* non_linear_iteration_record = nullptr;
