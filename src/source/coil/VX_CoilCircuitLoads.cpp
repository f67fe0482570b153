#include <cfloat>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Function.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/block/VX_BlockVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_Potentials.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/regional/VX_ELMCUR.h"

namespace {

// The coil's unit source value on an edge of the own mesh: its Bn-source potential's
// variable read in the coil's unit source values (of several variables the last one
// counts), 0 when the edge has none.
double unit_source_value(VX_MeshPotentials& bnOwn, const VX_BlockVector<double>& S, int edge) {
  int count = 0;
  const VARIABLE* v = bnOwn.EdgePotential(edge).Variables(count);
  double value = 0.0;
  for (int k = 0; k < count; ++k) {
    if (v[k].position >= 0) value = S.Get(v[k].position);
  }
  return value;
}

// w at the field unknowns of every potential-interface edge of the own mesh: the coil's
// unit source value of the edge.
void fill_interface_values(const VX_COIL& coil, VX_MeshPotentials& own, VX_BlockVector<double>& w) {
  VX_MeshPotentials* bnOwn = coil.sourcePotentials->bnPotentials->OwnMeshPotentials();
  const VX_BlockVector<double>* S = coil.unitSourceValues->Own();
  const VX_EdgeElementArray& edges = *own.mesh->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (!(edges[e].flags & VX_EdgeElement::InterfaceKindMask)) continue;
    int count = 0;
    const VARIABLE* v = own.EdgePotential(e).Variables(count);
    if (count == 0 || v[0].position < 0) continue;
    const double value = bnOwn && S ? unit_source_value(*bnOwn, *S, e) : 0.0;
    for (int k = 0; k < count; ++k) {
      if (v[k].name == magnetic_variable_name && v[k].position >= 0) w.At(v[k].position) = value;
    }
  }
}

}  // namespace

void VX_FieldSources::MakeCoilLoadVectors(VX_MeshSetPotentials* meshSetPotentials) {
  VX_CHECK(meshSetPotentials && meshSetPotentials->domainVectorProfile && inductance);
  VX_VectorPutGetProfiles* lists = meshSetPotentials->vectorPutGetProfiles.get();
  VX_DomainVectors<double> w(meshSetPotentials->domainVectorProfile.get(), nullptr,
                             lists ? lists->Dependences() : nullptr);
  VX_MeshPotentials* own = meshSetPotentials->OwnMeshPotentials();
  for (int i = 0; i < Count(); ++i) {
    if (Source(i)->typeCode != coil_source) continue;
    const auto& coil = static_cast<const VX_COIL&>(*Source(i));
    w.Zero();
    if (own && own->mesh && w.Own() && coil.sourcePotentials && coil.unitSourceValues)
      fill_interface_values(coil, *own, *w.Own());
    w.SetAccumulated(true);
    for (int j = 0; j <= i; ++j) {
      const VX_FieldSource* other = Source(j);
      if (other->typeCode != coil_source) continue;
      if (static_cast<const VX_COIL*>(other)->PotentialNumber() != coil.PotentialNumber()) continue;
      // Every process forms the product, also one whose coil j has no load vector.
      const double product = other->loadVector ? other->loadVector->Dot(w) : global_sum(0.0);
      (*inductance)(i, j) -= product;
    }
  }
}

void VX_FieldSources::SetCoilFluxLinkages(double t, const VX_DomainVectors<double>& solution,
                                          const VX_DomainVectors<double>* derivative,
                                          VX_MeshPotentials* own, const VX_StepDifference* steps) {
  // A meshed conductor's own field is in the solution: its linkage is its load times the
  // solution, whatever else drives the model. Outside a circuit its load is that of its
  // section current I at amplitude a, so the conductor carries a I amperes, and its flux
  // linkage and voltage are those of one turn: the load's figures over I (the same
  // energy a I Psi / 2 and power V a I). A closed conductor (I = 0) keeps the load's.
  for (const auto& source : sources) {
    const int code = source->typeCode;
    const bool meshed =
        code == elmcur_source || code == phicoil_source || code == sdefcoil_source;
    if (!meshed || source->inCircuit || !source->circuit) continue;
    const int s = source->index;
    // PHICOIL and SDEFCOIL are driven by their total current already; an ELMCUR by a
    // current density, whose section current names the turn.
    const double current =
        code == elmcur_source ? static_cast<VX_ELMCUR&>(*source).SectionCurrent() : 0.0;
    const double turn = current != 0.0 ? current : 1.0;
    circuit_parm& record = *source->circuit;
    record.current = source->amplitude * turn;
    record.fluxLinkage = source->LoadDot(solution, own) / turn;
    record.voltage = ((resistance ? (*resistance)(s, s) * source->amplitude : 0.0) +
                      (derivative ? source->LoadDot(*derivative, own) : 0.0)) /
                     turn;
  }
  if (!CoilFluxLinkages(readSettings)) return;
  VX_CHECK(inductance && resistance);
  // The rate of every coil's amplitude: its circuit's for a series, else its time
  // function's (none: a constant amplitude, or cos(omega t) at an AC phase).
  const double omega = readSettings.frequency->AngularFrequency();
  std::vector<double> rates(sources.size(), 0.0);
  for (const auto& source : sources) {
    if (source->typeCode != coil_source || !source->circuit) continue;
    double& rate = rates[static_cast<size_t>(source->index)];
    if (source->inCircuit) {
      rate = source->circuit->dIdt;
    } else if (derivative && SteadyAc(*source)) {
      rate = -omega * std::sin(omega * t);
    } else if (derivative && source->timeEvolution && source->timeEvolution->function) {
      rate = time_derivative(*source->timeEvolution->function, t, steps);
    }
  }
  for (const auto& source : sources) {
    if (source->inCircuit || !FormsFluxLinkage(*source)) continue;
    const int s = source->index;
    double flux = 0.0, voltage = (*resistance)(s, s) * source->amplitude;
    for (const auto& other : sources) {
      if (other->typeCode != coil_source) continue;
      const double l = inductance->Value(s, other->index);
      flux += l * other->amplitude;
      voltage += l * rates[static_cast<size_t>(other->index)];
    }
    flux += source->LoadDot(solution, own);
    if (derivative) voltage += source->LoadDot(*derivative, own);
    circuit_parm& record = *source->circuit;
    record.current = source->amplitude;
    record.zeroCurrent = SteadyAc(*source)
                             ? 4 * DBL_EPSILON * std::fabs(omega * t)
                             : time_evolution_zero_level(t, source->timeEvolution, {});
    record.dIdt = rates[static_cast<size_t>(s)];
    record.fluxLinkage = flux;
    record.voltage = voltage;
  }
}
