#pragma once

#include <memory>
#include <vector>

#include "source/regional/VX_RegionalSource.h"

class VX_FieldSources;
class VX_TextFile;

// One region of an element current: in every element of the region's material a
// current enters through the local face IN_SURFACE and leaves through OUT_SURFACE
// (1-based faces of the element type). The current is `current` amperes per element
// (CURRENT_OP 0) or `current` A/m2 times the area of the element's entry face
// (CURRENT_OP 1). Inside an element J = sum of v_e curl N_e, the edge values v_e the
// element type's face-to-face pattern times the element's current.
class VX_ELMCUR_Region : public VX_SolidElementRegion {
 public:
  VX_ELMCUR_Region(VX_MagneticSolidProperty* material, int materialIndex, int sourceId)
      : VX_SolidElementRegion(material, materialIndex), sourceId(sourceId) {}

  // The edge values of the element, one per edge of its type. An element type without
  // a face-to-face pattern (the 24-edge hexahedron), or without the entry face that a
  // CURRENT_OP 1 region measures, stops the job naming the source, the material and
  // the type.
  void ElementEdgeValues(const VX_SolidRef& element, double* values) const;
  // Stores the edge values of every own-domain element into the source's table, from
  // the region's start on (the table and the start are set by the source).
  void CalcPotentials() override;
  // The values of the element at position i of the own-domain list, in the table.
  const double* TableValues(int i) const;

  std::unique_ptr<VX_A_J_LoadElementVector> NewA_J_LoadElementVector(
      int maxUnknowns) const override;
  std::unique_ptr<VX_Phi_J_LoadElementVector> NewPhi_J_LoadElementVector(
      int maxUnknowns) const override;

  int IN_SURFACE = 1;
  int OUT_SURFACE = 1;
  int CURRENT_OP = 0;
  int sourceId;  // SERIES_NO of the source, for messages
  // The source's edge values of the own domain's region elements (not owned): for the
  // element k of the source's numbering, values[offsets[k]] on, one per edge.
  std::vector<double>* values = nullptr;
  const std::vector<int>* offsets = nullptr;
  int start = 0;  // the source's number of this region's first element
};

// An element current source (type code 1): a prescribed current through every element
// of its regions' materials. It has no time function; its amplitude is 1 or the current
// of the circuit that drives it.
class VX_ELMCUR : public VX_RegionalCurrentSource {
 public:
  VX_ELMCUR();

  // Computes the edge values of every own-domain region element once, contiguously per
  // element, in the order of the regions and of their lists. Local.
  void CalcPotentials() override;
  // A REFINE count n > 0 divides the per-element current of CURRENT_OP 0 regions by
  // 4^n (each level splits an element's cross-section into four); densities keep.
  void ApplyRefinement(int n) override;
  // J (A/m2, unregularised, unit amplitude) and the heat density at a point of an
  // element of a region's material, computed afresh; when several regions share the
  // material the last one's values stay. False, nothing written, outside every region.
  bool CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta, double* J,
                      double* loss) override;
  // The current (A) through the conductor at amplitude 1: per region the sum of the
  // element currents over the entry faces IN_SURFACE that no element of the source leaves
  // through its OUT_SURFACE (the inflow of the region's bars, whatever the mesh and its
  // cut into domains); of the regions the one of largest magnitude (series regions: the
  // first; a go and a return region: each carries it). 0 for a closed conductor, which
  // has no entry. Collective; formed once, after CalcPotentials.
  double SectionCurrent();

  std::vector<double> values;  // the edge values of every region element
  std::vector<int> offsets;    // one per region element: its first value

 private:
  bool sectionCurrentFormed = false;
  double sectionCurrent = 0.0;
  // The metric of CurrentDensity, made at its first call.
  std::unique_ptr<VX_SolidMetric<VX_MetricSolidRef>> pointMetric;
};

// Reads an ELMCUR card (already in CARD_INPUT.line) and its region lines into a new
// source of the container.
void read_elmcur_card(VX_FieldSources& sources, VX_TextFile* input);

// J = s sum of v_e curl N_e at the point last evaluated in the metric, the curls
// computed there.
void edge_value_current(VX_SolidMetric<VX_MetricSolidRef>& metric, int edges, const double* v,
                        double s, double* J);
