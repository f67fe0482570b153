/*
 * Builds the potentials of the domain this process holds and ties them to those of the other
 * domains. Create makes the mesh potentials, then ConnectDomains orders the interface unknowns,
 * marks which domain counts each shared one and gathers the total. MergePutGetProfiles moves the
 * put/get profile into the shared list, which GetMatrixProfile reads, and AssembleMatrices in turn
 * needs the matrix profile. Processes beyond the number of domains hold no mesh potentials but
 * still make the same calls, because several steps are collective.
 */
#include "domain/VX_MeshSetPotentials.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_PutGetExchange.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_NodePotentials.h"

// Shared by all mesh-set potentials of the process: the first one with an inter-mesh boundary
// draws the block number and later ones reuse it.
std::unique_ptr<SystemBlocks> system_blocks;

namespace {

void trace(const char* line) {
  if (!check_stream) return;
  std::fputs(line, check_stream);
  // Flushed line by line, so that the last line written shows how far a run that stopped early had
  // come.
  std::fflush(check_stream);
}

void start(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Start();
}

void stop(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Stop();
}

// False for a process whose rank is at or above the number of domains; such a process has no slot
// in meshPotentials.
bool own_domain(int numDomains) { return process_rank >= 0 && process_rank < numDomains; }

}  // namespace

// set must not be null, as the initializers read it. The array gets one slot per domain, but
// Create fills just the slot of this process.
VX_MeshSetPotentials::VX_MeshSetPotentials(VX_MeshSet* set, MeshPotentialsMaker make,
                                           const VX_DomainExchanges* exchanges,
                                           const VX_PotentialSettings* potential)
    : meshSet(set),
      numDomains(set->DomainCount()),
      meshPotentials(new std::unique_ptr<VX_MeshPotentials>[static_cast<size_t>(numDomains)]),
      // Every mesh set of more than one domain has an inter-mesh boundary.
      interMesh(numDomains > 1 || set->interMeshBoundary ? 1 : 0),
      maker(make),
      exchanges(exchanges),
      potentialSettings(potential) {}

VX_MeshSetPotentials::~VX_MeshSetPotentials() = default;

VX_MeshPotentials* VX_MeshSetPotentials::MeshPotentials(int domain) const {
  // Null is returned both for a number out of range and for a domain whose potentials another
  // process holds, so callers have to test the result.
  if (domain < 0 || domain >= numDomains) return nullptr;
  return meshPotentials[static_cast<size_t>(domain)].get();
}

VX_MeshPotentials* VX_MeshSetPotentials::OwnMeshPotentials() const {
  return own_domain(numDomains) ? MeshPotentials(process_rank) : nullptr;
}

std::unique_ptr<VX_MeshPotentials> VX_MeshSetPotentials::CreateMeshPotentials(VX_Mesh* mesh) {
  VX_CHECK(maker);
  return maker(mesh);
}

void VX_MeshSetPotentials::AssignBlockNumber() {
  if (!system_blocks) system_blocks = std::make_unique<SystemBlocks>();
  // The number is drawn from the running counter once. Without an inter-mesh boundary nothing is
  // drawn, and columnBlockNo below takes whatever meshSet holds, which may be negative;
  // ConnectDomains tests for that.
  if (interMesh && system_blocks->meshSet < 0) system_blocks->meshSet = system_blocks->next++;
  rowBlockNo = 1;
  columnBlockNo = system_blocks->meshSet;
}

