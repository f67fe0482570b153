#pragma once

#include <memory>
#include <vector>

#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_ElementIntegrator.h"
#include "element/VX_ElementMatrix.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_UnknownValues.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/coil/VX_FacetPoint.h"
#include "source/core/VX_FieldSources.h"

class VX_COIL;
class VX_MeshSet;
class VX_PotentialInterface;
class VX_TextFile;
template <class T>
class VX_DomainEquations;
template <class T>
class VX_DomainSymmetricMatrices;

// The owner name of the coils' source edge unknowns (A-source and Bn-source).
constexpr int coil_source_variable_name = 2;
// The vacuum permeability of the source potentials (H/m).
constexpr double coil_source_mu0 = 1.2566370614359173e-6;

// Calls visit(face) for every face of potential interface k of the mesh, in order, as a
// face of its reduced-region solid (its nodes in outward order, so the right-hand normal
// points out of the reduced region). Nothing when the mesh has no such interface.
template <class Visit>
void for_interface_faces(VX_Mesh* mesh, int k, Visit visit);

// Writes a trace line of the coil source systems to "check" and flushes it.
void coil_source_trace(const char* line);

// The largest edge and node counts of a face of interface k of the mesh (each at least 1).
void largest_interface_faces(VX_Mesh* mesh, int k, int* edges, int* nodes);
inline int largest_interface_face_edges(VX_Mesh* mesh, int k) {
  int edges = 0, nodes = 0;
  largest_interface_faces(mesh, k, &edges, &nodes);
  return edges;
}
inline int largest_interface_face_nodes(VX_Mesh* mesh, int k) {
  int edges = 0, nodes = 0;
  largest_interface_faces(mesh, k, &edges, &nodes);
  return nodes;
}

// The mesh edge of facet edge i of a solid face and the sign (+1 or -1) with which the
// facet's local edge direction runs along the mesh edge (lower to higher node index).
int interface_face_edge(const VX_SolidFacetRef& face, int i, double* sign);

// The source edge values of the coils of potential number k on the edges of potential
// interface k, one unknown per interface edge, per unit amplitude of one coil:
//   A_SOURCE_METHOD 0: the line integral of the coil's A along every edge;
//   1: the least-squares fit of the coil's B . n by the surface curl of the edge field,
//      the system K S = b with K the integral of (n . curl W_i)(n . curl W_j);
//   2: the L2 projection of the tangential part of A, K the integral of
//      (n x W_i) . (n x W_j).
// Methods 1 and 2 build their matrix and preconditioned equation once and solve them
// per coil with the previous coil's solution as the start. Construction is collective.
class VX_BnSourcePotentials : public VX_MeshSetPotentials {
 public:
  // The unknowns of one mesh: the edges whose interface bits are k.
  class MeshPotentials : public VX_EdgePotentials {
   public:
    MeshPotentials(VX_Mesh* mesh, int number, int method);

    int CreatePotentials() override;
    // Couples the edges of every facet of the interface.
    int AddConnections(VX_PotentialConnection& connection) override;
    // Adds the facet matrices of methods 1 and 2 into the own block matrix.
    void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix) override;

    int number;
    int method;
  };

  // The facet matrix of methods 1 and 2 over the facet's edges, integrated with the
  // current rule of the facet's shape.
  class ElementMatrix : public VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef>,
                        public VX_2dElementIntegrator<VX_SolidFacetRef> {
   public:
    ElementMatrix(int maxEdges, int method);
    void SetElement(const VX_SolidFacetRef& face) override;
    void Clear() override { Zero(); }
    void AddPoint(double xi, double eta, double weight) override;

   private:
    int method;
    std::vector<double> work;
  };

  // Builds the unknowns and, for methods 1 and 2, the assembled matrix and its
  // equation with the solver settings of the coil source systems. Collective.
  VX_BnSourcePotentials(VX_MeshSet* meshSet, int number, const SourceAnalysis& settings);
  ~VX_BnSourcePotentials() override;

  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;
  // The unknowns are edge values: only the exchange object's edge lists.
  void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) override;

  // A zero vector on these unknowns (own block only, accumulated, the owner flags of
  // the put/get profiles). Local.
  std::unique_ptr<VX_DomainVectors<double>> NewVector() const;
  // The coil's unit source values S on these unknowns: the line integrals (method 0),
  // else the solution of the equation for the coil's right-hand side. A solve that
  // does not converge keeps its best iterate and warns in "check" and "stderr" naming
  // the potential number and the coil. Collective for methods 1 and 2.
  std::unique_ptr<VX_DomainVectors<double>> UnitSourceValues(const VX_COIL& coil);
  // Methods 1 and 2: S from the equation's load vector, which the caller has filled
  // with the coil's right-hand side (partial sums on shared edges); reported as
  // UnitSourceValues reports. Collective.
  std::unique_ptr<VX_DomainVectors<double>> SolveLoaded(const VX_COIL& coil);

  int number;
  int method;
  cg_iteration record{};
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> matrices;  // methods 1, 2
  std::unique_ptr<VX_DomainEquations<double>> equation;          // methods 1, 2
  VX_DomainVectors<double>* vector = nullptr;  // the equation's load vector (not owned)
};

