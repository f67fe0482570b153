#pragma once

#include <memory>
#include <vector>

#include "element/VX_ElementIntegrator.h"
#include "element/VX_ElementVector.h"
#include "element/VX_SolidMetric.h"
#include "source/core/VX_FieldSource.h"

class VX_A_J_LoadElementVector;
class VX_CurrentRegularization;
class VX_MagneticSolidProperty;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_Phi_J_LoadElementVector;
template <class T>
class VX_BlockVector;

// The index of the material in the solid property list of the run (the value that a
// resolved element's property field holds); -1 when the list does not hold it.
int solid_material_index(const VX_MagneticSolidProperty* material);

// One region of a regional source: every solid element of one material. Holds the
// region's own-domain element list once the mesh set is given. The kinds append what
// they know of the region (its current, its magnetisation).
class VX_SolidElementRegion {
 public:
  // The region of the material (not owned) at its index in the solid property list.
  VX_SolidElementRegion(VX_MagneticSolidProperty* material, int materialIndex);
  VX_SolidElementRegion(const VX_SolidElementRegion&) = delete;
  VX_SolidElementRegion& operator=(const VX_SolidElementRegion&) = delete;
  virtual ~VX_SolidElementRegion() = default;

  // Keeps the mesh set (not owned) and its number of domains.
  virtual void SetMeshSet(VX_MeshSet* set);
  // The own domain's elements of the region's material, in index order.
  void BuildElementLists();
  // What the kind computes of its region before the loads (the base has nothing to
  // compute: a consistency failure).
  virtual void CalcPotentials();
  // Adds the region's edge load (the integral of N_e . J over its own-domain elements,
  // J at unit amplitude) into the own-domain block of load through the own domain's
  // potentials, the part on sliding edges into sliding, and returns the loss (integral
  // of |J|^2 / sigma; 0 with sigma 0) summed over all processes. Collective: every
  // process calls it for every region in the same order, also without elements.
  double AssembleA_J(VX_MeshPotentials* own, VX_DomainVectors<double>& load,
                     VX_SlidingEdgeLoad& sliding);
  // Adds the region's node load (the integral of grad N_n . J over its own-domain
  // elements, J uncorrected, at unit amplitude) into block through the node potentials
  // of own. With magnitude, the absolute values of the element terms are added into it
  // alike: the size against which the load's cancellation is judged. Local: nothing is
  // exchanged.
  void AssemblePhi_J(VX_MeshPotentials* own, VX_BlockVector<double>& block,
                     VX_BlockVector<double>* magnitude = nullptr);
  // The current density (A/m2) at unit amplitude at the point last evaluated in the
  // metric of the element. A region without current (the base, a magnet region) fails
  // the check "false".
  virtual void PointCurrentDensity(const VX_MetricSolidRef& element, double* J) const;
  // The element vectors of the two loads, for elements of up to maxUnknowns edges or
  // nodes (owned by the caller). The base ones take J from PointCurrentDensity.
  virtual std::unique_ptr<VX_A_J_LoadElementVector> NewA_J_LoadElementVector(int maxUnknowns) const;
  virtual std::unique_ptr<VX_Phi_J_LoadElementVector> NewPhi_J_LoadElementVector(
      int maxUnknowns) const;

  VX_MagneticSolidProperty* material;  // not owned
  int materialIndex;
  double current = 0.0;       // the card's current value; its meaning is the kind's
  double conductivity = 0.0;  // SIGMA (S/m), >= 0
  std::vector<int> elements;  // own-domain solid indices
  int numDomains = 0;
  VX_MeshSet* meshSet = nullptr;  // not owned
  // The correction of the source's current, when the source has one (not owned).
  const VX_CurrentRegularization* regularization = nullptr;
};

// A node potential phi over the elements of a current source whose gradient is taken
// off the source's current density (J - grad phi), so that the corrected current has
// no charge on the faces between elements.
class VX_CurrentRegularization {
 public:
  virtual ~VX_CurrentRegularization() = default;
  // phi at the local nodes of an own-domain element of the source, one value per node
  // of its type; 0 at a node without a value.
  virtual void ElementValues(const VX_SolidRef& element, double* phi) const = 0;
};

// The load element vector of a current region: entry e is the integral of N_e . J over
// the bound element, with the loss integral beside it.
class VX_A_J_LoadElementVector : public VX_EdgeElementVector<double, VX_MetricSolidRef>,
                                 public VX_3dElementIntegrator<VX_MetricSolidRef> {
 public:
  VX_A_J_LoadElementVector(const VX_SolidElementRegion* region, int maxEdges)
      : VX_EdgeElementVector<double, VX_MetricSolidRef>(maxEdges), region(region) {}

  // The element at position i of the region's own-domain list is bound next.
  virtual void SetListPosition(int) {}
  // Binds the element and, when the region is regularised, takes the regularisation's
  // potential at its nodes.
  void SetElement(const VX_MetricSolidRef& element) override;
  void Clear() override;
  // At the points of the element's rule, in rule order, the shape derivatives come from
  // tables formed once per element type and rule; on a type with constant curls the
  // Jacobian of the element's first point is kept for the others (both the same values
  // to the bit).
  void AddPoint(double xi, double eta, double zeta, double weight) override;
  // J (A/m2) at the point last evaluated in the bound metric: the kind's current
  // density less grad phi of the regularisation when there is one.
  void PointCurrentDensity(double* J);
  // The kind's J at that point, uncorrected: the region's.
  virtual void UncorrectedCurrentDensity(double* J);

  const VX_SolidElementRegion* region;  // not owned
  double loss = 0.0;

 private:
  double phi[kMaxSolidNodes] = {};
  VX_RuleCursor ruleCursor;  // over the bound element's rule
  bool evaluated = false;    // the bound element's metric holds a point
};

