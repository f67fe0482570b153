/*
 * Solves a scalar potential problem on the solids of one region, driven by one right-hand-side
 * entry at an unknown shared by the input face. Solve runs the whole path: it creates and ties the
 * unknowns, merges the put/get lists, builds the profile, assembles, iterates and, if asked,
 * scales. The nested mesh potentials do the work inside one domain, and their inPosition carries
 * the place of the shared unknown from the tying through each renumbering to the load and the
 * scaling. The matrix, solver record and report helpers are free functions that take their data as
 * arguments.
 */
#include "domain/VX_PoissonSolver.h"

#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_PutGetExchange.h"
#include "element/VX_GradMatrix.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"

// The mesh must have facets. The meaning of the property field depends on the state of the facets:
// it is either the id itself or an index into the run's list, so it must not be compared with an
// id directly.
int face_material_id(const VX_Mesh& mesh, const VX_FacetElement& facet) {
  if (mesh.facets->propertyIds) return facet.property;
  const VX_MeshMaterialList* faces = mesh.Run().FaceMaterials();
  VX_CHECK(faces != nullptr);
  return faces->Id(facet.property);
}

namespace {

// While the facets still hold ids, the property is no index that the run services could look up,
// so no facet counts as gap then. The same holds for a mesh without run services.
bool is_gap_facet(const VX_Mesh& mesh, const VX_FacetElement& facet) {
  return !mesh.facets->propertyIds && mesh.RunServices() &&
         mesh.RunServices()->FaceIsGap(facet.property);
}

// Calls visit(node index) for every node of every facet of the mesh whose face-material
// id is one of the given ids (0 names no id), facets and nodes in order; gap facets are
// passed over with skipGaps.
template <class Visit>
void for_face_nodes(const VX_Mesh& mesh, int id, int otherId, bool skipGaps, Visit visit) {
  const VX_FaceElementArray& facets = *mesh.facets;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_FacetElement& facet = facets[f];
    const int faceId = face_material_id(mesh, facet);
    // The test of otherId against 0 keeps facets of id 0 from matching an absent second face. With
    // id 5 and otherId 0 only facets of id 5 pass; with otherId 7 those of 5 and 7 do.
    if (faceId != id && (otherId == 0 || faceId != otherId)) continue;
    if (skipGaps && is_gap_facet(mesh, facet)) continue;
    const int* nodes = facets.nodeList.Array() + facet.nodeStart;
    const int count = element_type_table.Facet(facet.typeIndex).nodes;
    // A node common to several facets is visited once for each of them, so visit must bear
    // repeats.
    for (int k = 0; k < count; ++k) visit(nodes[k]);
  }
}

// The tolerance of the auxiliary solve is a hundredth of the run's.
constexpr double tolerance_factor = 0.01;

// The rounding of a load summed from terms of a given size: loads and residuals up to
// this fraction of the terms' size are rounding noise.
constexpr double auxiliary_rounding_level = 1e-12;

}  // namespace

VX_FaceFacetCount count_face_facets(const VX_Mesh& mesh, int faceId) {
  VX_FaceFacetCount count;
  // A mesh without facets has both counts 0.
  if (!mesh.facets) return count;
  const VX_FaceElementArray& facets = *mesh.facets;
  for (int f = 0; f < facets.Count(); ++f) {
    if (face_material_id(mesh, facets[f]) != faceId) continue;
    ++count.all;
    if (!is_gap_facet(mesh, facets[f])) ++count.input;
  }
  return count;
}

// The element list is borrowed from the region, so it must stay in place as long as these
// potentials are used.
VX_PoissonSolver::MeshPotentials::MeshPotentials(VX_Mesh* m, const VX_PoissonRegion* r, int inFace,
                                                 int otherFace, bool planes)
    : VX_NodePotentials(m),
      region(r),
      elements(&r->Elements(m->meshNumber)),
      inFaceId(inFace),
      otherFaceId(otherFace),
      fixPlanes(planes) {
  ownerName = poisson_variable_name;
}

