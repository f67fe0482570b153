/*
 * Solves a surface Poisson problem for a node potential phi on one potential interface, coil by
 * coil, and turns phi into a correction of the coil's edge load. The constructor numbers the
 * unknowns, MakeMatrices assembles the matrix and SetEquation builds the solver on it, in that
 * order. For each coil the caller must then clear the load vector, fill it with
 * add_regularization_load, hand the returned magnitude to Solve and pass the solution to
 * add_regularization_correction. Matrix, load and correction use the same facets, Gauss rules and
 * U vectors of VX_FacetPoint, where U divided by the point's length is n x grad_s N.
 */
#include "source/coil/VX_COIL_Regularization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PoissonSolver.h"
#include "domain/VX_PutGetExchange.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_FacetPoint.h"

VX_COIL_RegularizationPotentials::MeshPotentials::MeshPotentials(VX_Mesh* m, int k, int far)
    : VX_NodePotentials(m), number(k), farBoundaryCondition(far) {
  ownerName = coil_regularization_variable_name;
}

// Works in two passes: the first takes the facet nodes that pass the filters, the second adds
// their periodic partners. Partners are not marked, so the second pass does not go on from a node
// it has just added itself.
int VX_COIL_RegularizationPotentials::MeshPotentials::CreatePotentials() {
  VX_NodeArray& nodes = *mesh->nodes;
  std::vector<char> marked(static_cast<size_t>(nodes.Count()), 0);
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    for (int j = 0; j < face.Type()->num_nodes; ++j) {
      const int n = face.NodeIndex(j);
      const uint8_t flags = nodes[n].boundaryFlags;
      // A facet node that carries another interface number is left out. For number 2 the masked
      // flags must be 64, as 64 >> 5 = 2.
      if (((flags & VX_Node::InterfaceKindMask) >> 5) != number) continue;
      if (flags & VX_Node::OnBn0Plane) continue;
      if ((flags & VX_Node::OnFarBoundary) && farBoundaryCondition == 0) continue;
      marked[static_cast<size_t>(n)] = 1;
      SetNodeVariable(n, -1, 1.0);
    }
  });
  for (int n = 0; n < nodes.Count(); ++n) {
    if (!marked[static_cast<size_t>(n)] || !(nodes[n].linkFlags & VX_Node::OnPeriodic)) continue;
    const VX_Node* partner = nodes[n].relatedNode;
    if (!partner) continue;
    // The subtraction gives the partner's index only if it lies in this mesh's own contiguous node
    // array, which the check then tests by range.
    const int p = static_cast<int>(partner - &nodes[0]);
    VX_CHECK(p >= 0 && p < nodes.Count());
    // The partner gets its unknown even where the filters above would have refused it, since they
    // are not applied to it.
    SetNodeVariable(p, -1, 1.0);
  }
  return numVariables;
}

// Pairs with i <= j name each coupling of a facet once, diagonal included: a facet of 4 nodes
// makes 10 calls. The return value counts facets, not couplings.
int VX_COIL_RegularizationPotentials::MeshPotentials::AddConnections(
    VX_PotentialConnection& connection) {
  const int* table = node_index_table.Array();
  int count = 0;
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    const int nodes = face.Type()->num_nodes;
    for (int j = 0; j < nodes; ++j) {
      const VX_PotentialRef p{table[face.NodeIndex(j)], this};
      for (int i = 0; i <= j; ++i) {
        connection.ConnectPotentials(p, VX_PotentialRef{table[face.NodeIndex(i)], this},
                                     coil_regularization_variable_name, 0);
      }
    }
    ++count;
  });
  return count;
}

// With U / length as the rotated gradient and weight x length as the surface element, the
// integrand U_j . U_i / length^2 x length leaves weight / length as the factor. The rotation by n
// x does not change the dot product, so the result is still the surface Laplacian.
void VX_COIL_RegularizationPotentials::MeshPotentials::AssembleMatrix(
    VX_BlockSymmetricMatrix<double>& matrix) {
  const int maxNodes = largest_interface_face_nodes(mesh, number);
  VX_FacetPoint point(largest_interface_face_edges(mesh, number));
  // Packed lower triangle, row by row: entry (j, i) sits at j (j + 1) / 2 + i, so (2, 1) is at 4
  // and 4 nodes fill places 0 to 9.
  std::vector<double> M(static_cast<size_t>(maxNodes * (maxNodes + 1) / 2));
  std::vector<VX_PotentialRef> refs(static_cast<size_t>(maxNodes));
  const std::vector<double> signs(static_cast<size_t>(maxNodes), 1.0);
  std::vector<VX_3dVector> U(static_cast<size_t>(maxNodes));
  VX_BlockElementAssembly assembly(matrix);
  const int* table = node_index_table.Array();
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    const GaussRule& rule = *integration_rule_table[integration_shape_code(face)];
    const int nodes = face.Type()->num_nodes;
    std::fill(M.begin(), M.end(), 0.0);
    for (int q = 0; q < rule.count; ++q) {
      point.Evaluate(face, rule.coordinates[0][q], rule.coordinates[1][q]);
      const double w = rule.weights[q] / point.length;
      for (int j = 0; j < nodes; ++j) U[static_cast<size_t>(j)] = point.U(j);
      for (int j = 0; j < nodes; ++j) {
        for (int i = 0; i <= j; ++i) {
          M[static_cast<size_t>(j * (j + 1) / 2 + i)] +=
              w * vector_dot(&U[static_cast<size_t>(j)], &U[static_cast<size_t>(i)]);
        }
      }
    }
    for (int j = 0; j < nodes; ++j) refs[static_cast<size_t>(j)] = {table[face.NodeIndex(j)], this};
    assembly.AddSymmetric(nodes, refs.data(), signs.data(), M.data());
  });
}

