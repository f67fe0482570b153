#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "element/VX_ElementRef.h"

class VX_Boundaries;
class VX_CoilFieldAccess;
class VX_FieldSources;
class VX_MagneticProperty;
class VX_PlaneSurfaces;
class VX_MagneticSolidProperty;
class VX_PeriodicNodeRows;
class VX_PostField;
struct VX_GeometrySettings;

// The magnetic forces on the nodes of one solid element by virtual work (the Maxwell
// stress of the element's field):
//   F_i = - sum over the Gauss points of dV [ (B (H . grad N_i) + H (B . grad N_i)) / 2
//                                             - (B . H - w) grad N_i ]
// with B from the element's edge values, H and the energy density w from its magnetic
// model. Forces in newtons, three per node of the element in local node order.

// The kernel over an element whose metric is bound: edgeValues are the values (Wb) of its
// edges in local edge order as read (the orientation signs are applied here); with
// atPoints B, H and w are taken at every Gauss point, otherwise once at the element's
// reference centre (MAT_POINTS 0; a path-dependent model always at the Gauss points,
// where its states are). With coils (null: none) the own field of the coils of
// potential-region number `region` is added to B at each point where B is taken: the
// total field of an element of a reduced-potential region. out holds 3 x the element's
// node count. Allocates nothing.
void nodal_force_kernel(const VX_MetricSolidRef& element, const double* edgeValues,
                        const VX_MagneticProperty& model, bool atPoints, double* out,
                        const VX_CoilFieldAccess* coils = nullptr, int region = 0);

// The kernel over an element of the own domain mesh whose metric is bound, from the
// field's bound step: the element's edge values go to edgeValues (EdgeValues of the
// field); in an element of a reduced-potential region the own field of the coils of
// that region is added to the solved one, so that the forces are those of the total
// field, as the flux-density results give it.
void element_nodal_forces(const VX_PostField& field, const VX_MetricSolidRef& element,
                          const VX_MagneticProperty& model, bool atPoints, double* edgeValues,
                          double* out);

// The solid material of an element of a mesh (its property field an id or an index);
// null when the run has no such material.
const VX_MagneticSolidProperty* solid_material(const VX_SolidElementArray& solids,
                                               const VX_SolidElement& solid);
// The index of the element's material in the run's solid material list (the property
// field itself once resolved to an index); -1 without one.
int solid_material_index(const VX_SolidElementArray& solids, const VX_SolidElement& solid);

// The symmetry corrections of the nodal forces of a mesh (three doubles per node) and
// their factors (one int per node, set here): a node on an Ht = 0 plane, then on a
// Bn = 0 plane (boundary byte bits 1 and 0), gets F = 2 (F - (F.n) n) and a doubled
// factor for each such plane that holds it; a node on a potential interface gets F = 0
// and factor 0; with taken (null: none) the nodes where it holds 0 get that instead of
// the interface nodes (the nodes some of whose elements gave no force); in a
// two-dimensional cylindrical
// model (axis2d) a node on the z axis loses Fx and Fy; last, every periodic condition
// applies its own rule. The force of a node in the model is F / factor (nothing for
// factor 0). Plane sets and boundaries may be null. Points lie on planes and the axis
// within the tolerance of geometry.
void nodal_force_symmetry_factors(const VX_Mesh& mesh, const VX_PlaneSurfaces* ht0,
                                  const VX_PlaneSurfaces* bn0, bool axis2d,
                                  const VX_Boundaries* boundaries, double* forces, int* factors,
                                  const VX_GeometrySettings& geometry,
                                  const uint8_t* taken = nullptr);