int VX_PoissonSolver::MeshPotentials::CreatePotentials() {
  const VX_SolidElementArray& solids = *mesh->solids;
  const int* nodeList = solids.nodeList.Array();
  for (int e : *elements) {
    const VX_SolidElement& solid = solids[e];
    const int nodes = element_type_table.Solid(solid.typeIndex).nodes;
    for (int k = 0; k < nodes; ++k) SetNodeVariable(nodeList[solid.nodeStart + k], -1, 1.0);
  }
  // Gap facets are included here but passed over when the input face is tied. A node that lies on
  // gap facets of the input face alone thus loses its unknown and gets none back.
  for_face_nodes(*mesh, inFaceId, otherFaceId, false, [this](int node) { FixNode(node); });
  return Compact();
}

// The order matters: fixing and compacting come first, so that the tie sees in the node table
// which nodes have no unknown, and the shared unknown is added after the numbering. A node of the
// input face that also lies on the other face or was fixed by a boundary condition joins the
// shared unknown too.
int VX_PoissonSolver::MeshPotentials::SetBoundaryConditions() {
  if (potential_boundary_conditions) {
    potential_boundary_conditions->FixBoundaryPotentials(mesh, this, fixPlanes ? 1 : 0);
  }
  Compact();
  NumberVariables(0);
  int* table = node_index_table.Array();
  for_face_nodes(*mesh, inFaceId, 0, true, [this, table](int node) {
    // Skips nodes that kept an unknown and nodes that an earlier facet has already tied.
    if (table[node] != -1) return;
    if (inPosition == -1) {
      // NewPotential counts from 1 and inPosition from 0. If the first node gets number 41,
      // inPosition becomes 40, and the later nodes pass 41 to join the same unknown.
      inPosition = NewPotential(&table[node], ownerName, -1, 1.0) - 1;
    } else {
      NewPotential(&table[node], ownerName, inPosition + 1, 1.0);
    }
  });
  return numVariables;
}

void VX_PoissonSolver::MeshPotentials::PermutePositions(const int* table) {
  VX_NodePotentials::PermutePositions(table);
  // This table holds positions counted from 0, unlike the one of ApplyRenumbering.
  if (inPosition != -1) inPosition = table[inPosition];
}

void VX_PoissonSolver::MeshPotentials::ApplyRenumbering(int length, const int* table) {
  VX_NodePotentials::ApplyRenumbering(length, table);
  // The table holds numbers counted from 1 and covers the first length positions; an unknown
  // behind them keeps its place. An entry of 9 gives position 8.
  if (inPosition != -1 && inPosition < length) inPosition = table[inPosition] - 1;
}

int VX_PoissonSolver::MeshPotentials::AddConnections(VX_PotentialConnection& connection) {
  const VX_SolidElementArray& solids = *mesh->solids;
  const int* nodeList = solids.nodeList.Array();
  const int* table = node_index_table.Array();
  for (int e : *elements) {
    const VX_SolidElement& solid = solids[e];
    const int nodes = element_type_table.Solid(solid.typeIndex).nodes;
    const int* local = nodeList + solid.nodeStart;
    for (int j = 0; j < nodes; ++j) {
      const VX_PotentialRef p{table[local[j]], this};
      // Starting at j takes each pair once and includes the diagonal, which is enough for a
      // symmetric matrix: 4 nodes give 10 pairs instead of 16.
      for (int k = j; k < nodes; ++k) {
        connection.ConnectPotentials(p, VX_PotentialRef{table[local[k]], this},
                                     poisson_variable_name, 0);
      }
    }
  }
  return static_cast<int>(elements->size());
}

void VX_PoissonSolver::MeshPotentials::AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) {
  assemble_grad_matrices(*this, *elements, matrix);
}

