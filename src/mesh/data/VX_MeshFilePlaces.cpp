#include "mesh/data/VX_MeshFilePlaces.h"

#include <algorithm>
#include <utility>

namespace {

bool before(const VX_MeshFilePlaces::Entry& a, const VX_MeshFilePlaces::Entry& b) {
  return a.id < b.id;
}

// The line of id in sorted entries; 0 when none holds it.
int32_t line_of(const std::vector<VX_MeshFilePlaces::Entry>& entries, int id) {
  const VX_MeshFilePlaces::Entry key{id, 0};
  const auto at = std::lower_bound(entries.begin(), entries.end(), key, before);
  return at != entries.end() && at->id == id ? at->line : 0;
}

std::vector<VX_MeshFilePlaces::Entry> pick(const std::vector<VX_MeshFilePlaces::Entry>& entries,
                                           const std::vector<int32_t>& ids, int32_t shift) {
  std::vector<VX_MeshFilePlaces::Entry> picked;
  picked.reserve(ids.size());
  for (int32_t id : ids) {
    const int32_t line = line_of(entries, id - shift);
    if (line > 0) picked.push_back({id - shift, line});
  }
  std::sort(picked.begin(), picked.end(), before);
  return picked;
}

// The cells run that holds id (unshifted), or null.
const VX_MeshFilePlaces::Cells* cells_of(const std::vector<VX_MeshFilePlaces::Cells>& cells,
                                         int id) {
  const auto after = std::upper_bound(
      cells.begin(), cells.end(), id,
      [](int value, const VX_MeshFilePlaces::Cells& c) { return value < c.first; });
  if (after == cells.begin()) return nullptr;
  const VX_MeshFilePlaces::Cells& run = *(after - 1);
  return id < run.first + run.count ? &run : nullptr;
}

}  // namespace

void VX_MeshFilePlaces::Set(std::string fileName, std::vector<Entry> solidEntries,
                            std::vector<Entry> facetEntries) {
  file = std::move(fileName);
  solids = std::move(solidEntries);
  facets = std::move(facetEntries);
  std::stable_sort(solids.begin(), solids.end(), before);
  std::stable_sort(facets.begin(), facets.end(), before);
}

VX_MeshFilePlaces VX_MeshFilePlaces::Part(const std::vector<int32_t>& solidIds,
                                          const std::vector<int32_t>& facetIds) const {
  VX_MeshFilePlaces part;
  part.file = file;
  part.solids = pick(solids, solidIds, elementShift);
  part.facets = pick(facets, facetIds, elementShift);
  part.solidCells = solidCells;
  part.facetCells = facetCells;
  part.elementShift = elementShift;
  part.nodeShift = nodeShift;
  return part;
}

void VX_MeshFilePlaces::NoteCells(int first, int count, int parent, bool facet) {
  std::vector<Cells>& cells = facet ? facetCells : solidCells;
  cells.push_back({first - elementShift, count, parent - elementShift});
}

int VX_MeshFilePlaces::FileElementId(int id, bool facet) const {
  const std::vector<Cells>& cells = facet ? facetCells : solidCells;
  int file_id = id - elementShift;
  // Each pass's cells stand above its parents, so the walk ends.
  while (const Cells* run = cells_of(cells, file_id)) file_id = run->parent;
  return file_id;
}

bool VX_MeshFilePlaces::IsCell(int id, bool facet) const {
  return cells_of(facet ? facetCells : solidCells, id - elementShift) != nullptr;
}

std::string VX_MeshFilePlaces::Of(int id, bool facet) const {
  const int32_t line =
      file.empty() ? 0 : line_of(facet ? facets : solids, FileElementId(id, facet));
  if (line <= 0) return "";
  return "line " + std::to_string(line) + " of mesh file " + file;
}

std::string VX_MeshFilePlaces::Entered(int id, bool facet) const {
  const std::string place = Of(id, facet);
  const bool cell = IsCell(id, facet);
  const std::string element = std::string(facet ? "Facet" : "Solid") + " element " +
                              std::to_string(FileElementId(id, facet));
  if (place.empty()) {
    return cell ? " The element met is a cell that REFINE made of " + element + ".\n" : "";
  }
  return " " + element + " is entered at " + place +
         (cell ? "; the element met is a cell that REFINE made of it.\n" : ".\n");
}
