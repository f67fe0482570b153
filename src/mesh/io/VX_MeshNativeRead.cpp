#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/io/VX_NoryxMeshReader.h"

namespace {

struct NodeKey {
  int id;
  int index;
};

// The nodes ordered by id; among equal ids (not in a valid mesh) the lowest index
// comes first and is the one found.
std::vector<NodeKey> node_order(const VX_NodeArray& nodes) {
  std::vector<NodeKey> order(static_cast<size_t>(nodes.Count()));
  for (int i = 0; i < nodes.Count(); ++i) order[static_cast<size_t>(i)] = {nodes[i].id, i};
  std::sort(order.begin(), order.end(), [](const NodeKey& a, const NodeKey& b) {
    return a.id < b.id || (a.id == b.id && a.index < b.index);
  });
  return order;
}

// The index of the node that carries an id: a table over the id range when the ids
// are dense (meshes number their nodes from 1 with few gaps), else a binary search
// over the nodes ordered by id. Among equal ids the lowest index is found.
class NodeIndexById {
 public:
  explicit NodeIndexById(const VX_NodeArray& nodes) {
    const int count = nodes.Count();
    if (count == 0) return;
    int lowest = INT_MAX;
    int highest = INT_MIN;
    for (int i = 0; i < count; ++i) {
      lowest = std::min(lowest, nodes[i].id);
      highest = std::max(highest, nodes[i].id);
    }
    const long long span = static_cast<long long>(highest) - lowest + 1;
    if (span > 4LL * count + 1024) {
      order = node_order(nodes);
      return;
    }
    base = lowest;
    table.assign(static_cast<size_t>(span), -1);
    for (int i = 0; i < count; ++i) {
      int& slot = table[static_cast<size_t>(nodes[i].id - lowest)];
      if (slot < 0) slot = i;
    }
  }

  // -1 when no node carries the id.
  int Find(int id) const {
    if (order.empty()) {
      const long long k = static_cast<long long>(id) - base;
      return k >= 0 && k < static_cast<long long>(table.size()) ? table[static_cast<size_t>(k)]
                                                                : -1;
    }
    const auto found =
        std::lower_bound(order.begin(), order.end(), id,
                         [](const NodeKey& key, int value) { return key.id < value; });
    return found != order.end() && found->id == id ? found->index : -1;
  }

