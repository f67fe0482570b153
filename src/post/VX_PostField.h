#pragma once

#include "basic/VX_HeapVector.h"
#include "domain/VX_PotentialField.h"
#include "post/VX_ElementFluxDensity.h"

#include <cstdint>
#include <vector>

#include "element/VX_ItemValues.h"

class VX_CoilFieldAccess;
class VX_MeshSet;
class VX_MeshSetPotentials;
struct VX_AnalysisType;
struct VX_PotentialSettings;

// Time derivatives of edges of the own domain mesh that stand in for those read from the
// bound derivative vector: in a stator/rotor run the stored steps hold the slide unknowns
// where the slide surface stands, and a sliding edge that moves with its mesh takes its
// derivative from its own values at the steps of the difference, each through that
// step's links. Per edge of the own mesh, `has` is 1 where `rates` holds its derivative.
struct VX_EdgeRates {
  std::vector<uint8_t> has;
  std::vector<double> rates;
};

// The derivatives of a post field's items: an edge's stand-in where rates (may be null)
// holds one, else the value read gives. Both are borrowed.
class VX_RateValues : public VX_ItemValues {
 public:
  VX_RateValues(VX_ItemValues& read, const VX_EdgeRates* rates) : read(read), rates(rates) {}
  double EdgeValue(int edge) override {
    if (rates && static_cast<size_t>(edge) < rates->has.size() &&
        rates->has[static_cast<size_t>(edge)]) {
      return rates->rates[static_cast<size_t>(edge)];
    }
    return read.EdgeValue(edge);
  }
  double NodeValue(int node) override { return read.NodeValue(node); }

 private:
  VX_ItemValues& read;
  const VX_EdgeRates* rates;
};

// The solution of one output step as the post calculation and its writers read it: the
// potential field over the mesh-set potentials, whose own-domain entry refers to this
// process's mesh potentials, with the step's vectors bound into it, the run's potential
// settings (whether the meshes carry node unknowns), the run's analysis kind (which
// currents the solution carries) and the coils whose field the results add (null:
// none). Borrows the mesh set, the potentials, the settings, the analysis kind and the
// coils, which must outlive it.
class VX_PostField {
 public:
  VX_PostField(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials,
               const VX_FluxDensityOptions& options, const VX_PotentialSettings& potential,
               const VX_AnalysisType& analysisType, const VX_CoilFieldAccess* coils = nullptr);
  VX_PostField(const VX_PostField&) = delete;
  VX_PostField& operator=(const VX_PostField&) = delete;

  // Binds the step's solution and its time derivative (null in static runs: the
  // solution stands in for it). Both must be accumulated.
  void SetVectors(VX_DomainVectors<double>* solution, VX_DomainVectors<double>* derivative);
  // Binds stepRate in place of the bound derivative (on, where there is a step rate) or
  // the derivative SetVectors bound (off).
  void UseStepRate(bool on);

  // B (T) at (xi, eta, zeta) of an element of the own domain mesh whose metric is
  // bound, from the bound solution; the source potential is subtracted where
  // subtract_source says.
  void B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta, double zeta,
                          double* B) const;
  // The values (Wb) B_at_a_local_point reads for the element's edges, in local edge
  // order (Type()->num_edges of them, at most kMaxSolidEdges), for evaluating B at
  // several points of one element with one read of the solution.
  void EdgeValues(const VX_MetricSolidRef& element, double* values) const;
  // EdgeValues with the edges' values taken from ownEdgeValues (VX_OwnEdgeValues of the
  // same solution): the same values.
  void EdgeValues(const VX_MetricSolidRef& element, const double* ownEdgeValues,
                  double* values) const;
  // B (T) at the point from the element's edge values given by EdgeValues.
  static void B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta,
                                 double zeta, const double* edgeValues, double* B);
  // The same at a reference point of the element's type (VX_TypePoints).
  static void B_at_a_reference_point(const VX_MetricSolidRef& element,
                                     const VX_ReferencePoint& point, const double* edgeValues,
                                     double* B);

  VX_MeshSet* meshSet;
  VX_PotentialField field;
  VX_FluxDensityOptions options;
  const VX_PotentialSettings& potential;
  const VX_AnalysisType& analysisType;
  const VX_CoilFieldAccess* coils;
  // The stand-in derivatives of the bound step's sliding edges (null: none), which the
  // Joule heat and the eddy-current density read; borrowed for the step.
  const VX_EdgeRates* edgeRates = nullptr;
  // The rate the transient scheme solved the bound step with (null: none), which the
  // current surfaces read; borrowed for the step.
  VX_DomainVectors<double>* stepRate = nullptr;

 private:
  VX_DomainVectors<double>* solution = nullptr;
  VX_DomainVectors<double>* derivative = nullptr;
};

// The value (Wb) of every edge of the own domain mesh in the solution bound to a post
// field, by edge index, no source potential subtracted: read in one pass at the first
// Get and kept, so that the loops over many elements of one output step read each
// edge's unknowns once between them instead of once per element. Borrows the field;
// the bound solution must stay as it is while the values are kept.
class VX_OwnEdgeValues {
 public:
  explicit VX_OwnEdgeValues(const VX_PostField& field) : field(field) {}
  VX_OwnEdgeValues(const VX_OwnEdgeValues&) = delete;
  VX_OwnEdgeValues& operator=(const VX_OwnEdgeValues&) = delete;

  // The values, owned by this object; null without an own mesh.
  const double* Get();

 private:
  const VX_PostField& field;
  VX_HeapBuffer<double> values;
  bool read = false;
};
