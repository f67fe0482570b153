#pragma once

#include <complex>

#include "source/core/VX_FieldSource.h"

class VX_FieldSources;
class VX_Mesh;
class VX_TextFile;
template <class T>
class VX_Vector;
template <class T>
class VX_DomainVectors;

// The own unknown of a surface source (EPOTSUF, SUFCUR): a potential of the own
// domain's mesh potentials, made by the source's AssignPotential, and the surface
// material whose facets form the surface.
class VX_PotentialAssigned {
 public:
  int ownPotentialIndex = -1;  // -1 until AssignPotential
  int SURFACE_MAT_ID = 0;
};

// An electric potential surface (EPOTSUF, type code 6) of an electrostatic analysis:
// the nodes of the facets of SURFACE_MAT_ID share one variable, a given potential
// (POT_OR_CHARGE 0) or the potential of a surface of given charge (POT_OR_CHARGE 1).
// Charge and potential surfaces are numbered 1, 2 ... apart, in reading order; the
// variable's position is that number, its owner name 4 for a charge and 3 for a
// potential surface.
class ELECTRIC_POTENTIAL_SURFACE : public VX_FieldSource, public VX_PotentialAssigned {
 public:
  static constexpr int potential_variable_name = 3;
  static constexpr int charge_variable_name = 4;

  ELECTRIC_POTENTIAL_SURFACE();

  // Reads the EPOTSUF card (already in CARD_INPUT.line) and numbers the surface among
  // the container's charge or potential surfaces. Only electrostatic analyses take it.
  void Read(VX_TextFile* input, VX_FieldSources& sources);

  VX_PotentialRef PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                 int numDomains) const override;
  void ResetPotentialIndex() override;
  // Gives the source its variable in the own mesh potentials and binds every node of
  // the mesh's facets of SURFACE_MAT_ID to it; returns position unchanged.
  int AssignPotential(int position, VX_MeshPotentials* own) override;

  int POT_OR_CHARGE = 0;
  int surfaceNumber = 0;  // among the charge (or the potential) surfaces, from 1

 protected:
  void StorePotentialIndex(int index) override { ownPotentialIndex = index; }
};

// A fixed-current surface (SUFCUR, type code 3): the current through a cut of the
// conductors, the gap facets of SURFACE_MAT_ID, which split the mesh's nodes and edges
// into a lower and an upper side. The source owns one unknown of the system, the jump
// V of the conductors' node potential across the cut: every upper edge takes the
// unknown of its lower partner (the vector potential is continuous) and every upper
// conductor node the unknown of its partner plus V. The row of V in the conductivity
// matrix is then the current through the cut from the lower to the upper side, and its
// right-hand side the current of the time function: the phasor in AC runs, theta I(t) +
// (1 - theta) I(t - dt) in transient steps. Making one switches the magnetic unknowns to
// edges and nodes (edge_only_option 0). Only AC and transient runs take it, on one
// domain or on domains divided from a whole mesh (METIS or blocks), which keeps the cut
// whole in one domain; the other domains make no V.
class CURRENT_FIX_SURFACE : public VX_FieldSource, public VX_PotentialAssigned {
 public:
  static constexpr int variable_name = 3;

  CURRENT_FIX_SURFACE();

  // Reads the SUFCUR card (already in CARD_INPUT.line). A static or electrostatic
  // analysis, or several domains not divided from a whole mesh, refuse it with the reason.
  void Read(VX_TextFile* input, const SourceAnalysis& settings);

  VX_PotentialRef PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                 int numDomains) const override;
  void ResetPotentialIndex() override;
  // The facets of SURFACE_MAT_ID are the cut.
  bool IsCutFace(int faceMaterialId) const override;
  // Once the mesh potentials are numbered: checks that the surface consists of gap
  // facets of first-order faces (input errors naming SURFACE_MAT_ID and the facet),
  // ties the upper items to their lower partners with the new unknown V on the upper
  // conductor nodes, and numbers the unknowns again; the source's potential is then
  // V alone. A surface that crosses no conductor node stops the job. Nothing on a mesh
  // without gap elements of the surface.
  void TieCutSurface(VX_Mesh& mesh, VX_MeshPotentials& own) override;
  // b[position of V] += A e^(i theta), the phasor of the time function; nothing without
  // a time function or before TieCutSurface. b is the own domain's vector or a domain
  // vector whose own block is taken.
  void AddToRightHandSide(VX_Vector<std::complex<double>>& b) const override;
  // b[position of V] += theta I(t) + (1 - theta) I(t0), I the time function's value
  // (with theta 1 only I(t)); nothing without a time function or before TieCutSurface.
  void AddToTransientRightHandSide(VX_Vector<double>& b, double t0, double t,
                                   double theta) const override;
  // The rate of V in the own block of `rate` (the time derivative of the solution): the
  // jump of the electric potential across the cut; 0 where this domain holds no V.
  double JumpRate(const VX_DomainVectors<double>& rate) const;

  double CURRENT = 1.0;  // A; 0 on the card is stored as 1
  int option = 0;        // the optional seventh value of the card
  // The mesh potentials that hold the own unknown (borrowed at TieCutSurface).
  VX_MeshPotentials* potentials = nullptr;

 protected:
  void StorePotentialIndex(int index) override { ownPotentialIndex = index; }

 private:
  // The surface must consist of gap facets; another facet stops the job naming it.
  void CheckGapSurface(const VX_Mesh& mesh) const;
  // The position of V in the own potentials; -1 before TieCutSurface.
  int JumpPosition() const;
};

// The EPOTSUF and SUFCUR entries of the SOURCE block: make the source, add it and read
// it.
void read_epotsuf_card(VX_FieldSources& sources, VX_TextFile* input);
void read_sufcur_card(VX_FieldSources& sources, VX_TextFile* input);

// At an output step, after the amplitudes are set for its time: every SUFCUR that no
// circuit drives takes as its circuit current the current of its time function, which
// crosses the cut, and as its voltage the jump of the electric potential across the cut
// (the rate of V in `rate`, the solution's time derivative; 0 without one). V lives in
// one domain, so every process must call this: the voltages are summed over them.
void set_surface_current_results(VX_FieldSources& sources, const VX_DomainVectors<double>* rate);
