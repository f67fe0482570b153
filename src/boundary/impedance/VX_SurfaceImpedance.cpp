/*
 * Collects the impedance faces of a mesh, adds their terms to the system matrices, and evaluates
 * current and heat on them from a solution. collect_impedance_facets builds the face list that the
 * later routines walk, and add_impedance_face_unknowns sizes the edges of its layered faces before
 * the layer terms are assembled. Both assembly paths share add_face_edge_pairs, which integrates a
 * face's unsigned edge mass matrix and applies the direction signs. The field and heat routines
 * work from FaceFieldValues or from that same mass matrix. Materials are looked up through the
 * global current_properties, so that table has to be in place first.
 */
#include "boundary/impedance/VX_SurfaceImpedance.h"

#include <cmath>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/impedance/VX_LayeredImpedance.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"

using Complex = std::complex<double>;

namespace {

// t1 = sum x_k dN_k/dxi, t2 = sum x_k dN_k/deta over the face's nodes.
void face_tangents(const VX_FaceRef& face, const double* dN, VX_3dVector* t1, VX_3dVector* t2) {
  *t1 = {0.0, 0.0, 0.0};
  *t2 = {0.0, 0.0, 0.0};
  // dN holds the two reference derivatives of node k side by side, at 2k and 2k + 1.
  const int nodes = face.Type()->num_nodes;
  for (int k = 0; k < nodes; ++k) {
    const VX_Node* node = face.Node(k);
    VX_CHECK(node != nullptr);
    const VX_3dVector x = {node->x, node->y, node->z};
    *t1 = *t1 + dN[2 * k] * x;
    *t2 = *t2 + dN[2 * k + 1] * x;
  }
}

// The surface impedance of a face, which must be one: each face uses its own material.
const VX_SurfaceImpedanceProperty& face_impedance(const VX_FaceRef& face) {
  // The cast gives null both for a missing property and for a surface material of another kind, so
  // either one stops at the check.
  const auto* property =
      dynamic_cast<const VX_SurfaceImpedanceProperty*>(facet_face_property(face));
  VX_CHECK_MSG(property != nullptr, "prop");
  return *property;
}

// Equals 1 / (mu delta) with the skin depth delta = sqrt(2 / (w sigma mu)). The assembly passes in
// its own w, the field and heat routines the material's angularFrequency.
double skin_coefficient(const VX_SurfaceImpedanceProperty& p, double w) {
  return std::sqrt(p.sigma * w / (2.0 * p.mu));
}

// Integrates the face's edge mass matrix into m, then calls add(p_i, p_j, s_i s_j m_ij)
// for every pair of its edges i >= j whose potentials both have variables.
template <class Add>
void add_face_edge_pairs(const VX_FaceRef& face, VX_MeshPotentials& potentials,
                         VX_SurfaceImpedanceElementMatrix<double>& m, Add add) {
  m.Integrate(face);
  const VX_FacetElement& record = face.Element();
  const int edges = face.Type()->num_edges;
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  VX_PotentialRef edge[FaceFieldValues::maxEdges];
  for (int i = 0; i < edges; ++i) edge[i] = potentials.EdgePotential(list[i]);
  for (int i = 0; i < edges; ++i) {
    int count = 0;
    // A null result marks an edge without variables. count is only needed for the call and is not
    // read here.
    if (!edge[i].Variables(count)) continue;
    const double si = facet_edge_sign(record, i);
    // Each unordered pair comes once. On the diagonal the two signs cancel; off it, signs -1 and
    // +1 with m_ij = 0.2 pass on -0.2.
    for (int j = 0; j <= i; ++j) {
      if (!edge[j].Variables(count)) continue;
      add(edge[i], edge[j], si * facet_edge_sign(record, j) * m(i, j));
    }
  }
}

}  // namespace

