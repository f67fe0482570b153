/*
 * Solves one auxiliary potential problem for a regional current source and then serves its nodal
 * values element by element. The constructor does all the work in a fixed order: unknowns,
 * exchange profiles, matrix profile, matrix, load, solve. In each mesh, numbering, coupling and
 * assembly all walk the same region elements, so the matrix pattern covers what is assembled into
 * it. The solution stays in the object, and ElementValues reads it through the own mesh's
 * potentials.
 */
#include "source/regional/VX_CurrentRegularization.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PoissonSolver.h"
#include "domain/VX_PutGetExchange.h"
#include "io/VX_RunFiles.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// Calls visit(element) for every own-domain element of every region, in order.
template <class Visit>
void for_region_elements(const VX_RegionalSource& source, Visit visit) {
  // Elements come region by region in stored order, which fixes the order in which nodes are first
  // met. An element listed in two regions would be visited twice.
  for (const auto& region : source.regions) {
    for (int e : region->elements) visit(e);
  }
}

}  // namespace

VX_CurrentRegularizationPotentials::MeshPotentials::MeshPotentials(VX_Mesh* m,
                                                                   const VX_RegionalSource* s)
    : VX_NodePotentials(m), source(s) {
  ownerName = regularization_variable_name;
}

int VX_CurrentRegularizationPotentials::MeshPotentials::CreatePotentials() {
  for_region_elements(*source, [this](int e) {
    const VX_SolidRef element(e, mesh);
    for (int k = 0; k < element.Type()->num_nodes; ++k) {
      // Neighbouring elements reach a shared node repeatedly, so the result is taken from
      // numVariables and not from a count of these calls.
      SetNodeVariable(element.NodeIndex(k), -1, 1.0);
    }
  });
  return numVariables;
}

int VX_CurrentRegularizationPotentials::MeshPotentials::AddConnections(
    VX_PotentialConnection& connection) {
  // The table gives each node's unknown, so CreatePotentials must have run first.
  const int* table = node_index_table.Array();
  int count = 0;
  for_region_elements(*source, [&](int e) {
    const VX_SolidRef element(e, mesh);
    const int nodes = element.Type()->num_nodes;
    for (int k = 0; k < nodes; ++k) {
      const VX_PotentialRef p{table[element.NodeIndex(k)], this};
      // The matrix is symmetric, so each pair is passed once, diagonal included: a 4-node element
      // makes 10 calls, not 16.
      for (int l = 0; l <= k; ++l) {
        connection.ConnectPotentials(p, VX_PotentialRef{table[element.NodeIndex(l)], this},
                                     regularization_variable_name, 0);
      }
    }
    ++count;
  });
  // The number of elements visited, not of pairs connected.
  return count;
}

void VX_CurrentRegularizationPotentials::MeshPotentials::AssembleMatrix(
    VX_BlockSymmetricMatrix<double>& matrix) {
  std::vector<int> elements;
  for_region_elements(*source, [&](int e) { elements.push_back(e); });
  assemble_grad_matrices(*this, elements, matrix);
}

VX_CurrentRegularizationPotentials::VX_CurrentRegularizationPotentials(VX_RegionalCurrentSource* s,
                                                                       double tolerance,
                                                                       int scaling,
                                                                       bool nodeUnknowns)
    : VX_MeshSetPotentials(s->meshSet, nullptr), source(s) {
  // Create runs in this body, with source already set, because CreateMeshPotentials hands source
  // to each mesh's object.
  Create();
  MergePutGetProfiles();
  GetMatrixProfile();
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> matrices = AssembleMatrices();

  record = auxiliary_solver_record(tolerance, scaling, nodeUnknowns);

  VX_DomainEquations<double> equation(&record, matrices.get(), this);
  auto* load = dynamic_cast<VX_DomainVectors<double>*>(equation.GetLoadVector());
  VX_CHECK_MSG(load, "load");
  const VX_VectorPutGetProfiles* lists = VectorPutGetProfiles();
  // A second vector laid out like the load; its norm is passed to the solver beside the equation,
  // so entries 3 and 4 would give 5.
  VX_DomainVectors<double> magnitude(DomainVectorProfile(), equation.VectorPutGets(),
                                     lists ? lists->Dependences() : nullptr);
  source->RegionLoad(OwnMeshPotentials(), *load, &magnitude);
  magnitude.Accumulate();
  solution = solve_auxiliary(equation, *this, std::sqrt(magnitude.SquaredNorm()));
  // Only a raw pointer is passed; the member solution keeps ownership. This precedes the report,
  // so an unconverged result is in place too.
  SetSolution(solution.get());

  const std::string series = "field source SERIES_NO " + std::to_string(source->ID);
  report_auxiliary_solve(record, "SOURCE", "Current regularisation of " + series,
                         "The current regularisation of " + series,
                         "its current keeps the solver's last potential");
}

std::unique_ptr<VX_MeshPotentials> VX_CurrentRegularizationPotentials::CreateMeshPotentials(
    VX_Mesh* mesh) {
  return std::make_unique<MeshPotentials>(mesh, source);
}

void VX_CurrentRegularizationPotentials::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int,
                                                                  int) {
  VX_CHECK(exchange);
  exchange->MakeNodePutGetProfile(this);
}

void VX_CurrentRegularizationPotentials::ElementValues(const VX_SolidRef& element,
                                                       double* phi) const {
  // The cast only allows the call to OwnMeshPotentials; values are just read. The caller's phi
  // needs room for num_nodes entries.
  VX_MeshPotentials* own =
      const_cast<VX_CurrentRegularizationPotentials*>(this)->OwnMeshPotentials();
  VX_CHECK(own);
  for (int n = 0; n < element.Type()->num_nodes; ++n) phi[n] = own->NodeValue(element.NodeIndex(n));
}
