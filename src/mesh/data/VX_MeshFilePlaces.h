#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the elements of a mesh stand in the mesh file the user wrote, so that a mesh
// stop names the file, the line and the ids as written, also on a domain whose ids the
// mesh set has shifted to keep them distinct over the domains, and on a refined mesh.
// Holds the file's name (the foreign file of a converted one; empty for a generated
// mesh), one {id, line} entry per solid and per facet of the file (sorted by id; the
// line of a converted file's foreign record), the cells that refinement made of each
// solid and facet, and the shifts added to the element and node ids since. Ids in the
// entries and cells are the file's numbering, unshifted. A mesh that the run swept from
// a two-dimensional file (GEOMETRY 1 to 4) has the places of that file: its facets are
// the entries of the solids and of the facets, and each solid is a cell of the facet it
// was swept from.
class VX_MeshFilePlaces {
 public:
  struct Entry {
    int32_t id;
    int32_t line;
  };
  // The cells first .. first + count - 1 that one refinement pass made of the element
  // parent (itself a file element or a cell of an earlier pass).
  struct Cells {
    int32_t first;
    int32_t count;
    int32_t parent;
  };

  // Keeps the entries sorted by id.
  void Set(std::string fileName, std::vector<Entry> solidEntries, std::vector<Entry> facetEntries);
  // The places of the solids and facets with these ids (as the mesh numbers them now),
  // for a part of the mesh.
  VX_MeshFilePlaces Part(const std::vector<int32_t>& solidIds,
                         const std::vector<int32_t>& facetIds) const;
  // Notes that refinement made the solids (facets) now numbered first .. first + count
  // - 1 of the one now numbered parent. Passes number their cells upwards, so the
  // cells stay in ascending order.
  void NoteCells(int first, int count, int parent, bool facet = false);
  // Notes that the solid now numbered id was swept from the facet `facet` of the
  // two-dimensional file by GEOMETRY kind. The solids are noted in ascending order.
  void NoteSweptSolid(int id, int facet, int kind);

  // The id the file gives an element (the element a refined cell comes from), a node
  // of the mesh now numbered id.
  int FileElementId(int id, bool facet = false) const;
  int FileNodeId(int id) const { return id - nodeShift; }
  // Whether the element now numbered id is a cell that refinement made.
  bool IsCell(int id, bool facet = false) const;
  // "line L of mesh file F" for the solid (facet) now numbered id, or the element it is
  // a cell of; "" when the file has no entry of that id (an element the program made)
  // and for a generated mesh.
  std::string Of(int id, bool facet = false) const;
  // " Solid (Facet) element <file id> is entered at <Of>.\n" for the element now
  // numbered id, with a note that the element met is a cell of it when refinement made
  // it, or a solid swept from a facet of the file; "" when there is neither a place nor
  // a cell.
  std::string Entered(int id, bool facet = false) const;

  std::string file;
  std::vector<Entry> solids;
  std::vector<Entry> facets;
  std::vector<Cells> solidCells;
  std::vector<Cells> facetCells;
  int32_t elementShift = 0;
  int32_t nodeShift = 0;
  int32_t sweptBy = 0;  // the GEOMETRY kind of a swept mesh; 0: the file's solids are its own

 private:
  // The file element of the element now numbered id, and in refinements the number of
  // refinement passes between them.
  int Walk(int id, bool facet, int* refinements) const;
};
