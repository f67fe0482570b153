/*
 * Sets up the edge potentials through which coils act on the field at the surfaces of
 * reduced-potential regions. The set holds one entry per interface, made of a surface potential
 * for the source along interface edges and a layer potential for the unknowns that a coil's load
 * can reach. The surface values come from line integrals of A or from a fit over the facets,
 * depending on the method. Potentials come first, then profiles and matrices, then equations.
 * Coils are bound to an entry by potential number, and the run stops if the region is absent or
 * the model cuts an integrated conductor.
 */
#include "source/coil/VX_A_SourcePotentials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PoissonSolver.h"
#include "domain/VX_PutGetExchange.h"
#include "element/VX_SolidLocator.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Assembly.h"
#include "source/coil/VX_COIL_Inductances.h"
#include "source/coil/VX_FacetPoint.h"

namespace {

// The right-hand side of methods 1 and 2 of one coil over one facet:
// method 1 the integral of (n . curl W_i)(B . n), method 2 of (n x W_i) . (n x A).
void integrate_bn_load(const VX_COIL& coil, int method, const VX_SolidFacetRef& face,
                       VX_FacetPoint& point, double* load) {
  const GaussRule& rule = *integration_rule_table[integration_shape_code(face)];
  const int edges = face.Type()->num_edges;
  // The buffer belongs to the caller and is reused from facet to facet, so the last facet's load
  // must go first.
  for (int i = 0; i < edges; ++i) load[i] = 0.0;
  for (int p = 0; p < rule.count; ++p) {
    point.Evaluate(face, rule.coordinates[0][p], rule.coordinates[1][p]);
    const double w = rule.weights[p] / point.length;
    // Evaluates just the field that the method needs, B for method 1 and A for method 2. The facet
    // integrator of the load vector differs, since its source load needs B in both.
    if (method == 1) {
      const VX_3dVector B = coil.FluxDensityAt(point.x);
      const double flux = vector_dot(&B, &point.m);
      for (int i = 0; i < edges; ++i) load[i] += point.C[static_cast<size_t>(i)] * w * flux;
    } else {
      const VX_3dVector A = coil.VectorPotentialAt(point.x);
      VX_3dVector mA;
      vector_cross(&point.m, &A, &mA);
      for (int i = 0; i < edges; ++i) {
        const VX_3dVector v = point.V(i);
        load[i] += w * vector_dot(&v, &mA);
      }
    }
  }
}

// Calls visit(position, coefficient) for every variable with a position of the
// potential.
template <class Visit>
void for_variables(const VX_PotentialRef& ref, Visit visit) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  for (int i = 0; i < count; ++i) {
    if (v[i].position >= 0) visit(v[i].position, v[i].coefficient);
  }
}

}  // namespace

void coil_source_trace(const char* line) {
  // Without a check stream the trace is silent. The flush hands each line over at once, so after
  // an abort the last line shows how far the work came.
  if (!check_stream) return;
  std::fputs(line, check_stream);
  std::fflush(check_stream);
}

// The counts start at 1, so an interface without facets still gives buffers of one entry.
void largest_interface_faces(VX_Mesh* mesh, int k, int* edges, int* nodes) {
  *edges = *nodes = 1;
  for_interface_faces(mesh, k, [&](const VX_SolidFacetRef& face) {
    *edges = std::max(*edges, face.Type()->num_edges);
    *nodes = std::max(*nodes, face.Type()->num_nodes);
  });
}

// Finds the mesh edge behind edge i of a facet and tells whether the two run the same way.
// FaceEdgeOutward gives a number from 1 up whose sign is the direction, so -4 means local edge 3
// of the solid, run backwards. sign is +1 when this direction and the solid's direction bit agree,
// which includes the case that both are reversed, and -1 otherwise.
int interface_face_edge(const VX_SolidFacetRef& face, int i, double* sign) {
  const int signedLocal = face.SolidType()->FaceEdgeOutward(face.face, i);
  const int local = std::abs(signedLocal) - 1;
  const VX_SolidElement& element = face.Element();
  // Direction bits are packed 32 to a word with the first edge in the highest bit: local edge 3 is
  // bit 28 of word 0, and local edge 35 is bit 28 of word 1.
  const uint32_t word = element.edgeDirections[local >> 5];
  const bool alongMesh = (word >> (31 - (local & 31))) & 1u;
  *sign = (signedLocal > 0) == alongMesh ? 1.0 : -1.0;
  return face.mesh->solids->secondList[element.edgeStart + local];
}