template <class T>
void VX_SurfaceImpedanceElementMatrix<T>::AddPoint(double xi, double eta, double weight) {
  const VX_FaceRef& face = *VX_2dElementIntegrator<VX_FaceRef>::ref;
  const VX_FacetElementType* type = face.Type();
  const int edges = type->num_edges;
  VX_CHECK(type->num_nodes <= FaceFieldValues::maxNodes && edges <= FaceFieldValues::maxEdges);
  double dN[2 * FaceFieldValues::maxNodes];
  double W[2 * FaceFieldValues::maxEdges];
  type->ShapeDerivatives(xi, eta, dN);
  type->EdgeFunctions(xi, eta, W);
  VX_3dVector t1;
  VX_3dVector t2;
  face_tangents(face, dN, &t1, &t2);
  VX_3dVector n;
  vector_cross(&t1, &t2, &n);
  const double jacobian = vector_length(&n);
  VX_3dVector v[FaceFieldValues::maxEdges];
  // v_i is the mapped edge function times |n|, turned by a right angle within the face. The turn
  // leaves dot products unchanged, so the cross product that Evaluate takes for each edge is not
  // needed here.
  for (int i = 0; i < edges; ++i) v[i] = W[2 * i] * t2 - W[2 * i + 1] * t1;
  // The product v_i . v_j carries |n| twice and the surface element brings one |n| back, which
  // leaves a single division. With |n| = 2, weight 1 and v_i . v_j = 8 the point adds 4.
  const double g = weight / jacobian;
  // Points accumulate, so the matrix has to be zeroed by Clear before the first point of a face.
  for (int i = 0; i < edges; ++i) {
    for (int j = 0; j <= i; ++j) (*this)(i, j) += T(g * vector_dot(&v[i], &v[j]));
  }
}

// The header declares these two instances extern and the member body is visible only here, so
// another value type needs its own line in both places.
template class VX_SurfaceImpedanceElementMatrix<double>;
template class VX_SurfaceImpedanceElementMatrix<Complex>;

double facet_edge_sign(const VX_FacetElement& facet, int i) {
  // Edge 0 sits in the top bit of the 32. With edgeDirections 0xA0000000 edges 0 and 2 give +1 and
  // edge 1 gives -1.
  return (facet.edgeDirections >> (31 - i)) & 1u ? 1.0 : -1.0;
}

const VX_FaceProperty* facet_face_property(const VX_FaceRef& face) {
  const int property = face.Element().property;
  // A run without a property table and an index outside the table both end in null, so callers
  // have to test the result before use.
  const VX_FaceProperties* faces = current_properties ? current_properties->faces.get() : nullptr;
  if (!faces || property < 0 || property >= faces->Count()) return nullptr;
  return (*faces)[property];
}

void collect_impedance_facets(VX_Mesh& mesh) {
  // This return comes before the reset, so a boundary the mesh already holds stays in place.
  if (!material_block.impedanceSurfaces) return;
  // The former boundary goes first: when no facet is found below, the mesh has to end up with
  // none.
  mesh.impedanceBoundary.reset();
  VX_FacetElementArray& surface = *mesh.surfaceFacets;
  std::unique_ptr<VX_ImpedanceBoundary> boundary;
  for (int i = 0; i < surface.Count(); ++i) {
    VX_IncidentFacetElement& record = surface[i];
    // Such a record has no facet element to look a material up from, so it stays an ordinary
    // surface facet.
    if (record.facet < 0 || record.facet >= mesh.facets->Count()) continue;
    const VX_FaceProperty* property = facet_face_property(VX_FaceRef(record.facet, &mesh));
    if (!property || !property->IsImpedance()) continue;
    // Made only at the first hit, so a null impedanceBoundary means a mesh without impedance
    // faces, which assemble_impedance_matrix tests for.
    if (!boundary) boundary = std::make_unique<VX_ImpedanceBoundary>(&mesh);
    boundary->faces.Append(record.facet);
    // The record is a reference into the mesh's list. It is not removed in this loop, only marked
    // by the two -1 values, so the indices of the records still to be visited do not shift.
    record.lowerSolid = -1;
    record.upperSolid = -1;
  }
  if (!boundary) return;
  boundary->faces.SetCapacity(boundary->faces.Count());
  mesh.impedanceBoundary = std::move(boundary);
}

void add_impedance_face_unknowns(const VX_ImpedanceBoundary& boundary,
                                 VX_MeshPotentials& potentials) {
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], boundary.mesh);
    const auto* layered =
        dynamic_cast<const VX_PolinomialImpedanceProperty*>(facet_face_property(face));
    if (!layered) continue;
    const int edges = face.Type()->num_edges;
    const int* list = boundary.mesh->facets->secondList.Array() + face.Element().edgeStart;
    // The count matches the ORDER + 1 rows of the layer matrices that assemble_layers later places
    // between two edges. An edge shared by several layered faces is set once for each of them.
    for (int i = 0; i < edges; ++i) potentials.SetEdgeNumVariables(list[i], layered->order + 1);
  }
}