// The node load element vector of a current region: entry n is the integral of
// grad N_n . J over the bound element.
class VX_Phi_J_LoadElementVector : public VX_NodeElementVector<double, VX_MetricSolidRef>,
                                   public VX_3dElementIntegrator<VX_MetricSolidRef> {
 public:
  VX_Phi_J_LoadElementVector(const VX_SolidElementRegion* region, int maxNodes)
      : VX_NodeElementVector<double, VX_MetricSolidRef>(maxNodes), region(region) {}

  // The element at position i of the region's own-domain list is bound next.
  virtual void SetListPosition(int) {}
  void SetElement(const VX_MetricSolidRef& element) override {
    VX_NodeElementVector<double, VX_MetricSolidRef>::SetElement(element);
    VX_3dElementIntegrator<VX_MetricSolidRef>::SetElement(element);
  }
  void Clear() override { Zero(); }
  void AddPoint(double xi, double eta, double zeta, double weight) override;
  // J (A/m2) at the point last evaluated in the bound metric: the region's.
  virtual void PointCurrentDensity(double* J);

  const VX_SolidElementRegion* region;  // not owned
};

// A field source made of solid-element regions (magnets and the current kinds). Owns
// its regions, in reading order.
class VX_RegionalSource : public VX_FieldSource {
 public:
  using VX_FieldSource::VX_FieldSource;

  // Gives every region the mesh set and builds their element lists.
  void SetMeshSet(VX_MeshSet* set) override;
  // The first region whose material is the given one, or null.
  VX_SolidElementRegion* FindRegion(const VX_MagneticSolidProperty* material) override;
  bool HasConductiveRegion(const VX_MagneticSolidProperty* material) override;
  // The source's vector profile (the unknowns of its region elements) and its load
  // vector, zero, then every region's edge load; the resistance is the sum of the
  // regions' losses.
  void AssembleLoadVector(VX_MeshPotentials* own, double& resistance) override;
  // A new profile of one block vector profile for the own domain that lists the
  // unknowns of the elements of the regions (owned by the caller); all entries null on
  // a process without a domain (own null).
  std::unique_ptr<VX_DomainVectorProfile> LoadVectorProfile(VX_MeshPotentials* own) const;
  // The node load of the source into the own block of vector: zero, then every
  // region's AssemblePhi_J in order, through the node potentials of own; with
  // magnitude (same layout), the sum of the absolute element terms. Local.
  void RegionLoad(VX_MeshPotentials* own, VX_DomainVectors<double>& vector,
                  VX_DomainVectors<double>* magnitude = nullptr) const;

  std::vector<std::unique_ptr<VX_SolidElementRegion>> regions;
  VX_MeshSet* meshSet = nullptr;  // not owned

 protected:
  // The own-domain block of the load vector, zeroed, over a new profile.
  VX_BlockVector<double>* MakeLoadVector(VX_MeshPotentials* own);
};

// A regional source that carries current (ELMCUR, PHICOIL, SDEFCOIL): its regions
// compute their current before the loads, and the source may carry a regularisation,
// which it owns and lends to every region.
class VX_RegionalCurrentSource : public VX_RegionalSource {
 public:
  using VX_RegionalSource::VX_RegionalSource;

  // Every region's CalcPotentials, in order.
  void CalcPotentials() override;
  using VX_RegionalSource::MakeRegularization;
  // Solves the source's current regularisation and attaches it (collective).
  void MakeRegularization(const SourceAnalysis& settings) override;
  // Takes the regularisation and lends it to every region.
  void AttachRegularization(std::unique_ptr<VX_CurrentRegularization> made);
  // The first region whose material is the element's, or null.
  VX_SolidElementRegion* FindRegionOfElement(const VX_SolidRef& element) const;

  std::unique_ptr<VX_CurrentRegularization> regularization;
};

// The own domain's mesh of the mesh set: slot 0 of a single domain, else the slot of
// this process's rank (null when the process holds none).
VX_Mesh* own_domain_mesh(const VX_MeshSet* set);

// Adds an element vector into a dense array of the own domain's unknowns: for every
// local edge i of the element with a potential, values[position] += s entry_i
// coefficient, s = +1 when bit i of the element's edge directions is set, else -1. The
// entries of sliding edges, which hold no unknown, go to sliding when given.
void add_edge_vector(const VX_SolidRef& element, const double* entries, VX_MeshPotentials* own,
                     double* values, VX_SlidingEdgeLoad* sliding = nullptr);
// The same for a node vector: values[position] += entry_n coefficient over the
// variables of the potential of every local node n (no sign).
void add_node_vector(const VX_SolidRef& element, const double* entries, VX_MeshPotentials* own,
                     double* values);
// Adds the dense values of the own domain's unknowns into the block vector at the
// unknowns its (sparse or full) blocks hold.
void add_dense_to_block_vector(const double* values, VX_BlockVector<double>& block);