// ---- Bn-source potentials

VX_BnSourcePotentials::MeshPotentials::MeshPotentials(VX_Mesh* m, int k, int sourceMethod)
    : VX_EdgePotentials(m), number(k), method(sourceMethod) {
  ownerName = coil_source_variable_name;
}

// Gives a variable to the edges of this interface and to no others. The interface number sits two
// bits up in the edge flags, so number 3 reads as 12 before the shift.
int VX_BnSourcePotentials::MeshPotentials::CreatePotentials() {
  const VX_EdgeElementArray& edges = *mesh->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (((edges[e].flags & VX_EdgeElement::InterfaceKindMask) >> 2) == number)
      SetEdgeVariable(e, -1, 1.0);
  }
  return numVariables;
}

// Connects each pair of edges that share a facet, with j up to i because the matrix is symmetric.
// The sign is fetched but not used, as the pattern does not depend on directions. Returns the
// number of facets visited.
int VX_BnSourcePotentials::MeshPotentials::AddConnections(VX_PotentialConnection& connection) {
  int count = 0;
  const int* table = edge_index_table.Array();
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    const int edges = face.Type()->num_edges;
    double sign = 0.0;
    for (int i = 0; i < edges; ++i) {
      const VX_PotentialRef p{table[interface_face_edge(face, i, &sign)], this};
      for (int j = 0; j <= i; ++j) {
        const VX_PotentialRef q{table[interface_face_edge(face, j, &sign)], this};
        connection.ConnectPotentials(p, q, coil_source_variable_name, 0);
      }
    }
    ++count;
  });
  return count;
}

// Sums the facet matrices of the fit. Method 0 has no fit and leaves the matrix alone. The edge
// signs travel with the references, because M is in the facets' own edge directions while the
// unknowns follow the mesh edges.
void VX_BnSourcePotentials::MeshPotentials::AssembleMatrix(
    VX_BlockSymmetricMatrix<double>& matrix) {
  if (method == 0) return;
  const int maxEdges = largest_interface_face_edges(mesh, number);
  ElementMatrix M(maxEdges, method);
  VX_BlockElementAssembly assembly(matrix);
  std::vector<VX_PotentialRef> refs(static_cast<size_t>(maxEdges));
  std::vector<double> signs(static_cast<size_t>(maxEdges));
  const int* table = edge_index_table.Array();
  for_interface_faces(mesh, number, [&](const VX_SolidFacetRef& face) {
    M.Integrate(face);
    const int edges = face.Type()->num_edges;
    for (int i = 0; i < edges; ++i) {
      const int edge = interface_face_edge(face, i, &signs[static_cast<size_t>(i)]);
      refs[static_cast<size_t>(i)] = {table[edge], this};
    }
    assembly.AddSymmetric(edges, refs.data(), signs.data(), M.GetData());
  });
}

// Five numbers per edge: three components of V and, behind them, two reference components. With 4
// edges, V fills entries 0 to 11 and the reference functions fill 12 to 19.
VX_BnSourcePotentials::ElementMatrix::ElementMatrix(int maxEdges, int sourceMethod)
    : VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef>(maxEdges),
      method(sourceMethod),
      work(static_cast<size_t>(5 * maxEdges)) {}

// Both base classes keep an element of their own, and AddPoint reads the one of the integrator
// base, so the facet must be handed to both.
void VX_BnSourcePotentials::ElementMatrix::SetElement(const VX_SolidFacetRef& face) {
  VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef>::SetElement(face);
  VX_2dElementIntegrator<VX_SolidFacetRef>::SetElement(face);
}

