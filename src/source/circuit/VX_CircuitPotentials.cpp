/*
 * Gives the currents of voltage-driven supplies a place in the distributed linear system. Each
 * domain creates unknowns for the supplies it needs, expresses every series current as a weighted
 * sum of them, and builds matrix rows that couple them to the field and to one another. The
 * constructor drives this in a fixed order, because each stage reads what the previous ones left:
 * unknowns, vector profile, exchange lists, matrix rows, then the exchange lists of the circuit
 * block. The number of that block lives in the shared system_blocks, is reserved first and is
 * returned if the process ends up without unknowns.
 */
#include "source/circuit/VX_CircuitPotentials.h"

#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSource.h"

namespace {

// The domain matrix profile of the circuit: its own entry is a block row of the
// circuit form, not a symmetric block profile.
class CircuitDomainMatrixProfile : public VX_DomainSymmetricMatrixProfile {
 public:
  using VX_DomainMatrixProfile::SetOwn;
  using VX_DomainSymmetricMatrixProfile::VX_DomainSymmetricMatrixProfile;
};

// The variables of a potential (count 0 for none).
const VARIABLE* variables_of(const VX_Potentials& owner, int index, int& count) {
  count = 0;
  // A negative index marks a missing potential; count is already 0 here, so callers' loops simply
  // do not run.
  if (index < 0) return nullptr;
  VX_PotentialRef ref{index, const_cast<VX_Potentials*>(&owner)};
  return ref.Variables(count);
}

// Finishes a line that the caller has begun: one position and coefficient per variable, then the
// newline, which is written even when the index names no potential.
void print_variables(FILE* stream, const VX_Potentials& owner, int index) {
  int count = 0;
  const VARIABLE* v = variables_of(owner, index, count);
  for (int i = 0; i < count; ++i) {
    std::fprintf(stream, ":  %6d", v[i].position);
    std::fprintf(stream, "  %5.1f", v[i].coefficient);
  }
  std::fputs(" \n", stream);
}

}  // namespace

VX_CircuitMeshPotentials::VX_CircuitMeshPotentials(VX_Circuit* c, VX_MeshPotentials* f, int d)
    : domain(d),
      circuit(c),
      field(f),
      supplyIndices(c->NO_POWER_SUPPLIES),
      seriesIndices(c->NO_SERIES) {
  ownerName = circuit_variable_name;
  mesh = f ? f->mesh : nullptr;
}

int VX_CircuitMeshPotentials::CreatePotentials() {
  const VX_Circuit& c = *circuit;
  // present[s] records whether series s acts on this domain at all; the supply loop below uses it
  // to decide which unknowns are worth having here.
  std::vector<bool> present(static_cast<size_t>(c.NO_SERIES), false);
  for (int s = 0; s < c.NO_SERIES; ++s) {
    const VX_FieldSource& source = *c.series[static_cast<size_t>(s)];
    const VX_DomainVectorProfile* profile = source.VectorProfile();
    const VX_BlockVectorProfile* own = profile ? profile->OwnProfile() : nullptr;
    // A load on the sliding edges of a stator/rotor run reaches the slide unknowns of
    // this domain, which the supply's row couples as well.
    present[static_cast<size_t>(s)] = (own && own->NumEntries() > 0) || !source.slidingLoad.Empty();
  }
  for (const auto& supply : c.supplies) {
    if (!supply->VoltageDriven()) continue;
    const int j = supply->index;
    // Domain 0 takes every voltage-driven supply. Elsewhere one series that is present with a
    // nonzero factor is enough: in domain 3, with present[0] true and C(0, 1) = 2, supply 1 gets
    // an unknown, while a supply whose factors are all 0 for the present series gets none.
    bool needed = domain == 0;
    for (int s = 0; s < c.NO_SERIES && !needed; ++s) {
      needed = present[static_cast<size_t>(s)] && c.C(s, j) != 0.0;
    }
    if (needed) NewPotential(&supplyIndices[j], circuit_variable_name, -1, 1.0);
  }
  // Has to follow the supply loop, since SupplyPosition only finds unknowns that already exist.
  for (int s = 0; s < c.NO_SERIES; ++s) {
    VX_PotentialRef series;
    for (const auto& supply : c.supplies) {
      const int j = supply->index;
      const double coefficient = c.C(s, j);
      // Supplies without an unknown here drop out of the sum. With factors 10, -10 and 5 and a
      // current-driven third supply, the series becomes 10 I_0 - 10 I_1. If nothing remains, the
      // series index is -1.
      if (coefficient == 0.0 || SupplyPosition(j) < 0) continue;
      series = AppendScaled(series, Ref(supplyIndices[j]), coefficient);
    }
    seriesIndices[s] = IsValid(series) ? series.index : -1;
    // Only domain 0 holds all the voltage-driven supplies, so only its sums are complete and may
    // be recorded in the source.
    if (domain == 0) c.series[static_cast<size_t>(s)]->circuit->potentialIndex = seriesIndices[s];
  }
  return numVariables;
}

