#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_3dVector.h"
#include "source/regional/VX_RegionalSource.h"

class VX_Coordinate;
class VX_FieldSources;
class VX_TextFile;
struct VX_ElementPoint;
struct VX_RigidMove;
template <class T>
class VX_LinearProperty;

// One entry of an element table of magnetisations.
struct MagnetElementEntry {
  int ELEM_ID;
  double M[3];  // T, in the region's components
};

// One term of a sine distribution.
struct MagnetOrder {
  int ORDER_NO;
  double AMPLITUDE;
};

// The orders, poles and angle of a sine distribution, shared by the regions of a card.
struct MagnetSineDistribution {
  int NO_POLES = 1;
  double ANGLE = 0.0;  // degrees
  std::vector<MagnetOrder> orders;
};

// The three parsed functions MX, MY, MZ of (x, y, z) of an INPUT_TYPE 3 card, shared by
// its regions.
struct MagnetFunctions;

// A magnet region: the elements of one material with a magnetisation M (a flux density,
// T) in the components of the region's coordinate system (radial, tangential, axial in
// a cylindrical one). INPUT_TYPE 0 gives one M, 1 one M per element id, 2 M times a
// sine of the angle of the element centre, 3 the functions of the element centre.
class VX_MagnetElementRegion : public VX_SolidElementRegion {
 public:
  using VX_SolidElementRegion::VX_SolidElementRegion;

  int INPUT_TYPE = 0;
  int COORD_ID = 0;
  const VX_Coordinate* coordinate = nullptr;           // not owned
  double M[3] = {0.0, 0.0, 0.0};                       // INPUT_TYPE 0 and 2
  std::vector<MagnetElementEntry> table;               // INPUT_TYPE 1, in reading order
  std::shared_ptr<const MagnetSineDistribution> sine;  // INPUT_TYPE 2
  std::shared_ptr<const MagnetFunctions> functions;    // INPUT_TYPE 3
};

// A permanent magnet (type code 2): its load vector is the integral of (nu M) . curl N_i
// over the elements of its regions, scaled per step by its amplitude (its time
// function). A magnet answers FindRegion for the materials of its regions.
class VX_MAGNET : public VX_RegionalSource {
 public:
  VX_MAGNET() : VX_RegionalSource(magnet_source) {}

  // The regional SetMeshSet; then every element of an element-table region must have
  // its entry, else the job stops naming the card.
  void SetMeshSet(VX_MeshSet* set) override;
  void AssembleLoadVector(VX_MeshPotentials* own, double& resistance) override;

  int cardNumber = 0;  // of the MAGNET line, for messages
  std::string fileName;
};

// Reads a MAGNET card (already in CARD_INPUT.line) and its data lines into a new source
// of the container.
void read_magnet_card(VX_FieldSources& sources, VX_TextFile* input);

// M (T) of an element of the region, in the region's components; constant over the
// element. An element-table region without an entry for the element gives 0. With
// `back`, the element's rigid move from the mesh as read, a distribution of the element
// centre is taken at the centre's place in the mesh as read.
void magnetization_of_element(const VX_SolidRef& element, const VX_MagnetElementRegion& region,
                              double* M, const VX_RigidMove* back = nullptr);
// M of the element in global components at the global point X (`back` as above, X then
// a point of the mesh as read).
void global_magnetization(const VX_SolidRef& element, const VX_MagnetElementRegion& region,
                          const VX_3dPoint& X, double* M, const VX_RigidMove* back = nullptr);

// The magnetisation of a solved element for the result files: B at the element centre
// from the edge values of the own domain's potentials (their values attached), H from
// the element material's model there; option 1 gives M = B - mu0 H, -1 gives H, any
// other value 0. The metric of the element must be bound.
void magnetization_at_point(const VX_MetricSolidRef& element, VX_MeshPotentials* own, int option,
                            double* M);

// The magnet load element vector: entry i is the integral of (nu M) . curl N_i over the
// bound element, nu the inverse of the material's linear permeability.
class VX_MagnetLoadElementVector : public VX_EdgeElementVector<double, VX_MetricSolidRef>,
                                   public VX_3dElementIntegrator<VX_MetricSolidRef> {
 public:
  VX_MagnetLoadElementVector(const VX_MagnetElementRegion* region, int maxEdges)
      : VX_EdgeElementVector<double, VX_MetricSolidRef>(maxEdges), region(region) {}

  // Binds the element and the rule and takes the element's magnetisation and its
  // material's permeability.
  void SetElement(const VX_MetricSolidRef& element) override;
  void Clear() override { Zero(); }
  void AddPoint(double xi, double eta, double zeta, double weight) override;

  const VX_MagnetElementRegion* region;  // not owned
  const VX_LinearProperty<double>* permeability = nullptr;
  double M[3] = {0.0, 0.0, 0.0};  // of the bound element, region components
};

// Makes the linear magnetic models see the magnets of sources (null: no magnets).
void install_magnetization(const VX_FieldSources* sources);
// The magnetisation of the installed magnets at the point (the run's VX_Magnetization);
// false without magnets or when none covers the element's material. `moveOf`, when not
// null, gives an element's rigid move from its place in the mesh as read, where a
// magnet's load was formed (false for an element that has not moved); it is asked only
// for elements that a magnet holds. The magnetisation of a moved element is that of the
// point's place there, turned with the element.
using VX_MoveOf = bool (*)(const VX_SolidRef& element, VX_RigidMove* move);
bool magnets_at(const VX_ElementPoint& point, double* M, VX_MoveOf moveOf = nullptr);
