/*
 * Evaluates the electric field, current density, heat and force density of conducting sheets on
 * mesh facets. The point functions start from surface_frame, which turns reference coordinates
 * into tangential vectors, and E_at_facet_point combines these with the bound step's edge
 * derivatives and node potentials. The heat takes another path: facet_conductivity_matrix
 * integrates products of the same vectors through integrate_over_facet, and facet_quadratic_form
 * applies the edge and node values to the packed result. Both ends of that path rely on one order
 * of unknowns, edges before nodes, and on orientation signs going to the edge values, not into the
 * matrix.
 */
#include "post/VX_ThinConductorIntegrals.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_MaterialTensor.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodePotential.h"
#include "post/VX_PostField.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

constexpr int kMaxFacetValues = kMaxFacetEdges + kMaxFacetNodes;
// A symmetric matrix of n unknowns packs into n(n + 1)/2 entries, diagonal included: 3 edges and 3
// nodes give 6 * 7 / 2 = 21.
constexpr int kMaxMatrixEntries = kMaxFacetValues * (kMaxFacetValues + 1) / 2;

VX_3dVector cross(const VX_3dVector& a, const VX_3dVector& b) {
  VX_3dVector c;
  vector_cross(&a, &b, &c);
  return c;
}

VX_MaterialTensor material_of(const VX_LinearProperty<double>& sigma) {
  VX_MaterialTensor material;
  material.cylindrical = sigma.cylindrical;
  material.tensor = sigma.tensor.get();
  material.coordinate = sigma.coordinate;
  return material;
}

VX_3dVector multiply(const VX_GlobalTensor& tensor, const VX_3dVector& v) {
  const double in[3] = {v.x, v.y, v.z};
  double out[3];
  tensor.Multiply(in, out);
  return {out[0], out[1], out[2]};
}

struct MatrixContext {
  const VX_GlobalTensor* sigma;
  bool edgesOnly;
};

// Fills the packed triangle for one integration point and puts L in the slot after it, which
// integrates to the area. `first` must point to a MatrixContext whose tensor outlives the
// integration.
void matrix_integrand(const VX_FaceRef& facet, double xi, double eta, double* values, void* first,
                      void*) {
  const MatrixContext& context = *static_cast<const MatrixContext*>(first);
  VX_SurfaceFrame frame;
  surface_frame(facet, xi, eta, &frame);
  VX_3dVector u[kMaxFacetValues];
  int count = 0;
  for (int e = 0; e < frame.m; ++e) u[count++] = frame.w[e];
  if (!context.edgesOnly) {
    for (int k = 0; k < frame.n; ++k) u[count++] = frame.gradN[k];
  }
  int entry = 0;
  // Row j pairs sigma u[j] with columns 0 to j, so a node's row holds its edge couplings first and
  // then the nodes up to itself. facet_quadratic_form walks the entries in this same order.
  for (int j = 0; j < count; ++j) {
    const VX_3dVector su = multiply(*context.sigma, u[j]);
    for (int i = 0; i <= j; ++i) values[entry++] = vector_dot(&u[i], &su) * frame.L;
  }
  values[entry] = frame.L;
}

// B (T) at the facet point from the solid on side 0 (side 1 without one): the facet
// point in the solid's reference coordinates is the shape-function sum of the solid's
// reference coordinates of the facet's nodes.
void B_at_facet_point(const VX_FaceRef& facet, const VX_SurfaceFrame& frame,
                      const VX_ThinConductorElement& record, const VX_PostField& field, double* B) {
  const int side = record.solid[0] >= 0 ? 0 : 1;
  VX_CHECK(record.solid[side] >= 0);
  const VX_Mesh* mesh = dynamic_cast<const VX_Mesh*>(facet.mesh);
  VX_CHECK(mesh != nullptr);
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef solid(record.solid[side], mesh, &metric);
  solid.BindMetric();
  const VX_SolidElementType* type = solid.Type();
  double local[3] = {0.0, 0.0, 0.0};
  // Each facet node must also be a node of the chosen solid: it is searched there by node index,
  // and the check fails if the solid lacks it.
  for (int k = 0; k < frame.n; ++k) {
    const int node = facet.NodeIndex(k);
    int found = -1;
    for (int i = 0; i < type->num_nodes && found < 0; ++i) {
      if (solid.NodeIndex(i) == node) found = i;
    }
    VX_CHECK(found >= 0);
    const double* c = type->NodeCoordinates(found);
    for (int d = 0; d < 3; ++d) local[d] += frame.N[k] * c[d];
  }
  field.B_at_a_local_point(solid, local[0], local[1], local[2], B);
}

}  // namespace

