#pragma once

#include <complex>

#include "source/core/VX_FieldSource.h"

class VX_FieldSources;
class VX_Mesh;
class VX_TextFile;
template <class T>
class VX_Vector;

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

// A fixed-current surface (SUFCUR, type code 3): the current through the facets of
// SURFACE_MAT_ID, which must be gap facets. It owns one unknown of the system and adds
// the phasor of its time function there to every AC right-hand side. Making one
// switches the magnetic unknowns to edges and nodes (edge_only_option 0).
class CURRENT_FIX_SURFACE : public VX_FieldSource, public VX_PotentialAssigned {
 public:
  static constexpr int variable_name = 3;

  CURRENT_FIX_SURFACE();

  // Reads the SUFCUR card (already in CARD_INPUT.line). A static analysis without steps
  // that is not a steady-current analysis refuses it.
  void Read(VX_TextFile* input, const SourceAnalysis& settings);

  VX_PotentialRef PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                 int numDomains) const override;
  void ResetPotentialIndex() override;
  // Adds a new unknown (numVariables + 1) to the own mesh potentials as the source's
  // potential, after checking that the surface is made of gap facets whose node pairs
  // are not both conductor nodes (input errors naming SURFACE_MAT_ID and the facet or
  // node pair). Returns the new numVariables; position is not used.
  int AssignPotential(int position, VX_MeshPotentials* own) override;
  // b[position of the own variable] += A e^(i theta), the phasor of the time function;
  // nothing without a time function or before AssignPotential, and nothing on a process
  // other than the first, so that the system holds the phasor once. b is the own
  // domain's vector or a domain vector whose own block is taken.
  void AddToRightHandSide(VX_Vector<std::complex<double>>& b) const override;

  double CURRENT = 1.0;  // A; 0 on the card is stored as 1
  int option = 0;        // the optional seventh value of the card
  // The mesh potentials that hold the own unknown (borrowed at AssignPotential).
  VX_MeshPotentials* potentials = nullptr;

 protected:
  void StorePotentialIndex(int index) override { ownPotentialIndex = index; }

 private:
  // The surface must consist of gap facets, and no gap element of it may join two
  // distinct conductor nodes (node state bit Conductor); both stop the job naming them.
  void CheckGapSurface(const VX_Mesh& mesh) const;
  void CheckGapNodePairs(const VX_Mesh& mesh) const;
};

// The EPOTSUF and SUFCUR entries of the SOURCE block: make the source, add it and read
// it.
void read_epotsuf_card(VX_FieldSources& sources, VX_TextFile* input);
void read_sufcur_card(VX_FieldSources& sources, VX_TextFile* input);
