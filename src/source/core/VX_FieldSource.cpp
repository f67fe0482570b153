/*
 * Supplies the shared behaviour of field sources: whether a type takes a load vector or time
 * function, its amplitude, and how its circuit potential is saved and restored. A record stores
 * the variables behind a potential rather than its index, and reading searches the process's own
 * domain for the same variables to find the index in this run. The type code decides whether a
 * source has such a record.
 */
#include "source/core/VX_FieldSource.h"

#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_PotentialRecordFile.h"
#include "source/core/VX_TimeEvolutions.h"

// The vectors are released before the profile, whatever order the members are declared in.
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

// Without a time function the factor is 1.0 at every t, so the source stays constant.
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
  // A source without a circuit gets index -1, the same value a reset stores.
  return mesh_potential_ref(circuit ? circuit->potentialIndex : -1, domainPotentials, numDomains);
}

void VX_FieldSource::ResetPotentialIndex() { StorePotentialIndex(-1); }

// Code 0 means the source has no potential record, so writing and reading both return at once for
// it.
int VX_FieldSource::PotentialRecordCode() const {
  switch (typeCode) {
    case magnet_source:
      return 0;
    case sufcur_source:
      return 16;
    case epotsuf_source:
      return 17;
    default:
      return 18;
  }
}

void VX_FieldSource::WritePotentialIndex(VX_BinaryFile& file,
                                         VX_MeshPotentials* const* domainPotentials,
                                         int numDomains) const {
  const int code = PotentialRecordCode();
  if (code == 0) return;
  file.WriteInt(code);
  file.WriteInt(ID);
  write_potential_variables(file, PotentialIndex(domainPotentials, numDomains));
}

namespace {

// The potential of the owner whose variables are exactly those given, or -1.
int find_potential(const VX_PotentialTables* owner, const std::vector<VARIABLE>& variables) {
  // The match is exact and depends on order: the same variables listed differently, or a
  // coefficient differing in its last bit, do not match. The first match wins.
  if (!owner || !owner->potentials) return -1;
  for (int p = 0; p < owner->potentials->Count(); ++p) {
    int count = 0;
    const VARIABLE* v = VX_PotentialRef{p, const_cast<VX_PotentialTables*>(owner)}.Variables(count);
    if (count != static_cast<int>(variables.size())) continue;
    bool same = true;
    for (int i = 0; i < count && same; ++i) {
      same = v[i].position == variables[static_cast<size_t>(i)].position &&
             v[i].name == variables[static_cast<size_t>(i)].name &&
             v[i].coefficient == variables[static_cast<size_t>(i)].coefficient;
    }
    if (same) return p;
  }
  return -1;
}

}  // namespace

void VX_FieldSource::ReadPotentialIndex(VX_BinaryFile& file,
                                        VX_MeshPotentials* const* domainPotentials,
                                        int numDomains) {
  if (PotentialRecordCode() == 0) return;
  std::vector<VARIABLE> variables;
  // Only the variables are read here, although the writer puts the code and ID before them, so the
  // caller must have consumed both integers already. A negative result stores -1 without a search.
  if (read_potential_variables(file, variables) < 0) {
    StorePotentialIndex(-1);
    return;
  }
  // Only the owner of this reference is used; its index of -1 is a placeholder.
  const VX_PotentialRef own = mesh_potential_ref(-1, domainPotentials, numDomains);
  const int index = find_potential(own.owner, variables);
  if (index < 0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s: the potential of field source SERIES_NO %d is none of the "
              "potentials of this run. Job stops. ****\n",
              file.Name().c_str(), ID);
  }
  StorePotentialIndex(index);
}

VX_PotentialRef mesh_potential_ref(int index, VX_MeshPotentials* const* domainPotentials,
                                   int numDomains) {
  // With one domain every process uses entry 0; otherwise the rank selects it. Rank 2 of 4 domains
  // takes entry 2, while rank 2 with 2 domains gets no owner from here.
  const int own = numDomains == 1 ? 0 : process_rank;
  VX_PotentialRef ref;
  ref.index = index;
  if (domainPotentials && own >= 0 && own < numDomains) {
    ref.owner = domainPotentials[own];
  }
  return ref;
}

// The closing global sum needs every process to call this, even one without a domain vector, which
// contributes zero. Blocks missing on either side are skipped.
double VX_FieldSource::LoadDot(const VX_DomainVectors<double>& v, VX_MeshPotentials* own) const {
  const VX_BlockVector<double>* a =
      loadVector && process_rank >= 0 ? loadVector->GetDomainVector(process_rank) : nullptr;
  const VX_BlockVector<double>* b = process_rank >= 0 ? v.GetDomainVector(process_rank) : nullptr;
  double sum = 0.0;
  for (int k = 0; a && b && k < a->NumBlocks() && k < b->NumBlocks(); ++k) {
    const VX_Vector<double>* x = a->GetBlock(k);
    const VX_Vector<double>* y = b->GetBlock(k);
    if (x && y) sum += x->Dot(*y);
  }
  if (own && b && !slidingLoad.Empty()) sum += slidingLoad.Dot(*own, *b);
  return global_sum(sum);
}
