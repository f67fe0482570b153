#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the elements of a mesh stand in the mesh file the user wrote, so that a mesh
// stop names the file, the line and the ids as written, also on a domain whose ids the
// mesh set has shifted to keep them distinct over the domains. Holds the file's name
// (the foreign file of a converted one; empty for a generated mesh), one {id, line}
// entry per solid and per facet of the file (sorted by id; the line of a converted
// file's foreign record), and the shifts added to the element and node ids since.
class VX_MeshFilePlaces {
 public:
  struct Entry {
    int32_t id;
    int32_t line;
  };

  // Keeps the entries sorted by id.
  void Set(std::string fileName, std::vector<Entry> solidEntries, std::vector<Entry> facetEntries);
  // The places of the solids and facets with these ids (as the mesh numbers them now),
  // for a part of the mesh.
  VX_MeshFilePlaces Part(const std::vector<int32_t>& solidIds,
                         const std::vector<int32_t>& facetIds) const;

  // The id the file gives an element, a node of the mesh now numbered id.
  int FileElementId(int id) const { return id - elementShift; }
  int FileNodeId(int id) const { return id - nodeShift; }
  // "line L of mesh file F" for the solid (facet) now numbered id; "" when the file has
  // no entry of that id (an element the program made) and for a generated mesh.
  std::string Of(int id, bool facet = false) const;
  // " Solid (Facet) element <file id> is entered at <Of>.\n" for the element now
  // numbered id; "" where Of is.
  std::string Entered(int id, bool facet = false) const;

  std::string file;
  std::vector<Entry> solids;
  std::vector<Entry> facets;
  int32_t elementShift = 0;
  int32_t nodeShift = 0;
};