VX_COIL_RegularizationPotentials::VX_COIL_RegularizationPotentials(VX_MeshSet* set, int k, int far)
    : VX_MeshSetPotentials(set, nullptr), number(k), farBoundaryCondition(far) {
  Create();
  MergePutGetProfiles();
}

void VX_COIL_RegularizationPotentials::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int,
                                                                int) {
  VX_CHECK(exchange);
  exchange->MakeNodePutGetProfile(this);
}

std::unique_ptr<VX_MeshPotentials> VX_COIL_RegularizationPotentials::CreateMeshPotentials(
    VX_Mesh* mesh) {
  return std::make_unique<MeshPotentials>(mesh, number, farBoundaryCondition);
}

VX_COIL_Regularization::VX_COIL_Regularization(VX_MeshSet* set, int k,
                                               const SourceAnalysis& settings,
                                               const VX_RegularizationFacets* facets)
    : number(k), meshSet(set), run(settings), facets(facets) {
  // Here settings is the constructor's parameter, which hides the inherited solver record of the
  // same name; that record is made in SetEquation.
  potentials =
      std::make_unique<VX_COIL_RegularizationPotentials>(set, k, settings.farBoundaryCondition);
}

VX_COIL_RegularizationPotentials* VX_COIL_Regularization::Potentials() const {
  return static_cast<VX_COIL_RegularizationPotentials*>(potentials.get());
}

VX_DomainVectors<double>* VX_COIL_Regularization::LoadVector() const {
  return equation ? dynamic_cast<VX_DomainVectors<double>*>(equation->GetLoadVector()) : nullptr;
}

// One counter serves every regularisation object, so results for different potentials and coils
// appended to the same file keep distinct steps.
int regularization_output_count = 1;

void VX_COIL_Regularization::MakeMatrices(VX_MeshSet* set) {
  coil_source_trace("enter VX_COIL_Regularization::MakeMatrices(\n");
  meshSet = set;
  // Leaves before anything is counted or assembled, so SetEquation must not follow a first call
  // that ends here: its check demands matrices.
  if (potential_interface_count == 0) return;
  coil_source_trace("if(!VX_PotentialInterfaces::NumPotentialRegions())\n");
  VX_MeshPotentials* own = potentials ? potentials->OwnMeshPotentials() : nullptr;
  // A process without an own mesh must still take part, adding 0. The global sum makes every
  // process choose the same branch below; a local count could let some go on to collective calls
  // alone.
  numDOF = global_sum(own ? own->numVariables : 0);
  coil_source_trace("potentials->GetNumDOF()\n");
  if (numDOF == 0) {
    coil_source_trace("Point A\n");
    potentials.reset();
    return;
  }
  coil_source_trace("Point B\n");
  potentials->GetMatrixProfile();
  if (check_stream) {
    std::fprintf(check_stream, "potentials->GetMatrixProfile()  %d\n", numDOF);
    std::fflush(check_stream);
  }
  coil_source_trace("VX_DomainSymmetricMatrixProfile *profiles=static_cast\n");
  matrices = potentials->AssembleMatrices();
  coil_source_trace("matrices=potentials->AssembleMatrices()\n");
  if (run.regularizationDiagnostics) {
    // Each process writes its own file, in its own run directory.
    VX_TextFile file("regularization");
    // Mode "w" starts the file afresh while WriteDiagnostics appends, so each MakeMatrices has to
    // come before the first Solve whose results are to be kept.
    file.Open("w");
    if (post_file_type) post_file_type->WriteHeader(file.Stream());
    if (post_file_type && facets) facets->Write(file.Stream(), meshSet);
    file.Close();
  }
  coil_source_trace("exit VX_COIL_Regularization::MakeMatrices\n");
}

