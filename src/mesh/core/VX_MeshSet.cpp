/*
 * Holds one mesh slot per domain, fills the slot of this process, and keeps ids disjoint across
 * domains. Services and settings are borrowed pointers, reached through checked getters. Id work
 * is collective: each process contributes the range of its own mesh, all of them compute the same
 * shift table from the gathered ranges, and each applies just its own entry. A process without a
 * domain mesh still joins the gathers, with a default range or a zero count.
 */
#include "mesh/core/VX_MeshSet.h"

#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "mesh/core/VX_PotentialInterfaces.h"

// Ranges are gathered as raw bytes, so a member added to VX_IdRange stops the build here.
static_assert(sizeof(VX_IdRange) == 12, "an id range travels as one 12-byte record");

namespace {

// Every process's range in rank order; ranks at or above count are dropped.
std::vector<VX_IdRange> gather_ranges(const VX_IdRange& own, int count) {
  // The gather delivers one record per process, so the buffer needs mpi_size() entries even when
  // there are fewer domains; the cut to count comes afterwards.
  std::vector<VX_IdRange> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&own, static_cast<int>(sizeof own), all.data());
  all.resize(static_cast<size_t>(count));
  return all;
}

// Ids of every domain up to this bound stay below INT32_MAX after the shifts, whatever
// the cut: each domain is raised by at most the bound and a thousand above the last.
[[noreturn]] void stop_ids_beyond_range(int count, int domain, const VX_IdRange& range,
                                        int64_t shift) {
  // With 4 meshes the advised bound is 2147483647 / 4 - 1000 = 536869911.
  char message[400];
  std::snprintf(message, sizeof message,
                "**** The ids of mesh %d (%d to %d) would be raised by %lld above those of "
                "the meshes before it, past the largest id %d. Number the mesh with ids of "
                "at most %d for %d meshes. Job stops. ****\n",
                domain, range.min, range.max, static_cast<long long>(shift), INT32_MAX,
                INT32_MAX / count - 1000, count);
  stop_run_together(1, StopLog::errors_and_check, message);
}

}  // namespace

// Works in one pass, moving each range in place so that later domains are compared with shifted
// values. Empty ranges get shift 0 and do not affect the others; the first non-empty one keeps its
// ids.
void id_range_shifts(int count, VX_IdRange* ranges, int* shifts) {
  bool seen = false;
  int32_t highest = 0;
  for (int i = 0; i < count; ++i) {
    shifts[i] = 0;
    VX_IdRange& range = ranges[i];
    if (range.IsEmpty()) continue;
    if (seen) {
      const int64_t gap = static_cast<int64_t>(range.min) - highest;
      if (gap <= 0) {
        // For example, with highest 5000 and a range of 1 to 3000, gap is -4999 and the shift 4 *
        // 1000 + 1000 = 5000, giving 5001 to 8000. A gap of 0 still shifts by 1000, since the two
        // ranges share an id.
        const int64_t shift = (-gap / 1000) * 1000 + 1000;
        // The sum is formed in 64 bits, so the test itself cannot overflow before the narrowing
        // below.
        if (range.max + shift > INT32_MAX) stop_ids_beyond_range(count, i, range, shift);
        shifts[i] = static_cast<int>(shift);
        range.Shift(shifts[i]);
      }
    }
    if (!seen || range.max > highest) highest = range.max;
    seen = true;
  }
}

VX_MeshSet::VX_MeshSet(int count, VX_MeshRunServices* run, const VX_MeshSettings* meshSettings)
    : domainCount(count),
      runServices(run),
      settings(meshSettings),
      meshes(std::make_unique<std::unique_ptr<VX_Mesh>[]>(count)) {
  VX_CHECK(count >= 1);
  if (count == 1) {
    // A single domain is held by every process whatever its rank, although OwnMesh returns it on
    // rank 0 only.
    meshes[0] = std::make_unique<VX_Mesh>(0, run);
  } else if (process_rank < count) {
    meshes[process_rank] = std::make_unique<VX_Mesh>(process_rank, run);
  }
}