// Adds one point to the lower triangle of the fit's matrix: products of the normal curls for
// method 1, of n x W for method 2. Both factors carry |m| and the surface element carries it once
// more, so the weight is divided by |m|. For t1 = (2,0,0) and t2 = (0,3,0), |m| is 6, and an edge
// function (1,0) gives V = (0,3,0) and a diagonal term of 9/6 = 1.5 times the weight.
void VX_BnSourcePotentials::ElementMatrix::AddPoint(double xi, double eta, double weight) {
  const VX_SolidFacetRef& face = *VX_2dElementIntegrator<VX_SolidFacetRef>::ref;
  const VX_FacetElementType* type = face.Type();
  const int edges = type->num_edges;
  double dN[2 * kMaxFacetNodes];
  VX_CHECK(type->num_nodes <= kMaxFacetNodes && 5 * edges <= static_cast<int>(work.size()));
  type->ShapeDerivatives(xi, eta, dN);
  VX_3dVector t1, t2, m;
  face.TangentVectors(&t1, &t2, dN);
  vector_cross(&t1, &t2, &m);
  const double w = weight / vector_length(&m);
  double* values = work.data();
  if (method == 1) {
    // Here values holds one normal curl per edge, so the rest of the work array stays unused.
    type->EdgeCurls(xi, eta, values);
    for (int i = 0; i < edges; ++i) {
      for (int j = 0; j <= i; ++j) (*this)(i, j) += values[i] * values[j] * w;
    }
    return;
  }
  // V_i = e1 t2 - e2 t1, three components per edge after the reference components.
  double* W = values + 3 * edges;
  type->EdgeFunctions(xi, eta, W);
  for (int i = 0; i < edges; ++i) {
    // This is m x W written with the reference components, so no inverse of the facet's metric is
    // needed.
    const VX_3dVector v = W[2 * i] * t2 - W[2 * i + 1] * t1;
    values[3 * i] = v.x;
    values[3 * i + 1] = v.y;
    values[3 * i + 2] = v.z;
  }
  for (int i = 0; i < edges; ++i) {
    const double* a = values + 3 * i;
    for (int j = 0; j <= i; ++j) {
      const double* b = values + 3 * j;
      (*this)(i, j) += (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) * w;
    }
  }
}

// Method 0 stops after Create and has neither matrices nor an equation, so matrices, equation and
// vector are not to be used then. For methods 1 and 2 the order counts: the profiles are needed
// for the matrices, and the equation is given pointers to the record and the matrices.
VX_BnSourcePotentials::VX_BnSourcePotentials(VX_MeshSet* set, int k,
                                             const SourceAnalysis& settings)
    : VX_MeshSetPotentials(set, nullptr), number(k), method(settings.aSourceMethod) {
  Create();
  if (method == 0) return;
  MergePutGetProfiles();
  VX_CHECK_MSG(GetMatrixProfile(), "prof");
  matrices = AssembleMatrices();
  record = auxiliary_solver_record(settings.iccgConvergence, settings.scaling,
                                   settings.edgeOnlyOption == 0);
  equation = std::make_unique<VX_DomainEquations<double>>(&record, matrices.get(), this);
  // This is the equation's own load vector, so writing into it sets the right-hand side of the
  // next solve.
  vector = dynamic_cast<VX_DomainVectors<double>*>(equation->GetLoadVector());
  VX_CHECK_MSG(vector, "vector");
}

// The equation was built on a pointer to the matrices, so it goes first.
VX_BnSourcePotentials::~VX_BnSourcePotentials() {
  equation.reset();
  matrices.reset();
}

std::unique_ptr<VX_MeshPotentials> VX_BnSourcePotentials::CreateMeshPotentials(VX_Mesh* mesh) {
  return std::make_unique<MeshPotentials>(mesh, number, method);
}

void VX_BnSourcePotentials::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) {
  VX_CHECK(exchange);
  exchange->MakeEdgePutGetProfile(this, a, b);
}

// Returns a zero vector that the caller owns. Zero is already the full value at a position shared
// between processes, so the mark as accumulated holds from the start.
std::unique_ptr<VX_DomainVectors<double>> VX_BnSourcePotentials::NewVector() const {
  const VX_VectorPutGetProfiles* lists = VectorPutGetProfiles();
  auto v = std::make_unique<VX_DomainVectors<double>>(DomainVectorProfile(), nullptr,
                                                      lists ? lists->Dependences() : nullptr);
  v->Zero();
  v->SetAccumulated(true);
  return v;
}

