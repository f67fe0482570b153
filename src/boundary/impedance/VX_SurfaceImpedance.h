#pragma once

#include <complex>
#include <vector>

#include "basic/VX_3dVector.h"
#include "element/VX_ElementMatrix.h"
#include "mesh/core/VX_ImpedanceBoundary.h"

class VX_FaceProperty;
class VX_MeshPotentials;
class VX_MeshSetPotentials;
class VX_SurfaceImpedanceProperty;
struct VX_PotentialSettings;
template <class T>
class VX_DomainSymmetricMatrices;
template <class T>
class VX_Vector;

// The surface-impedance boundary: a conductor whose skin depth is small against its
// size is left out of the mesh and replaced by terms on the faces that bound it. Every
// facet element with a surface material of TYPE 1 (linear impedance) or TYPE 11
// (layered impedance) belongs to its mesh's boundary; each face adds its terms with its
// own material's SIGMA and MU.

// The edge mass matrix of a face, m_ij = integral over the face of N_i . N_j dS, for the
// tangential (covariant) edge functions N_i of the facet type mapped onto the face, by
// the current rule of the facet's shape. The edge functions carry no direction sign;
// the signs enter at assembly. Only real values are written (a complex matrix keeps 0
// in its imaginary parts).
template <class T>
class VX_SurfaceImpedanceElementMatrix : public VX_SymmetricEdgeElementMatrix<T, VX_FaceRef>,
                                         public VX_2dElementIntegrator<VX_FaceRef> {
 public:
  // Storage for faces of up to maxEdges edges.
  explicit VX_SurfaceImpedanceElementMatrix(int maxEdges = 12)
      : VX_SymmetricEdgeElementMatrix<T, VX_FaceRef>(maxEdges) {}
  using VX_2dElementIntegrator<VX_FaceRef>::Integrate;

  void SetElement(const VX_FaceRef& face) override {
    VX_SymmetricEdgeElementMatrix<T, VX_FaceRef>::SetElement(face);
    VX_2dElementIntegrator<VX_FaceRef>::SetElement(face);
  }
  void Clear() override { this->Zero(); }
  // m_ij += weight (v_i . v_j) / |n|, v_i = a_i t2 - b_i t1, with (a_i, b_i) the
  // reference edge functions, t1, t2 the tangents and n = t1 x t2 at (xi, eta).
  void AddPoint(double xi, double eta, double weight) override;
};

extern template class VX_SurfaceImpedanceElementMatrix<double>;
extern template class VX_SurfaceImpedanceElementMatrix<std::complex<double>>;

// +1 when local edge i of the facet element runs from its lower to its higher node
// index, else -1.
double facet_edge_sign(const VX_FacetElement& facet, int i);

// The surface material of a facet element, resolved against the run's material table;
// null when the facet carries none.
const VX_FaceProperty* facet_face_property(const VX_FaceRef& face);

// The boundary taker of the mesh's surface facets (run only when the run has impedance
// materials): every surface facet whose facet element carries a surface-impedance
// material leaves the surface-facet list (its solid references set to -1) for the face
// list of the mesh's impedance boundary, which is made new when a facet is found.
void collect_impedance_facets(VX_Mesh& mesh);

// Gives the edges of every layered-impedance face of the boundary ORDER + 1 unknowns.
void add_impedance_face_unknowns(const VX_ImpedanceBoundary& boundary,
                                 VX_MeshPotentials& potentials);

// Adds to the own block of the complex step matrix of an AC analysis, for every linear
// impedance face of the own domain's mesh, (1 + j) kappa s_i s_j m_ij REGION_FACTOR at
// the potentials of its edges i >= j that have variables, kappa = sqrt(SIGMA w / (2 mu))
// of the face's own material, REGION_FACTOR given. Nothing without impedance
// materials. Local (each face lies in one domain).
void assemble_impedance_matrix(double w, double regionFactor, VX_MeshSetPotentials& potentials,
                               VX_DomainSymmetricMatrices<std::complex<double>>& matrix);
