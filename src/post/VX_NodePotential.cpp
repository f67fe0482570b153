/*
 * Evaluates the scalar potential at nodes, and edge and node unknowns as complex numbers, by
 * combining an item's potential with the solution block of the process's own mesh. The step-bound
 * lookups go through the entry at index process_rank of the field's accessors, the AC ones through
 * potentials and a block handed in. Node lookups test edge_only_option before touching a node
 * potential, so a run without node unknowns yields 0.
 */
#include "post/VX_NodePotential.h"

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "mesh/core/VX_Mesh.h"
#include "post/VX_PostField.h"
#include "potential/VX_MeshPotentials.h"

double V_at_a_node(const VX_PostField& field, const VX_ItemRef& node) {
  VX_CHECK_MSG(!field.analysisType.steadyCurrent,
               "no node potential of a steady-current analysis (refused at input)");
  // Edge unknowns alone: no node carries a potential.
  if (field.potential.edge_only_option) return 0.0;
  const VX_PotentialField::Accessor& solution = field.field.accessors[0];
  // The entry below is picked by rank while node.index counts within its own mesh, so a node of
  // another mesh would read an unrelated potential.
  VX_CHECK(node.mesh && node.mesh->meshNumber == process_rank);
  VX_CHECK(process_rank < static_cast<int>(solution.entries.size()));
  const VX_PotentialField::Entry& own = solution.entries[static_cast<size_t>(process_rank)];
  VX_CHECK(own.potentials && own.block);
  return potential_value(own.potentials->NodePotential(node.index), *own.block);
}

std::complex<double> V_at_a_node(VX_MeshPotentials& potentials,
                                 const VX_Vector<std::complex<double>>& block,
                                 const VX_ItemRef& node, const VX_PotentialSettings& settings) {
  if (settings.edge_only_option) return 0.0;
  VX_CHECK(node.mesh && node.mesh == potentials.mesh);
  return potential_value(potentials.NodePotential(node.index), block);
}

std::complex<double> VX_ComplexSolutionValues::EdgeValue(int edge) const {
  return potential_value(potentials.EdgePotential(edge), block);
}

std::complex<double> VX_ComplexSolutionValues::NodeValue(int node) const {
  return V_at_a_node(potentials, block, VX_ItemRef{node, potentials.mesh}, settings);
}

VX_PhaseSolutionValues::VX_PhaseSolutionValues(const VX_PostField& field, double omega)
    : omega(omega), settings(field.potential) {
  VX_CHECK(omega > 0.0);
  const VX_PotentialField::Accessor* accessors = field.field.accessors;
  const size_t own = static_cast<size_t>(process_rank);
  // Without an own entry in both accessors the pointers stay null and construction still succeeds;
  // the checks fail only once a value is read.
  if (own < accessors[0].entries.size() && own < accessors[1].entries.size()) {
    value = &accessors[0].entries[own];
    rate = &accessors[1].entries[own];
  }
}

std::complex<double> VX_PhaseSolutionValues::EdgeValue(int edge) const {
  VX_CHECK(value && value->potentials && value->block && rate->potentials && rate->block);
  // For a = 3 + 4j at phase 0, v = 3 and w = -4 omega, so -w / omega = 4 and the result is 3 + 4j
  // again.
  return {potential_value(value->potentials->EdgePotential(edge), *value->block),
          -potential_value(rate->potentials->EdgePotential(edge), *rate->block) / omega};
}

std::complex<double> VX_PhaseSolutionValues::NodeValue(int node) const {
  // Tested ahead of the pointer checks, so an edge-only run gets 0 even where no entry was found.
  if (settings.edge_only_option) return 0.0;
  VX_CHECK(value && value->potentials && value->block && rate->potentials && rate->block);
  return {potential_value(value->potentials->NodePotential(node), *value->block),
          -potential_value(rate->potentials->NodePotential(node), *rate->block) / omega};
}
