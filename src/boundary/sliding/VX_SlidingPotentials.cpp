/*
 * Ties the edges of one domain on the sliding surface to slide unknowns, derives the matrix
 * couplings this creates, and stores and restores the tied state. CreatePotentials must run first,
 * as it fixes the offset and the slide index table that the other steps use. ShiftConnections then
 * writes slide variables into the ordinary edge potentials, and the coupling and writing code
 * reads them back from there. UpdateVectorProfile and MakeSlideMatrixProfile remember the
 * positions and couplings they were built for, and FitsProfile compares the current links against
 * both.
 */
#include "boundary/sliding/VX_SlidingPotentials.h"

#include <algorithm>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// Largest variable count a POTENTIAL record can hold.
constexpr int max_potential_variables = 65535;
// Bytes of one entry of a slide-state record: kind, index, coefficient.
constexpr int64_t slide_entry_bytes = 16;

// The format must take exactly two ints. Each line is flushed at once, so it is already in the
// file if the job stops soon afterwards.
void write_check_line(const char* format, int a, int b) {
  if (!check_stream) return;
  std::fprintf(check_stream, format, a, b);
  std::fflush(check_stream);
}

// A record value that this domain's edge positions cannot take: what was read and what
// was expected ("%s %d, expected %s%d").
[[noreturn]] void bad_slide_state(const VX_BinaryFile* file, const char* what, int value,
                                  const char* bound, int expected) {
  // The bound text goes directly before the expected number: a count of 70000 with bound "0 to "
  // ends as "variables of an edge 70000, expected 0 to 65535".
  stop_runf(1, StopLog::errors_and_check,
            "**** The sliding state in file %s does not fit the mesh: %s %d, expected %s%d. Job "
            "stops. ****\n",
            file->Name().c_str(), what, value, bound, expected);
}

}  // namespace

VX_SlidingPotentialConnection::VX_SlidingPotentialConnection(int rows,
                                                             const VX_SimpleArray<int>* compact,
                                                             int offset)
    : VX_PotentialConnection(rows), compactIndex(compact), offset(offset) {
  VX_CHECK(compactIndex != nullptr);
}

// Slide variables carry their raw position, which only the compact index turns into a matrix
// unknown. With offset 100 and compactIndex[5] = 2, slide position 5 is unknown 102. A position
// not numbered as used (-1) fails the check, so the table must have been numbered for the current
// links.
int VX_SlidingPotentialConnection::UnknownOf(const VARIABLE& v) const {
  if (v.name != sliding_variable_name) return v.position;
  VX_CHECK(v.position >= 0 && v.position < compactIndex->Count());
  const int used = (*compactIndex)[v.position];
  VX_CHECK(used >= 0);
  return offset + used;
}

void VX_SlidingPotentialConnection::AddVariables(const VX_PotentialRef& ref, int key) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  // Without a pending list only a potential with no variables is accepted, since there is nowhere
  // to append.
  VX_CHECK(pending || count == 0);
  for (int i = 0; i < count; ++i) {
    if (v[i].name == key) pending->Append((*compactIndex)[v[i].position] + 1);
  }
}

void VX_SlidingPotentialConnection::ConnectPotentials(const VX_PotentialRef& p,
                                                      const VX_PotentialRef& q, int key,
                                                      int first) {
  int pCount = 0;
  int qCount = 0;
  const VARIABLE* u = p.Variables(pCount);
  const VARIABLE* v = q.Variables(qCount);
  // A potential without variables, such as that of a fixed edge, couples to nothing.
  if (!u || !v) return;
  const auto taken = [key](const VARIABLE& x) {
    return x.name == key || x.name == magnetic_variable_name;
  };
  for (int i = 0; i < pCount; ++i) {
    if (!taken(u[i])) continue;
    const bool uSlide = u[i].name == sliding_variable_name;
    const int a = UnknownOf(u[i]);
    for (int j = 0; j < qCount; ++j) {
      // Pairs of two ordinary variables are left out here, because only the slide block row is
      // being filled.
      if (!taken(v[j]) || !(uSlide || v[j].name == sliding_variable_name)) continue;
      const int b = UnknownOf(v[j]);
      const int larger = a > b ? a : b;
      const int smaller = a > b ? b : a;
      // Only the part below the diagonal is listed. With first = offset = 100, unknowns 103 and 7
      // put 8 into row 3, and 103 and 101 put 102 into row 3, whichever of the two potentials
      // comes first.
      if (larger == smaller || larger < first) continue;
      Add(larger - first, smaller + 1);
    }
  }
}

