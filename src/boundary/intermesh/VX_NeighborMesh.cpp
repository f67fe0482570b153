/*
 * Keeps the node and edge pairs shared with one partner domain and derives from them lists of
 * variables or interface marks. Each derived list follows the pair order, with a fixed number of
 * entries per pair, so that the lists of two partners can be compared or merged entry by entry. An
 * index of -1 stands for a missing variable, and MergeMissingVariables spreads it to the other
 * side. Marks are read from the mesh flags, and the apply methods write received ones back into
 * them.
 */
#include "boundary/intermesh/VX_NeighborMesh.h"

#include <cerrno>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "io/VX_File.h"
#include "potential/VX_MeshPotentials.h"

namespace {

// The first variable's position of the referenced potential, -1 when there is none.
int first_position(const VX_PotentialRef& ref) {
  // The count is not looked at, so a non-null result must hold at least one variable.
  int count = 0;
  const VARIABLE* variables = ref.Variables(count);
  return variables ? variables[0].position : -1;
}

void write_records(VX_BinaryFile& file, const void* records, size_t size, int count) {
  if (count <= 0) return;
  const size_t written = std::fwrite(records, size, static_cast<size_t>(count), file.Stream());
  if (written != static_cast<size_t>(count)) {
    // The error number is saved at once, because the calls that follow may change it. When it is
    // 0, EIO is reported instead.
    const int error = errno;
    // The file keeps the reason of the write it refused; a stream without one gives it in errno.
    file.CheckWrites();
    stop_on_refused_write(file.Name(), error != 0 ? error : EIO);
  }
}

// Reads a list header's count and the list's records; a count the rest of the file
// cannot hold or a short read stops the job.
template <class T>
void read_list(VX_BinaryFile& file, VX_PutGetIndices<T>& list) {
  list.fromDomain = file.ReadInt();
  list.toDomain = file.ReadInt();
  const int n = file.ReadInt();
  // Old records are dropped before the count is judged, so a stored count of 0 leaves an empty
  // list and not the previous pairs.
  list.SetCapacity(0);
  if (n < 1) return;
  const int64_t left = file.BytesLeft();
  // Testing before SetCount keeps a damaged count from causing a huge allocation. For 4-byte
  // records a count of 1000 needs 4000 bytes. The product is formed in 64 bits, as 600000000 such
  // records would overflow 32 bits; a negative number of bytes left skips the test.
  if (left >= 0 && static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(T)) > left) {
    stop_runf(1, StopLog::errors_and_check,
              "**** A neighbour mesh of file %s claims %d pairs, more than the file holds. Job "
              "stops. ****\n",
              file.Name().c_str(), n);
  }
  list.SetCount(n);
  const size_t read = std::fread(list.Array(), sizeof(T), static_cast<size_t>(n), file.Stream());
  // Catches a file that ends too early when the bytes left could not be told beforehand.
  if (read != static_cast<size_t>(n)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s ends inside a neighbour mesh. Job stops. ****\n", file.Name().c_str());
  }
}

template <class T>
void write_list(VX_BinaryFile& file, const VX_PutGetIndices<T>& list) {
  file.WriteInt(list.fromDomain);
  file.WriteInt(list.toDomain);
  const int n = list.Count() > 0 ? list.Count() : 0;
  file.WriteInt(n);
  // Records go out as they lie in memory, so a reader needs the same record layout and byte order.
  // The headers must keep the order that read_list expects: from, to, count.
  write_records(file, list.Array(), sizeof(T), n);
}

template <class T>
std::unique_ptr<VX_SimpleArray<T>> new_list(int n) {
  auto list = std::make_unique<VX_SimpleArray<T>>();
  // The list gets its full length at once, so callers assign by index and do not append.
  list->SetCount(n);
  return list;
}

}  // namespace

VX_NeighborMesh::VX_NeighborMesh(int ownDomain_, int domain_)
    : VX_NeighborMesh(ownDomain_, domain_, std::make_unique<VX_PutGetIndices<int>>()) {}

VX_NeighborMesh::VX_NeighborMesh(int ownDomain_, int domain_,
                                 std::unique_ptr<VX_PutGetIndices<int>> nodePairs_)
    : VX_PrimitiveMesh(-1),
      nodePairs(std::move(nodePairs_)),
      edgePairs(std::make_unique<VX_PutGetIndices<SIGNED_INDEX>>()),
      ownDomain(ownDomain_),
      domain(domain_) {
  VX_CHECK(nodePairs != nullptr);
  // Overwrites whatever domains the passed list carried, so that both lists run from the own
  // domain to the partner.
  nodePairs->fromDomain = ownDomain;
  nodePairs->toDomain = domain;
  edgePairs->fromDomain = ownDomain;
  edgePairs->toDomain = domain;
}

VX_NeighborMesh::~VX_NeighborMesh() = default;

void VX_NeighborMesh::ShrinkToFit() {
  nodePairs->SetCapacity(nodePairs->Count());
  edgePairs->SetCapacity(edgePairs->Count());
}