// The order matters: block numbers come first because the put/get profile is created with
// rowBlockNo, and the layout is copied last, after ordering and renumbering.
void VX_MeshSetPotentials::Create() {
  AssignBlockNumber();
  domainVectorProfile = std::make_shared<VX_DomainVectorProfile>(numDomains);
  start(watch_potential_setting_whole);
  start(watch_potential_setting);
  if (own_domain(numDomains)) {
    meshPotentials[static_cast<size_t>(process_rank)] = CreateMeshPotentials(meshSet->OwnMesh());
    OwnMeshPotentials()->Create();
  }
  stop(watch_potential_setting);
  // The kind of the mesh potentials, not the POTENTIAL card, says whether the domains
  // share node unknowns: a magnetostatic analysis makes edge potentials with every
  // POTENTIAL. All processes learn it, one without a domain too, as every process takes
  // part in the stages that exchange the shared node lists; collective, as ConnectDomains
  // is, with more than one domain.
  if (numDomains > 1) {
    // The cast of a null pointer gives null, so a process without a domain contributes 0 and takes
    // over the answer of the others through the maximum.
    const VX_MeshPotentials* own = OwnMeshPotentials();
    nodeUnknowns = mpi_largest_int(dynamic_cast<const VX_NodePotentials*>(own) ? 1 : 0) != 0;
  }
  ConnectDomains(meshSet);
  if (cg_iteration_record && cg_iteration_record->renumbering == 1) Renumber();
  // The domain profile keeps its own copy of the final layout: the mesh potentials
  // replace their profile when they order their interface unknowns.
  if (VX_MeshPotentials* own = OwnMeshPotentials()) {
    domainVectorProfile->SetOwnProfile(new VX_BlockVectorProfile(*own->VectorProfile()));
  }
  stop(watch_potential_setting_whole);
}

void VX_MeshSetPotentials::Renumber() {
  if (VX_MeshPotentials* own = OwnMeshPotentials()) own->Renumber();
}

VX_BlockVectorPutGetProfile* VX_MeshSetPotentials::CreateBlockVectorPutGetProfile() {
  // Made on first use and then shared by the exchanges, the interface ordering and the variable
  // dependence. After MergePutGetProfiles has given it away, a further call would start an empty
  // one.
  if (!putGetProfile) {
    putGetProfile = std::make_unique<VX_BlockVectorPutGetProfile>(numDomains, rowBlockNo);
  }
  return putGetProfile.get();
}

void VX_MeshSetPotentials::OrderInterfaceVariables() {
  VX_MeshPotentials* own = OwnMeshPotentials();
  if (numDomains > 1 && own)
    own->OrderInterfaceVariables(meshSet, *CreateBlockVectorPutGetProfile());
}

const VX_DomainExchanges* VX_MeshSetPotentials::Exchanges(const VX_MeshSet* set) const {
  // The own exchanges win; otherwise those of the potentials registered at the mesh set are used.
  // The comparison with this skips a lookup that would only find the same null again.
  if (exchanges) return exchanges;
  const VX_MeshSetPotentials* system = set ? set->meshSetPotentials : nullptr;
  return system && system != this ? system->exchanges : nullptr;
}

int VX_MeshSetPotentials::EdgeOnlyOption() const {
  // Without node unknowns the answer is 1 whatever the settings say. Otherwise the own settings
  // are asked first, then those of the mesh set's registered potentials, and 0 is the default.
  if (!nodeUnknowns) return 1;
  if (potentialSettings) return potentialSettings->edge_only_option;
  const VX_MeshSetPotentials* system = meshSet ? meshSet->meshSetPotentials : nullptr;
  const VX_PotentialSettings* settings =
      system && system != this ? system->potentialSettings : nullptr;
  return settings ? settings->edge_only_option : 0;
}

// Collective with more than one domain. With a single domain, or without a block number for the
// shared unknowns, it returns 0 before the gather and leaves totalUnknowns as it was.
int VX_MeshSetPotentials::ConnectDomains(VX_MeshSet* set) {
  if (const VX_DomainExchanges* objects = Exchanges(set)) objects->MakePutGetProfiles(set, this);
  OrderInterfaceVariables();
  const int block = system_blocks ? system_blocks->meshSet : -1;
  if (numDomains == 1 || block < 0) return 0;
  const VX_VariableDependence* dependence =
      MakeVariableDependence(CreateBlockVectorPutGetProfile(), block);
  // A process without a domain still takes part in the gather, with no unknowns, so
  // that the others do not wait for it.
  int count = 0;
  if (own_domain(numDomains)) {
    VX_MeshPotentials* own = OwnMeshPotentials();
    VX_CHECK_MSG(own && own->VectorProfile(), "VectorProfile()");
    // A domain counts its block 0 in full and adds the shared unknowns flagged as its own. If two
    // domains have 10 and 8 unknowns in block 0 and three shared ones flagged 1 in the first and 0
    // in the second, the total is 13 + 8 = 21.
    count = own->VectorProfile()->BlockSize(0);
    if (const VX_DomainIndex* flags = dependence->GetDomainIndex(process_rank)) {
      for (int i = 0; i < flags->count; ++i) count += flags->flags[i];
    }
  }
  // One entry per process, not per domain, since processes without a domain deliver a 0 too.
  std::vector<int> counts(static_cast<size_t>(mpi_size()), 0);
  mpi_allgather_int(count, counts.data());
  totalUnknowns = 0;
  for (int c : counts) totalUnknowns += c;
  return totalUnknowns;
}