VX_SlidingMeshPotentials::VX_SlidingMeshPotentials(VX_SlidingMeshExtruction* extrusion,
                                                   VX_MeshPotentials* meshPotentials,
                                                   int sourceUnknowns)
    : extrusion(extrusion), meshPotentials(meshPotentials), sourceUnknowns(sourceUnknowns) {
  mesh = meshPotentials ? meshPotentials->mesh : nullptr;
  ownerName = sliding_variable_name;
}

int VX_SlidingMeshPotentials::CreatePotentials() {
  if (!HasSlidingNodes()) return 0;
  // The offset is computed once here from the ordinary unknown count, so the ordinary potentials
  // must already have their final numbering. With 98 ordinary and 2 source unknowns, slide
  // unknowns start at 100.
  offset = (meshPotentials ? meshPotentials->numVariables : 0) + sourceUnknowns;
  const int m = extrusion->CreateSlidingVariables();
  write_check_line("Domain %d: numDOF=%d on slide\n", mesh ? mesh->meshNumber : 0, m);
  positionCount = extrusion->edgePositions ? extrusion->edgePositions->Count() : 0;
  slideIndices = std::make_unique<VX_PotentialIndices>(positionCount);
  // Here m counts all slide unknowns created on the surface, not just those this domain uses; the
  // used number is known only after ShiftConnections.
  return m + offset;
}

int VX_SlidingMeshPotentials::ShiftConnections(const SlideShiftOf& shiftOf) {
  if (!HasSlidingNodes()) return 0;
  VX_CHECK(extrusion->variableTable != nullptr && slideIndices != nullptr);
  SlidingVariableTable& table = *extrusion->variableTable;
  // The use marks and the slide potentials of the previous slide are cleared before new ones are
  // built, otherwise unknowns no longer touched would still be counted as used.
  table.Reset(table.count);
  potentials->Empty();
  variables->Empty();
  const int number = mesh ? mesh->meshNumber : 0;
  extrusion->UpdateShift(shiftOf);
  write_check_line("Domain=%d, fixed=%d\n", number,
                   extrusion->edgePositions ? extrusion->edgePositions->fixed : 0);
  for (int i = 0; i < positionCount; ++i) {
    int& slide = (*slideIndices)[i];
    // The old index would point into the potentials just emptied, so it is cleared before the
    // extrusion may set a new one.
    slide = -1;
    const int edge = extrusion->EdgeSlidingPotential(i, *this, &slide);
    if (edge == -1 || !meshPotentials) continue;
    // The ordinary edge is the slide potential: a copy of its terms.
    meshPotentials->FixEdge(edge);
    // The ordinary edge gets its own potential with factor 1.0 rather than the slide index,
    // because the two indices belong to different potential tables.
    VX_PotentialRef tied;
    tied = meshPotentials->AssignScaledPotential(tied, Ref(slide), 1.0);
    meshPotentials->AssignEdgePotential(edge, tied.index);
  }
  // Numbering has to wait until every edge position has marked the unknowns it uses, and the
  // neighbour connections are rebuilt only after it.
  numVariables = table.NumberUsed();
  write_check_line("Domain=%d, NumDOF=%d\n", number, numVariables);
  extrusion->MakeConnections(shiftOf);
  return numVariables;
}

// Before CreatePotentials there is no index table, so the numbering passes through unchanged.
int VX_SlidingMeshPotentials::RenumberPotentials(int* table, int next) {
  if (!slideIndices) return next;
  return RenumberItemPotentials(slideIndices->Array(), slideIndices->Count(), table, next);
}

void VX_SlidingMeshPotentials::Write(VX_BinaryFile* file) const {
  if (!HasSlidingNodes()) return;
  VX_CHECK(meshPotentials != nullptr);
  file->WriteInt(positionCount);
  for (int i = 0; i < positionCount; ++i) {
    const int edge = (*extrusion->edgePositions)[i].edge;
    file->WriteInt(edge);
    int k = 0;
    const VARIABLE* v = meshPotentials->EdgePotential(edge).Variables(k);
    file->WriteInt(v ? k : 0);
    for (int j = 0; v && j < k; ++j) {
      const bool slide = v[j].name == sliding_variable_name;
      file->WriteInt(slide ? magnetic_variable_name : v[j].name);
      // The raw slide position is stored, not the compact number: with offset 100, position 5 is
      // written as 105 even if its used number is 2.
      file->WriteInt(slide ? offset + v[j].position : v[j].position);
      file->WriteDouble(v[j].coefficient);
    }
  }
}