void VX_COIL_Regularization::SetEquation() {
  coil_source_trace("VX_COIL_Regularization::SetEquation()\n");
  VX_CHECK_MSG(potentials && matrices, "matrices");
  // The old equation was built on a raw pointer to settings, so it is destroyed before the record
  // it refers to is replaced.
  equation.reset();
  settings =
      std::make_unique<cg_iteration>(auxiliary_solver_record(run.iccgConvergence, run.scaling,
                                                              run.edgeOnlyOption == 0));
  // The regularisation solves to the run's own tolerance, not to a hundredth of it.
  settings->tolerance = run.iccgConvergence;
  equation = std::make_unique<VX_DomainEquations<double>>(settings.get(), matrices.get(),
                                                          potentials.get());
  coil_source_trace("Exit VX_COIL_Regularization::SetEquation()\n");
}

// The load vector is accumulated and solved but not cleared here, so the caller must zero it
// before adding the next coil's load. The result is the equation's solution vector, which the next
// Solve resets to 0; use or copy it before then.
VX_DomainVectors<double>* VX_COIL_Regularization::Solve(const VX_COIL& coil, double loadMagnitude) {
  VX_DomainVectors<double>* b = LoadVector();
  VX_CHECK_MSG(b, "vec");
  // add_regularization_load leaves partial sums on shared nodes, so the vector is marked as not
  // accumulated before the processes' parts are combined.
  b->SetAccumulated(false);
  b->Accumulate();
  auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
  VX_CHECK_MSG(x, "sol");
  x->Zero();
  x->SetAccumulated(true);
  const double roundOff = 1e-13 * global_sum(loadMagnitude);
  // Squares are compared to spare a root: a magnitude sum of 2 gives roundOff 2e-13 and a limit of
  // 4e-26. The <= also catches a load without any terms, where both sides are 0.
  if (b->SquaredNorm() <= roundOff * roundOff) {
    // The report below is given this record, which would otherwise still describe an earlier
    // solve.
    settings->status = cg_converged;
    settings->finalError = 0.0;
    settings->bestIteration = 0;
  } else {
    equation->SolveICCG(*b, *x);
  }
  const std::string subject =
      "potential No." + std::to_string(number) + " for coil SERIES_NO " + std::to_string(coil.ID);
  report_auxiliary_solve(*settings, "COIL", "Coil regularisation of " + subject,
                         "The coil regularisation of " + subject,
                         "the coil keeps the solver's best potential");
  if (run.regularizationDiagnostics) WriteDiagnostics(*x);
  return x;
}

void VX_COIL_Regularization::WriteDiagnostics(const VX_DomainVectors<double>& x) const {
  VX_PostFileType* type = post_file_type.get();
  VX_MeshPotentials* own = potentials ? potentials->OwnMeshPotentials() : nullptr;
  const VX_BlockVector<double>* phi = x.Own();
  if (!type) return;
  const int step = regularization_output_count++;
  VX_TextFile file("regularization");
  file.Open("a");
  FILE* stream = file.Stream();
  // phi at a node of the own mesh: 0 where the node has no unknown.
  auto node_value = [&](int node) {
    int count = 0;
    const VARIABLE* v = own && phi ? own->NodePotential(node).Variables(count) : nullptr;
    double value = 0.0;
    for (int c = 0; c < count; ++c) value += v[c].coefficient * phi->Get(v[c].position);
    return value;
  };
  VX_Mesh* mesh = own ? own->mesh : nullptr;
  type->BeginResult(4, 1);
  type->ResetRecordCount();
  type->WriteStepTitle(stream, step, 0, step);
  type->BeginElementResults(stream, step, 0, step, "VARIABLE::REGULARIZATION - FIELDS", 4);
  std::map<int, int> nodes;  // node index -> id, in index order
  VX_FacetPoint point(largest_interface_face_edges(mesh, number));
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    const double* centre = face.Type()->centre;
    point.Evaluate(face, centre[0], centre[1]);
    VX_3dVector field{0.0, 0.0, 0.0};
    for (int j = 0; j < point.nodes; ++j) {
      const int node = face.NodeIndex(j);
      // A node shared by several facets stays one map entry, so the node block written after the
      // facets lists it once.
      nodes[node] = (*mesh->nodes)[node].id;
      field = field + (node_value(node) / point.length) * point.U(j);
    }
    const double values[4] = {field.x, field.y, field.z, vector_length(&field)};
    type->WriteElementValues(stream, face.Element().id + 1000000, 4, values, point.nodes);
  });
  type->EndResultBlock(stream);
  type->BeginNodeResults(stream, step, 0, step, "VARIABLE::REGULARIZATION - POT", 1);
  for (const auto& [node, id] : nodes) {
    const double value = node_value(node);
    type->WriteNodeValues(stream, id, 1, &value);
  }
  type->EndResultBlock(stream);
  type->FlushResult(stream, step, "REG", 0, 0, step);
  file.Close();
}