void assemble_grad_matrices(VX_NodePotentials& potentials, const std::vector<int>& elements,
                            VX_BlockSymmetricMatrix<double>& matrix) {
  VX_Mesh* mesh = potentials.mesh;
  VX_SolidElementArray& solids = *mesh->solids;
  // Must come before the sizes are read: the metric, the element matrix and the reference list are
  // made once for the largest solid and reused for each element.
  solids.ComputeMaxSizes();
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_GradMatrix<VX_MetricSolidRef> G(solids.maxNodes);
  std::vector<VX_PotentialRef> refs(static_cast<size_t>(solids.maxNodes));
  // Node values have no orientation, so every sign is 1.
  const std::vector<double> signs(static_cast<size_t>(solids.maxNodes), 1.0);
  VX_BlockElementAssembly assembly(matrix);
  VX_MetricSolidRef ref(0, mesh, &metric);
  const int* table = potentials.node_index_table.Array();
  for (int e : elements) {
    ref.index = e;
    // The metric belongs to the solid of the current index, so it is bound again after each change
    // of index and before the integration.
    ref.BindMetric();
    G.Integrate(ref);
    const int n = ref.Type()->num_nodes;
    for (int k = 0; k < n; ++k) refs[static_cast<size_t>(k)] = {table[ref.NodeIndex(k)], &potentials};
    assembly.AddSymmetric(n, refs.data(), signs.data(), G.GetData());
  }
}

cg_iteration auxiliary_solver_record(double runTolerance, int scaling, bool nodeUnknowns) {
  // Value initialization sets the fields not named below to zero. A run tolerance of 1e-5 gives
  // 1e-7 here.
  cg_iteration record{};
  record.tolerance = tolerance_factor * runTolerance;
  record.accelerationFactor = 1.0;
  record.divFactor = 10.0;
  record.divIterations = 10;
  record.solverKind = solver_kind_domain_additive_schwarz;
  record.scaling = scaling;
  record.solverFlag = 1;
  record.nodeUnknowns = nodeUnknowns ? 1 : 0;
  return record;
}

void report_auxiliary_solve(const cg_iteration& record, const char* tag, const std::string& subject,
                            const std::string& warningSubject, const char* consequence) {
  if (check_stream) {
    std::fprintf(check_stream, "%s: %d iterations, error %12.5e\n", subject.c_str(),
                 record.bestIteration, record.finalError);
    std::fflush(check_stream);
  }
  // Only the status decides on the warning, so a solve that solve_auxiliary has set to converged
  // at the rounding level stays silent.
  if (record.status == cg_converged) return;
  VX_Warning warning(1, tag);
  std::snprintf(warning.message, sizeof warning.message,
                "%s does not converge (error %12.5e after %d iterations); %s.\n",
                warningSubject.c_str(), record.finalError, record.bestIteration, consequence);
  warning.Warn(true, true);
}

std::unique_ptr<VX_DomainVectors<double>> solve_auxiliary(VX_DomainEquations<double>& equation,
                                                         const VX_MeshSetPotentials& potentials,
                                                         double loadSize) {
  VX_Vector<double>* load = equation.GetLoadVector();
  VX_Vector<double>* x = equation.GetSolutionVector();
  VX_CHECK_MSG(x, "solution");
  cg_iteration& record = *equation.Record();
  // A system without unknowns on any process (every node held by the boundary
  // conditions) has a zero load and the zero solution: it is solved, with nothing to
  // iterate, where the equation's solve would leave the record untouched. So is a load
  // that is zero to rounding against the size of its terms.
  const bool empty = load->GetDimension() == 0;
  load->Accumulate();
  const double loadNorm = empty ? 0.0 : std::sqrt(load->SquaredNorm());
  // A loadSize of 1000 gives a floor of 1e-9. With the default 0 the floor is 0, and only a load
  // that is exactly zero skips the iteration.
  const double floor = auxiliary_rounding_level * loadSize;
  if (empty || loadNorm <= floor) {
    x->Zero();
    record.status = cg_converged;
    record.finalError = 0.0;
    record.bestIteration = 0;
  } else {
    equation.SolveICCG(*load, *x);
    // On a singular system (a node problem that no boundary holds) the rounding of the
    // load has a part outside the matrix's range that no iteration removes: a residual
    // down to that part has solved the consistent system.
    if (record.status != cg_converged && record.finalError * loadNorm <= floor) {
      // The final error is relative to the load, so its product with the load norm is the residual
      // that can be compared with the floor. An error of 1e-6 on a load norm of 1e-5 leaves 1e-11,
      // which passes for a loadSize of 100 (floor 1e-10).
      record.status = cg_converged;
    }
  }
  // The equation's vectors exchange through put/gets that go with the equation; the
  // accumulated solution needs none, so it is handed out on the layout alone.
  const VX_VectorPutGetProfiles* lists = potentials.VectorPutGetProfiles();
  auto solution = std::make_unique<VX_DomainVectors<double>>(
      potentials.DomainVectorProfile(), nullptr, lists ? lists->Dependences() : nullptr);
  // The cast is to a reference, so a solution vector of another type throws std::bad_cast instead
  // of giving null.
  solution->CopyWithState(dynamic_cast<VX_DomainVectors<double>&>(*x));
  return solution;
}