void VX_NeighborMesh::Write(VX_BinaryFile& file) const {
  // The own domain is not written as a field of its own; it appears only in the list headers.
  file.WriteInt(domain);
  write_list(file, *nodePairs);
  write_list(file, *edgePairs);
}

void VX_NeighborMesh::Read(VX_BinaryFile& file) {
  // Replaces the partner and both lists, including their from and to domains, but leaves ownDomain
  // as constructed.
  domain = file.ReadInt();
  read_list(file, *nodePairs);
  read_list(file, *edgePairs);
}

std::unique_ptr<VX_SimpleArray<int32_t>> VX_NeighborMesh::NodeVariables(
    VX_MeshPotentials& potentials) const {
  const int n = nodePairs->Count();
  auto list = new_list<int32_t>(n);
  for (int p = 0; p < n; ++p)
    (*list)[p] = first_position(potentials.NodePotential((*nodePairs)[p]));
  return list;
}

std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> VX_NeighborMesh::SignedNodeVariables(
    VX_MeshPotentials& potentials) const {
  const int n = nodePairs->Count();
  auto list = new_list<SIGNED_INDEX>(n);
  for (int p = 0; p < n; ++p) {
    int count = 0;
    // Only an existing variable with a negative coefficient turns the sign: position 12 with
    // coefficient -1 gives index 12, not positive. A node without variables gives -1 with a
    // positive sign.
    const VARIABLE* v = potentials.NodePotential((*nodePairs)[p]).Variables(count);
    (*list)[p] = signed_index(v ? v[0].position : -1, !(v && v[0].coefficient < 0.0));
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> VX_NeighborMesh::EdgeVariables(
    VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const {
  // Without infinite elements, the sign combines the pair's direction with that of the
  // coefficient.
  return EdgeList(potentials, infinite, true);
}

std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> VX_NeighborMesh::EdgeUnknowns(
    VX_MeshPotentials& potentials) const {
  // Here the sign is the pair's direction alone, and infinite elements take no part.
  return EdgeList(potentials, nullptr, false);
}

std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> VX_NeighborMesh::EdgeList(
    VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite, bool coefficientSign) const {
  const int n = edgePairs->Count();
  if (infinite) {
    // Every pair takes n entries on both sides, so that the two lists stay aligned
    // whatever each side's edge carries.
    const int slots = infinite->parameters.order;
    // With 3 pairs and order 4 the list has 12 entries, and pair 2 starts at entry 8. The
    // coefficientSign argument has no effect in this branch; the infinite element gets the pair's
    // direction and fills the entries.
    auto list = new_list<SIGNED_INDEX>(n * slots);
    for (int p = 0; p < n; ++p) {
      const SIGNED_INDEX& pair = (*edgePairs)[p];
      infinite->SharedEdgeVariables(pair.index, pair.positive, potentials,
                                    list->Array() + static_cast<size_t>(p) * slots);
    }
    return list;
  }
  auto list = new_list<SIGNED_INDEX>(n);
  for (int p = 0; p < n; ++p) {
    const SIGNED_INDEX& pair = (*edgePairs)[p];
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(pair.index).Variables(count);
    // The pair's direction and the coefficient's sign combine like a product: a pair that is not
    // positive with a coefficient of -1 ends up positive.
    bool positive = pair.positive != 0;
    // An edge whose value is the negative of its unknown (the image of an antiperiodic
    // pair, or a periodic image that runs against its partner) shares the unknown with
    // the opposite sign, so that every domain holding the edge gives it the same value.
    if (v && coefficientSign && v[0].coefficient < 0.0) positive = !positive;
    (*list)[p] = signed_index(v ? v[0].position : -1, positive);
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<int32_t>> VX_NeighborMesh::InfiniteNodeVariables(
    VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const {
  const int slots = infinite ? infinite->parameters.order : 0;
  auto list = new_list<int32_t>(nodePairs->Count() * slots);
  // Potentials without unknowns of the infinite elements (those of the sources, whose
  // edge lists carry no further edge variables either) share none: an empty list.
  if (!infinite) return list;
  // Each node pair owns a block of consecutive entries: with order 3, node pair 2 takes entries 6
  // to 8.
  for (int p = 0; p < nodePairs->Count(); ++p) {
    infinite->SharedNodeVariables((*nodePairs)[p], potentials,
                                  list->Array() + static_cast<size_t>(p) * slots);
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<int32_t>> VX_NeighborMesh::PeriodicNodeVariables(
    const VX_Mesh& mesh, VX_MeshPotentials& potentials) const {
  std::unique_ptr<VX_SimpleArray<int32_t>> list = NodeVariables(potentials);
  for (int p = 0; p < list->Count(); ++p) {
    // Nodes on the mesh's own periodic map are taken out by index -1 instead of being removed,
    // which would shift later entries against the partner's list.
    if ((*mesh.nodes)[(*nodePairs)[p]].linkFlags & VX_Node::OnPeriodic) (*list)[p] = -1;
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> VX_NeighborMesh::PeriodicEdgeVariables(
    const VX_Mesh& mesh, VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const {
  // The coefficient's sign is left out, so without infinite elements the sign is the pair's
  // direction alone.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> list = EdgeList(potentials, infinite, false);
  // The entries per pair are recovered from the lengths, 12 entries for 3 pairs giving 4. The
  // fallback of 1 avoids a division by zero when there are no pairs.
  const int slots = edgePairs->Count() > 0 ? list->Count() / edgePairs->Count() : 1;
  for (int p = 0; p < edgePairs->Count(); ++p) {
    if ((*mesh.edges)[(*edgePairs)[p].index].flags & VX_EdgeElement::OnPeriodic) {
      // An edge on the periodic map loses its whole block. Only the index changes; the sign stays.
      for (int k = 0; k < slots; ++k) (*list)[p * slots + k].index = -1;
    }
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<uint32_t>> VX_NeighborMesh::NodeMarks(const VX_Mesh& mesh) const {
  // The mark lies in bits 5 and 6 of the boundary flags, the place where ApplyNodeMarks puts it: a
  // flag value of 0x40 gives mark 2.
  const int n = nodePairs->Count();
  auto list = new_list<uint32_t>(n);
  for (int p = 0; p < n; ++p) {
    (*list)[p] = ((*mesh.nodes)[(*nodePairs)[p]].boundaryFlags & VX_Node::InterfaceKindMask) >> 5;
  }
  return list;
}

std::unique_ptr<VX_SimpleArray<uint32_t>> VX_NeighborMesh::EdgeMarks(const VX_Mesh& mesh) const {
  // For edges the mark lies in bits 2 and 3 of the flags, so 0x0C gives mark 3. The other edge
  // flags are masked off.
  const int n = edgePairs->Count();
  auto list = new_list<uint32_t>(n);
  for (int p = 0; p < n; ++p) {
    (*list)[p] =
        ((*mesh.edges)[(*edgePairs)[p].index].flags & VX_EdgeElement::InterfaceKindMask) >> 2;
  }
  return list;
}

void VX_NeighborMesh::ApplyNodeMarks(VX_Mesh& mesh, VX_SimpleArray<uint32_t>& marks) const {
  const int n = nodePairs->Count();
  // The marks must come in the order of the node pairs, one for each.
  VX_CHECK(marks.Count() == n);
  for (int p = 0; p < n; ++p) {
    uint8_t& flags = (*mesh.nodes)[(*nodePairs)[p]].boundaryFlags;
    // A received mark of 0 means no opinion and keeps the own mark; another value replaces it.
    // With own mark 1, a received 2 gives 2 and a received 0 leaves 1.
    if (marks[p] != 0) {
      flags = static_cast<uint8_t>((flags & ~VX_Node::InterfaceKindMask) | ((marks[p] & 3u) << 5));
    }
    // The list is handed back with the marks now in force, so the caller sees the merged result.
    marks[p] = (flags & VX_Node::InterfaceKindMask) >> 5;
  }
}

void VX_NeighborMesh::ApplyEdgeMarks(VX_Mesh& mesh, VX_SimpleArray<uint32_t>& marks) const {
  const int n = edgePairs->Count();
  VX_CHECK(marks.Count() == n);
  for (int p = 0; p < n; ++p) {
    uint8_t& flags = (*mesh.edges)[(*edgePairs)[p].index].flags;
    // Same rule as for the nodes, at the edge's bit position: nonzero replaces, zero keeps, and
    // the bits outside the mask survive.
    if (marks[p] != 0) {
      flags = static_cast<uint8_t>((flags & ~VX_EdgeElement::InterfaceKindMask) |
                                   ((marks[p] & 3u) << 2));
    }
    marks[p] = (flags & VX_EdgeElement::InterfaceKindMask) >> 2;
  }
}

namespace {

// The two lists follow the pair order of the same neighbour meshes, so they must be
// equally long.
template <class T, class Index>
void merge_missing(VX_SimpleArray<T>& variableArray1, VX_SimpleArray<T>& variableArray2,
                   Index index) {
  const int n = variableArray1.Count();
  VX_CHECK_MSG(n == variableArray2.Count(), "n==variableArray2.Count()");
  for (int p = 0; p < n; ++p) {
    // Afterwards entry p is -1 in both lists or in neither: {5, -1, 7} and {8, 9, -1} become {5,
    // -1, -1} and {8, -1, -1}.
    if (index(variableArray1[p]) == -1) index(variableArray2[p]) = -1;
    if (index(variableArray2[p]) == -1) index(variableArray1[p]) = -1;
  }
}

}  // namespace

void MergeMissingVariables(VX_SimpleArray<int32_t>& list1, VX_SimpleArray<int32_t>& list2) {
  // The accessor returns a reference, since merge_missing writes through it as well as reads.
  merge_missing(list1, list2, [](int32_t& v) -> int32_t& { return v; });
}

void MergeMissingVariables(VX_SimpleArray<SIGNED_INDEX>& list1,
                           VX_SimpleArray<SIGNED_INDEX>& list2) {
  // Only the index is merged; the sign of a cleared entry stays as it was.
  merge_missing(list1, list2, [](SIGNED_INDEX& v) -> int32_t& { return v.index; });
}