// The linear impedance's terms of one face list into a matrix numbered by the potentials.
void assemble_linear_impedance(double w, double regionFactor, const VX_ImpedanceBoundary& boundary,
                               VX_MeshPotentials& potentials,
                               VX_Matrix<std::complex<double>>& matrix);

// The layered impedance's reluctivity and conductivity terms of the boundary's faces
// into the first and second linear matrix of a transient analysis (the linear
// impedance adds nothing there).
void assemble_impedance_reluctivity(const VX_ImpedanceBoundary& boundary,
                                    VX_MeshPotentials& potentials, VX_Matrix<double>& matrix);
void assemble_impedance_conductivity(const VX_ImpedanceBoundary& boundary,
                                     VX_MeshPotentials& potentials, VX_Matrix<double>& matrix);

// The complex values of the own mesh's unknowns in an AC solution, as the face field
// reads them.
class VX_ComplexItemValues {
 public:
  virtual std::complex<double> EdgeValue(int edge) const = 0;
  // The electric scalar potential of a node (A-phi formulation); read only when the
  // mesh has node unknowns.
  virtual std::complex<double> NodeValue(int node) const = 0;

 protected:
  ~VX_ComplexItemValues() = default;
};

// The values of one face at one point, for face-field evaluations: shape functions,
// their reference derivatives, the mapped edge functions and node surface gradients,
// the unit normal and the surface Jacobian. Fixed storage: nothing is allocated.
struct FaceFieldValues {
  static constexpr int maxNodes = 9;
  static constexpr int maxEdges = 12;
  double N[maxNodes];
  double dN[2 * maxNodes];
  double W[2 * maxEdges];
  VX_3dVector edgeFunctions[maxEdges];
  VX_3dVector nodeGradients[maxNodes];
  VX_3dVector normal;  // unit
  double jacobian;     // |t1 x t2|

  // Fills every member at (xi, eta) of the face; the node gradients only with
  // withNodes.
  void Evaluate(const VX_FaceRef& face, double xi, double eta, bool withNodes);
};

// The surface current density (A/m, a real 3-vector) of a linear impedance face at the
// reference point (xi, eta): the real part of -(1 + j) kappa times the tangential
// field sum s_i a_i N_i, minus, with node unknowns (edge_only_option 0 in potential),
// kappa (Re phi_k - Im phi_k) times each node's surface gradient. A face of another
// impedance kind gives a zero vector.
VX_3dVector impedance_face_field(const VX_FaceRef& face, double xi, double eta,
                                 const VX_ComplexItemValues& values, FaceFieldValues& work,
                                 const VX_PotentialSettings& potential);

// The Joule heat (W) at one instant in the conductor that each face of the boundary
// stands for, one entry per face in list order into heat. Local.
// - Linear impedance (TYPE 1), only at a phase sample of an AC run: `phase` gives the
//   own mesh's unknowns at that phase, X = Re(a e^(j phi)) + j Im(a e^(j phi)) for the
//   phasors a (null outside AC runs, where the face adds no terms and heats by 0). The
//   half-space below the face carries the skin field T e^(-(1 + j) x / delta), T = sum
//   s_i X_i N_i (plus the nodes' surface gradients times their values with node
//   unknowns, edge_only_option 0 in potential), and heats by (w kappa / 4) integral over
//   the face of (|Re T - Im T|^2 + 2 |Im T|^2) dS; over a period that averages to
//   |H_t|^2 / (2 sigma delta) per area, H_t the tangential field at the surface.
// - Layered impedance (TYPE 11), in AC and transient runs alike: SIGMA integral over the
//   depth of (dA/dt)^2, the sum over the face's edge pairs of s_i s_j m_ij d_i^T C d_j,
//   C the layer conductivity matrix of the face's material and d_i the time derivatives
//   of edge i's layer unknowns in `derivatives` (the own block numbered by potentials).
// Other kinds heat by 0.
void impedance_boundary_heat(const VX_ImpedanceBoundary& boundary, VX_MeshPotentials& potentials,
                             const VX_Vector<double>& derivatives,
                             const VX_ComplexItemValues* phase, std::vector<double>& heat,
                             const VX_PotentialSettings& potential);