const VX_FaceProperty* face_material(const VX_FaceElementArray& facets,
                                     const VX_FacetElement& facet, const VX_FaceProperties& faces,
                                     int* index) {
  // Without propertyIds the property is itself the index, and *index receives it even when it is
  // out of range and null is returned. With ids, a failed search leaves *index as it was, so
  // callers must test the pointer first.
  if (!facets.propertyIds) {
    *index = facet.property;
    return facet.property >= 0 && facet.property < faces.Count() ? faces[facet.property] : nullptr;
  }
  for (int k = 0; k < faces.Count(); ++k) {
    if (faces[k]->id != facet.property) continue;
    *index = k;
    return faces[k];
  }
  return nullptr;
}

// The result r lies in the facet plane with r . t1 = U and r . t2 = V. For t1 = (1, 0, 0), t2 =
// (0, 1, 0) and (U, V) = (1, 0) it is t2 x normal = (1, 0, 0). The tangents must not be parallel,
// since L is a divisor.
VX_3dVector surface_vector(const VX_3dVector& t1, const VX_3dVector& t2, double U, double V) {
  const VX_3dVector normal12 = cross(t1, t2);
  const double L = vector_length(&normal12);
  const VX_3dVector normal = (1.0 / L) * normal12;
  return (1.0 / L) * cross(U * t2 - V * t1, normal);
}

void surface_frame(const VX_FaceRef& facet, double xi, double eta, VX_SurfaceFrame* frame) {
  const VX_FacetElementType* type = facet.Type();
  const int n = type->num_nodes;
  const int m = type->num_edges;
  VX_CHECK(n <= kMaxFacetNodes && m <= kMaxFacetEdges);
  frame->n = n;
  frame->m = m;
  double dN[2 * kMaxFacetNodes];
  double W[2 * kMaxFacetEdges];
  type->ShapeFunctions(xi, eta, frame->N);
  type->ShapeDerivatives(xi, eta, dN);
  type->EdgeFunctions(xi, eta, W);
  VX_3dVector t1{0, 0, 0}, t2{0, 0, 0}, p{0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const VX_Node* node = facet.Node(k);
    const VX_3dVector x{node->x, node->y, node->z};
    t1 = t1 + dN[2 * k] * x;
    t2 = t2 + dN[2 * k + 1] * x;
    p = p + frame->N[k] * x;
  }
  const VX_3dVector normal12 = cross(t1, t2);
  frame->L = vector_length(&normal12);
  frame->normal = (1.0 / frame->L) * normal12;
  frame->point = p;
  // The two loops below repeat the formula of surface_vector inline, so that the normal and L are
  // computed once per point and not once per edge and node.
  const double scale = 1.0 / frame->L;
  for (int e = 0; e < m; ++e) {
    frame->w[e] = scale * cross(W[2 * e] * t2 - W[2 * e + 1] * t1, frame->normal);
  }
  for (int k = 0; k < n; ++k) {
    frame->gradN[k] = scale * cross(dN[2 * k] * t2 - dN[2 * k + 1] * t1, frame->normal);
  }
}

void integrate_over_facet(const VX_FaceRef& facet, VX_FacetIntegrand integrand, int c, double* sum,
                          double* scratch, void* first, void* second) {
  const GaussRule* rule = integration_rule_table[facet.Type()->ShapeCode()];
  VX_CHECK(rule != nullptr);
  // The sum is cleared here, so the caller need not do it; the integrand has to write all c values
  // of scratch at each point.
  std::fill(sum, sum + c, 0.0);
  for (int p = 0; p < rule->count; ++p) {
    integrand(facet, rule->coordinates[0][p], rule->coordinates[1][p], scratch, first, second);
    const double g = rule->weights[p];
    for (int k = 0; k < c; ++k) sum[k] += g * scratch[k];
  }
}

double facet_edge_sign(const VX_FaceRef& facet, int i) {
  // Edge 0 sits in bit 31: edgeDirections 0xA0000000 gives +1 for edges 0 and 2 and -1 for edge 1.
  return (facet.Element().edgeDirections >> (31 - i)) & 1u ? 1.0 : -1.0;
}