// Method 0 values of one coil: for every own-mesh edge with a Bn-source unknown, the
// line integral of the coil's A along the edge (current one-dimensional rule), stored
// at the unknown's first position of S; S is then marked accumulated.
void coil_edge_line_integrals(const VX_COIL& coil, VX_BnSourcePotentials& potentials,
                              VX_DomainVectors<double>& S);
// The line integral (Wb) of the coil's vector potential at unit amplitude along edge
// `edge` of the mesh (from its start to its end node) by the given 1-d rule.
double coil_A_on_edge(const VX_COIL& coil, const VX_PrimitiveMesh& mesh, int edge,
                      const GaussRule& rule);
// The sum over the coils of the sources of amplitude x coil_A_on_edge with the current
// one-dimensional rule; the other source kinds add nothing.
double source_A_on_edge(const VX_FieldSources& sources, const VX_PrimitiveMesh& mesh, int edge);

// The A-source unknowns of potential number k on one mesh: every edge of the layer
// elements (reduced-region elements with an interface edge) that touch interface k,
// and the periodic partners of those edges.
class VX_A_SourceMeshPotentials : public VX_EdgePotentials {
 public:
  // The facet integrals of one coil over the faces of interface k, per facet: the
  // surface term sourceLoad_i = integral of (n x W_i) . H_s, the right-hand side of the
  // Bn-source fit (methods 1 and 2) and, when asked, of the regularisation,
  // regularizationLoad_j = integral of (n x grad_s N_j) . B_s. Each point evaluates the
  // coil once (A and B together for method 2). Sized once for the interface's largest
  // face.
  class ElementIntegrator : public VX_2dElementIntegrator<VX_SolidFacetRef> {
   public:
    ElementIntegrator(const VX_COIL& coil, int method, bool regularization, int maxEdges,
                      int maxNodes);
    void Clear() override;
    void AddPoint(double xi, double eta, double weight) override;

    std::vector<double> sourceLoad;
    std::vector<double> bnLoad;              // empty for method 0
    std::vector<double> regularizationLoad;  // empty unless asked for
    // The sum of the magnitudes of the regularisation terms integrated so far.
    double regularizationMagnitude = 0.0;
    long long points = 0;

   private:
    const VX_COIL& coil;
    int method;
    VX_FacetPoint point;
  };

  // The layer volume term of one solid: F_i = integral of curl W_i . curl A_h / mu0,
  // A_h the edge field of the source values S on the solid's Bn-source edges (signed).
  class A_SourseElementVectorBySolid : public VX_3dElementIntegrator<VX_MetricSolidRef> {
   public:
    explicit A_SourseElementVectorBySolid(int maxEdges);
    // The signed source values of the bound solid's edges, then the integration.
    void Integrate(const VX_MetricSolidRef& solid, VX_MeshPotentials& bnPotentials,
                   const VX_Vector<double>& S);
    void Clear() override;
    void AddPoint(double xi, double eta, double zeta, double weight) override;

    std::vector<double> F;

   private:
    std::vector<double> values;  // s_m times the source value of edge m
  };

  VX_A_SourceMeshPotentials(VX_Mesh* mesh, int number);

  int CreatePotentials() override;
  // The positions of the analysis unknowns of the A-source edges (the first variable of
  // each), as a sparse profile over the analysis potentials' blocks. Kept here.
  VX_BlockVectorProfile* SourceVectorProfile(VX_MeshPotentials* analysisPotentials) override;

  int number;

 private:
  std::unique_ptr<VX_BlockVectorProfile> sourceProfile;
};

// The source unknowns of one potential number on the mesh set: its A-source edges, its
// Bn-source potentials, its regularisation (with the regularisation switch on, until
// released) and the per-step source vector. Its domain vector profile lists
// the analysis unknowns of the A-source edges, the profile of every coil load vector.
class VX_A_SourceMeshSetPotentials : public VX_MeshSetPotentials {
 public:
  VX_A_SourceMeshSetPotentials(VX_MeshSet* meshSet, int number);
  ~VX_A_SourceMeshSetPotentials() override;