void VX_CircuitMeshPotentials::CreateUnknowns() {
  Create();
  // MakeDomainVectorProfile takes a missing vector profile as the sign that there are no unknowns,
  // so an empty one must not survive.
  if (numVariables == 0) vectorProfile.reset();
}

int VX_CircuitMeshPotentials::SupplyPosition(int j) const {
  int count = 0;
  const VARIABLE* v = variables_of(*this, supplyIndices[j], count);
  // A supply's potential is its own unknown with factor 1, so the first variable carries the
  // position. No potential, no variables and an unset position all come out as -1.
  return count >= 1 && v[0].position != -1 ? v[0].position : -1;
}

void VX_CircuitMeshPotentials::Print(VX_TextFile* file, int) const {
  FILE* stream = file->Stream();
  const char* stars =
      "****************************************************************************\n";
  std::fputs(stars, stream);
  std::fprintf(stream,
               "*                             Circuit potentials  (%4d)                   *\n",
               domain);
  std::fputs(stars, stream);
  for (const auto& supply : circuit->supplies) {
    if (SupplyPosition(supply->index) < 0) {
      std::fprintf(stream, " Power supply %d  (current driven)\n", supply->PS_ID);
      continue;
    }
    std::fprintf(stream, " Power supply %d  (voltage driven)", supply->PS_ID);
    print_variables(stream, *this, supplyIndices[supply->index]);
  }
  std::fprintf(stream, " FieldSourceIndex = %d\n", circuit->NO_SERIES);
  for (int s = 0; s < circuit->NO_SERIES; ++s) {
    const int index = seriesIndices[s];
    std::fprintf(stream, " potential index %d\n", index);
    if (index < 0) continue;
    std::fprintf(stream, " Field source %d", circuit->series[static_cast<size_t>(s)]->ID);
    print_variables(stream, *this, index);
  }
  std::fflush(stream);
}

// Needs the load vector and load profile of every supply with an unknown here to exist already;
// the check below stops otherwise. Rows are numbered by unknown position, not by supply index.
std::unique_ptr<VX_BlockMatrixProfile> VX_CircuitMeshPotentials::MakeCircuitMatrixProfile(
    int block) const {
  const int n = numVariables;
  if (n == 0) return nullptr;
  const VX_Circuit& c = *circuit;
  VX_PotentialConnection connection(n);
  auto* self = const_cast<VX_CircuitMeshPotentials*>(this);
  // Visits each pair once with j > l, so three supplies give (1,0), (2,0) and (2,1). A pair is
  // skipped only if both its inductance and its resistance are zero; a resistance of 0.1 alone
  // still connects it.
  for (int j = 1; j < c.NO_POWER_SUPPLIES; ++j) {
    if (SupplyPosition(j) < 0) continue;
    for (int l = 0; l < j; ++l) {
      if (SupplyPosition(l) < 0) continue;
      if (c.supplyInductance->Value(j, l) == 0.0 && c.supplyResistance->Value(j, l) == 0.0) {
        continue;
      }
      connection.ConnectAll(self->Ref(supplyIndices[j]), self->Ref(supplyIndices[l]), 0);
    }
  }
  VX_SymmetricMatrixProfile circuitBlock(n);
  circuitBlock.SetFromConnections(connection, 0);

  // A supply whose series have no entries in this domain couples to no field unknown:
  // its row lists none of the field's blocks.
  const VX_BlockVectorProfile* layout = field ? field->VectorProfile() : nullptr;
  VX_CHECK(layout);
  // The list has a null head and takes no node from the pool, which is released as soon as the
  // empty profile has been built.
  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(static_cast<int>(sizeof(SORTED_INT_NODE)));
  SORTED_INT_LIST none = {pool, nullptr};
  VX_BlockVectorProfile empty(*layout, none);
  free_blocked_array_list(&pool);
  // Every row starts as the empty profile and is replaced where a supply has its own entries. With
  // n = 3 and only position 1 filled, the rows are empty, own, empty. The pointers are borrowed,
  // so `empty` must outlive the construction of the block profile.
  std::vector<const VX_BlockVectorProfile*> rows(static_cast<size_t>(n), &empty);
  for (const auto& supply : c.supplies) {
    const int p = SupplyPosition(supply->index);
    if (p < 0) continue;
    VX_CHECK_MSG(supply->loadVector && supply->loadProfile, "vec");
    if (const VX_BlockVectorProfile* own = supply->loadProfile->OwnProfile()) {
      rows[static_cast<size_t>(p)] = own;
    }
  }
  auto profile = std::make_unique<VX_BlockMatrixProfile>(n, rows.data());
  profile->AppendBlock(block, &circuitBlock);
  return profile;
}

