#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/infinite/VX_InfiniteElementFill.h"

class VX_BinaryFile;
class VX_MeshPotentials;
class VX_PostFileType;
class VX_PotentialConnection;
template <class T>
class VX_BlockSymmetricMatrix;
template <class T>
class VX_Vector;
struct SIGNED_INDEX;

// The facet integration of one infinite element: sums the seven facet matrices over the
// facet's integration points.
class VX_InfiniteFacetIntegrand {
 public:
  virtual ~VX_InfiniteFacetIntegrand() = default;
  // Adds the facet's contributions into matrices, which the caller has zeroed.
  virtual void Integrate(const VX_SolidFacetRef& face, VX_InfiniteFacetMatrices* matrices) = 0;
};

// One row of an infinite element bound to the system: the 0-based position of its
// unknown (-1: none, the row adds nothing) and the sign of its function against the
// unknown's own direction.
struct VX_InfiniteRow {
  int position = -1;
  double sign = 1.0;
};

// The parameters of the infinite elements (FAR_BOUNDARY_CONDITION 2), read by no card:
// every run takes these defaults.
struct VX_InfiniteParameters {
  int order = 3;                        // radial functions per edge (and node), at most 10
  bool nodeUnknowns = true;             // the layers also carry node unknowns
  // The point the elements extend away from; a run places it at the centre of its
  // model (infinite_element_pole) before the far boundaries are made.
  VX_3dPoint pole = {0.0, 0.0, 0.0};
  bool outputLayers = false;            // write finite layers of the elements as a mesh
  int layers = 0;                       // number of output layers L
  double growth = 1.0;                  // ratio q of successive layer steps
  double firstStep = 0.0;               // radial step s of the first layer
};

// The outer facets of a domain, each extended radially from the pole to infinity. A
// point of the element on facet point p at the radial parameter t >= 1 is
// O + t (p - O). The element matrices come from the facet matrices and the radial
// tables (VX_InfiniteElementFill.h). The boundary can also describe L finite layers of
// its elements as a mesh of prisms and hexahedra for the post files.
class VX_InfiniteElementBase : public VX_FarBoundary {
 public:
  VX_InfiniteElementBase(VX_Mesh* mesh, const VX_InfiniteParameters& parameters,
                         const VX_ElementSettings& element, const VX_GeometrySettings& geometry)
      : VX_FarBoundary(mesh, element, geometry), parameters(parameters) {}