  // The source unknowns are never renumbered.
  void Renumber() override {}
  int IsSourceSystem() override { return 1; }
  void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) override;
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;

  // Makes the per-step source vector on the Bn-source unknowns, accumulated, zero.
  void MakeSourceVector();

  // The coil's load vector L and unit source values S per unit amplitude, into the
  // coil (its loadVector with a copy of this entry's domain vector profile, and its
  // unitSourceValues): L_i = -(integral over interface k of (n x W_i) . H_s) + the layer
  // term (1/mu0) integral of curl W_i . curl A_h + the regularisation correction. L
  // stays distributed (partial sums on shared unknowns), S is accumulated. The
  // Bn-source and regularisation solves are collective: every process calls this for
  // the same coils in the same order, also without a face of the interface. Timed by
  // its stop-watch.
  void AssembleLoadVector(VX_COIL& coil, VX_MeshSetPotentials* meshSetPotentials);

  // The CPU seconds of the parts of the last AssembleLoadVector (the benchmark's figures)
  // and its number of facet points, at each of which the coil was evaluated once.
  struct LoadVectorTimes {
    double facets = 0.0, regularizationSolve = 0.0, sourceValues = 0.0, layer = 0.0;
    long long facetPoints = 0;
  };

  int number;
  LoadVectorTimes lastTimes;
  // Remembered by AssembleLoadVector (not owned).
  VX_MeshSetPotentials* meshSetPotentials = nullptr;
  VX_COIL_RegularizationPotentials* regularizationPotentials = nullptr;
  std::unique_ptr<VX_BnSourcePotentials> bnPotentials;
  std::unique_ptr<VX_COIL_Regularization> regularization;
  std::unique_ptr<VX_DomainVectors<double>> sourceVector;  // null until made
};

// The source potentials of the coils, one entry per potential number 1 to the number
// of potential regions, made by the field sources when a coil was read. As the
// potential layer's source set it gives, for an interface edge, its Bn-source
// potential and the per-step source vector.
class VX_A_SourcePotentialsSet : public VX_ASourcePotentials, public VX_SharedSourcePotentials {
 public:
  // Builds every entry, tracing the steps in "check"; with the regularisation switch on,
  // each entry's regularisation and its equation, until an entry finds no
  // regularisation unknown on any process, which switches regularisation off for the
  // later entries and the run. The regularisations get facets (not owned, may be null).
  // Collective.
  VX_A_SourcePotentialsSet(VX_MeshSet* meshSet, const SourceAnalysis& settings,
                           const VX_RegularizationFacets* facets = nullptr);
  ~VX_A_SourcePotentialsSet() override;

  int Count() const { return static_cast<int>(potentials.size()); }
  // Entry of potential number k (1-based); null outside 1 .. Count().
  VX_A_SourceMeshSetPotentials* Entry(int k) const;

  // Sets the equations of the regularisations that exist (with unknowns) once more.
  // Collective.
  void SetEquations();
  // Deletes every entry's regularisation.
  void ReleaseRegularizations() override;
  // The per-step source vectors: made once, zeroed per step. Local.
  void MakeSourceVectors() override;
  void ZeroSourceVectors() override;
  // The container's questions: bind_coil_source_potentials and
  // refuse_integration_beyond_model for a coil (a source of the coil kind), and
  // calculate_COIL_inductances.
  void BindCoil(VX_FieldSource& coil) const override;
  void CalculateInductances(VX_FieldSources& sources, double regionFactor,
                            FILE* output) const override;
  // Per entry the "Edge potentials on Potential Interfaces" banner and the Bn-source
  // edge table, then "\n\n". Local.
  void PrintInterfacePotentials(VX_TextFile* file);

  VX_MeshPotentials* SourcePotentials(int k, int meshNumber) override;
  const VX_Vector<double>* SourceValues(int k, int meshNumber) override;

  // The regularisation switch: the run's, until an entry found no unknowns.
  bool regularization = false;
  // The own domain mesh (null on a process without a domain).
  const VX_Mesh* ownMesh = nullptr;

 private:
  std::vector<std::unique_ptr<VX_A_SourceMeshSetPotentials>> potentials;
};

// Binds the coil to the entry of its potential number. A coil whose number has no
// entry (larger than the number of potential regions, or a model without reduced
// regions) stops the run with a message naming its SERIES_NO and the number; every
// process sees the same set and coils, so all stop together.
void bind_coil_source_potentials(VX_COIL& coil, const VX_A_SourcePotentialsSet& set);

// Stops the run when a conductor of the coil with an integration record (the conductors
// whose forces and J . A inductances the tables give) that turns about an axis (arcs,
// loops, the turns of RECT and RACE) has its centre in the model and a corner of its
// divisions outside it: a plane of symmetry or a periodic face then cuts the coil, and
// the conductor would mix the whole coil's own share with the model's share of the
// solved field. A conductor whose centre lies outside the meshes (a full model whose
// mesh ends inside the coil's extent) is left as it is. The message names the coil's
// SERIES_NO, the card and its line, the centre, a point outside and what to write
// instead. mesh is the own domain mesh (null on a process without a domain).
// Collective: every process sees the same coils, so all stop together.
void refuse_integration_beyond_model(const VX_COIL& coil, const VX_Mesh* mesh);

template <class Visit>
void for_interface_faces(VX_Mesh* mesh, int k, Visit visit) {
  if (!mesh || !mesh->potentialInterfaces || k < 1 || k > mesh->potentialInterfaces->Count())
    return;
  const VX_PotentialInterface& interface = mesh->potentialInterfaces->Interface(k);
  for (int f = 0; f < interface.faces.Count(); ++f) {
    const VX_InterfaceFace& face = interface.faces[f];
    visit(VX_SolidFacetRef(face.solid, face.facet, face.faceNumber, mesh));
  }
}