VX_3dVector E_at_facet_point(const VX_SurfaceFrame& frame, const VX_FaceRef& facet,
                             const VX_PostField& field) {
  VX_3dVector E{0, 0, 0};
  const VX_FacetElement& record = facet.Element();
  const VX_PotentialField::Accessor& derivatives = field.field.accessors[1];
  for (int e = 0; e < frame.m; ++e) {
    const VX_ItemRef edge{facet.mesh->facets->secondList[record.edgeStart + e], facet.mesh};
    // The stored derivative follows the global direction of the edge, so it takes the facet's sign
    // before it multiplies the local edge vector.
    const double dA = edge_field_value(derivatives, edge, false, nullptr);
    E = E - (facet_edge_sign(facet, e) * dA) * frame.w[e];
  }
  if (field.potential.edge_only_option != 0) return E;
  for (int k = 0; k < frame.n; ++k) {
    const double V = V_at_a_node(field, VX_ItemRef{facet.NodeIndex(k), facet.mesh});
    E = E - V * frame.gradN[k];
  }
  return E;
}

VX_3dVector conductivity_times(const VX_LinearProperty<double>& sigma, const VX_3dPoint& point,
                               const VX_3dVector& v) {
  const VX_MaterialTensor material = material_of(sigma);
  return multiply(VX_GlobalTensor(material, point), v);
}

void J_and_Q_on_thin_conductor(const ThinConductorProperty& material, const VX_FaceRef& facet,
                               double xi, double eta, double* J, double* Q,
                               const VX_PostField& field) {
  VX_SurfaceFrame frame;
  surface_frame(facet, xi, eta, &frame);
  const VX_3dVector E = E_at_facet_point(frame, facet, field);
  // The tensor's frame is taken at this point, while facet_conductivity_matrix takes it at the
  // facet centre; for a cylindrical tensor the integral of Q can therefore differ from the matrix
  // heat.
  const VX_3dVector j = conductivity_times(*material.ConductivityProperty(), frame.point, E);
  J[0] = j.x;
  J[1] = j.y;
  J[2] = j.z;
  *Q = vector_dot(&E, &j);
}

int facet_conductivity_matrix(const VX_FaceRef& facet, const VX_LinearProperty<double>& sigma,
                              bool edgesOnly, double* matrix, double* area) {
  const VX_FacetElementType* type = facet.Type();
  const int values = type->num_edges + (edgesOnly ? 0 : type->num_nodes);
  VX_CHECK(values <= kMaxFacetValues);
  // With 4 edges and 4 nodes, values is 8 and size 36; the integration then carries 37 numbers,
  // and sum[36] is the area.
  const int size = values * (values + 1) / 2;
  VX_3dPoint centre;
  facet.Center(&centre);
  const VX_MaterialTensor material = material_of(sigma);
  const VX_GlobalTensor tensor(material, centre);
  MatrixContext context{&tensor, edgesOnly};
  double sum[kMaxMatrixEntries + 1];
  double scratch[kMaxMatrixEntries + 1];
  integrate_over_facet(facet, &matrix_integrand, size + 1, sum, scratch, &context, nullptr);
  std::copy(sum, sum + size, matrix);
  *area = sum[size];
  return size;
}

// Gives the surface integral of E . sigma E, without the thickness. Both parts of E carry a minus
// sign, which cancels in the square and is left out. With m = n = 1, matrix {2, 1, 3}, e = 1 with
// its bit set and v = 2, the sum is 2 + 2 * 1 * 2 * 1 + 3 * 4 = 18.
double facet_quadratic_form(const double* matrix, const double* e, const double* v, uint32_t bits,
                            int m, int n) {
  double se[kMaxFacetEdges];
  for (int i = 0; i < m; ++i) se[i] = ((bits >> (31 - i)) & 1u ? 1.0 : -1.0) * e[i];
  double sum = 0.0;
  int entry = 0;
  for (int j = 0; j < m; ++j) {
    // The loop header advances entry so that a skipped zero term still moves on to the next packed
    // place. Off-diagonal entries count twice because the triangle stores one of each symmetric
    // pair.
    for (int i = 0; i <= j; ++i, ++entry) {
      if (se[i] == 0.0 || se[j] == 0.0) continue;
      sum += (i == j ? 1.0 : 2.0) * matrix[entry] * se[i] * se[j];
    }
  }
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < m; ++i, ++entry) {
      if (v[k] != 0.0 && se[i] != 0.0) sum += 2.0 * matrix[entry] * v[k] * se[i];
    }
    for (int j = 0; j <= k; ++j, ++entry) {
      if (v[k] != 0.0 && v[j] != 0.0) sum += (j == k ? 1.0 : 2.0) * matrix[entry] * v[k] * v[j];
    }
  }
  return sum;
}