VX_VariableDependence* VX_MeshSetPotentials::MakeVariableDependence(
    VX_BlockVectorPutGetProfile* profile, int block) {
  auto* dependence = new VX_VariableDependence(block, numDomains);
  VX_MeshPotentials* own = OwnMeshPotentials();
  if (own && own->VectorProfile()) {
    const VX_BlockVectorProfile& layout = *own->VectorProfile();
    // A block number beyond the layout gives a count of 0, and then any index in a list towards a
    // lower domain fails the check below.
    const int count = block < layout.NumBlocks() ? layout.BlockSize(block) : 0;
    auto* flags = new VX_DomainIndex(process_rank, count);
    const VX_BlockPutGetProfile::IndexLists& lists = profile->GetLists(process_rank);
    for (int k = 0; k < lists.Count(); ++k) {
      const VX_PutGetIndices<SIGNED_INDEX>* list = lists[k];
      // Just the lists towards lower-numbered domains clear flags, so a shared unknown stays with
      // the lowest domain that has it. If domains 0, 2 and 5 share one, 2 clears its flag through
      // the list towards 0, 5 through either list, and 0 clears nothing.
      if (!list || list->toDomain < 0 || list->toDomain >= process_rank) continue;
      for (int j = 0; j < list->Count(); ++j) {
        const int index = (*list)[j].index;
        VX_CHECK(index >= 0 && index < count);
        flags->flags[index] = 0;
      }
    }
    dependence->SetDomainIndex(process_rank, flags);
  }
  // ConnectDomains still reads the dependence after it has been handed over here, so the pointer
  // must stay valid beyond this call.
  AddVariableDependence(dependence);
  return dependence;
}

void VX_MeshSetPotentials::AddVariableDependence(VX_VariableDependence* dependence) {
  if (!vectorPutGetProfiles) vectorPutGetProfiles = std::make_shared<VX_VectorPutGetProfiles>();
  if (!matrixPutGetProfiles) matrixPutGetProfiles = std::make_shared<VX_MatrixPutGetProfiles>();
  vectorPutGetProfiles->AddVariableDependence(dependence);
}

bool VX_MeshSetPotentials::AddVectorPutGetProfiles(VX_BlockVectorPutGetProfile* profile) {
  // A profile without lists is turned down before the shared list is created. False means that the
  // profile was not taken, and the caller goes on owning it.
  if (!profile || !profile->HasLists()) return false;
  if (!vectorPutGetProfiles) vectorPutGetProfiles = std::make_shared<VX_VectorPutGetProfiles>();
  return vectorPutGetProfiles->AddProfile(profile);
}

bool VX_MeshSetPotentials::AddMatrixPutGetProfile(VX_BlockMatrixPutGetProfile* profile) {
  if (!profile || !profile->HasLists()) return false;
  if (!matrixPutGetProfiles) matrixPutGetProfiles = std::make_shared<VX_MatrixPutGetProfiles>();
  return matrixPutGetProfiles->AddProfile(profile);
}

void VX_MeshSetPotentials::RemoveDuplicatePutGetIndices() {
  if (vectorPutGetProfiles) vectorPutGetProfiles->RemoveDuplicatePutGetIndices();
}

void VX_MeshSetPotentials::MergePutGetProfiles() {
  // Remembered before release() empties the member, because the length check still needs the
  // profile; whichever side owns it afterwards keeps it alive.
  VX_BlockVectorPutGetProfile* merged = putGetProfile.get();
  if (AddVectorPutGetProfiles(putGetProfile.get())) putGetProfile.release();
  RemoveDuplicatePutGetIndices();
  // Compared after duplicates are removed, since that removal works on each process separately and
  // could leave the two sides of a pair with different lengths.
  if (numDomains > 1) CheckPairListLengths(merged);
}

