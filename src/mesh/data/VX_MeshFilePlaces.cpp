/*
 * Traces an element of the running mesh back to the line of the mesh file it came from. A current
 * id first loses elementShift, then climbs from cell to parent through the cells runs until no run
 * holds it, and the id reached is looked up among the entries. Both lookups are binary searches,
 * so Set sorts the entries, while the Note methods only append and count on being called in
 * ascending id order. Entered builds its message from the same walk and lookup.
 */
#include "mesh/data/VX_MeshFilePlaces.h"

#include <algorithm>
#include <utility>

namespace {

bool before(const VX_MeshFilePlaces::Entry& a, const VX_MeshFilePlaces::Entry& b) {
  return a.id < b.id;
}

// The line of id in sorted entries; 0 when none holds it.
int32_t line_of(const std::vector<VX_MeshFilePlaces::Entry>& entries, int id) {
  // The 0 is a filler, since the comparison looks at ids alone.
  const VX_MeshFilePlaces::Entry key{id, 0};
  const auto at = std::lower_bound(entries.begin(), entries.end(), key, before);
  return at != entries.end() && at->id == id ? at->line : 0;
}

// The cells run that holds id (unshifted), or null.
const VX_MeshFilePlaces::Cells* cells_of(const std::vector<VX_MeshFilePlaces::Cells>& cells,
                                         int id) {
  // Finds the first run that starts above id, so only the run before it can hold id. With runs
  // 101-108 and 109-116, id 105 stops at the second and is tested against the first; an id in a
  // gap gives null.
  const auto after = std::upper_bound(
      cells.begin(), cells.end(), id,
      [](int value, const VX_MeshFilePlaces::Cells& c) { return value < c.first; });
  if (after == cells.begin()) return nullptr;
  const VX_MeshFilePlaces::Cells& run = *(after - 1);
  return id < run.first + run.count ? &run : nullptr;
}

// The entries of the file elements that the elements `ids` (numbered now) come from,
// and the cells runs walked from them to those, in the order of `cells`.
void pick(const std::vector<VX_MeshFilePlaces::Entry>& entries,
          const std::vector<VX_MeshFilePlaces::Cells>& cells, const std::vector<int32_t>& ids,
          int32_t shift, std::vector<VX_MeshFilePlaces::Entry>& pickedEntries,
          std::vector<VX_MeshFilePlaces::Cells>& pickedCells) {
  // One mark per run, so a run shared by several elements is copied once and the copies keep the
  // ascending order that cells_of needs.
  std::vector<char> walked(cells.size(), 0);
  pickedEntries.reserve(ids.size());
  for (int32_t id : ids) {
    int32_t fileId = id - shift;
    while (const VX_MeshFilePlaces::Cells* run = cells_of(cells, fileId)) {
      walked[static_cast<size_t>(run - cells.data())] = 1;
      fileId = run->parent;
    }
    const int32_t line = line_of(entries, fileId);
    // An element without an entry adds none, but the runs it climbed stay marked.
    if (line > 0) pickedEntries.push_back({fileId, line});
  }
  std::sort(pickedEntries.begin(), pickedEntries.end(), before);
  // Cells of one parent arrive at the same file id; sorting has put these duplicates side by side.
  pickedEntries.erase(std::unique(pickedEntries.begin(), pickedEntries.end(),
                                  [](const VX_MeshFilePlaces::Entry& a,
                                     const VX_MeshFilePlaces::Entry& b) { return a.id == b.id; }),
                      pickedEntries.end());
  for (size_t k = 0; k < cells.size(); ++k) {
    if (walked[k]) pickedCells.push_back(cells[k]);
  }
}

}  // namespace

void VX_MeshFilePlaces::Set(std::string fileName, std::vector<Entry> solidEntries,
                            std::vector<Entry> facetEntries) {
  file = std::move(fileName);
  solids = std::move(solidEntries);
  facets = std::move(facetEntries);
  // Stable, so that among entries with equal ids the first one given is the one line_of finds.
  std::stable_sort(solids.begin(), solids.end(), before);
  std::stable_sort(facets.begin(), facets.end(), before);
}

VX_MeshFilePlaces VX_MeshFilePlaces::Part(const std::vector<int32_t>& solidIds,
                                          const std::vector<int32_t>& facetIds) const {
  VX_MeshFilePlaces part;
  part.file = file;
  pick(solids, solidCells, solidIds, elementShift, part.solids, part.solidCells);
  pick(facets, facetCells, facetIds, elementShift, part.facets, part.facetCells);
  part.elementShift = elementShift;
  part.nodeShift = nodeShift;
  part.sweptBy = sweptBy;
  return part;
}

void VX_MeshFilePlaces::NoteCells(int first, int count, int parent, bool facet) {
  std::vector<Cells>& cells = facet ? facetCells : solidCells;
  // Stored in the file's numbering: with a shift of 1000, cells from 1101 of parent 1005 become
  // first 101, parent 5.
  cells.push_back({first - elementShift, count, parent - elementShift});
}

void VX_MeshFilePlaces::NoteSweptSolid(int id, int facet, int kind) {
  // The facet id is already the file's own, so only the solid id loses the shift.
  solidCells.push_back({id - elementShift, 1, facet});
  sweptBy = kind;
}

int VX_MeshFilePlaces::Walk(int id, bool facet, int* refinements) const {
  const std::vector<Cells>& cells = facet ? facetCells : solidCells;
  int fileId = id - elementShift;
  // A swept solid refined twice climbs three runs, and refinements becomes 2.
  int runs = 0;
  // Each pass's cells stand above its parents, and swept solids above the file's
  // facets, so the walk ends.
  while (const Cells* run = cells_of(cells, fileId)) {
    fileId = run->parent;
    ++runs;
  }
  // The last run of a swept solid is its sweep.
  if (refinements) *refinements = sweptBy != 0 && !facet && runs > 0 ? runs - 1 : runs;
  return fileId;
}

int VX_MeshFilePlaces::FileElementId(int id, bool facet) const {
  return Walk(id, facet, nullptr);
}

bool VX_MeshFilePlaces::IsCell(int id, bool facet) const {
  int refinements = 0;
  Walk(id, facet, &refinements);
  return refinements > 0;
}

std::string VX_MeshFilePlaces::Of(int id, bool facet) const {
  const int32_t line =
      file.empty() ? 0 : line_of(facet ? facets : solids, FileElementId(id, facet));
  if (line <= 0) return "";
  return "line " + std::to_string(line) + " of mesh file " + file;
}

std::string VX_MeshFilePlaces::Entered(int id, bool facet) const {
  int refinements = 0;
  const int fileId = Walk(id, facet, &refinements);
  // The walk of a swept solid ends at a facet id, hence the word "Facet" below even when facet is
  // false.
  const bool swept = sweptBy != 0 && !facet;
  const std::string element =
      std::string(facet || swept ? "Facet" : "Solid") + " element " + std::to_string(fileId);
  // What the element met is, made of the file's element.
  std::string made;
  // The two phrases can follow each other, as in a cell made of a solid swept from a facet, and
  // the element's name or "it" completes them.
  if (refinements > 0) made = "a cell that REFINE made of ";
  if (swept) made += "a solid that GEOMETRY " + std::to_string(sweptBy) + " swept from ";
  const std::string place = Of(id, facet);
  // Without a known line the message still tells how the element was made, if it was.
  if (place.empty()) return made.empty() ? "" : " The element met is " + made + element + ".\n";
  return " " + element + " is entered at " + place +
         (made.empty() ? ".\n" : "; the element met is " + made + "it.\n");
}