double thin_conductor_heat(const VX_PostField& field, const VX_FaceProperties& faces,
                           std::vector<double>* perFacet, std::vector<double>* perMaterial,
                           std::vector<double>* areas) {
  // Both outputs are reset before the early return, so a process without a mesh or facets gets an
  // empty perFacet and zeros per material.
  perFacet->clear();
  perMaterial->assign(static_cast<size_t>(faces.Count()), 0.0);
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  if (!mesh || !mesh->facets) return 0.0;
  const bool edgesOnly = field.potential.edge_only_option != 0;
  const VX_FaceElementArray& facets = *mesh->facets;
  // This array is addressed by mesh facet index and only ever grows, whereas perFacet is packed
  // and has no entry for other facets.
  if (areas && areas->size() < static_cast<size_t>(facets.Count())) {
    areas->resize(static_cast<size_t>(facets.Count()), 0.0);
  }
  const VX_PotentialField::Accessor& derivatives = field.field.accessors[1];
  double total = 0.0;
  double matrix[kMaxMatrixEntries];
  for (int f = 0; f < facets.Count(); ++f) {
    int index = -1;
    const VX_FaceProperty* material = face_material(facets, facets[f], faces, &index);
    if (!material || !material->IsThinConductor()) continue;
    const VX_FaceRef facet(f, mesh);
    double area = 0.0;
    facet_conductivity_matrix(facet, *material->ConductivityProperty(), edgesOnly, matrix, &area);
    if (areas) (*areas)[static_cast<size_t>(f)] = area;
    const VX_FacetElement& record = facets[f];
    const int m = facet.Type()->num_edges;
    const int n = edgesOnly ? 0 : facet.Type()->num_nodes;
    double e[kMaxFacetEdges];
    double v[kMaxFacetNodes];
    for (int i = 0; i < m; ++i) {
      e[i] = edge_field_value(
          derivatives, VX_ItemRef{facets.secondList[record.edgeStart + i], mesh}, false, nullptr);
    }
    for (int k = 0; k < n; ++k) v[k] = V_at_a_node(field, VX_ItemRef{facet.NodeIndex(k), mesh});
    // The thickness turns the surface integral into a volume integral, with the field taken as
    // constant through the sheet.
    const double heat =
        facet_quadratic_form(matrix, e, v, record.edgeDirections, m, n) * material->Thickness();
    perFacet->push_back(heat);
    (*perMaterial)[static_cast<size_t>(index)] += heat;
    total += heat;
  }
  return total;
}

void JxB_on_facet_point(const VX_FaceRef& facet, double xi, double eta, double* values,
                        const VX_ThinConductorElement& record, const VX_PostField& field) {
  VX_SurfaceFrame frame;
  surface_frame(facet, xi, eta, &frame);
  const VX_FaceProperty* material = nullptr;
  // The material comes from the global current_properties and not from an argument, so the
  // property set must be in place before the integration starts.
  if (current_properties && current_properties->faces) {
    int index = -1;
    material =
        face_material(*facet.mesh->facets, facet.Element(), *current_properties->faces, &index);
  }
  VX_CHECK(material != nullptr && material->IsThinConductor());
  const VX_3dVector E = E_at_facet_point(frame, facet, field);
  const VX_3dVector J = conductivity_times(*material->ConductivityProperty(), frame.point, E);
  double b[3];
  B_at_facet_point(facet, frame, record, field, b);
  const VX_3dVector F = cross(J, VX_3dVector{b[0], b[1], b[2]});
  // N[k] weights the share of node k. No thickness is applied here, so the integrals are forces
  // per metre of thickness.
  for (int k = 0; k < frame.n; ++k) {
    values[3 * k] = F.x * frame.N[k] * frame.L;
    values[3 * k + 1] = F.y * frame.N[k] * frame.L;
    values[3 * k + 2] = F.z * frame.N[k] * frame.L;
  }
  values[3 * frame.n] = frame.L;
}