VX_MeshSet::~VX_MeshSet() = default;

VX_MeshRunServices& VX_MeshSet::Run() const {
  VX_CHECK(runServices != nullptr);
  return *runServices;
}

const VX_MeshSettings& VX_MeshSet::Settings() const {
  VX_CHECK(settings != nullptr);
  return *settings;
}

VX_Mesh* VX_MeshSet::Mesh(int index) const {
  VX_CHECK(index >= 0 && index < domainCount);
  return meshes[index].get();
}

VX_Mesh* VX_MeshSet::OwnMesh() const {
  return process_rank < domainCount ? meshes[process_rank].get() : nullptr;
}

void VX_MeshSet::PutMesh(int index, std::unique_ptr<VX_Mesh> mesh) {
  VX_CHECK(index >= 0 && index < domainCount && mesh != nullptr);
  // The assignment destroys the previous mesh, so pointers to it obtained from Mesh or OwnMesh
  // dangle from here on.
  meshes[index] = std::move(mesh);
  // The run's answers first: the mesh's name follows the run's analysis kind.
  if (runServices) meshes[index]->SetRunServices(runServices);
  meshes[index]->SetMeshNumber(index);
}

bool VX_MeshSet::CheckIdRanges() {
  VX_Mesh* own = OwnMesh();
  if (!own) return true;
  // Widening comes first, so that the check sees a range that covers the element arrays.
  own->WidenElementIdRange();
  const bool rc = own->CheckElementIdRanges();
  VX_CHECK(rc);
  return true;
}

void VX_MeshSet::MakeIdsUnique() {
  VX_Mesh* own = OwnMesh();
  std::vector<int> elementShifts(static_cast<size_t>(domainCount));
  std::vector<int> nodeShifts(static_cast<size_t>(domainCount));
  VX_IdRange ownElements;
  if (own) {
    own->WidenElementIdRange();
    ownElements = own->elementIdRange;
  }
  // Both gathers run before the early return for processes without a mesh; leaving sooner would
  // keep the other processes waiting.
  std::vector<VX_IdRange> ranges = gather_ranges(ownElements, domainCount);
  id_range_shifts(static_cast<int>(ranges.size()), ranges.data(), elementShifts.data());

  // Nodes have their own shifts, independent of the element shifts, so a domain may have one kind
  // raised and the other left alone.
  VX_IdRange ownNodes;
  if (own) ownNodes = *own->nodes;
  ranges = gather_ranges(ownNodes, domainCount);
  id_range_shifts(static_cast<int>(ranges.size()), ranges.data(), nodeShifts.data());

  if (!own) return;
  if (elementShifts[process_rank] != 0) own->ShiftElementIds(elementShifts[process_rank]);
  if (nodeShifts[process_rank] != 0) own->ShiftNodeIds(nodeShifts[process_rank]);
}

void VX_MeshSet::SumGapElements() {
  const VX_Mesh* own = OwnMesh();
  const int32_t count = own ? own->GapElementCount() : 0;
  std::vector<int32_t> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&count, static_cast<int>(sizeof count), all.data());
  // Starts from zero, so a repeated call replaces the total instead of adding to it.
  gapElementTotal = 0;
  for (int32_t c : all) gapElementTotal += c;
}

// Purely local: empty slots and meshes without potential interfaces add nothing, and no other
// process is asked. Interfaces are numbered from 1.
int VX_MeshSet::PotentialInterfaceFacetCount() const {
  int count = 0;
  for (int d = 0; d < domainCount; ++d) {
    const VX_Mesh* mesh = meshes[d].get();
    if (!mesh || !mesh->potentialInterfaces) continue;
    VX_PotentialInterfaces& interfaces = *mesh->potentialInterfaces;
    for (int k = 1; k <= interfaces.Count(); ++k) count += interfaces.Interface(k).faces.Count();
  }
  return count;
}