int VX_SlidingMeshPotentials::ReadRecordCount(VX_BinaryFile* file) const {
  const int count = file->ReadInt();
  if (count != positionCount) bad_slide_state(file, "edge positions", count, "", positionCount);
  return count;
}

int VX_SlidingMeshPotentials::ReadRecordHead(VX_BinaryFile* file, int i) const {
  const int expected = (*extrusion->edgePositions)[i].edge;
  const int edge = file->ReadInt();
  if (edge != expected) bad_slide_state(file, "edge", edge, "", expected);
  const int k = file->ReadInt();
  if (k < 0 || k > max_potential_variables) {
    bad_slide_state(file, "variables of an edge", k, "0 to ", max_potential_variables);
  }
  // A negative byte count skips this test. The product is formed in 64 bits; with 40 bytes left, 3
  // entries need 48 and are refused, with "at most 2" reported.
  const int64_t left = file->BytesLeft();
  if (left >= 0 && k * slide_entry_bytes > left) {
    bad_slide_state(file, "variables of an edge past the file's end", k, "at most ",
                    static_cast<int>(left / slide_entry_bytes));
  }
  return k;
}

void VX_SlidingMeshPotentials::FixSlidingEdges() {
  const VX_EdgeElementArray& edges = *mesh->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (edges[e].state & VX_EdgeElement::SlidingMarksMask) meshPotentials->FixEdge(e);
  }
  meshPotentials->Compact();
}

void VX_SlidingMeshPotentials::Read(VX_BinaryFile* file) {
  if (!HasSlidingNodes()) return;
  VX_CHECK(meshPotentials != nullptr && mesh != nullptr);
  FixSlidingEdges();
  const int count = ReadRecordCount(file);
  for (int i = 0; i < count; ++i) {
    const int edge = (*extrusion->edgePositions)[i].edge;
    const int k = ReadRecordHead(file, i);
    // The edge was fixed above and stays so when its record has no variables.
    if (k == 0) continue;
    VX_PotentialRef ref;
    ref = meshPotentials->Extend(ref, k);
    // The pointer is taken after Extend has made room for the k entries and is fetched anew for
    // each record, so it never outlives a later Extend.
    VARIABLE* v = meshPotentials->variables->Array() + meshPotentials->PotentialAt(ref.index).first;
    for (int j = 0; j < k; ++j) {
      v[j].name = file->ReadInt();
      v[j].position = file->ReadInt();
      file->ReadDoubles(1, &v[j].coefficient);
    }
    meshPotentials->AssignEdgePotential(edge, ref.index);
  }
}

void VX_SlidingMeshPotentials::Skip(VX_BinaryFile* file) const {
  if (!HasSlidingNodes()) return;
  const int count = ReadRecordCount(file);
  for (int i = 0; i < count; ++i) {
    const int k = ReadRecordHead(file, i);
    // The head has already been read, so only the k entries of 16 bytes remain to be passed over.
    if (k > 0) std::fseek(file->Stream(), static_cast<long>(k * slide_entry_bytes), SEEK_CUR);
  }
}

void VX_SlidingMeshPotentials::UpdateStep() {
  if (!HasSlidingNodes() || !slideIndices) return;
  // The indices are cleared first so that Compact finds no slide potential still in use.
  for (int i = 0; i < slideIndices->Count(); ++i) (*slideIndices)[i] = -1;
  Compact();
}

namespace {

std::vector<int> used_positions(const VX_SlidingMeshExtruction* extrusion) {
  std::vector<int> list;
  if (!extrusion || !extrusion->variableTable) return list;
  const VX_SimpleArray<int>& used = *extrusion->variableTable->usedPositions;
  list.assign(used.Array(), used.Array() + used.Count());
  return list;
}

}  // namespace

std::vector<std::vector<int>> VX_SlidingMeshPotentials::Couplings(
    VX_SlidingPotentialConnection& connection) {
  AddConnections(connection);
  // Source unknowns are the last ones below the offset. With offset 100 and 2 sources, every row
  // receives 99 and 100, the numbers 98 and 99 plus 1.
  for (int r = 0; r < connection.NumRows(); ++r) {
    for (int u = offset - sourceUnknowns; u < offset; ++u) connection.Add(r, u + 1);
  }
  std::vector<std::vector<int>> rows(static_cast<size_t>(connection.NumRows()));
  for (int r = 0; r < connection.NumRows(); ++r) {
    for (const SORTED_INT_NODE* n = connection.Lists()[r].head; n; n = n->next) {
      rows[static_cast<size_t>(r)].push_back(n->value);
    }
  }
  return rows;
}