// What the nodal-force step of a run is asked to do.
struct VX_NodalForceOptions {
  int option = 0;         // NODAL_FORCE_OPTION: 0 every element, 1 non-magnetic ones only
  bool atPoints = false;  // MAT_POINTS not 0
  bool perNode = false;   // FORCE_NODAL negative: node forces divided by their factors
  bool print = false;     // print FORCE_NODAL: the tables go to "output"
  bool axis2d = false;    // two-dimensional cylindrical model
  bool thinShares = false;  // not static: thin-conductor facets take shares (SMAT rows)
  bool sliding = false;     // stator and rotor meshes with sliding faces (DISPLACEMENT 2)
  // The source-region currents whose Lorentz force the sliding meshes' rows take along
  // with the conductors' (borrowed; may be null).
  const VX_FieldSources* sources = nullptr;
};

// The nodal forces of one output step and their sums: the total force and torque (about
// the origin) of the model, the force and torque of every solid material that bears
// force (conducting, magnetic or a magnet), of every thin-conductor face material in a
// run that is not static and, with sliding meshes, of each mesh's sliding face. Each
// process computes the nodes of its own domain mesh; the forces, volume weights and
// region marks of nodes that several domains hold are summed over those domains, and
// the sums are gathered and added in rank order, so every process holds and prints the
// values of the whole model whatever the cut. A node on a periodic face takes the force
// and the volume weight of the elements of the other side too (its partner's, carried
// over by the period), so that a material's and a force region's rows are those of the
// body whether or not it lies on such a face, two bodies meeting at the face sharing the
// node's force by their volumes; where the force-bearing elements of both sides are of
// one material (a body cut by the face) each side keeps its own. The total stays
// the sum over the modelled part, each node with the forces of its own elements.
// Collective: every process makes the same calls (a process without a domain takes part
// with nothing).
class VX_NodalForce {
 public:
  // geometry: the run's tolerance of the symmetry corrections (borrowed).
  VX_NodalForce(const VX_PostField& field, const VX_NodalForceOptions& options,
                const VX_GeometrySettings& geometry);
  ~VX_NodalForce();
  VX_NodalForce(const VX_NodalForce&) = delete;
  VX_NodalForce& operator=(const VX_NodalForce&) = delete;

  // One step: the element kernels summed at the nodes, the symmetry factors, the total,
  // the node forces turned by the motion of their mesh, the material shares and, with
  // print, the table "Total NODAL Forces and Torques" and the force-region table.
  // Elements of reduced-potential regions and the nodes on potential interfaces are
  // left out, except in a run with coils: there a reduced element with a node of a
  // force-bearing element gives the forces of the total field (the coils' own added),
  // and a node takes part when every element around it gave its forces, on an interface
  // or not, so that a body's force is the same whatever potential the air around it
  // carries.
  void force_symmerry();
  // Shares each node force out to the elements of force-bearing materials around the
  // node by volume (divided by the node's factor), summing per material.
  void force_to_regions();
  // The table "Total NODAL Forces and Torques"; the sliding meshes' rows are negated in
  // place as they are printed.
  void PrintTable(FILE* file);

  // The own domain mesh (null on a process without a domain).
  const VX_Mesh* Mesh() const;
  // The area (m^2) of every facet of the own mesh that is a thin conductor, by facet
  // index, as the material shares took it; empty in a static analysis.
  const std::vector<double>& FacetAreas() const { return facetAreas; }

  std::vector<double> nodal_forces;          // 3 per own node (N)
  std::vector<double> forces_to_v_elements;  // 3 per own solid element (N)
  // 3 per thin-conductor facet of the own mesh, in facet order (N); empty in a static
  // analysis.
  std::vector<double> forces_in_thin_conductor_elements;
  // 3 per material (N), solid materials in table order, then face materials.
  std::vector<double> force_to_region;
  std::vector<double> torque_by_force_to_region;  // the same order (N m)
  double total[3] = {};
  double totalTorque[3] = {};
  // Sliding runs: the force and torque of the sliding-face nodes of the stator's mesh
  // (entry 0) and of the rotor's (entry 1), summed over the domains of each, printed
  // negated; the other entries stay 0.
  double meshForce[8][3] = {};
  double meshTorque[8][3] = {};
  // Sliding runs, in the entries of meshForce: not 0 when an element of a magnetic
  // material or a magnet touches a node of the mesh's sliding face (a count of such
  // nodes over its domains). A mesh's row is the virtual work of moving all its other
  // nodes, which deforms the elements along the face: it is the force on the mesh where
  // those elements bear no force of their own. The Lorentz force of the currents in
  // them is added through its nodal loads at the face's nodes; the magnetisation forces
  // of magnetic ones are not, so the table notes the meshes where such elements lie.
  double meshFaceContacts[8] = {};

