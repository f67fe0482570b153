#pragma once

#include <memory>

#include "basic/VX_3dVector.h"
#include "source/core/VX_FieldSource.h"

class VX_Coordinate;
class VX_FieldSources;
class VX_TextFile;

// A wave-guide port (type code 7): the facets of the surface material SURFACE_MAT_ID
// are the cross-section of a rectangular (TYPE 1) or coaxial (TYPE 2) guide, and one
// guided mode is given by its kind and indices. The source has no time function and no
// load vector of the assembly; it gives the mode's transverse field pattern, its wave
// impedance and its port vector, kept as its sparse load vector.
class WAVE_GUIDE_MODE : public VX_FieldSource {
 public:
  // The kinds of modes.
  enum ModeKind { te = 0, tm = 1, tem = 2 };
  // A guided mode: rectangular guides have the sides A and B (m) along the x and y axes
  // of the port's system; coaxial guides the inner radius A and the outer radius B.
  struct Mode {
    int kind = te;
    double A = 0.0;
    double B = 0.0;
    int M = 0;
    int N = 0;
  };

  WAVE_GUIDE_MODE();

  // Reads the WGMODE card (already in CARD_INPUT.line) and, for TYPE 1 or 2, its mode
  // card. Out-of-range values are card errors; a mode that has no field pattern (a
  // rectangular TM mode with M or N 0, a coaxial TE or TM mode) is refused at its card.
  void Read(VX_TextFile* input);

  // Whether the source has a mode (TYPE 1 or 2).
  bool HasMode() const { return TYPE == 1 || TYPE == 2; }
  // The transverse field pattern of the mode at the global point p, as a global vector,
  // normalised so that the integral of |h|^2 over the cross-section is 1 (1/m).
  VX_3dVector ModeField(const VX_3dPoint& p) const;
  // The wave impedance (ohm) of the mode at the angular frequency omega (rad/s); sets
  // the evanescent flag (1 below the cut-off, 0 above it; left at the cut-off itself).
  double WaveImpedance(double omega);
  // The port vector over the n unknowns of the own domain's potentials own: for every
  // facet of own's mesh whose face material is SURFACE_MAT_ID, by the facet type's rule,
  // -integral of (W x h) . n dS for each edge function W of the facet and, with node
  // unknowns (the potential settings' edge_only_option 0, settings.edgeOnlyOption), for
  // each grad N_i, added at the facet's unknowns (add_facet_terms); the whole times the
  // source scaling's REGION_FACTOR (settings.regionFactor). The caller owns the sparse
  // vector of the non-zero entries in index order; empty without a mode or port facets.
  // Local.
  std::unique_ptr<SPARSE_VECTOR> PortVector(VX_MeshPotentials& own, int n,
                                            const SourceAnalysis& settings) const;
  // The load-vector phase: the port vector over all the own domain's unknowns becomes
  // the sparse load vector (which the "load_vector" file carries), and one line in
  // report and "check" names the port, its entries and, in an AC analysis, its wave
  // impedance at the analysis frequency. The port has no amplitude and no time
  // function, so no right-hand side takes the vector: the line says that the port
  // drives no field.
  void MakeSparseLoadVector(VX_MeshPotentials* own, const SourceAnalysis& settings,
                            FILE* report) override;

  int SURFACE_MAT_ID = 0;
  const VX_Coordinate* coordinate = nullptr;  // the port's system (not owned)
  int TYPE = 0;
  int MATCHING = 0;
  int evanescent = 0;
  Mode mode;

 private:
  // Sets the evanescent flag from gamma^2 = (omega/c0)^2 - kc^2 and returns beta.
  double PropagationConstant(double omega);
};

// The WGMODE entry of the SOURCE block: makes the source, adds it and reads it.
void read_wgmode_card(VX_FieldSources& sources, VX_TextFile* input);