// Computes the source edge values of one coil on their own, without the facet sweep of
// AssembleLoadVector. It clears and fills the right-hand side itself, so an earlier load in vector
// is lost. A process without an own mesh or block adds nothing but still goes on to the solve.
std::unique_ptr<VX_DomainVectors<double>> VX_BnSourcePotentials::UnitSourceValues(
    const VX_COIL& coil) {
  if (method == 0) {
    std::unique_ptr<VX_DomainVectors<double>> S = NewVector();
    coil_edge_line_integrals(coil, *this, *S);
    return S;
  }
  VX_CHECK(equation && vector);
  vector->Zero();
  VX_MeshPotentials* own = OwnMeshPotentials();
  VX_BlockVector<double>* block = vector->Own();
  if (own && block) {
    const int maxEdges = largest_interface_face_edges(own->mesh, number);
    VX_FacetPoint point(maxEdges);
    std::vector<double> load(static_cast<size_t>(maxEdges));
    for_interface_faces(own->mesh, number, [&](const VX_SolidFacetRef& face) {
      integrate_bn_load(coil, method, face, point, load.data());
      double sign = 0.0;
      for (int i = 0; i < face.Type()->num_edges; ++i) {
        const int edge = interface_face_edge(face, i, &sign);
        // The load follows the facet's edge direction, and the sign brings it to the mesh edge,
        // where the facets that share the edge add up.
        const double value = sign * load[static_cast<size_t>(i)];
        for_variables(own->EdgePotential(edge),
                      [&](int position, double c) { block->At(position) += value * c; });
      }
    });
  }
  return SolveLoaded(coil);
}

// Solves with whatever vector holds, so the caller must have cleared and filled it for this coil.
// The facet loops add each process's own facets, hence the mark as not accumulated before the
// solve. The caller owns the result.
std::unique_ptr<VX_DomainVectors<double>> VX_BnSourcePotentials::SolveLoaded(const VX_COIL& coil) {
  VX_CHECK(equation && vector);
  vector->SetAccumulated(false);
  std::unique_ptr<VX_DomainVectors<double>> S = solve_auxiliary(*equation, *this);
  const std::string subject =
      "potential No." + std::to_string(number) + " for coil SERIES_NO " + std::to_string(coil.ID);
  report_auxiliary_solve(record, "COIL", "Source edge values of " + subject,
                         "The fit of the source edge values of " + subject,
                         "the coil keeps the solver's best values");
  return S;
}

// Integrates A . dl from the start node to the end node, so exchanging the nodes changes the sign.
// For a constant A = (2,0,0) and an edge from x = 0 to x = 3, half is 1.5 and the weights add up
// to 2, which gives 2 * 1.5 * 2 = 6.
double coil_A_on_edge(const VX_COIL& coil, const VX_PrimitiveMesh& mesh, int edge,
                      const GaussRule& rule) {
  const VX_EdgeElement& e = (*mesh.edges)[edge];
  const VX_3dPoint x1 = node_point((*mesh.nodes)[e.startNode]);
  const VX_3dPoint x2 = node_point((*mesh.nodes)[e.endNode]);
  // The derivative of the position with respect to xi, which runs from -1 to 1 along the edge.
  const VX_3dVector half = 0.5 * (x2 - x1);
  double value = 0.0;
  for (int j = 0; j < rule.count; ++j) {
    const double xi = rule.coordinates[0][j];
    const VX_3dPoint x = 0.5 * (1.0 - xi) * x1 + 0.5 * (1.0 + xi) * x2;
    const VX_3dVector A = coil.VectorPotentialAt(x);
    value += rule.weights[j] * vector_dot(&A, &half);
  }
  return value;
}

// Sets the values of method 0. They are assigned, not added: an edge shared by two processes gets
// the same integral on both, so the vector counts as accumulated without an exchange.
void coil_edge_line_integrals(const VX_COIL& coil, VX_BnSourcePotentials& potentials,
                              VX_DomainVectors<double>& S) {
  VX_MeshPotentials* own = potentials.OwnMeshPotentials();
  VX_BlockVector<double>* block = S.Own();
  if (own && block && own->numVariables > 0) {
    const GaussRule* rule = integration_rule_table[kLineShape];
    VX_CHECK(rule != nullptr);
    const VX_Mesh& mesh = *own->mesh;
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      int count = 0;
      const VARIABLE* v = own->EdgePotential(e).Variables(count);
      // Edges off the interface have no variable and are passed over before the field is
      // evaluated.
      if (count == 0 || v[0].position < 0) continue;
      block->At(v[0].position) = coil_A_on_edge(coil, mesh, e, *rule);
    }
  }
  S.SetAccumulated(true);
}