  // Marks the face's nodes and edges as far-boundary items and keeps the facet; fixes
  // nothing (the elements carry the unknowns of the outer facets).
  bool IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) override;

  // O + t (p - O).
  VX_3dPoint RadialPoint(const VX_3dPoint& p, double t) const;
  // The facet point at (xi, eta), carried out to the radial parameter t.
  VX_3dPoint MapPoint(const VX_SolidFacetRef& face, double xi, double eta, double t);
  // Both facet tangents divided by t; the pole vector is kept.
  static void ScaleJacobian(double t, VX_3dVector* t1, VX_3dVector* t2);
  // The facet tangents at (xi, eta) scaled for t, and the pole vector p - O of the facet
  // point.
  void MappingJacobian(const VX_SolidFacetRef& face, double xi, double eta, double t,
                       VX_3dVector* t1, VX_3dVector* t2, VX_3dVector* poleVector);
  // The size m = n (e + k) of the element matrix of facet f (k = 0 without node
  // unknowns).
  int ElementSize(int f) const;

  // Stops the job when the pole lies in the tangent plane of a kept facet (within
  // DISTANCE_JUDGE) at its centre or a corner: the rays from the pole would graze the
  // facet, and its element would have no volume.
  void CheckFacetsFaceThePole() const;

  // Binding of the element rows to unknowns. Radial function 0 of an edge is the mesh's
  // own edge unknown (variable 0 of the edge's potential); functions 1 to n - 1 are
  // further variables of the same potential, so every facet meeting at the edge shares
  // them, and the inter-mesh edge lists share them with every domain holding the edge.
  // With node unknowns each facet node takes n variables of a host edge (of the
  // boundary edges at the node, the one whose node ids are least), which the inter-mesh
  // node lists share with every domain holding the node. An edge's variables are thus:
  // its n radial ones, then the n of its endpoint of lesser id when it hosts that node,
  // then the n of the other endpoint when it hosts it. The further variables carry the
  // coefficient 0: the edge's value stays that of its own unknown.
  // Gives the edges of the facets their variables (once, after every solid has its
  // potentials).
  void AddUnknowns(VX_MeshPotentials& potentials);
  // The m rows of facet f in the order of the fill: its edges in face-edge order, then
  // (with node unknowns) its nodes in face-node order, radial index inside. Returns m.
  int FacetRows(int f, VX_MeshPotentials& potentials, VX_InfiniteRow* rows);
  // The radial variables of mesh edge `edge` as n entries with the edge's sign
  // `positive`, and the n variables of mesh node `node`; -1 where there is none.
  void SharedEdgeVariables(int edge, bool positive, VX_MeshPotentials& potentials,
                           SIGNED_INDEX* out);
  void SharedNodeVariables(int node, VX_MeshPotentials& potentials, int32_t* out);
  // Adds the couplings of every facet's bound rows to the connection.
  void MakeElementProfile(VX_MeshPotentials& potentials, VX_PotentialConnection& connection);
  // The records of every facet (WriteElementMatrixRecords) through the boundary's
  // integrand.
  void WriteElementMatrices(VX_BinaryFile* file) const;
  // Reads the records back and adds each facet's matrix at its bound rows.
  void AssembleMatrix(VX_BinaryFile* file, VX_MeshPotentials& potentials,
                      VX_BlockSymmetricMatrix<double>& matrix);

  // The element matrix records: per facet in order {facet number from 1, m (m + 1)/2,
  // the packed values of its element matrix filled from the integrand} as int32, int32
  // and doubles, then the int32 -1.
  void WriteElementMatrixRecords(VX_BinaryFile* file, VX_InfiniteFacetIntegrand& integrand) const;
  // Reads the records back up to the -1 and hands each facet index (from 0) with its
  // packed values to visit. A record whose number names no facet, whose count is not
  // m (m + 1)/2 of its facet, or that the file cuts short stops the job naming the file.
  void ReadElementMatrixRecords(VX_BinaryFile* file,
                                const std::function<void(int, const double*)>& visit) const;

  // The field inside the elements. An element's coefficients are those of its m rows
  // (FacetRows order) in its own functions: edge i with radial index u is
  // phi_u(t) (W_xi grad xi + W_eta grad eta), phi_0 = g_0 and phi_u = g_u - g_0 (zero on
  // the facet); node k is s g_u(t) N_k grad t.
  // The coefficients of facet f's element from the own-domain values of a solution: each
  // row's sign times the value at its position, 0 for a row without one.
  void FacetFieldOperation(int f, VX_MeshPotentials& potentials, const VX_Vector<double>& values,
                           double* coefficients);
  // The flux density (T) of an element with the given coefficients at the point (xi, eta)
  // of its facet carried out to the radial parameter t >= 1.
  VX_3dVector FieldValueAt(const VX_SolidFacetRef& face, double xi, double eta, double t,
                           const double* coefficients);
  // A curl from its components X (the curl times the Jacobian J along the tangents
  // e1 = t r_xi, e2 = t r_eta, e3 = r of the mapping, r = p - O): (X1 e1 + X2 e2 +
  // X3 e3) / J, the tangents taken from MappingJacobian.
  VX_3dVector MappingOperation(const VX_SolidFacetRef& face, double xi, double eta, double t,
                               const double X[3]);
  // The first element from facet `first` on that holds point x, as its facet index and
  // (xi, eta, t): false when x lies in none (inside the mesh, or outside the cones of the
  // facets).
  bool LocatePoint(const VX_3dPoint& x, int* f, double* xi, double* eta, double* t, int first = 0);
  // The flux density at x from a solution, when an element of this boundary holds x: the
  // mean over the elements that hold it, as the node values of the mesh are the means
  // over their elements (a point on the ray of a facet edge or node lies in every
  // element around it, whose normal fluxes differ).
  bool FieldAtPointOfElements(const VX_3dPoint& x, VX_MeshPotentials& potentials,
                              const VX_Vector<double>& values, VX_3dVector* B);

  // The output layers. The property id of their elements.
  void SetOutputOption(int property) { outputProperty = property; }
  // With the output-layer flag set: numbers the N distinct facet nodes (c = 1 .. N in
  // facet order), gives them L layer nodes each from the largest node id + 1 and the L
  // elements of every facet ids from the largest element id + 1, and writes the layer
  // nodes and elements through the post-file type. Without the flag nothing happens.
  void NumberOutputNodes(FILE* stream, VX_PostFileType* type);
  // The values of the layer nodes through the type's WriteNodeValues. Layer node j (1 to
  // L) of facet node c reads index i = base + (c - 1) L + j - 1 of the caller's arrays:
  // the summed vector (x, y, z) over counts[i] samples. A node without samples is left
  // out; the others get the mean vector, its magnitude and, when flag is 0 in a
  // two-dimensional model, fifth[i] (five values, else four).
  void WriteOutputValues(FILE* stream, VX_PostFileType* type, int flag, const double* x,
                         const double* y, const double* z, const int* counts,
                         const double* fifth, int base) const;
  // The field of the elements at the layer nodes from a solution (own-domain values):
  // every facet adds, at each layer node of each of its nodes, the field of its element
  // at the face node carried out to the layer's radial factor to the sums x, y, z at
  // index base + (c - 1) L + j - 1 and 1 to counts there, so that WriteOutputValues
  // writes the mean over the facets around the node. Nothing without numbered layers.
  void AddLayerFields(VX_MeshPotentials& potentials, const VX_Vector<double>& values, double* x,
                      double* y, double* z, int* counts, int base);
  // The radial factor of layer j (1 to L): 1 + s + s q + ... + s q^(j-1).
  double LayerFactor(int j) const;
  // The two layer-output checks. The layer parameters, with the output-layer flag set,
  // must give at least one layer, a positive first step and a positive growth ratio;
  // else the job stops naming them.
  void CheckOutputLayers() const;
  // Whether the boundary has numbered its output layers (NumberOutputNodes with the flag
  // set), so that the result writers owe their nodes values.
  bool HasLayerValues() const { return parameters.outputLayers && !layerIndex.empty(); }
  int NumOutputNodes() const { return outputNodes; }
  int NumOutputElements() const { return outputElements; }
  int FirstOutputNode() const { return firstOutputNode; }
  int FirstOutputElement() const { return firstOutputElement; }
  // The running number c of a mesh node (index) on the facets, 0 for none.
  int LayerIndex(int node) const {
    return node < static_cast<int>(layerIndex.size()) ? static_cast<int>(layerIndex[node]) : 0;
  }

  VX_InfiniteParameters parameters;
  // The facet integration of the elements (owned); null until the run gives one.
  std::unique_ptr<VX_InfiniteFacetIntegrand> integrand;

 private:
  // The host edge of every mesh node on the facets (-1 elsewhere); made on first use.
  void FindNodeHosts();
  // The offset of node's n variables within the potential of its host edge.
  int HostedOffset(int edge, int node) const;

  void WriteOutputNodes(FILE* stream, VX_PostFileType* type) const;
  void WriteOutputElements(FILE* stream, VX_PostFileType* type) const;

  std::vector<uint32_t> layerIndex;
  std::vector<int> nodeHost;
  int outputNodes = 0;
  int outputElements = 0;
  int firstOutputNode = 0;
  int firstOutputElement = 0;
  int outputProperty = 0;
};

