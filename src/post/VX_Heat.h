#pragma once

#include <cstdio>
#include <memory>
#include <vector>

class VX_ElementMaterials;
class VX_FieldSources;
class VX_PostField;

// The Joule heat of one output step: the heat (W) of every solid of the own domain mesh
// from the time derivatives of its unknowns (the element conductivity matrix applied to
// them), the heat of every thin-conductor facet of the own mesh, the heat of the
// conductors that the faces of the own mesh's impedance boundary stand for
// (impedance_boundary_heat), their sums per solid material and per surface material
// over all processes, and the total. Borrows the field, which must outlive it; the
// materials are the run's (current_properties). In an AC run acAngularFrequency is the
// run's omega (1/s): the bound vectors are then a phase sample of the phasors and its
// time derivative, from which the linear impedance faces heat; 0 in other runs. The
// regions of the current sources (may be null, borrowed) that have a conductivity add
// their own heat, the integral of |J|^2 / SIGMA of their current density at the step.
class VX_Heat {
 public:
  explicit VX_Heat(const VX_PostField& field, double acAngularFrequency = 0.0,
                   const VX_FieldSources* sources = nullptr);
  VX_Heat(const VX_Heat&) = delete;
  VX_Heat& operator=(const VX_Heat&) = delete;
  ~VX_Heat();

  // Collective: the heat of the bound step. Every process calls it at the same step;
  // the per-material sums travel in one all-gather and are added in rank order, so
  // every process holds the same sums. The own mesh potentials must be edge vector
  // potentials (the post calculation refuses others before the output steps).
  void Calculate();
  // The table of the step's totals (print_heat_table) into output.
  void PrintTable(FILE* output) const;

  // Per solid of the own mesh in array order, then per thin-conductor facet of the own
  // mesh in facet order (W): the layout of the HEAT block's heat array.
  std::vector<double> values;
  int solidCount = 0;
  // Over all processes (W): per solid material in table order, then per surface
  // material in table order.
  std::vector<double> materialTotals;
  double total = 0.0;

 private:
  const VX_PostField& field;
  double acAngularFrequency;
  const VX_FieldSources* sources;
  std::unique_ptr<VX_ElementMaterials> materials;
  std::vector<double> impedanceHeat;
  std::vector<double> facetHeat;
  std::vector<double> faceMaterialHeat;
  // This process's per-material sums and total, the one all-gather's record.
  std::vector<double> local;
};

// The table "Total Joule heatin loss in regions" of per-material heats laid out as
// VX_Heat::materialTotals (W) with their total: a row per conducting solid material
// (its SIGMA or that of a current source region of it, sources may be null), per
// thin-conductor and per layered-impedance surface material and, with acPhases (the
// phase samples of an AC run), per linear-impedance surface material, then the total;
// only a flush when the total is 0.
void print_heat_table(FILE* output, const std::vector<double>& materialTotals, double total,
                      bool acPhases, const VX_FieldSources* sources);

// Why heat and current density cannot be formed for the own mesh potentials of a
// field: null when they can, else the reason for the job stop (other than edge vector
// potentials carry no eddy current). A field of POTENTIAL 4, which subtracts the source
// potential everywhere, fails a consistency check: the run refuses it at input.
const char* heat_refusal(const VX_PostField& field);
