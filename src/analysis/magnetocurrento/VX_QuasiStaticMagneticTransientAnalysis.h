#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "analysis/VX_AnalysisFamily.h"
#include "source/circuit/VX_Circuit.h"

class VX_BinaryFile;
class VX_SlidingElementCarry;
template <class T>
class VX_BlockVector;
template <class T>
class VX_DomainSymmetricMatrices;

// The eddy-current analysis in the time domain. The discrete field equations
// M a + C da/dt = f(t) (M the reluctivity matrix, C the conductivity matrix, both
// times REGION_FACTOR, stored behind the profile in "system_matrices") are integrated
// by the theta scheme
//
//   (theta M + C/dt) a(n+1) = ((theta - 1) M + C/dt) a(n) + theta f(n+1) + (1 - theta) f(n).
//
// Whenever the increment dt changes (always at the first step), T = theta M + C/dt
// (the step matrix) and R = (theta - 1) M + C/dt are formed from "system_matrices" and
// written to "t_matrix" and "r_matrix"; R then stays in memory, and T is read back from
// "t_matrix" only when it was marked modified (by the Newton Jacobian). "r_matrix" is
// written, never read. Nonlinear materials enter through the Newton iteration with the
// element loops of NonlinearEquation.
//
// With stator and rotor meshes (DISPLACEMENT 2) the curl-curl terms S of the gap
// elements that involve a slide unknown change with the rotor angle and are not in
// "system_matrices". They are weighted like M: T = theta (M + S(n+1)) + C/dt, S(n+1)
// added after T's field part is formed or restored at every step, and the right-hand
// side takes (theta - 1) S(n) a(n) on the field rows, the product taken at the end of
// step n in its slide layout. The slide rows hold their stiffness at the new time (theta
// times their sources). A conductor-free model then solves (M + S) a = f at
// every step, whatever theta.
//
// Conducting and B-H elements along the sliding surface hold their values a(n) only
// through step n's links: at the end of each step their signed edge values (with the
// rates of the conducting ones and the residuals of the B-H ones) are kept per element
// (VX_SlidingElementCarry), and their start-of-step terms go into the next right-hand
// side through that step's links: C/dt a(n) and (theta - 1) Q(a(n)) on the field rows,
// C/dt a(n) + (1 - theta) C r(n) (r the element's rate) on the slide rows, which hold
// their stiffness at the new time alone. The conductivity terms with a slide unknown
// enter T as C/dt.
//
// The field rows without conductivity (no conductivity entry on any domain) hold no
// time derivative: there the scheme reads theta (K a - f)(n+1) = -(1 - theta) (K a -
// f)(n), and from the implicit first step on both sides are 0. What R a(n), the carried
// gap terms and (1 - theta) f(n) still bring to those rows is the previous solve's
// residual, which the scheme passes on with the factor -(1 - theta)/theta: at theta 1/2
// undamped, alternating in sign and growing over the run. Where the sources pass
// through zero it is all that is left of the load, and part of it lies outside the
// range of the step matrix (the gradients of the node potentials of the non-conducting
// regions, the null space of T; across the new links of a sliding step also those that
// the gap joins differently at each angle), so the conjugate gradients stall above the
// tolerance. Every step with theta below 1 therefore loads those rows with theta times
// the sources at its own time alone (and the Newton equation leaves out the element
// residuals of the step's start there): the scheme of exact arithmetic, with a load in
// the range of T, which solves the non-conducting parts for the sources at each step.
//
// With node potentials in the conductors (POTENTIAL 2) T has a null space there as well:
// at a node whose edges and node potential are free unknowns of their own, the gradient
// of its shape function on the edges with the node potential lowered by the same
// function (A + grad phi and curl A unchanged). At a node of a conductor's surface some
// of its edges are rows without conductivity and some are not, so the previous solve's
// residual that the replacement takes from the former is not balanced there: a load
// that is little more than that (at a zero of the drive) would stall the conjugate
// gradients at about ten times it. What the replacement changes on the edges of such a
// node therefore goes, with the weights of that gradient, to the row of its node
// potential (BalanceNodeRows): the load stays in the range of T, and the change is of
// the size of the previous solve's residual. Every domain that holds a conductor's node
// holds its node potential, so each balances its own edge rows on its own part of the
// node's row; a node that any of them closes is closed in all.
//
// A voltage-driven power supply j of a stator/rotor run loads the slide unknowns with
// g_j(n) at unit current, its series' loads on the sliding edges through the links of
// the step's angle. Its loop equation, scaled by -theta as without sliding, takes the
// flux b_j . a + g_j . a(slide): T holds -theta g_j(n+1) in the supply's column of the
// slide rows (its row by symmetry), so the slide rows, which hold at the new time, see
// -theta g_j I_j(n+1); the supply's row of the right-hand side takes -theta g_j(n) .
// a(n), the product taken at the end of step n while its links hold.
//
// Each process reads and writes its own files; forming T and R communicates nothing.
// The step operations are collective where the step driver's are.
class VX_QuasiStaticMagneticTransientAnalysis : public VX_TransientAnalysis,
                                                public VX_QuasiStaticMagneticField {
 public:
  class NonlinearEquation;

  VX_QuasiStaticMagneticTransientAnalysis();
  ~VX_QuasiStaticMagneticTransientAnalysis() override;

  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override {
    return VX_QuasiStaticMagneticField::CreateMeshPotentials(mesh);
  }
  // The input, then the checks of its surface impedances (check_surface_impedances).
  void ReadInput(VX_TextFile* input) override;
  // M and C (VX_QuasiStaticMagneticField's), after a stator/rotor run has found what
  // lies along its sliding surface (FindSurfaceMaterials). Collective.
  void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profile) override;
  // The step driver's step matrix T and equation, then R on the same profile
  // (distributed, marked modified).
  void CreateSystemEquation(VX_DomainSymmetricMatrixProfile* profile) override;
  // Creates the file objects of "t_matrix" and "r_matrix", neither opened.
  void SaveMatrices() override;
  // Releases the two file objects (the files stay on disk).
  void ReleaseMatrices() override;
  // A new NonlinearEquation on the step matrix.
  std::unique_ptr<VX_Equation<double>> CreateNonlinearEquation(
      cg_iteration* settings, VX_Matrix<double>* matrices,
      VX_MeshSetPotentials* potentials) override;
  // The zero start of the step driver, kept as a(0) in previousSolution and written as
  // the first record of "solution" (the initial step number and time).
  void InitializeSolution() override;
  // Forms T and R (under "SetMatrix") when dt or the step's theta changed and clears the
  // table's dtChanged; otherwise restores T from "t_matrix" when it is marked modified.
  void SetStepMatrix() override;
  // The equation's load vector, distributed: R a(n) plus the theta-weighted sources.
  void SetStepRHS() override;
  // The time weight of the current step: 1 for the first step, THETA after it. The run
  // starts from the zero field while the sources may already be on at the initial time;
  // a theta step would carry (1 - theta) of that inconsistent start into every later step
  // of the parts without conductors (THETA 0.5 alternates between twice the field and
  // none), where an implicit first step solves them for the sources at its time and
  // leaves a consistent state for the steps after it.
  double StepTheta() const;
  // Zeroes the field rows without conductivity of a distributed vector of the step's
  // layout (nothing before they are found), the change balanced on the conductor nodes
  // as the step's load is (ReplaceStaticRows). Local.
  void ClearStaticRows(VX_Vector<double>& v) const;
  // Whether FindStaticRows found field rows without conductivity on any process (alike
  // on every process; false before, and in a run with THETA 1).
  bool HasStaticRows() const { return staticRowsAnywhere; }
  // Whether the start-of-step residuals of the B-H elements along the sliding surface
  // come from the element carry (the Newton equation then passes them over).
  bool CarriesSurfaceResiduals() const { return nonlinearSurface; }
  // The step's solution becomes a(n); in a stator/rotor run the gap terms at the step's
  // rotor angle times a(n), on the field rows, are kept for the next right-hand side, and
  // the element carry of the conducting and B-H elements along the sliding surface.
  void EndStep() override;
  // a(n) laid out on the renewed profiles (its field blocks kept).
  void SlideBlockRenewed() override;
  // Releases R, then the step driver's final step.
  void FinalStep() override;

  // The step matrix as a domain matrix; null before the initial step.
  VX_DomainSymmetricMatrices<double>* StepMatrix() const;
  // a(n): the solution of the last step taken (accumulated); null before the initial step.
  VX_Vector<double>* PreviousSolution() const { return previousSolution.get(); }

  std::unique_ptr<VX_BinaryFile> tMatrixFile;  // "t_matrix"
  std::unique_ptr<VX_BinaryFile> rMatrixFile;  // "r_matrix"
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> rMatrix;

 private:
  // A = m M + c C from "system_matrices" (its blocks outside the stored profile zero),
  // its mark cleared.
  void FormFromStoredMatrices(VX_DomainSymmetricMatrices<double>& A, double m, double c);

  // Whether conductors (conductingSurface) or, in a Newton run, B-H materials
  // (nonlinearSurface) lie along the sliding surface on any process; stops the run for
  // what the element carry cannot take (a conductor with node unknowns there; a material
  // with hysteresis in a run with B-H elements there). Collective.
  void FindSurfaceMaterials();
  // factor x the curl-curl terms of the gap elements at the step's rotor angle (those
  // with a slide unknown, times REGION_FACTOR) added to A; with supplyLoads, the slide
  // loads of the circuit's voltage-driven supplies at that angle; and rate x the
  // conductivity terms with a slide unknown (times REGION_FACTOR) when rate is not 0.
  void AddSlidingTerms(VX_DomainSymmetricMatrices<double>& A, double factor,
                       std::vector<VX_Circuit::SlideLoad>* supplyLoads = nullptr,
                       double rate = 0.0);
  // 1/dt with conductors along the sliding surface, else 0.
  double SlidingRate() const;
  // The element carry of a(n) through the links of the step just taken.
  void GatherElementCarry();
  // The carried element vectors of the step's theta added to load through its links.
  void ScatterElementCarry(double theta, VX_Vector<double>& load);
  // slideCarry = the gap terms at the step's angle times a(n), field rows only; with a
  // circuit, slideFlux = the own domain's g_j . a(n) of its voltage-driven supplies.
  void CarrySlidingTerms();
  // The step matrix's sliding terms: theta x the gap terms and -theta x the loads of the
  // voltage-driven supplies on the slide unknowns, both at the step's angle.
  void AddSlidingStepTerms(VX_DomainSymmetricMatrices<double>& T, double theta);
  // factor x each supply's slide load in its column (the circuit block) of the own
  // domain's slide rows of A.
  void AddSupplySlideCouplings(VX_DomainSymmetricMatrices<double>& A,
                               const std::vector<VX_Circuit::SlideLoad>& loads, double factor);
  // -theta x slideFlux in the supplies' rows of load.
  void AddSupplySlideFlux(double theta, VX_Vector<double>& load) const;
  // theta times the sources of the slide rows at the step's time added to load.
  void AddSlidingLoads(double theta, VX_Vector<double>& load);
  // Finds the field rows (the first block and the mesh set's interface block) without
  // conductivity from the record of C in "system_matrices", read into rMatrix (which
  // must be formed afterwards): a row whose diagonal of C is 0 on every domain. Once per
  // run, at its first step with theta below 1. Collective.
  void FindStaticRows();
  // The step's load on the field rows without conductivity: theta times the sources at
  // the step's time alone (the old level dropped). Local.
  void LoadStaticRowsAtNewTime(double theta, VX_Vector<double>& load);
  // The field rows without conductivity of v (distributed) become factor x those of
  // values, or 0 without values, and what the change brings to the gradient of each open
  // conductor node goes to the row of its node potential (BalanceNodeRows). Local.
  void ReplaceStaticRows(VX_Vector<double>& v, const VX_Vector<double>* values,
                         double factor) const;
  // Adds to the node-potential rows of to the balance of the change that replacing its
  // field rows without conductivity by factor x those of from (0 without from) makes.
  // Local.
  void BalanceNodeRows(VX_BlockVector<double>* to, const VX_BlockVector<double>* from,
                       double factor) const;
  // Lists the terms of BalanceNodeRows from the own mesh potentials and the rows without
  // conductivity. Collective; once, from FindStaticRows.
  void FindNodeBalance();

  std::unique_ptr<VX_Vector<double>> previousSolution;
  double formedTheta = 0.0;  // the theta T and R were last formed with (0: never)
  // Stator/rotor runs: scratch matrix of the gap terms on the step's profile, and their
  // product with a(n) in the layout of the step that took a(n).
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> slideTerms;
  std::unique_ptr<VX_Vector<double>> slideCarry;
  // (position in the circuit block, the own domain's g_j(n) . a(n)) per voltage-driven
  // supply with an unknown here.
  std::vector<std::pair<int, double>> slideFlux;
  std::unique_ptr<VX_SlidingElementCarry> elementCarry;
  // Per block of the own domain vector, 1 on the field rows without conductivity (empty
  // for the other blocks); empty before FindStaticRows.
  std::vector<std::vector<unsigned char>> staticRows;
  // The terms of BalanceNodeRows. A row is a slot (0: the first block, 1: the mesh
  // set's interface block) and an index in that block. An edge term moves weight x the
  // change of an edge row onto a node row.
  struct NodeBalance {
    struct Row {
      int slot = -1;
      int row = -1;
    };
    struct EdgeTerm {
      Row edge;
      Row node;
      double weight;
    };
    std::vector<EdgeTerm> terms;
  };
  NodeBalance nodeBalance;
  bool staticRowsFound = false;
  bool staticRowsAnywhere = false;  // any flag set on any process
  bool conductingSurface = false;
  bool nonlinearSurface = false;
};