// The virtual Create and GetMatrixProfile called here resolve to this class's versions, as a
// further derived class does not exist yet during construction.
VX_CircuitPotentials::VX_CircuitPotentials(VX_MeshSetPotentials* f, VX_Circuit* c)
    : VX_MeshSetPotentials(f->meshSet, nullptr), field(f), circuit(c) {
  Create();
  MakeDomainVectorProfile();
  MakePutGetProfiles();
  GetMatrixProfile();
  MakeCircuitBlockPutGetProfile();
}

VX_CircuitPotentials::~VX_CircuitPotentials() = default;

VX_CircuitMeshPotentials* VX_CircuitPotentials::Own() const {
  return static_cast<VX_CircuitMeshPotentials*>(OwnMeshPotentials());
}

void VX_CircuitPotentials::AssignBlockNumber() {
  if (!system_blocks) system_blocks = std::make_unique<SystemBlocks>();
  // Guards against reserving twice. With next = 3 and no field-source block, the block becomes 3
  // and next 4; a block that is already numbered is shared. After the number has been given back,
  // a repeated call takes no new one and columnBlockNo stays at the current value.
  if (!blockReserved) {
    if (system_blocks->fieldSources < 0) system_blocks->fieldSources = system_blocks->next++;
    blockReserved = true;
  }
  rowBlockNo = 0;
  columnBlockNo = system_blocks->fieldSources;
}

std::unique_ptr<VX_MeshPotentials> VX_CircuitPotentials::CreateMeshPotentials(VX_Mesh*) {
  return std::make_unique<VX_CircuitMeshPotentials>(circuit, field->OwnMeshPotentials(),
                                                    process_rank);
}

void VX_CircuitPotentials::Create() {
  // Comes before the rank test, so a process that owns no domain reserves the number as well.
  AssignBlockNumber();
  if (process_rank < 0 || process_rank >= numDomains) return;
  meshPotentials[static_cast<size_t>(process_rank)] = CreateMeshPotentials(meshSet->OwnMesh());
  Own()->CreateUnknowns();
}

void VX_CircuitPotentials::MakeDomainVectorProfile() {
  domainVectorProfile = std::make_shared<VX_DomainVectorProfile>(numDomains);
  VX_CircuitMeshPotentials* own = Own();
  if (own && own->VectorProfile()) {
    // Hands over a copy, because the mesh potentials keep their own profile.
    domainVectorProfile->SetOwnProfile(new VX_BlockVectorProfile(*own->VectorProfile()));
    return;
  }
  // Stepping next back is correct only while the field-source block is the last number taken, so
  // no other block may be reserved between AssignBlockNumber and this point. The flag prevents a
  // second decrement.
  if (blockGivenBack || system_blocks->fieldSources < 0) return;
  system_blocks->fieldSources = -1;
  --system_blocks->next;
  columnBlockNo = -1;
  blockGivenBack = true;
}