// Line integral of A along one edge for all coils together, each scaled by its present amplitude.
// The test of typeCode must precede the cast, since the list can hold sources of other kinds.
double source_A_on_edge(const VX_FieldSources& sources, const VX_PrimitiveMesh& mesh, int edge) {
  const GaussRule* rule = integration_rule_table[kLineShape];
  VX_CHECK(rule != nullptr);
  double sum = 0.0;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    sum +=
        source->amplitude * coil_A_on_edge(*static_cast<const VX_COIL*>(source), mesh, edge, *rule);
  }
  return sum;
}

// ---- A-source potentials

VX_A_SourceMeshPotentials::VX_A_SourceMeshPotentials(VX_Mesh* m, int k)
    : VX_EdgePotentials(m), number(k) {
  ownerName = coil_source_variable_name;
}

// Gives a variable to every edge of every solid that touches this interface, on whichever side it
// lies, and to the periodic partners of those edges. Marks are collected first and turned into
// variables in edge order at the end, so an edge shared by several solids gets its variable once.
int VX_A_SourceMeshPotentials::CreatePotentials() {
  const VX_EdgeElementArray& edges = *mesh->edges;
  const VX_SolidElementArray& solids = *mesh->solids;
  std::vector<char> marked(static_cast<size_t>(edges.Count()), 0);
  const auto onInterface = [&](int e) {
    return ((edges[e].flags & VX_EdgeElement::InterfaceKindMask) >> 2) == number;
  };
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidElement& solid = solids[s];
    // The flag says that the solid touches some interface and spares the edge search for the
    // others. The search then tells whether it is this one.
    if (!(solid.flags & VX_SolidElement::TouchesInterfaceEdge)) continue;
    const int count = VX_SolidElementType::Registry(solid.typeIndex)->num_edges;
    const int* list = solids.secondList.Array() + solid.edgeStart;
    bool touches = false;
    for (int i = 0; i < count && !touches; ++i) touches = onInterface(list[i]);
    if (!touches) continue;
    // The solid's other edges count as well as those on the interface, because the layer term puts
    // load on every edge of a solid.
    for (int i = 0; i < count; ++i) marked[static_cast<size_t>(list[i])] = 1;
  }
  // The partners of the marked periodic edges, found before any partner is marked.
  std::vector<int> partners;
  for (int e = 0; e < edges.Count(); ++e) {
    // Marking a partner inside this loop could let it bring in its own partner later in the same
    // pass. The separate list keeps it to one step.
    if (!marked[static_cast<size_t>(e)] || !(edges[e].flags & VX_EdgeElement::OnPeriodic)) continue;
    const VX_EdgeElement* partner = edges[e].relatedEdge;
    // relatedEdge points into the same edge array, so the pointer difference is the partner's
    // index. The check below guards its range.
    if (partner) partners.push_back(static_cast<int>(partner - &edges[0]));
  }
  for (int p : partners) {
    VX_CHECK(p >= 0 && p < edges.Count());
    marked[static_cast<size_t>(p)] = 1;
  }
  for (int e = 0; e < edges.Count(); ++e) {
    if (marked[static_cast<size_t>(e)]) SetEdgeVariable(e, -1, 1.0);
  }
  return numVariables;
}

// Lists the analysis unknowns on the edges that have a variable here, and builds a sparse vector
// profile from them. The analysis must already have its vector profile. The result stays owned by
// this object, and another call replaces it, so an older pointer must not be kept.
VX_BlockVectorProfile* VX_A_SourceMeshPotentials::SourceVectorProfile(VX_MeshPotentials* analysis) {
  VX_CHECK(analysis && analysis->VectorProfile());
  std::vector<int> positions;
  for (int e = 0; e < edge_index_table.Count(); ++e) {
    int count = 0;
    VX_PotentialRef{edge_index_table[e], this}.Variables(count);
    // count first serves as a yes or no for this potential, then takes the number of variables of
    // the analysis on the same edge.
    if (count == 0) continue;
    const VARIABLE* v = analysis->EdgePotential(e).Variables(count);
    if (count > 0 && v[0].position >= 0) positions.push_back(v[0].position);
  }
  std::sort(positions.begin(), positions.end());
  // Two edges can lead to one unknown, so positions 7, 3, 7 become 3, 7, and each is stored once.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(static_cast<int>(sizeof(SORTED_INT_NODE)));
  SORTED_INT_LIST list = {pool, nullptr};
  sorted_int_list_merge(&list, positions.data(), static_cast<int>(positions.size()));
  sourceProfile = std::make_unique<VX_BlockVectorProfile>(*analysis->VectorProfile(), list);
  free_blocked_array_list(&pool);
  return sourceProfile.get();
}