 private:
  int base = 0;
  std::vector<int> table;
  std::vector<NodeKey> order;
};

struct MissingNode {
  int id = 0;
  int position = -1;  // -1: every id was found
};

// Replaces every node id of the list by the index of the node that carries it.
// Returns false when an id is missing, with the smallest missing id and the first list
// position that holds it in `missing`; missing entries keep their ids.
bool map_node_ids_to_indices(VX_SimpleArray<int>& list, const NodeIndexById& nodes,
                             MissingNode& missing) {
  int* ids = list.Array();
  const int count = list.Count();
  missing = MissingNode();
  for (int p = 0; p < count; ++p) {
    const int id = ids[p];
    const int index = nodes.Find(id);
    if (index >= 0) {
      ids[p] = index;
    } else if (missing.position < 0 || id < missing.id) {
      missing.id = id;
      missing.position = p;
    }
  }
  return missing.position < 0;
}

// The lines of the records that one read of a file stored, as its reader noted them,
// and the file the messages name; both null when the arrays were not read here.
struct ReadLines {
  const char* file = nullptr;
  const VX_NoryxMeshReader::EntryLines* lines = nullptr;
};

// The line of record `index` among `lines` (null: none noted); 0 when it is not known.
int32_t line_at(const std::vector<int32_t>* lines, long index) {
  const bool noted = lines && index >= 0 && index < static_cast<long>(lines->size());
  return noted ? (*lines)[static_cast<size_t>(index)] : 0;
}

// Resolves the node list of one element array; a missing id stops the job naming the
// element whose node-list segment holds the reported position, with its line when the
// array was read here (lines: one per element).
template <class T>
void resolve_array(VX_ElementArray<T>& array, const NodeIndexById& nodes, const char* file,
                   const std::vector<int32_t>* lines) {
  if (array.nodeList.Count() == 0) return;
  MissingNode missing;
  if (map_node_ids_to_indices(array.nodeList, nodes, missing)) return;
  const T* begin = array.Array();
  const T* end = begin + array.Count();
  const T* element = std::upper_bound(begin, end, missing.position,
                                      [](int p, const T& e) { return p < e.nodeStart; }) -
                     1;
  VX_CHECK(element >= begin);
  VX_Error_Mesh1 error;
  const int written =
      std::snprintf(error.message, sizeof error.message,
                    "Node(%d) of %d-th node in %s Element(%d) is not found.\n", missing.id,
                    missing.position - element->nodeStart + 1, array.TypeName(), element->id);
  const int32_t line = line_at(lines, element - begin);
  if (file && line > 0 && written > 0 && written < static_cast<int>(sizeof error.message)) {
    std::snprintf(error.message + written, sizeof error.message - static_cast<size_t>(written),
                  " Element %d stands at line %d of mesh file %s, and no node line of the file "
                  "gives the node id %d.\n",
                  element->id, line, file, missing.id);
  }
  error.Raise();
}

void resolve_element_arrays(VX_Mesh& mesh, const NodeIndexById& nodes, const ReadLines& read) {
  const VX_NoryxMeshReader::EntryLines* lines = read.lines;
  resolve_array(*mesh.solids, nodes, read.file, lines ? &lines->solids : nullptr);
  resolve_array(*mesh.facets, nodes, read.file, lines ? &lines->facets : nullptr);
  resolve_array(*mesh.lines, nodes, read.file, lines ? &lines->lines : nullptr);
  resolve_array(*mesh.points, nodes, read.file, lines ? &lines->points : nullptr);
}

void resolve_all_arrays(VX_Mesh& mesh, const NodeIndexById& nodes, const ReadLines& read = {}) {
  resolve_element_arrays(mesh, nodes, read);
  if (mesh.controlVolumes) {
    resolve_array(*mesh.controlVolumes, nodes, read.file,
                  read.lines ? &read.lines->controls : nullptr);
  }
}

// A node id that two node lines define would silently take the first definition. The
// message names the file (the foreign file of a converted one) and the lines of both
// definitions (nodeLines: one per node).
void check_unique_node_ids(const std::vector<NodeKey>& order, const char* file,
                           const std::vector<int32_t>& nodeLines) {
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i].id != order[i - 1].id) continue;
    VX_Error_Mesh1 error;
    const int32_t first = line_at(&nodeLines, order[i - 1].index);
    const int32_t second = line_at(&nodeLines, order[i].index);
    if (first > 0 && second > 0) {
      std::snprintf(error.message, sizeof error.message,
                    "Node(%d) is defined twice in mesh file %s (lines %d and %d).\n", order[i].id,
                    file, first, second);
    } else {
      std::snprintf(error.message, sizeof error.message,
                    "Node(%d) is defined twice in mesh file %s.\n", order[i].id, file);
    }
    error.Raise();
  }
}

// A cell (a solid, or a facet of a two-dimensional file, which the sweep makes a solid)
// entered twice under its id; the faces a solid would share with its copy are checked
// when the surface facets are built, whatever the ids. cellLines: one per cell.
template <class T>
void check_unique_cell_ids(const VX_ElementArray<T>& cells, const char* file,
                           const std::vector<int32_t>& cellLines) {
  std::vector<NodeKey> ids(static_cast<size_t>(cells.Count()));
  for (int e = 0; e < cells.Count(); ++e) ids[static_cast<size_t>(e)] = {cells[e].id, e};
  std::sort(ids.begin(), ids.end(), [](const NodeKey& a, const NodeKey& b) {
    return a.id < b.id || (a.id == b.id && a.index < b.index);
  });
  const auto twice = std::adjacent_find(
      ids.begin(), ids.end(), [](const NodeKey& a, const NodeKey& b) { return a.id == b.id; });
  if (twice == ids.end()) return;
  VX_Error error(6, "MESH");
  const int32_t first = line_at(&cellLines, twice[0].index);
  const int32_t second = line_at(&cellLines, twice[1].index);
  if (first > 0 && second > 0) {
    std::snprintf(error.message, sizeof error.message,
                  "%s element:%d is entered twice in mesh file %s (lines %d and %d).\n",
                  cells.TypeName(), twice->id, file, first, second);
  } else {
    std::snprintf(error.message, sizeof error.message,
                  "%s element:%d is entered twice in mesh file %s.\n", cells.TypeName(),
                  twice->id, file);
  }
  error.Raise();
}