// The facet integration of the magnetic energy of one infinite element in air. With
// r(xi, eta) = p - O the pole vector of the facet point, its tangents r_xi, r_eta and
// J0 = (r_xi x r_eta) . r, the element's vector potential is carried along the rays
// covariantly: edge i gives g_d(t) (W_xi grad xi + W_eta grad eta) with the facet's edge
// function W, node k gives s g_d(t) N_k grad t. Then, per point of weight w / |J0|,
//   E1 += C_i C_j |r|^2, E2 += C_i r.U_j, E3 += C_j r.U_i, E4 += U_i.U_j,
//   N1 += C_j M_k.r, N2 += M_k.U_j, NN += M_k.M_l,
// with the edge curl C, U_i = W_xi r_eta - W_eta r_xi and M_k = dN_k/deta r_xi -
// dN_k/dxi r_eta: the energy separates into these facet integrals times the radial
// tables exactly as the fill combines them (docs/infinite_elements.md). The facet is
// integrated by a 6 x 6 Gauss rule (on the triangle through the collapsed square).
class VX_PointInfiniteIntegrand : public VX_InfiniteFacetIntegrand {
 public:
  explicit VX_PointInfiniteIntegrand(const VX_3dPoint& pole_) : pole(pole_) {}
  void Integrate(const VX_SolidFacetRef& face, VX_InfiniteFacetMatrices* matrices) override;