VX_A_SourceMeshSetPotentials::VX_A_SourceMeshSetPotentials(VX_MeshSet* set, int k)
    : VX_MeshSetPotentials(set, nullptr), number(k) {}

// The source vector was built on the vector profile of bnPotentials, so it is released before
// them.
VX_A_SourceMeshSetPotentials::~VX_A_SourceMeshSetPotentials() {
  sourceVector.reset();
  regularization.reset();
  bnPotentials.reset();
}

void VX_A_SourceMeshSetPotentials::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a,
                                                            int b) {
  VX_CHECK(exchange);
  exchange->MakeEdgePutGetProfile(this, a, b);
}

std::unique_ptr<VX_MeshPotentials> VX_A_SourceMeshSetPotentials::CreateMeshPotentials(
    VX_Mesh* mesh) {
  return std::make_unique<VX_A_SourceMeshPotentials>(mesh, number);
}

// The vector takes its layout from bnPotentials, which must be set beforehand. It starts at zero,
// and a vector from an earlier call is replaced.
void VX_A_SourceMeshSetPotentials::MakeSourceVector() {
  VX_CHECK(bnPotentials);
  sourceVector = bnPotentials->NewVector();
}

// ---- The set

void refuse_integration_beyond_model(const VX_COIL& coil, const VX_Mesh* mesh) {
  // Per turning integrated conductor: its corners, and as many points a hundredth of the
  // way from its centre (the middle of the corners' box: a point of the axis for a whole
  // turn, whose first and last corners coincide) towards each corner. The centre of a
  // conductor cut through its axis lies on the model's surface, where a degenerate solid
  // at the axis may not hold it; the points beside it are held by the model that holds
  // the centre.
  std::vector<VX_3dPoint> points;
  // Parallel lists: conductor j is coil element element[j], and its points start at first[j].
  std::vector<int> element, first;
  for (int k = 0; k < coil.Count(); ++k) {
    const VX_COIL_Element& e = *coil.Element(k);
    // Conductors that are not integrated, or do not turn, are not tested.
    if (!e.Integration() || !e.Turns()) continue;
    const size_t start = points.size();
    e.AddGlobalDisplayPoints(&points);
    const size_t n = points.size() - start;
    if (n == 0) continue;
    VX_3dPoint low = points[start], high = points[start];
    for (size_t i = start; i < start + n; ++i) {
      low = {std::min(low.x, points[i].x), std::min(low.y, points[i].y),
             std::min(low.z, points[i].z)};
      high = {std::max(high.x, points[i].x), std::max(high.y, points[i].y),
              std::max(high.z, points[i].z)};
    }
    const VX_3dPoint centre = 0.5 * (low + high);
    for (size_t i = start; i < start + n; ++i) {
      // A corner 0.2 m from the centre gives a point 2 mm from it.
      points.push_back(centre + 0.01 * (points[i] - centre));
    }
    element.push_back(k);
    first.push_back(static_cast<int>(start));
  }
  if (points.empty()) return;
  // 1 where no process's mesh holds the point.
  std::vector<int> outside(points.size(), 1);
  const VX_SolidLocator locator(mesh);
  for (size_t i = 0; i < points.size(); ++i) {
    int solid = 0;
    double reference[3];
    if (locator.Locate(points[i], &solid, reference)) outside[i] = 0;
  }
  // Until here outside reflects this process's mesh alone. The minimum leaves 0 where at least one
  // process found the point, so all processes reach the same verdict below.
  mpi_smallest_ints(outside);
  // The closing entry gives the last conductor an end. With first = {0, 16}, n is 8: points 0 to 7
  // are corners and 8 to 15 lie beside the centre.
  first.push_back(static_cast<int>(points.size()));
  for (size_t j = 0; j < element.size(); ++j) {
    const size_t start = static_cast<size_t>(first[j]);
    const size_t n = (static_cast<size_t>(first[j + 1]) - start) / 2;
    size_t beside = start + n;
    while (beside < start + 2 * n && outside[beside]) ++beside;
    size_t corner = start;
    while (corner < start + n && !outside[corner]) ++corner;
    // A conductor counts as cut when a point beside its centre is inside the model and a corner is
    // outside. One with all corners inside passes, and so does one with no point near its centre
    // inside.
    if (beside == start + 2 * n || corner == start + n) continue;
    const VX_COIL_Element& e = *coil.Element(element[j]);
    const bool assembly = dynamic_cast<const VX_COIL_Assembly*>(&e) != nullptr;
    // The rounding of a turn's sines is no coordinate to print.
    VX_3dPoint q = points[corner];
    // The limit follows the largest coordinate: for a corner at (0.1, 1.2e-17, 0) it is 1e-13, so
    // y is printed as 0.
    const double reach = std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
    for (double* x : {&q.x, &q.y, &q.z}) {
      if (std::fabs(*x) < 1e-12 * reach) *x = 0.0;
    }
    stop_runf(1, StopLog::errors_and_check,
              "**** COIL SERIES_NO %d: the %s%s of line %d integrates its whole conductor, but "
              "the model holds only part of it: the model holds the conductor's centre and not "
              "its point (%.6g, %.6g, %.6g) m, so a plane of symmetry or a periodic face cuts "
              "the coil. Its forces and inductances would add the whole conductor's own field "
              "to the solved field of the part. Integrate the part that the model holds: %s. "
              "Job stops. ****\n",
              coil.ID, e.Tag(), assembly ? " with INGEGRAL 1" : "-", e.line, q.x, q.y, q.z,
              assembly ? "give the card \"*SYMMETRY * XSYM * YSYM * ZSYM\" of the cut in the COIL "
                         "block before it"
                       : "write an ARC- of the modelled angles (PHI1 to PHI2, as 0 to 90 in a "
                         "quarter model) in its place");
  }
}