// The places of the elements of an array just read (lines: one per element), for the
// checks that follow.
template <class T>
std::vector<VX_MeshFilePlaces::Entry> entries(const VX_ElementArray<T>& array,
                                              const std::vector<int32_t>& lines) {
  std::vector<VX_MeshFilePlaces::Entry> list;
  list.reserve(static_cast<size_t>(array.Count()));
  for (int e = 0; e < array.Count(); ++e) {
    const int32_t line = line_at(&lines, e);
    if (line > 0) list.push_back({array[e].id, line});
  }
  return list;
}

}  // namespace

void VX_Mesh::ReadFile(VX_TextFile* file, int meshUnit, int keepNodes, bool keepSolids,
                       bool keepFacets, bool keepLines, bool keepPoints,
                       const VX_DeformationInput* deformation,
                       const VX_ConvertedMeshOrigin* origin, std::vector<int>* droppedNodeIds) {
  VX_NoryxMeshReader reader(file, meshUnit, deformation, origin);
  reader.ReadCards(this, keepNodes, keepSolids, keepFacets, keepLines, keepPoints);
  const char* name = file->Name().c_str();
  // Faults of a converted file are the user's foreign file's.
  const std::string shownName = reader.ShownName();
  const char* shown = shownName.c_str();
  // An empty, binary or otherwise unreadable file, or one without an element block,
  // reads as a mesh without elements: it would give a zero field.
  const bool none = (!keepSolids ||
                     (solids->Count() == 0 && (!controlVolumes || controlVolumes->Count() == 0))) &&
                    (!keepFacets || facets->Count() == 0) && (!keepLines || lines->Count() == 0) &&
                    (!keepPoints || points->Count() == 0);
  if (none) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in mesh file %s: no elements read.\n Job stops.\n", shown);
  }
  ShrinkToFit();
  ResolveRead(reader);
  UpdateIdRanges();
  PrintReadSummary(check_stream, name, this);
  if (droppedNodeIds) *droppedNodeIds = std::move(reader.droppedNodeIds);
}

void VX_Mesh::ResolveRead(const VX_NoryxMeshReader& reader) {
  const std::string shownName = reader.ShownName();
  const char* shown = shownName.c_str();
  const VX_NoryxMeshReader::EntryLines& read = reader.entryLines;
  check_unique_node_ids(node_order(*nodes), shown, read.nodes);
  if (reader.twoDimensional) {
    check_unique_cell_ids(*facets, shown, read.facets);
  } else {
    check_unique_cell_ids(*solids, shown, read.solids);
  }
  resolve_all_arrays(*this, NodeIndexById(*nodes), ReadLines{shown, &read});
  places.Set(shown, entries(*solids, read.solids), entries(*facets, read.facets));
}

void VX_Mesh::ResolveElementNodeIds(const VX_NodeArray* nodeArray) {
  resolve_element_arrays(*this, NodeIndexById(*nodeArray), ReadLines{});
}

void VX_Mesh::ResolveNodeIds(const VX_NodeArray* nodeArray) {
  resolve_all_arrays(*this, NodeIndexById(*nodeArray));
}

void VX_Mesh::PrintReadSummary(FILE* stream, const char* fileName, const VX_Mesh* mesh) {
  if (stream) {
    std::fprintf(stream, "*** %s file has been read ******************\n", fileName);
    std::fprintf(stream, "    Number of elements %d : min %d : max %d\n",
                 mesh->solids->Count() + mesh->facets->Count() + mesh->lines->Count(),
                 mesh->elementIdRange.min, mesh->elementIdRange.max);
  }
  if (check_stream) {
    std::fprintf(check_stream, "    Number of nodes    %d : min %d : max %d\n\n",
                 mesh->nodes->Count(), mesh->nodes->min, mesh->nodes->max);
  }
  if (stream) std::fflush(stream);
}
