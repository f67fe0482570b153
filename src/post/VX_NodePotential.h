#pragma once

#include <complex>

#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "domain/VX_PotentialField.h"
#include "potential/VX_UnknownValues.h"

class VX_PostField;
struct VX_PotentialSettings;

// The electric scalar potential V (volts) of the A-phi formulation at a node of the own
// domain mesh, from the step's solution bound in the field: the coefficient-weighted sum
// of the solution values of the node potential's variables; 0 for a node without a
// potential (outside every phi region, or any node when the meshes have edge unknowns
// only, edge_only_option of the field's potential settings). Reads through the field's
// accessor, made once
// per output step: nothing is allocated per call. A steady-current analysis fails a
// consistency check: its system is not symmetric, and the run refuses it at input.
// Local.
double V_at_a_node(const VX_PostField& field, const VX_ItemRef& node);
// The phasor of V (volts) at a node of the own domain mesh in an AC solution: the node
// potential of the own mesh's potentials evaluated on the own block of the complex
// solution; 0 when the meshes have edge unknowns only (edge_only_option of settings).
// Local.
std::complex<double> V_at_a_node(VX_MeshPotentials& potentials,
                                 const VX_Vector<std::complex<double>>& block,
                                 const VX_ItemRef& node, const VX_PotentialSettings& settings);

// The own mesh's AC solution as the face field of a surface impedance reads it: edge
// values, and node values through V_at_a_node by the run's potential settings. All
// three are borrowed.
class VX_ComplexSolutionValues : public VX_ComplexItemValues {
 public:
  VX_ComplexSolutionValues(VX_MeshPotentials& potentials,
                           const VX_Vector<std::complex<double>>& block,
                           const VX_PotentialSettings& settings)
      : potentials(potentials), block(block), settings(settings) {}
  std::complex<double> EdgeValue(int edge) const override;
  std::complex<double> NodeValue(int node) const override;

 private:
  VX_MeshPotentials& potentials;
  const VX_Vector<std::complex<double>>& block;
  const VX_PotentialSettings& settings;
};

// The own mesh's unknowns at one phase sample of an AC run as the face field of a
// surface impedance reads them: with the sample's solution v = Re(a e^(j phi)) and its
// time derivative w = Re(j omega a e^(j phi)) bound in the field, the complex value
// Re(a e^(j phi)) + j Im(a e^(j phi)) = v - j w / omega of each item, so that every
// sample reads its own phase of the phasors a. Borrows the field; omega in 1/s. Local.
class VX_PhaseSolutionValues : public VX_ComplexItemValues {
 public:
  VX_PhaseSolutionValues(const VX_PostField& field, double omega);
  std::complex<double> EdgeValue(int edge) const override;
  std::complex<double> NodeValue(int node) const override;

 private:
  // The own entries of the solution and of its derivative; read only when an item is.
  const VX_PotentialField::Entry* value = nullptr;
  const VX_PotentialField::Entry* rate = nullptr;
  double omega;
  const VX_PotentialSettings& settings;  // the field's
};