// Makes one entry per interface, numbered from 1. Within an entry the variables are created before
// the vector profile, which is built from them and the analysis potentials, and the regularisation
// comes after both.
VX_A_SourcePotentialsSet::VX_A_SourcePotentialsSet(VX_MeshSet* meshSet,
                                                   const SourceAnalysis& settings,
                                                   const VX_RegularizationFacets* facets)
    : regularization(settings.regularization) {
  const VX_ExpectedProfileParts surfacePotentials;
  coil_source_trace("enter VX_A_SourcePotentialsSet()\n");
  ownMesh = meshSet->OwnMesh();
  coil_source_trace("meshSet->Potentials()\n");
  VX_CHECK(meshSet && meshSet->meshSetPotentials);
  const int count = potential_interface_count;
  potentials.reserve(static_cast<size_t>(count));
  coil_source_trace("new VX_A_SourceMeshSetPotentials\n");
  for (int k = 1; k <= count; ++k) {
    auto entry = std::make_unique<VX_A_SourceMeshSetPotentials>(meshSet, k);
    entry->bnPotentials = std::make_unique<VX_BnSourcePotentials>(meshSet, k, settings);
    coil_source_trace("enter VX_A_SourceMeshSetPotentials(\n");
    entry->Create();
    coil_source_trace("Create()\n");
    entry->domainVectorProfile = entry->DomainVectorProfile(meshSet->meshSetPotentials);
    coil_source_trace("DomainVectorProfile(profile)\n");
    if (regularization) {
      entry->regularization =
          std::make_unique<VX_COIL_Regularization>(meshSet, k, settings, facets);
      coil_source_trace("regularization = new VX_COIL_Regularization\n");
      entry->regularization->MakeMatrices(meshSet);
      coil_source_trace("regularization->MakeMatrices(meshSet)\n");
      regularization = entry->regularization->Potentials() != nullptr;
    }
    potentials.push_back(std::move(entry));
    coil_source_trace("new VX_A_SourceMeshSetPotentials\n");
    // The flag can be true here only if the entry just stored has regularisation potentials, so
    // the pointer is set.
    if (regularization) potentials.back()->regularization->SetEquation();
    coil_source_trace("a_potentials[i]->SetEquation()\n");
  }
}

// An entry may hold a regularisation object that found no potentials, so both are tested before
// its equation is set.
void VX_A_SourcePotentialsSet::SetEquations() {
  for (const auto& entry : potentials) {
    if (entry->regularization && entry->regularization->Potentials())
      entry->regularization->SetEquation();
  }
}