// Collective under MPI, so a process without a domain or profile must call it too; it sends a row
// of zeros.
void VX_MeshSetPotentials::CheckPairListLengths(const VX_BlockVectorPutGetProfile* profile) const {
  // Row p of the table: the length of domain p's lists towards each domain.
  const size_t n = static_cast<size_t>(numDomains);
  std::vector<int32_t> own(n, 0);
  if (profile && own_domain(numDomains)) {
    const VX_BlockPutGetProfile::IndexLists& lists = profile->GetLists(process_rank);
    for (int k = 0; k < lists.Count(); ++k) {
      const VX_PutGetIndices<SIGNED_INDEX>* list = lists[k];
      if (list && list->toDomain >= 0 && list->toDomain < numDomains) {
        // Several lists towards the same domain are added up, so the comparison is between totals
        // per pair.
        own[static_cast<size_t>(list->toDomain)] += list->Count();
      }
    }
  }
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int32_t> table(n * static_cast<size_t>(processes), 0);
  mpi_allgather_records(own.data(), static_cast<int>(n * sizeof(int32_t)), table.data());
  // Without MPI the only row is the own one.
  const int first = mpi_running() ? 0 : process_rank;
  // With 3 domains on 4 processes this gives 3, and the zero row of the fourth process is not
  // read. Without MPI it leaves at most the own row, so no pair is compared.
  const int rows = std::min(numDomains, first + processes);
  const auto length = [&](int p, int q) {
    return table[static_cast<size_t>(p - first) * n + static_cast<size_t>(q)];
  };
  // Under MPI all processes hold the same table and so reach the same verdict. Each pair is tested
  // once with p < q: 5 entries from domain 0 towards 1 against 4 the other way stops the job.
  for (int p = first; p < rows; ++p) {
    for (int q = p + 1; q < rows; ++q) {
      if (length(p, q) == length(q, p)) continue;
      stop_runf(1, StopLog::errors_and_check,
                "**** The shared-unknown lists of domains %d and %d are out of step after the "
                "removal of repeated unknowns: domain %d lists %d towards domain %d, domain %d "
                "lists %d towards domain %d. Job stops. ****\n",
                p, q, p, length(p, q), q, q, length(q, p), p);
    }
  }
}

void VX_MeshSetPotentials::MakeDomainMatrixProfile() {
  if (numDomains < 2) return;
  domainMatrixProfile->Build(rowBlockNo, columnBlockNo, vectorPutGetProfiles.get());
  // Without vector put/get profiles there is nothing to derive the matrix lists from, so
  // MergePutGetProfiles has to run before this step.
  if (!vectorPutGetProfiles || vectorPutGetProfiles->Count() == 0) return;
  // The first entry of the list has to be a block vector profile; another kind fails the check.
  // Later entries are not used here.
  const auto* vectorProfile =
      dynamic_cast<const VX_BlockVectorPutGetProfile*>((*vectorPutGetProfiles)[0]);
  VX_CHECK(vectorProfile);
  auto profile = std::make_unique<VX_BlockMatrixPutGetProfile>(
      numDomains, rowBlockNo, columnBlockNo, domainMatrixProfile->OwnProfile(), vectorProfile);
  // Ownership moves to the list only when it accepts the profile; otherwise the unique_ptr deletes
  // it.
  if (AddMatrixPutGetProfile(profile.get())) profile.release();
}

VX_DomainSymmetricMatrixProfile* VX_MeshSetPotentials::GetMatrixProfile() {
  trace("VX_MeshSetPotentials::GetMatrixProfile() 1\n");
  // Each call starts a new profile, so a holder of the earlier shared pointer keeps the old one,
  // while a raw pointer returned before may dangle.
  domainMatrixProfile = std::make_shared<VX_DomainSymmetricMatrixProfile>(numDomains);
  trace("VX_MeshSetPotentials::GetMatrixProfile() 2\n");
  start(watch_matrix_profile);
  if (VX_MeshPotentials* own = OwnMeshPotentials()) {
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = own->MakeMatrixProfile();
    trace("VX_MeshSetPotentials::GetMatrixProfile() 3\n");
    domainMatrixProfile->SetOwnProfile(profile.release());
  }
  if (numDomains >= 2) {
    MakeDomainMatrixProfile();
    trace("VX_MeshSetPotentials::GetMatrixProfile() 4\n");
  }
  stop(watch_matrix_profile);
  trace("VX_MeshSetPotentials::GetMatrixProfile() 5\n");
  return domainMatrixProfile.get();
}