// The base gets no maker because CreateMeshPotentials is overridden. The current is read from the
// region once, here; a later change in the region does not reach the right-hand side.
VX_PoissonSolver::VX_PoissonSolver(VX_MeshSet* set, VX_PoissonRegion* r, int inFace, int otherFace,
                                   int planes)
    : VX_MeshSetPotentials(set, nullptr),
      inFaceId(inFace),
      otherFaceId(otherFace),
      fixPlanes(planes),
      current(r->Current()),
      region(r) {}

std::unique_ptr<VX_MeshPotentials> VX_PoissonSolver::CreateMeshPotentials(VX_Mesh* mesh) {
  return std::make_unique<MeshPotentials>(mesh, region, inFaceId, otherFaceId, fixPlanes != 0);
}

void VX_PoissonSolver::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int, int) {
  VX_CHECK(exchange);
  exchange->MakeNodePutGetProfile(this);
}

void VX_PoissonSolver::ScaleToTarget(VX_DomainVectors<double>& solution) {
  auto* own = dynamic_cast<MeshPotentials*>(OwnMeshPotentials());
  VX_BlockVector<double>* block = own ? solution.GetDomainVector(process_rank) : nullptr;
  const bool holds = block && own->inPosition != -1;
  // Every process takes part in both sums, with zeros when it does not hold the unknown; leaving
  // one out would break the collective call.
  const double sum = global_sum(holds ? block->Get(own->inPosition) : 0.0);
  const int holders = global_sum(holds ? 1 : 0);
  if (holders == 0 || sum == 0.0) return;
  // Each holder has the full accumulated value, so the sum is divided by their number. Three
  // domains holding 0.5 give 1.5 / 3 = 0.5, and a target of 2 multiplies the solution by 4.
  solution *= targetValue / (sum / holders);
}

std::unique_ptr<VX_DomainVectors<double>> VX_PoissonSolver::Solve() {
  Create();
  // The repeated indices must be gone before the profile and its matrix exchange are built from
  // the lists.
  MergePutGetProfiles();
  GetMatrixProfile();
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> matrices = AssembleMatrices();

  VX_CHECK(cg_iteration_record != nullptr);
  // The solve writes its status and counts into this local record; the run's own record is only
  // read.
  cg_iteration record =
      auxiliary_solver_record(cg_iteration_record->tolerance, cg_iteration_record->scaling,
                              cg_iteration_record->nodeUnknowns != 0);

  std::unique_ptr<VX_DomainVectors<double>> solution;
  {
    VX_DomainEquations<double> equation(&record, matrices.get(), this);
    VX_Vector<double>* load = equation.GetLoadVector();
    VX_CHECK_MSG(load, "load_vector");
    load->Zero();
    if (VX_MeshPotentials* potentials = OwnMeshPotentials()) {
      auto* own = dynamic_cast<MeshPotentials*>(potentials);
      VX_CHECK_MSG(own, "pot");
      // Every domain that holds the shared unknown writes the full current, not a share of it.
      if (own->inPosition != -1) load->GetDomainVector(process_rank)->At(own->inPosition) = current;
    }
    // Marks the entries as full values that must not be summed over the domains: a current of 10
    // written by two domains means 10, not 20.
    load->SetAccumulated(true);
    solution = solve_auxiliary(equation, *this);
  }
  if (targetValue != 0.0) ScaleToTarget(*solution);
  // Comes after the scaling, so that the mesh potentials get the final values.
  SetSolution(solution.get());
  return solution;
}
