#pragma once

#include <cstdio>
#include <memory>

#include "domain/VX_MeshSetPotentials.h"
#include "potential/VX_NodePotentials.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_Regularization.h"

class VX_COIL;
template <class T>
class VX_BlockVector;

// The owner name of the coil regularisation's node unknowns.
constexpr int coil_regularization_variable_name = 10;

// The node unknowns phi of the coil regularisation of potential number k: the nodes of
// interface k, without those on a Bn = 0 plane and, under FAR_BOUNDARY_CONDITION 0, those
// on the far boundary, plus the periodic partners of such nodes. Construction is
// collective.
class VX_COIL_RegularizationPotentials : public VX_MeshSetPotentials {
 public:
  class MeshPotentials : public VX_NodePotentials {
   public:
    MeshPotentials(VX_Mesh* mesh, int number, int farBoundaryCondition);

    int CreatePotentials() override;
    // Couples the unknowns of the nodes of every interface facet.
    int AddConnections(VX_PotentialConnection& connection) override;
    // Adds the surface Laplacian, the integral of grad_s N_i . grad_s N_j over the
    // interface facets, into the own block matrix.
    void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) override;

    int number;
    int farBoundaryCondition;
  };

  VX_COIL_RegularizationPotentials(VX_MeshSet* meshSet, int number, int farBoundaryCondition);

  int IsSourceSystem() override { return 1; }
  // The unknowns are node values: only the exchange object's node lists.
  void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) override;
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;

  int number;
  int farBoundaryCondition;
};

// Writes the facets of all potential interfaces of the mesh set as an element block of
// the run's post-file type; the REGULARIZATION 2 file "regularization" carries them
// after its header. The post-file layer implements it; the run hands it to the field
// sources, which pass it on to their coil regularisations.
class VX_RegularizationFacets {
 public:
  virtual ~VX_RegularizationFacets() = default;
  virtual void Write(FILE* stream, VX_MeshSet* meshSet) const = 0;
};

// The number of the next REGULARIZATION 2 result of the run (its step and time), from 1.
extern int regularization_output_count;

// The coil regularisation of potential number k: the surface Poisson problem K phi = f on
// interface k, f the integral of (n x grad_s N_i) . B_s of one coil, solved per coil with
// the run's ICCG_CONV. MakeMatrices drops the unknowns when no process has any; the
// regularisation is then off. Every operation but the solve's report is collective.
class VX_COIL_Regularization : public VX_Regularization {
 public:
  // Numbers the unknowns on every process. facets (not owned; null: the file carries no
  // facet block) writes the facets of REGULARIZATION 2.
  VX_COIL_Regularization(VX_MeshSet* meshSet, int number, const SourceAnalysis& settings,
                         const VX_RegularizationFacets* facets = nullptr);

  // Counts the unknowns over the processes: none ("Point A" in "check") drops them,
  // otherwise ("Point B") assembles the matrix and, with REGULARIZATION 2, makes this
  // process's "regularization" file (in its own run directory): the post-file header
  // and the facets of the potential interfaces.
  void MakeMatrices(VX_MeshSet* meshSet) override;
  // Builds the equation of the matrix with the solver settings "cg_for_regularization",
  // replacing an earlier equation and its settings.
  void SetEquation();
  // The load vector accumulated, a solve from 0; a solve that does not converge warns in
  // "check" and "stderr" naming the potential number and the coil. loadMagnitude is this
  // process's sum of the magnitudes of the terms added into the load: a load at the
  // round-off of that sum over the processes (the field of a uniform coil on a closed
  // interface, which has no surface divergence) gives phi = 0 without a solve, as its
  // rounding would make the singular system inconsistent. With REGULARIZATION 2 the
  // solution is appended to "regularization" (WriteDiagnostics).
  VX_DomainVectors<double>* Solve(const VX_COIL& coil, double loadMagnitude) override;
  // One result step of "regularization" (step and time: the run's next output number):
  // the element block "VARIABLE::REGULARIZATION - FIELDS", per own facet of interface k
  // n x grad_s phi at the facet's centre and its magnitude (element number: the solid's id
  // + 1000000, as in the facet block), then the node block "VARIABLE::REGULARIZATION -
  // POT", phi at each node of those facets. Nothing without a post-file type. Local.
  void WriteDiagnostics(const VX_DomainVectors<double>& phi) const;
  VX_MeshSet* MeshSet() const override { return meshSet; }

  // The unknowns; null once MakeMatrices found none.
  VX_COIL_RegularizationPotentials* Potentials() const;
  // The equation's load vector, which the caller fills per coil; null before SetEquation.
  VX_DomainVectors<double>* LoadVector() const;
  bool HasEquation() const { return equation != nullptr; }
  VX_DomainSymmetricMatrices<double>* Matrices() const { return matrices.get(); }
  const cg_iteration* Settings() const { return settings.get(); }
  // The global number of unknowns found by MakeMatrices.
  int NumDOF() const { return numDOF; }

  int number;

 private:
  VX_MeshSet* meshSet;
  SourceAnalysis run;
  const VX_RegularizationFacets* facets;
  int numDOF = 0;
};

// Adds a coil's right-hand side of the regularisation, the integral of
// (n x grad_s N_j) . B_s over the own mesh's facets of the interface, into the own block
// of b at the unknowns of the facet nodes (partial sums on shared nodes), and returns the
// sum of the magnitudes of the terms added. Local.
double add_regularization_load(const VX_COIL& coil, VX_COIL_RegularizationPotentials& potentials,
                               VX_DomainVectors<double>& b);

// The regularisation correction of a coil load: for every interface facet of the own
// mesh and every facet edge with an analysis unknown, L += s_i (1/mu0) x the integral of
// (n x W_i) . (n x grad_s phi), phi the regularisation solution x and s_i the sign of the
// facet edge against the mesh edge. L is the own block of the load over the analysis's
// own mesh potentials; the terms of sliding edges go to sliding when given. Local.
void add_regularization_correction(VX_COIL_RegularizationPotentials& potentials,
                                   const VX_DomainVectors<double>& x,
                                   VX_MeshPotentials& analysisPotentials, VX_BlockVector<double>& L,
                                   VX_SlidingEdgeLoad* sliding = nullptr);