std::unique_ptr<VX_DomainSymmetricMatrices<double>> VX_MeshSetPotentials::AssembleMatrices() {
  // GetMatrixProfile must have been called first.
  VX_CHECK(domainMatrixProfile);
  auto matrices = std::make_unique<VX_DomainSymmetricMatrices<double>>(domainMatrixProfile.get());
  // Without an own block profile the own mesh potentials have no unknowns to add to.
  VX_MeshPotentials* own = OwnMeshPotentials();
  if (own && domainMatrixProfile->OwnProfile()) {
    own->AssembleMatrix(*matrices->GetDomainMatrix(process_rank));
  }
  return matrices;
}

void VX_MeshSetPotentials::MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b) {
  VX_CHECK(exchange);
  exchange->MakeEdgePutGetProfile(this, a, b);
  // Edge lists are made in every case, node lists just when EdgeOnlyOption is 0.
  if (!EdgeOnlyOption()) exchange->MakeNodePutGetProfile(this);
}

std::unique_ptr<VX_DomainVectorProfile> VX_MeshSetPotentials::DomainVectorProfile(
    VX_MeshSetPotentials* analysis) {
  VX_CHECK(analysis);
  // The result has the analysis's number of domains. It stays without an own profile when this
  // process lacks a domain or either set of potentials, or when there is no source layout.
  auto profile = std::make_unique<VX_DomainVectorProfile>(analysis->NumDomains());
  if (!own_domain(analysis->NumDomains())) return profile;
  VX_MeshPotentials* own = OwnMeshPotentials();
  VX_MeshPotentials* theirs = analysis->OwnMeshPotentials();
  if (!own || !theirs) return profile;
  if (const VX_BlockVectorProfile* sources = own->SourceVectorProfile(theirs)) {
    profile->SetOwnProfile(new VX_BlockVectorProfile(*sources));
  }
  return profile;
}

VX_PotentialRef VX_MeshSetPotentials::EdgePotential(int meshNumber, int edge) const {
  VX_MeshPotentials* potentials = MeshPotentials(meshNumber);
  return potentials ? potentials->EdgePotential(edge) : VX_PotentialRef{};
}

VX_PotentialRef VX_MeshSetPotentials::NodePotential(int meshNumber, int node) const {
  VX_MeshPotentials* potentials = MeshPotentials(meshNumber);
  return potentials ? potentials->NodePotential(node) : VX_PotentialRef{};
}

VX_Vector<double>* VX_MeshSetPotentials::SetSolution(VX_DomainVectors<double>* v) {
  VX_CHECK(v);
  VX_MeshPotentials* own = OwnMeshPotentials();
  if (!own) return nullptr;
  // The mesh potentials keep the pointer that v returns, with no copy made here, so v must outlive
  // their use of values.
  own->values = v->GetDomainVector(process_rank);
  return own->values;
}

void VX_MeshSetPotentials::SkipPotentials(VX_BinaryFile* file) {
  if (VX_MeshPotentials* own = OwnMeshPotentials()) own->Skip(file);
}

void VX_MeshSetPotentials::Print(VX_TextFile* file) {
  // Processes without a domain leave before touching file, so they write nothing, not even the
  // blank lines.
  if (!own_domain(meshSet->DomainCount())) return;
  if (VX_MeshPotentials* own = OwnMeshPotentials()) own->Print(file);
  std::fputs("\n\n", file->Stream());
  std::fflush(file->Stream());
}

int VX_MeshSetPotentials::TotalUnknowns() const {
  // ConnectDomains gathers the sum for several domains but returns early for one, so a single
  // domain reads its count from the mesh potentials instead.
  if (numDomains > 1) return totalUnknowns;
  VX_MeshPotentials* own = OwnMeshPotentials();
  return own ? own->numVariables : 0;
}