 private:
  void AddPoint(const VX_SolidFacetRef& face, double xi, double eta, double weight,
                VX_InfiniteFacetMatrices* m) const;
  VX_3dPoint pole;
};
std::unique_ptr<VX_InfiniteFacetIntegrand> new_point_infinite_integrand(
    const VX_InfiniteElementBase& boundary);

// The pole of the infinite elements of a model whose nodes span the box [low, high]:
// the box's centre, moved onto each of the symmetry planes (the model is one side of a
// plane, and the whole that its mirror image completes has its centre there): the
// point of their intersection nearest the centre.
VX_3dPoint infinite_element_pole(const VX_3dPoint& low, const VX_3dPoint& high,
                                 const std::vector<const VX_PlaneSurface*>& planes);

// Makes the facet integration of the infinite elements of a boundary. The run gives the
// point integration (new_point_infinite_integrand); tests may give their own.
class VX_InfiniteIntegrands {
 public:
  virtual ~VX_InfiniteIntegrands() = default;
  virtual std::unique_ptr<VX_InfiniteFacetIntegrand> New(
      const VX_InfiniteElementBase& boundary) const = 0;
};

// FAR_BOUNDARY_CONDITION 2: makes the infinite-element boundary of every domain with
// the condition's parameters.
class InfiniteCondition : public FarBoundaryCondition {
 public:
  // integrands (not owned; null: the boundaries get no integrand) makes the facet
  // integration of each boundary.
  explicit InfiniteCondition(const VX_InfiniteIntegrands* integrands = nullptr)
      : integrands(integrands) {}
  // The boundary with the condition's parameters and, when the condition has
  // integrands, its integrand.
  std::unique_ptr<VX_FarBoundary> NewFarBoundary(
      VX_Mesh* mesh, const VX_ElementSettings& element,
      const VX_GeometrySettings& geometry) const override;

  VX_InfiniteParameters parameters;

 private:
  const VX_InfiniteIntegrands* integrands;
};

// The steps of the run's infinite elements, each on the own domain's far boundary among
// the run's far boundaries (not owned; null while the run has none) and doing nothing
// unless it is one. The mesh potentials reach the first two through their run context;
// only the magnetic vector potential (owner name 1) is bound.
void add_far_boundary_unknowns(const VX_FarBoundaries* boundaries, VX_Mesh& mesh,
                               VX_MeshPotentials& potentials);
void connect_far_boundary_unknowns(const VX_FarBoundaries* boundaries, VX_Mesh& mesh,
                                   VX_MeshPotentials& potentials,
                                   VX_PotentialConnection& connection);
// Writes the element matrices of the own domain to "h_matrix", reads them back and adds
// them into the own domain's block matrix.
void assemble_infinite_elements(const VX_FarBoundaries* boundaries, VX_MeshPotentials& potentials,
                                VX_BlockSymmetricMatrix<double>& matrix);
// Whether the run's far-boundary condition gives its facets' nodes unknowns of their
// own (the same answer on every process).
bool infinite_node_unknowns(const VX_FarBoundaries* boundaries);
// The post geometry's far-boundary parts: the property id of the layer elements, and
// the layer nodes and elements of the own domain's boundary (nothing without the
// output-layer flag).
void set_far_boundary_output_option(const VX_FarBoundaries* boundaries, int option);
void write_far_boundary_mesh(const VX_FarBoundaries* boundaries, FILE* stream,
                             VX_PostFileType* type);
// The own domain's infinite-element boundary, null when it has none.
VX_InfiniteElementBase* own_infinite_boundary(const VX_FarBoundaries* boundaries);
// The infinite-element boundary whose further edge variables the potentials' edge lists
// carry: the run's far boundary of the potentials' own mesh, for the magnetic vector
// potential only; null otherwise.
VX_InfiniteElementBase* potentials_infinite_boundary(const VX_FarBoundaries* boundaries,
                                                     const VX_MeshPotentials& potentials);