void assemble_linear_impedance(double w, double regionFactor, const VX_ImpedanceBoundary& boundary,
                               VX_MeshPotentials& potentials, VX_Matrix<Complex>& matrix) {
  VX_SurfaceImpedanceElementMatrix<double> m;
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], boundary.mesh);
    const VX_SurfaceImpedanceProperty& p = face_impedance(face);
    // Layered faces are in the same list but are assembled by assemble_layers, into real matrices.
    if (p.Kind() != 1) continue;
    const double kappa = skin_coefficient(p, w) * regionFactor;
    add_face_edge_pairs(face, potentials, m,
                        [&](const VX_PotentialRef& a, const VX_PotentialRef& b, double mass) {
                          // Equal real and imaginary parts are the factor 1 + j: kappa = 2 and
                          // mass = 0.5 add 1 + 1j.
                          const double value = kappa * mass;
                          matrix.AddPotentialPairSymmetric(a, b, Complex(value, value));
                        });
  }
}

void assemble_impedance_matrix(double w, double regionFactor, VX_MeshSetPotentials& potentials,
                               VX_DomainSymmetricMatrices<Complex>& matrix) {
  if (!material_block.impedanceSurfaces) return;
  // There can be more processes than domains; a process beyond the last domain has no block of its
  // own to fill.
  if (process_rank >= matrix.NumDomains()) return;
  VX_MeshPotentials* own = potentials.OwnMeshPotentials();
  VX_CHECK_MSG(own != nullptr, "meshPotentials");
  const VX_ImpedanceBoundary* boundary = own->mesh->impedanceBoundary.get();
  if (!boundary) return;
  VX_BlockSymmetricMatrix<Complex>* block = matrix.GetDomainMatrix(process_rank);
  VX_CHECK(block != nullptr);
  assemble_linear_impedance(w, regionFactor, *boundary, *own, *block);
}

namespace {

// The layer terms of every layered face: the layer matrix of its own material scaled by
// s_i s_j m_ij between the depth unknowns of edges i and j.
void assemble_layers(const VX_ImpedanceBoundary& boundary, VX_MeshPotentials& potentials,
                     VX_Matrix<double>& matrix, bool reluctivity) {
  VX_SurfaceImpedanceElementMatrix<double> m;
  // Faces of one material follow each other: its layer matrix is made once for them.
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> layer;
  const VX_PolinomialImpedanceProperty* layerOf = nullptr;
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], boundary.mesh);
    const auto* p = dynamic_cast<const VX_PolinomialImpedanceProperty*>(&face_impedance(face));
    if (!p) continue;
    // The layer matrix is kept by the address of its material. Faces of another kind in between
    // leave it valid, and alternating materials would only cost rebuilding, not change the result.
    if (p != layerOf) {
      layer = std::make_unique<VX_DenseSymmetricMatrix<double>>(p->order + 1);
      if (reluctivity) {
        layer_reluctivity_matrix(*p, *layer);
      } else {
        layer_conductivity_matrix(*p, *layer);
      }
      layerOf = p;
    }
    add_face_edge_pairs(face, potentials, m,
                        [&](const VX_PotentialRef& a, const VX_PotentialRef& b, double mass) {
                          // mass already carries both edge signs, so one number scales the whole
                          // layer matrix for this pair of edges.
                          matrix.AddPotentialPairMatrix(a, b, mass, *layer);
                        });
  }
}

}  // namespace

void assemble_impedance_reluctivity(const VX_ImpedanceBoundary& boundary,
                                    VX_MeshPotentials& potentials, VX_Matrix<double>& matrix) {
  assemble_layers(boundary, potentials, matrix, true);
}

void assemble_impedance_conductivity(const VX_ImpedanceBoundary& boundary,
                                     VX_MeshPotentials& potentials, VX_Matrix<double>& matrix) {
  assemble_layers(boundary, potentials, matrix, false);
}

void FaceFieldValues::Evaluate(const VX_FaceRef& face, double xi, double eta, bool withNodes) {
  const VX_FacetElementType* type = face.Type();
  const int nodes = type->num_nodes;
  const int edges = type->num_edges;
  VX_CHECK(nodes <= maxNodes && edges <= maxEdges);
  type->ShapeFunctions(xi, eta, N);
  type->ShapeDerivatives(xi, eta, dN);
  type->EdgeFunctions(xi, eta, W);
  VX_3dVector t1;
  VX_3dVector t2;
  face_tangents(face, dN, &t1, &t2);
  vector_cross(&t1, &t2, &normal);
  // The length has to be taken before the next line scales the normal to unit length, since the
  // mapped functions below need both.
  jacobian = vector_length(&normal);
  normal = (1.0 / jacobian) * normal;
  for (int i = 0; i < edges; ++i) {
    // The reference pair (a, b) becomes (a t2 - b t1) x n / |t1 x t2|, which lies in the face and
    // is the covariant map. The node gradients below use the same map with dN in place of W.
    VX_3dVector v = (1.0 / jacobian) * (W[2 * i] * t2 - W[2 * i + 1] * t1);
    vector_cross(&v, &normal, &edgeFunctions[i]);
  }
  // On this return nodeGradients keeps whatever an earlier call left, so a caller that passes
  // false must not read it.
  if (!withNodes) return;
  for (int k = 0; k < nodes; ++k) {
    VX_3dVector v = (1.0 / jacobian) * (dN[2 * k] * t2 - dN[2 * k + 1] * t1);
    vector_cross(&v, &normal, &nodeGradients[k]);
  }
}