 private:
  // The volume weight of each own node: the volumes of the force-bearing solids around
  // it and, with thin shares, area x thickness of the thin-conductor facets at it. With
  // bodies, the two values after the weight take each volume times the number of its
  // material (1 + the index of the table row) and times that number squared, so that a
  // node whose force-bearing volume is of one material alone can be told apart.
  void AddVolumeWeights(const VX_Mesh& mesh, double* rows, int width, bool bodies = false);
  // Adds the sums of every process, in rank order, to the own ones' places.
  void GatherSums();
  // In a run with coils whose reduced-potential elements give B: the elements whose
  // kernel is taken (every element of a total-potential region, and a reduced one with
  // a node of a force-bearing element of any domain, unless a coil's conductor passes
  // through it) and the nodes that take part (no element around them on any domain left
  // out). Collective; made again at each step while coils move.
  void MarkCountedElements();

  const VX_PostField& field;
  VX_NodalForceOptions options;
  const VX_GeometrySettings& geometry;
  std::vector<int> factors;     // symmetry factor per own node during a step
  std::vector<double> weights;  // volume weight per own node (m^3)
  std::vector<double> holders;  // domains holding each own node, counted at the first step
  bool holdersCounted = false;
  // Per own solid, 1 where its kernel is taken, and per own node, 1 where the node takes
  // part; both empty where the region rule holds: reduced elements and interface nodes
  // left out.
  std::vector<uint8_t> countedSolids;
  std::vector<uint8_t> takenNodes;
  bool countedMarked = false;
  // The reduced elements touching bodies that are left out because a coil's conductor
  // passes through them (their field is no body's), over all domains.
  int coilCrossings = 0;
  // Per own node, 1 on a node of such an element (empty when there is none).
  std::vector<uint8_t> crossedNodes;
  // The nodal loads of the Lorentz force of the current-carrying elements whose kernel
  // was taken, at the sliding-face nodes of the own mesh (3 per own node, N).
  // Adds them for one element of the own mesh (of nodes) whose metric is bound, from
  // its edge values.
  void AddFaceLorentzLoads(const VX_MetricSolidRef& element, const VX_NodeArray& nodes,
                           const double* edgeValues);

  // Sliding runs: the forces of the own domain's elements alone on its nodes, less the
  // nodal loads of the Lorentz force in those elements at the sliding-face nodes, with
  // their symmetry factors. The per-mesh sums take these: the stator's and the rotor's
  // sliding-face nodes can coincide at rest, and the summed forces would mix the two.
  // A face node's kernel force is the traction across the face on its share of the face
  // plus its share of the body force in the elements around it; a current's Lorentz
  // force there acts on the mesh's own conductor, so it is taken off to leave the
  // traction, whose sum is the force on the whole mesh.
  std::vector<double> ownForces;
  std::vector<double> faceLoads;  // 3 per own node (N), during a step
  bool faceLoadsAdded = false;    // an element of the step gave a load
  std::vector<int> ownFactors;
  std::vector<double> facetAreas;  // area cache per facet of the own mesh (m^2), 0: not yet
  // The periodic partners of the own nodes; null in a run without periodic conditions.
  std::unique_ptr<VX_PeriodicNodeRows> periodicRows;
  // With periodic conditions, the node forces of the own elements alone (3 per own node,
  // N) that the total takes, and their symmetry factors.
  std::vector<double> sectorForces;
  std::vector<int> sectorFactors;
  int solidCount = 0;              // solid materials (the first entries of the tables)
};
