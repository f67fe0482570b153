#pragma once

#include <cstdio>
#include <vector>

#include "element/VX_ElementRef.h"

class VX_FieldSources;
class VX_Mesh;
class VX_PostField;
struct VX_GeometrySettings;
struct VX_ThinConductorElement;

// The Lorentz force J x B (N) of one solid of the own domain mesh whose metric is bound,
// integrated with the element's Gauss rule: J at each point as J_and_Q_at_a_point forms
// it (the conductor's own current plus the current of its source region), B = curl A
// from the element's edge values (edgeValues in local edge order, as
// VX_PostField::EdgeValues reads them). Returns false, with F = 0, when no current flows
// at a Gauss point of the element (an element outside the conductors and the source
// regions). With nodeShares (3 per node of the element, in local node order) also the
// force's consistent nodal loads, the integrals of N_i (J x B), which sum to F.
// Allocates nothing.
bool JxB_force_in_a_v_element(const VX_MetricSolidRef& element, const double* edgeValues,
                              const VX_PostField& field, const VX_FieldSources* sources, double* F,
                              double* nodeShares = nullptr);

// What the J x B step of a run is asked to do.
struct VX_JxBForceOptions {
  bool print = false;    // print FORCE_J_B: the table goes to "output"
  bool perNode = false;  // FORCE_J_B negative: node forces divided by their factors
  bool nodeOut = false;  // NODE_OUT: the node forces of thin conductors are formed
  bool thin = false;     // not static: thin-conductor facets carry current
  bool axis2d = false;   // two-dimensional cylindrical model
  const VX_FieldSources* sources = nullptr;  // source-region currents; may be null
};

// The J x B forces of one output step: one force per current-carrying solid of the own
// domain mesh, one per thin-conductor facet of the own mesh (with its shares at the
// facet's nodes), their sums per material (solid materials in table order, then face
// materials) and the total, all of the modelled part of the geometry. The material sums
// and the total of every process are gathered and added in rank order, and the node
// forces of nodes on domain borders are summed over the domains that hold them, so every
// process holds and prints the values of the whole model. Borrows the field, which must
// outlive it. Collective: every process makes the same calls.
class VX_JxBForce {
 public:
  // geometry: the run's tolerance of the symmetry corrections (borrowed).
  VX_JxBForce(const VX_PostField& field, const VX_JxBForceOptions& options,
              const VX_GeometrySettings& geometry);
  VX_JxBForce(const VX_JxBForce&) = delete;
  VX_JxBForce& operator=(const VX_JxBForce&) = delete;

  // One step: the forces of the bound solution, with print the table "Total J*B
  // Forces", then the symmetry factors of the node forces (and, with perNode, the node
  // forces divided by them). The table and the sums are formed before the factors.
  void Calculate();
  // The table "Total J*B Forces": a row per current-carrying solid material, in a run
  // that is not static a row per thin-conductor face material, then the total.
  void PrintTable(FILE* file) const;

  // The own domain mesh (null on a process without a domain).
  const VX_Mesh* Mesh() const;
  // Whether solid material k (table index) carries current: a conductor of an analysis
  // with conductor currents or a material of a current source region.
  bool Carries(int k) const;
  // The area (m^2) of every facet of the own mesh by facet index, as the last
  // integration took it (0 for facets that are not thin conductors).
  const std::vector<double>& FacetAreas() const { return facetAreas; }
  // The thin-conductor facets of the own mesh in the order of the entries of
  // forces_in_thin_conductor_elements (facet indices of the own mesh).
  const std::vector<int>& ThinFacets() const { return thinFacets; }

  std::vector<double> nodal_forces;          // 3 per own node (N)
  std::vector<double> forces_to_v_elements;  // 3 per own solid element (N)
  // 3 per thin-conductor facet of the own mesh, in list order (N); empty in a static
  // analysis.
  std::vector<double> forces_in_thin_conductor_elements;
  // 3 per material (N), solid materials in table order, then face materials.
  std::vector<double> force_to_region;
  double total[3] = {};

 private:
  void VolumeConductors(const VX_Mesh& mesh);
  void ThinConductors(const VX_Mesh& mesh);
  void GatherSums();
  void SymmetryFactors();

  const VX_PostField& field;
  VX_JxBForceOptions options;
  const VX_GeometrySettings& geometry;
  int solidCount = 0;  // solid materials (the first entries of force_to_region)
  std::vector<double> facetAreas;
  std::vector<int> thinFacets;
  // The thin-conductor records of the own mesh, parallel to thinFacets.
  std::vector<const VX_ThinConductorElement*> thinRecords;
};