double add_regularization_load(const VX_COIL& coil, VX_COIL_RegularizationPotentials& potentials,
                               VX_DomainVectors<double>& b) {
  VX_MeshPotentials* own = potentials.OwnMeshPotentials();
  VX_BlockVector<double>* block = b.Own();
  double magnitude = 0.0;
  if (!own || !block) return magnitude;
  VX_Mesh* mesh = own->mesh;
  const int k = potentials.number;
  VX_FacetPoint point(largest_interface_face_edges(mesh, k));
  for_interface_faces(mesh, k, [&](const VX_SolidFacetRef& face) {
    const GaussRule& rule = *integration_rule_table[integration_shape_code(face)];
    const int nodes = face.Type()->num_nodes;
    for (int q = 0; q < rule.count; ++q) {
      point.Evaluate(face, rule.coordinates[0][q], rule.coordinates[1][q]);
      const VX_3dVector B = coil.FluxDensityAt(point.x);
      for (int j = 0; j < nodes; ++j) {
        const VX_3dVector u = point.U(j);
        // No length appears: the 1 / length of the gradient cancels the length in the surface
        // element.
        const double value = rule.weights[q] * vector_dot(&u, &B);
        // Magnitudes are summed before cancellation and also for nodes without an unknown. Terms 3
        // and -3 at one node add 0 to the load but 6 here, which sets the round-off level in Solve
        // to 6e-13.
        magnitude += std::fabs(value);
        int count = 0;
        const VARIABLE* v = own->NodePotential(face.NodeIndex(j)).Variables(count);
        for (int c = 0; c < count; ++c) {
          if (v[c].position >= 0) block->At(v[c].position) += v[c].coefficient * value;
        }
      }
    }
  });
  return magnitude;
}

void add_regularization_correction(VX_COIL_RegularizationPotentials& potentials,
                                   const VX_DomainVectors<double>& x,
                                   VX_MeshPotentials& analysisPotentials, VX_BlockVector<double>& L,
                                   VX_SlidingEdgeLoad* sliding) {
  VX_MeshPotentials* own = potentials.OwnMeshPotentials();
  const VX_BlockVector<double>* phi = x.Own();
  if (!own || !phi) return;
  VX_Mesh* mesh = own->mesh;
  const int k = potentials.number;
  const int maxNodes = largest_interface_face_nodes(mesh, k);
  const int maxEdges = largest_interface_face_edges(mesh, k);
  VX_FacetPoint point(maxEdges);
  std::vector<double> nodal(static_cast<size_t>(maxNodes));
  std::vector<double> E(static_cast<size_t>(maxEdges));
  for_interface_faces(mesh, k, [&](const VX_SolidFacetRef& face) {
    const GaussRule& rule = *integration_rule_table[integration_shape_code(face)];
    const int nodes = face.Type()->num_nodes;
    const int edges = face.Type()->num_edges;
    bool any = false;
    for (int j = 0; j < nodes; ++j) {
      nodal[static_cast<size_t>(j)] = potential_value(own->NodePotential(face.NodeIndex(j)), *phi);
      any = any || nodal[static_cast<size_t>(j)] != 0.0;
    }
    // Leaves the lambda, not the function: a facet whose nodal values are all 0 has no gradient
    // and adds nothing.
    if (!any) return;
    std::fill(E.begin(), E.end(), 0.0);
    for (int q = 0; q < rule.count; ++q) {
      point.Evaluate(face, rule.coordinates[0][q], rule.coordinates[1][q]);
      // G = -(1/mu0) n x grad_s phi.
      VX_3dVector G{0.0, 0.0, 0.0};
      const double scale = -1.0 / (point.length * coil_source_mu0);
      for (int j = 0; j < nodes; ++j) G = G + (scale * nodal[static_cast<size_t>(j)]) * point.U(j);
      for (int i = 0; i < edges; ++i) {
        const VX_3dVector v = point.V(i);
        E[static_cast<size_t>(i)] += rule.weights[q] * vector_dot(&v, &G);
      }
    }
    for (int i = 0; i < edges; ++i) {
      double sign = 0.0;
      const int edge = interface_face_edge(face, i, &sign);
      // The minus undoes the one in G, giving the positive 1/mu0 term. With E = -2 the load is 2
      // for a facet edge running with the mesh edge (sign 1) and -2 for one running against it.
      const double load = -sign * E[static_cast<size_t>(i)];
      int count = 0;
      const VARIABLE* v = analysisPotentials.EdgePotential(edge).Variables(count);
      for (int c = 0; c < count; ++c) {
        if (v[c].position >= 0) L.At(v[c].position) += v[c].coefficient * load;
      }
      if (sliding) sliding->AddEdgeValue(edge, load, analysisPotentials);
    }
  });
}
