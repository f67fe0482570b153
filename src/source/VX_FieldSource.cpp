/*
 * Gives the source kinds their shared default behaviour: which of them assemble a load or take a
 * time function, the unit amplitude of a source without such a function, and the link from a
 * source's circuit record to the potentials of the process's own domain.
 */
#include "source/VX_FieldSource.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "potential/VX_MeshPotentials.h"
#include "source/VX_TimeEvolutions.h"

// The vectors are released before the profile, so that none of them outlives the layout it was
// made for.
VX_FieldSource::~VX_FieldSource() {
  sparseLoadVector.reset();
  loadVector.reset();
  vectorProfile.reset();
}

void VX_FieldSource::AssembleLoadVector(VX_MeshPotentials*, double&) { VX_UNSUPPORTED(); }

bool VX_FieldSource::HasLoadVectorAssembly() const {
  return typeCode != sufcur_source && typeCode != epotsuf_source && typeCode != wgmode_source;
}

bool VX_FieldSource::TakesTimeFunction() const {
  return typeCode != elmcur_source && typeCode != sdefcoil_source && typeCode != phicoil_source &&
         typeCode != wgmode_source;
}

double VX_FieldSource::Amplitude(double t, int side) const {
  if (!timeEvolution || !timeEvolution->function) return 1.0;
  return time_evolution_value(t, timeEvolution, side);
}

Phasor VX_FieldSource::AcPhasor() const {
  if (!timeEvolution || !timeEvolution->function) return Phasor{1.0, 0.0, 0.0};
  return timeEvolution->AcPhasor();
}

VX_PotentialRef VX_FieldSource::PotentialIndex(VX_MeshPotentials* const* domainPotentials,
                                               int numDomains) const {
  // An index of -1 stands for no potential, both for a source without a circuit record and after
  // ResetPotentialIndex.
  return mesh_potential_ref(circuit ? circuit->potentialIndex : -1, domainPotentials, numDomains);
}

void VX_FieldSource::ResetPotentialIndex() {
  if (circuit) circuit->potentialIndex = -1;
}

VX_PotentialRef mesh_potential_ref(int index, VX_MeshPotentials* const* domainPotentials,
                                   int numDomains) {
  // With one domain every process uses entry 0; otherwise the rank picks the entry. Rank 5 with 4
  // domains gets a reference that carries the index but has no owner assigned here.
  const int own = numDomains == 1 ? 0 : process_rank;
  VX_PotentialRef ref;
  ref.index = index;
  if (domainPotentials && own >= 0 && own < numDomains) {
    ref.owner = domainPotentials[own];
  }
  return ref;
}
