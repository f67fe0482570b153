#pragma once

#include <memory>
#include <string>
#include <vector>

#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "potential/VX_NodePotentials.h"

class VX_FaceElementArray;
struct VX_FacetElement;
template <class T>
class VX_BlockSymmetricMatrix;
template <class T>
class VX_DomainEquations;

// The face-material id of a facet of the mesh: its property field while the facets hold
// ids as read, else the id of its entry in the run's face material list.
int face_material_id(const VX_Mesh& mesh, const VX_FacetElement& facet);

// The facets of the mesh with one face-material id: all of them, and those that can be
// the input face of a Poisson problem (the facets not of a gap material).
struct VX_FaceFacetCount {
  int all = 0;
  int input = 0;
};
VX_FaceFacetCount count_face_facets(const VX_Mesh& mesh, int faceId);

// Adds the grad-grad matrix (the integral of grad N_i . grad N_j) of every listed solid
// of the potentials' mesh, in order, into matrix at the unknowns of the solid's nodes.
void assemble_grad_matrices(VX_NodePotentials& potentials, const std::vector<int>& elements,
                            VX_BlockSymmetricMatrix<double>& matrix);
// The solver record of an auxiliary node problem of the run: domain conjugate gradients
// with the additive-Schwarz incomplete Cholesky at a hundredth of the run's ICCG_CONV,
// with the run's scaling switch and the run's formulation (nodeUnknowns, POTENTIAL 2)
// for the advice of a stall.
cg_iteration auxiliary_solver_record(double runTolerance, int scaling, bool nodeUnknowns);
// Reports an auxiliary solve of the run: "<subject>: <n> iterations, error <e>\n" to
// "check" and, when the record's solve did not converge, the warning (code 1, the given
// tag) "<warningSubject> does not converge (error <e> after <n> iterations);
// <consequence>.\n" to "check" and "stderr".
void report_auxiliary_solve(const cg_iteration& record, const char* tag, const std::string& subject,
                            const std::string& warningSubject, const char* consequence);
// Solves the equation of an auxiliary node problem over the potentials for its load
// vector (filled by the caller) and returns the accumulated solution on the potentials'
// layout, which needs no put/gets of its own; the potentials must outlive it. An
// equation without unknowns on any process, or whose load is zero to rounding against
// loadSize (the norm of the sums of the absolute terms that make the load; 0 when not
// known), is solved by zero: its record says converged after 0 iterations with error 0.
// A solve that stops with its residual down to that rounding has converged: on a
// singular system, the load's rounding outside the matrix's range stays. Collective.
std::unique_ptr<VX_DomainVectors<double>> solve_auxiliary(VX_DomainEquations<double>& equation,
                                                         const VX_MeshSetPotentials& potentials,
                                                         double loadSize = 0.0);

// What the Poisson solver reads of the conductor region whose potential it solves.
class VX_PoissonRegion {
 public:
  virtual ~VX_PoissonRegion() = default;
  // The value put into the right-hand side at the input face's unknown (amperes for a
  // unit conductivity: the flux of grad phi out through the input face).
  virtual double Current() const = 0;
  // The region's solid indices in the mesh numbered meshNumber (only the own domain's
  // mesh is asked).
  virtual const std::vector<int>& Elements(int meshNumber) const = 0;
};

// An auxiliary scalar problem on the elements of one conductor region: the region's
// nodes carry one unknown each (name 20000), the nodes of the input face share a single
// unknown, the matrix is the integral of grad N_i . grad N_j over the region's elements,
// and `current` is put into the right-hand side at the input face's unknown. The nodes
// of facets of the other face id (when not 0) and the boundary unknowns that the run's
// boundary conditions fix are held at zero. The distributed system is solved by domain
// conjugate gradients with the additive-Schwarz incomplete Cholesky (solver kind 14).
//
// The region is borrowed and must outlive the solver. Solve is collective: every process
// (one per domain) calls it at the same point.
class VX_PoissonSolver : public VX_MeshSetPotentials {
 public:
  // The node unknowns of the region in one mesh.
  class MeshPotentials : public VX_NodePotentials {
   public:
    MeshPotentials(VX_Mesh* mesh, const VX_PoissonRegion* region, int inFaceId, int otherFaceId,
                   bool fixPlanes);

    // One unknown per node of the region's elements, numbered in order of first visit;
    // the nodes of the input face's and of the other face's facets are then detached.
    // Returns the number of unknowns kept.
    int CreatePotentials() override;
    // The run's boundary unknowns fixed (with the symmetry planes when fixPlanes), the
    // unknowns numbered, then the input face tied: every node of a non-gap facet of the
    // input face id that has no unknown takes one shared new unknown (inPosition). No
    // periodic ties. Returns the number of unknowns.
    int SetBoundaryConditions() override;
    // The base operations, keeping inPosition on the variable it names.
    void PermutePositions(const int* table) override;
    void ApplyRenumbering(int length, const int* table) override;
    // Couples the unknowns of every pair of nodes of every region element.
    int AddConnections(VX_PotentialConnection& connection) override;
    // Adds the grad-grad matrix of every region element into the own domain's block
    // matrix, whose profile must hold the couplings of AddConnections.
    void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) override;

    const VX_PoissonRegion* region;    // not owned
    const std::vector<int>* elements;  // the region's solids in this mesh (the region's)
    int inFaceId;
    int otherFaceId;
    bool fixPlanes;
    int inPosition = -1;  // position of the input face's unknown; -1 while it has none
  };

  // fixPlanes: also fix the unknowns on the symmetry planes. current comes from the
  // region; targetValue starts at 0.
  VX_PoissonSolver(VX_MeshSet* meshSet, VX_PoissonRegion* region, int inFaceId, int otherFaceId,
                   int fixPlanes);

  int IsSourceSystem() override { return 1; }
  // The unknowns are node values: only the exchange object's node lists.
  void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) override;
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;

  // Builds, assembles and solves the problem with the tolerance 0.01 x the run's
  // ICCG_CONV and returns the accumulated solution, whose own block also becomes the own
  // mesh potentials' values. With targetValue not 0 the solution is scaled so that the
  // input face's unknown equals targetValue. The vector keeps this object's layout (the
  // domain vector profile and owner flags), so the solver must outlive it. A domain
  // without the input face contributes no right-hand side. Collective.
  std::unique_ptr<VX_DomainVectors<double>> Solve();

  int inFaceId;
  int otherFaceId;
  int fixPlanes;
  double current;
  double targetValue = 0.0;
  VX_PoissonRegion* region;  // not owned

 private:
  // Multiplies the solution by targetValue over the value of the input face's unknown,
  // taken on the domains that hold it. Collective.
  void ScaleToTarget(VX_DomainVectors<double>& solution);
};