bool VX_SlidingMeshPotentials::FitsProfile() {
  // The positions must match exactly, since they determine which unknown each row stands for.
  if (used_positions(extrusion) != profiledPositions) return false;
  if (numVariables <= 0) return true;
  VX_SlidingPotentialConnection connection(numVariables, CompactIndex(), offset);
  const std::vector<std::vector<int>> rows = Couplings(connection);
  connection.ReleaseList();
  if (rows.size() != profiledCouplings.size()) return false;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<int>& kept = profiledCouplings[r];
    // Fewer couplings than profiled are acceptable: a row {3, 99} fits a profiled {3, 8, 99},
    // while {3, 9} does not. The test relies on both rows being in ascending order.
    if (!std::includes(kept.begin(), kept.end(), rows[r].begin(), rows[r].end())) return false;
  }
  return true;
}

void VX_SlidingMeshPotentials::UpdateVectorProfile() {
  // Recorded before the early return, so that a domain using no slide unknowns is also recognised
  // as fitting later.
  profiledPositions = used_positions(extrusion);
  if (numVariables <= 0) {
    vectorProfile.reset();
    return;
  }
  auto profile = std::make_unique<VX_BlockVectorProfile>();
  profile->AppendBlock(numVariables);
  vectorProfile = std::move(profile);
}

void VX_SlidingMeshPotentials::ReleaseSlidePotentials() {
  if (!HasSlidingNodes()) return;
  // The ordinary edges hold their own copies of the slide terms, so they are fixed separately from
  // clearing the slide indices.
  if (mesh && meshPotentials) FixSlidingEdges();
  UpdateStep();
}

const VX_SimpleArray<int>* VX_SlidingMeshPotentials::CompactIndex() const {
  return extrusion && extrusion->variableTable ? extrusion->variableTable->compactIndex.get()
                                               : nullptr;
}

int VX_SlidingMeshPotentials::AddConnections(VX_PotentialConnection& connection) {
  VX_CHECK(mesh != nullptr && meshPotentials != nullptr);
  const VX_SolidElementArray& solids = *mesh->solids;
  int visited = 0;
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidElement& element = solids[s];
    if (!(element.flags & VX_SolidElement::SlidingMark)) continue;
    ++visited;
    const int* edges = solids.secondList.Array() + element.edgeStart;
    const int count = element_type_table.Solid(element.typeIndex).edges;
    for (int j = 0; j < count; ++j) {
      const VX_PotentialRef a = meshPotentials->EdgePotential(edges[j]);
      // Starting at j visits each pair once, 21 pairs for 6 edges, which suffices because
      // ConnectPotentials orders the two unknowns itself. The pair of an edge with itself is
      // needed, as one edge may combine several slide unknowns that then couple to each other.
      for (int k = j; k < count; ++k) {
        connection.ConnectPotentials(a, meshPotentials->EdgePotential(edges[k]),
                                     sliding_variable_name, offset);
      }
    }
  }
  return visited;
}

std::unique_ptr<VX_BoundaryBlockMatrixProfile> VX_SlidingMeshPotentials::MakeSlideMatrixProfile(
    const VX_BlockVectorProfile& blocks) {
  if (numVariables <= 0) return nullptr;
  // The given blocks must end exactly where the slide unknowns begin, or the appended block would
  // be shifted against the unknown numbers in the rows.
  VX_CHECK(static_cast<int>(blocks.Shifts()[blocks.NumBlocks()]) == offset);
  VX_BlockVectorProfile layout(blocks);
  layout.AppendBlock(numVariables);
  auto profile = std::make_unique<VX_BoundaryBlockMatrixProfile>(layout.NumBlocks() - 1, layout);
  VX_SlidingPotentialConnection connection(numVariables, CompactIndex(), offset);
  // Fills the connection that FillBlockRow uses below and keeps a copy for FitsProfile, so the
  // list may be released only after both.
  profiledCouplings = Couplings(connection);
  VX_CHECK(ffile_print_out && ffile_print_out->Stream());
  std::fprintf(ffile_print_out->Stream(), "   Domain %4d:\n", mesh ? mesh->meshNumber : 0);
  profile->FillBlockRow(connection, 0);
  connection.ReleaseList();
  return profile;
}