VX_3dVector impedance_face_field(const VX_FaceRef& face, double xi, double eta,
                                 const VX_ComplexItemValues& values, FaceFieldValues& work,
                                 const VX_PotentialSettings& potential) {
  VX_3dVector field = {0.0, 0.0, 0.0};
  const VX_SurfaceImpedanceProperty& p = face_impedance(face);
  // A layered face is answered with zero here; its current comes from layered_face_current.
  if (p.Kind() != 1) return field;
  const double kappa = skin_coefficient(p, p.angularFrequency);
  const bool withNodes = potential.edge_only_option == 0;
  work.Evaluate(face, xi, eta, withNodes);
  const VX_FacetElement& record = face.Element();
  const VX_FacetElementType* type = face.Type();
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  for (int i = 0; i < type->num_edges; ++i) {
    const Complex a = values.EdgeValue(list[i]);
    const double s = facet_edge_sign(record, i);
    // The real part of (1 + j)(a_r + j a_i) is a_r - a_i. With a = 3 + 1j, kappa = 2 and s = 1 the
    // edge function is scaled by -4.
    field = field + (-s * kappa * (a.real() - a.imag())) * work.edgeFunctions[i];
  }
  if (!withNodes) return field;
  for (int k = 0; k < type->num_nodes; ++k) {
    const Complex phi = values.NodeValue(face.NodeIndex(k));
    field = field + (-kappa * (phi.real() - phi.imag())) * work.nodeGradients[k];
  }
  return field;
}