void VX_CircuitPotentials::MakePutGetProfiles() {
  if (numDomains < 2) return;
  auto profile = std::make_unique<VX_BlockVectorPutGetProfile>(numDomains, rowBlockNo);
  const bool ownDomain = process_rank >= 0 && process_rank < numDomains;
  std::vector<int> positions;
  if (ownDomain) {
    VX_CircuitMeshPotentials* own = Own();
    VX_CHECK_MSG(own, "pot1");
    // The message is either empty or has one entry per supply, with -1 for a supply without an
    // unknown; the count check on the received array relies on this.
    if (own->numVariables > 0) {
      for (int j = 0; j < circuit->NO_POWER_SUPPLIES; ++j) {
        positions.push_back(own->SupplyPosition(j));
      }
    }
  }
  std::vector<int> others;
  for (int d = 0; d < numDomains; ++d) {
    if (d != process_rank) others.push_back(d);
  }
  // Posting the sends before any receive keeps the processes from waiting on each other. The
  // positions must stay unchanged and alive until Wait returns.
  VX_PostedArraySends sends(positions.data(), static_cast<int>(positions.size()),
                            record_bytes<int>(), others);
  for (int d : others) {
    VX_SimpleArray<int> theirs;
    // Receives even when this process has nothing to share, since every other domain has posted a
    // send to it.
    recieveArray<int>(&theirs, d);
    if (positions.empty() || theirs.Count() == 0) continue;
    VX_CHECK(theirs.Count() == circuit->NO_POWER_SUPPLIES);
    auto list = std::make_unique<VX_PutGetVectorProfile>();
    list->fromDomain = process_rank;
    list->toDomain = d;
    // Both sides walk the supplies in the same order, so the n-th entries of the two lists mean
    // the same supply although the positions differ. With {0, 1, 2} here and {-1, 0, 1} there,
    // this side lists 1, 2 and the other 0, 1.
    for (int j = 0; j < circuit->NO_POWER_SUPPLIES; ++j) {
      const int mine = positions[static_cast<size_t>(j)];
      if (mine != -1 && theirs[j] != -1) list->Append(signed_index(mine, true));
    }
    if (list->Count() > 0) profile->GetLists(process_rank).Append(list.release());
  }
  sends.Wait();
  VX_BlockVectorPutGetProfile* kept = profile.get();
  // Ownership passes on only if the profile is accepted; otherwise the unique_ptr deletes it and
  // no dependence is made.
  if (!AddVectorPutGetProfiles(kept)) return;
  profile.release();
  MakeVariableDependence(kept, rowBlockNo);
}

// Each call builds a new profile and drops this object's hold on the previous one, so a pointer
// from an earlier call should not be kept.
VX_DomainSymmetricMatrixProfile* VX_CircuitPotentials::GetMatrixProfile() {
  auto profile = std::make_shared<CircuitDomainMatrixProfile>(numDomains);
  VX_CircuitMeshPotentials* own = Own();
  if (own) {
    // Read here because the vector profile stage may have given the number back; it is then -1,
    // but there are no unknowns either, so no rows are made.
    own->blockNumber = system_blocks->fieldSources;
    if (std::unique_ptr<VX_BlockMatrixProfile> rows =
            own->MakeCircuitMatrixProfile(own->blockNumber)) {
      profile->SetOwn(rows.release());
    }
  }
  domainMatrixProfile = profile;
  return domainMatrixProfile.get();
}

void VX_CircuitPotentials::MakeCircuitBlockPutGetProfile() {
  if (numDomains < 2 || !vectorPutGetProfiles || vectorPutGetProfiles->Count() == 0) return;
  const auto* lists = dynamic_cast<const VX_BlockVectorPutGetProfile*>((*vectorPutGetProfiles)[0]);
  VX_CHECK(lists);
  const VX_CircuitMeshPotentials* own = Own();
  // Any missing link, from the unknowns to the own matrix entry, leaves the block null, and Make
  // is still called with it.
  VX_MatrixProfile* rows = own && domainMatrixProfile && domainMatrixProfile->HasOwnDomain()
                               ? domainMatrixProfile->GetDomainProfile(process_rank)
                               : nullptr;
  VX_BlockMatrixProfile* blocks = rows ? rows->AsBlockProfile() : nullptr;
  const VX_MatrixProfile* block = blocks ? blocks->GetBlock(0, own->blockNumber) : nullptr;
  // The rows are the circuit's own block 0 until the global potentials shift them to the
  // field-source block; the column is that block already.
  auto profile = std::make_unique<VX_BlockMatrixPutGetProfile>(numDomains, rowBlockNo,
                                                               columnBlockNo, nullptr, lists);
  profile->Make(rowBlockNo, columnBlockNo, block, *lists);
  if (AddMatrixPutGetProfile(profile.get())) profile.release();
}
