#pragma once

#include <memory>

#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "potential/VX_NodePotentials.h"
#include "source/regional/VX_RegionalSource.h"

template <typename T>
class VX_DomainVectors;

// The owner name of the regularisation's node unknowns.
constexpr int regularization_variable_name = 20001;

// The current regularisation of a regional current source: one node unknown phi per
// node of the source's region elements (a node shared by two regions has one) and the
// distributed system K phi = b, K the integral of grad N_i . grad N_j and b the source's
// node load (the integral of grad N_i . J) over the region elements, solved once by
// domain conjugate gradients at a hundredth of the run's tolerance. J - grad phi then
// has no charge on the faces between the elements. Unknowns on the boundaries the run
// fixes (Bn = 0 planes) are held at zero; elsewhere K is singular, phi free up to a
// constant on each connected group of elements, and the consistent b lets conjugate
// gradients find one solution.
//
// The constructor is collective: every process builds the regularisation of every
// regularised source, in the same order. The source is borrowed and must outlive it.
class VX_CurrentRegularizationPotentials : public VX_MeshSetPotentials,
                                           public VX_CurrentRegularization {
 public:
  // The unknowns of one mesh: the nodes of the source's own-domain region elements.
  class MeshPotentials : public VX_NodePotentials {
   public:
    MeshPotentials(VX_Mesh* mesh, const VX_RegionalSource* source);

    // One unknown per node of the region elements, in order of first visit.
    int CreatePotentials() override;
    // Couples the unknowns of every pair of nodes of every region element.
    int AddConnections(VX_PotentialConnection& connection) override;
    // Adds the grad-grad matrix of every region element into the own block matrix.
    void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) override;

    const VX_RegionalSource* source;  // not owned
  };

  // Builds the unknowns, K and b, and solves. tolerance is the run's ICCG_CONV, scaling
  // its scaling switch, nodeUnknowns whether its formulation is POTENTIAL 2. The iterations go to "check"; a solve that does not converge
  // is reported as a warning naming the source in "check" and "stderr".
  VX_CurrentRegularizationPotentials(VX_RegionalCurrentSource* source, double tolerance,
                                     int scaling, bool nodeUnknowns);

  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;
  // The unknowns are node values: only the exchange object's node lists.
  void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) override;
  // phi of the solution at the element's nodes (0 at a node without an unknown).
  void ElementValues(const VX_SolidRef& element, double* phi) const override;

  VX_RegionalCurrentSource* source;  // not owned
  cg_iteration record{};
  std::unique_ptr<VX_DomainVectors<double>> solution;  // accumulated
};