namespace {

// The skin heat of a linear impedance face at the phase whose values are given.
double linear_face_heat(const VX_FaceRef& face, const VX_SurfaceImpedanceProperty& p,
                        const VX_ComplexItemValues& phase, FaceFieldValues& work,
                        const VX_PotentialSettings& potential) {
  const double w = p.angularFrequency;
  const double kappa = skin_coefficient(p, w);
  const bool withNodes = potential.edge_only_option == 0;
  const VX_FacetElement& record = face.Element();
  const VX_FacetElementType* type = face.Type();
  const int edges = type->num_edges;
  const int nodes = type->num_nodes;
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  Complex edgeValues[FaceFieldValues::maxEdges];
  for (int i = 0; i < edges; ++i) {
    // The signed edge values and the node values are the same at each integration point, so they
    // are gathered once before the loop.
    edgeValues[i] = facet_edge_sign(record, i) * phase.EdgeValue(list[i]);
  }
  Complex nodeValues[FaceFieldValues::maxNodes];
  if (withNodes) {
    for (int k = 0; k < nodes; ++k) nodeValues[k] = phase.NodeValue(face.NodeIndex(k));
  }
  const GaussRule* rule = integration_rule_table[integration_shape_code(face)];
  VX_CHECK(rule != nullptr);
  double sum = 0.0;
  for (int g = 0; g < rule->count; ++g) {
    work.Evaluate(face, rule->coordinates[0][g], rule->coordinates[1][g], withNodes);
    VX_3dVector re = {0.0, 0.0, 0.0};
    VX_3dVector im = {0.0, 0.0, 0.0};
    for (int i = 0; i < edges; ++i) {
      re = re + edgeValues[i].real() * work.edgeFunctions[i];
      im = im + edgeValues[i].imag() * work.edgeFunctions[i];
    }
    if (withNodes) {
      for (int k = 0; k < nodes; ++k) {
        re = re + nodeValues[k].real() * work.nodeGradients[k];
        im = im + nodeValues[k].imag() * work.nodeGradients[k];
      }
    }
    // At depth u = x / delta the time derivative is w e^(-u) (Re T sin u - Im T cos u). The
    // integral of its square over u is w^2 / 8 times (|Re T - Im T|^2 + 2 |Im T|^2), so the depth
    // needs no numerical integration. For parallel parts of 3 and 1 the bracket is 4 + 2 = 6.
    const VX_3dVector d = re - im;
    sum += rule->weights[g] * work.jacobian * (vector_dot(&d, &d) + 2.0 * vector_dot(&im, &im));
  }
  // SIGMA w^2 delta / 8 from the depth integral equals w kappa / 4, because kappa = 1 / (mu delta)
  // and delta^2 = 2 / (w sigma mu).
  return 0.25 * w * kappa * sum;
}

// The layer terms' heat of a layered face: its edge mass matrix m and its material's
// layer conductivity matrix C (made by the caller) between the time derivatives of the
// layer unknowns, gathered into rates (edges x (ORDER + 1), signed by the edge
// directions).
double layered_face_heat(const VX_FaceRef& face, const VX_PolinomialImpedanceProperty& p,
                         VX_MeshPotentials& potentials, const VX_Vector<double>& derivatives,
                         VX_SurfaceImpedanceElementMatrix<double>& m,
                         const VX_DenseSymmetricMatrix<double>& C, std::vector<double>& rates) {
  m.Integrate(face);
  const VX_FacetElement& record = face.Element();
  const int edges = face.Type()->num_edges;
  const int layers = p.order + 1;
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  // Zero filling clears the previous face's rates and lets unknowns that are absent or have no
  // position count as zero.
  rates.assign(static_cast<size_t>(edges * layers), 0.0);
  for (int i = 0; i < edges; ++i) {
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(list[i]).Variables(count);
    const double s = facet_edge_sign(record, i);
    for (int n = 0; n < count && n < layers; ++n) {
      // The rates of one edge lie together: with three layers edge 1 fills entries 3 to 5.
      if (v[n].position >= 0) rates[i * layers + n] = s * derivatives.Get(v[n].position);
    }
  }
  double heat = 0.0;
  for (int i = 0; i < edges; ++i) {
    const double* di = rates.data() + i * layers;
    for (int j = 0; j <= i; ++j) {
      const double* dj = rates.data() + j * layers;
      double layerSum = 0.0;
      for (int n = 0; n < layers; ++n) {
        // C is read on both sides of its diagonal, so the symmetric matrix has to return the
        // mirrored entry for k > n.
        for (int k = 0; k < layers; ++k) layerSum += di[n] * C(n, k) * dj[k];
      }
      // The loop visits j <= i only. Both m and C are symmetric, so the pair (j, i) would add the
      // same amount and is counted by the factor 2.
      heat += (i == j ? 1.0 : 2.0) * m(i, j) * layerSum;
    }
  }
  return heat;
}

}  // namespace

void impedance_boundary_heat(const VX_ImpedanceBoundary& boundary, VX_MeshPotentials& potentials,
                             const VX_Vector<double>& derivatives,
                             const VX_ComplexItemValues* phase, std::vector<double>& heat,
                             const VX_PotentialSettings& potential) {
  // Sized to the face list and overwritten, so entry f belongs to boundary.faces[f] and results of
  // an earlier call do not add up.
  heat.assign(static_cast<size_t>(boundary.faces.Count()), 0.0);
  VX_SurfaceImpedanceElementMatrix<double> m;
  // work, m and rates are shared by the faces as scratch storage; each face heat routine refills
  // what it reads.
  FaceFieldValues work;
  std::vector<double> rates;
  // Faces of one material follow each other: its layer matrix is made once for them.
  std::unique_ptr<VX_DenseSymmetricMatrix<double>> layer;
  const VX_PolinomialImpedanceProperty* layerOf = nullptr;
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], boundary.mesh);
    const VX_SurfaceImpedanceProperty& p = face_impedance(face);
    double q = 0.0;
    if (const auto* layered = dynamic_cast<const VX_PolinomialImpedanceProperty*>(&p)) {
      // Same reuse as in assemble_layers, but here only the conductivity matrix is needed, since
      // heat comes from the time derivatives alone.
      if (layered != layerOf) {
        layer = std::make_unique<VX_DenseSymmetricMatrix<double>>(layered->order + 1);
        layer_conductivity_matrix(*layered, *layer);
        layerOf = layered;
      }
      q = layered_face_heat(face, *layered, potentials, derivatives, m, *layer, rates);
    } else if (p.Kind() == 1 && phase) {
      // The linear face takes its values from phase and does not use derivatives. Without a phase
      // q stays 0.
      q = linear_face_heat(face, p, *phase, work, potential);
    }
    heat[static_cast<size_t>(f)] = q;
  }
}