// Later calls of AssembleLoadVector then find no regularisation and leave the correction out. The
// other potentials of the entries stay usable.
void VX_A_SourcePotentialsSet::ReleaseRegularizations() {
  for (const auto& entry : potentials) entry->regularization.reset();
}

VX_A_SourcePotentialsSet::~VX_A_SourcePotentialsSet() = default;

// Potential numbers start at 1 and the storage at 0: with two entries, 1 and 2 give the first and
// second, while 0 and 3 give null.
VX_A_SourceMeshSetPotentials* VX_A_SourcePotentialsSet::Entry(int k) const {
  if (k < 1 || k > Count()) return nullptr;
  return potentials[static_cast<size_t>(k - 1)].get();
}

// The cast is not checked, so the source must be a VX_COIL. Binding goes first and stops the run
// when the coil's region does not exist. The geometry test takes part in an exchange between
// processes, so every process has to bind the same coils in the same order.
void VX_A_SourcePotentialsSet::BindCoil(VX_FieldSource& coil) const {
  bind_coil_source_potentials(static_cast<VX_COIL&>(coil), *this);
  refuse_integration_beyond_model(static_cast<VX_COIL&>(coil), ownMesh);
}

void VX_A_SourcePotentialsSet::CalculateInductances(VX_FieldSources& sources, double regionFactor,
                                                    FILE* output) const {
  calculate_COIL_inductances(sources, regionFactor, output);
}

// Entry returns null for a number outside the set, and that is the case reported here. On return
// the coil holds a pointer into the set, so the set must outlive its use.
void bind_coil_source_potentials(VX_COIL& coil, const VX_A_SourcePotentialsSet& set) {
  coil.sourcePotentials = set.Entry(coil.PotentialNumber());
  if (coil.sourcePotentials) return;
  stop_runf(1, StopLog::errors_and_check,
            "**** COIL SERIES_NO %d belongs to potential No.%d, but the model has %d "
            "reduced-potential region(s) (POTENTIAL of the materials): a COIL drives the "
            "field only through the surface of a reduced-potential region, so give the air "
            "around the coil POTENTIAL %d on its material card (and the formulation card "
            "POTENTIAL 0 or 2). Job stops. ****\n",
            coil.ID, coil.PotentialNumber(), set.Count(), coil.PotentialNumber());
}

void VX_A_SourcePotentialsSet::MakeSourceVectors() {
  for (const auto& entry : potentials) entry->MakeSourceVector();
}

// Entries for which MakeSourceVector has not run have nothing to clear and are skipped.
void VX_A_SourcePotentialsSet::ZeroSourceVectors() {
  for (const auto& entry : potentials) {
    if (entry->sourceVector) entry->sourceVector->Zero();
  }
}

void VX_A_SourcePotentialsSet::PrintInterfacePotentials(VX_TextFile* file) {
  FILE* out = file->Stream();
  static const char* const stars =
      "************************************************************"
      "*************************************\n";
  for (int i = 0; i < Count(); ++i) {
    std::fputs(stars, out);
    std::fputs(
        "*                                                           "
        "                                    *\n",
        out);
    std::fputs(
        "*                           Edge potentials on Potential Int"
        "erfaces                             *\n",
        out);
    std::fprintf(out,
                 "*                                    Potential No.%d        "
                 "                                    *\n",
                 i + 1);
    std::fputs(stars, out);
    std::fputs("\n", out);
    // The banner and the values go through the same file, so each table follows its own heading.
    potentials[static_cast<size_t>(i)]->bnPotentials->Print(file);
  }
  std::fputs("\n\n", out);
  std::fflush(out);
}

VX_MeshPotentials* VX_A_SourcePotentialsSet::SourcePotentials(int k, int meshNumber) {
  VX_A_SourceMeshSetPotentials* entry = Entry(k);
  // The class has a nested type named MeshPotentials that hides the inherited function of that
  // name, so the call names the base class.
  return entry ? entry->bnPotentials->VX_MeshSetPotentials::MeshPotentials(meshNumber) : nullptr;
}

// Gives null for an unknown potential number, and also until MakeSourceVectors has run, so callers
// must test the result.
const VX_Vector<double>* VX_A_SourcePotentialsSet::SourceValues(int k, int meshNumber) {
  VX_A_SourceMeshSetPotentials* entry = Entry(k);
  if (!entry || !entry->sourceVector) return nullptr;
  return entry->sourceVector->GetDomainVector(meshNumber);
}
