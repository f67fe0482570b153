#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "basic/VX_Array.h"

class VX_BinaryFile;
class VX_Mesh;
struct VX_IncidentFacetElement;

// The number of potential interfaces of the run: the largest POTENTIAL value among the
// solid materials, recorded by the material reader (0 until then).
extern int potential_interface_count;

// One face of an interface: a face of a solid element. The same 12 bytes in memory and
// in the binary mesh file.
struct VX_InterfaceFace {
  int32_t solid = 0;        // index in the mesh's solid array
  int32_t facet = -1;       // index of a facet element on the face, or -1
  uint8_t faceNumber = 0;   // 0-based face number within the solid's element type
  uint8_t padding[3] = {};
};
static_assert(sizeof(VX_InterfaceFace) == 12, "interface face record");

// Sets the two-bit potential-region kind k (bits 5-6 of the boundary flags) on the
// nodes of the face and bits 2-3 of the flags of its edges (through the solid's edge
// list, which must exist).
void mark_potential_region(VX_Mesh& mesh, const VX_InterfaceFace& face, int k);

// The faces on the boundary of one potential region of a mesh.
class VX_PotentialInterface {
 public:
  // Writes the report of an interface that has faces (the banner, then the node and
  // the edge connection tables of its faces); nothing for an empty one.
  void Print(FILE* stream) const;

  int number = 0;  // the region kind, from 1
  VX_SimpleArray<VX_InterfaceFace> faces;
  VX_Mesh* mesh = nullptr;  // not owned
};

// The potential interfaces of one mesh: interface k is interfaces[k - 1].
class VX_PotentialInterfaces {
 public:
  // count empty interfaces numbered 1 .. count, each naming mesh.
  VX_PotentialInterfaces(VX_Mesh* mesh, int count);
  virtual ~VX_PotentialInterfaces() = default;

  int Count() const { return count; }
  VX_PotentialInterface& Interface(int number) { return interfaces[number - 1]; }

  // Registers every face of the mesh's surface facets that lies between a solid of a
  // potential region and a solid of no region, at the interface of that region, and
  // marks its nodes and edges; then cuts every face list to its count. Needs the
  // interior faces (before the surface facets are reduced). Returns the number added.
  int CollectFaces();
  // When the face's solid has a material of POTENTIAL k: marks the face with k (1 for
  // k = 0), appends it to interface k (1 for k = 0) and returns 1; else 0.
  int AddFacetByProperty(const VX_InterfaceFace& face, int k);
  // With r the region of the face's solid: r != 0 and k = 0 marks the face with r and
  // appends it to interface r (returns 1); r = 0 and k != 0 only marks it with k; the
  // other cases change nothing. Returns 0 unless appended.
  int AddFacetByRegion(const VX_InterfaceFace& face, int k);
  // AddFacetByRegion of the one-sided surface facet (the face of its solid) with the
  // region of its periodic partner's solid: a face of a potential region whose partner
  // across a periodic condition lies in no region is an interface face, as it is when
  // the partner lies in another domain.
  int AddPeriodicFacet(const VX_IncidentFacetElement& facet,
                       const VX_IncidentFacetElement& partner);

  // Per interface: an int32 face count, then the 12-byte face records.
  void Write(VX_BinaryFile* file) const;
  // Reads what Write wrote; a count the file cannot hold stops the job.
  void Read(VX_BinaryFile* file);
  // The faces of all interfaces counted by facet type: typeCount counters indexed by
  // the facet-type registry index of each face's type.
  std::unique_ptr<int[]> CountByFacetType(int typeCount) const;
  // The report of every interface in order.
  void Print(FILE* stream) const;

  std::unique_ptr<VX_PotentialInterface[]> interfaces;  // Count() records
  VX_Mesh* mesh;                                        // not owned

 private:
  void Append(int k, const VX_InterfaceFace& face);
  int count;
};

// Unless totalReducedOption is set, flags (bit 3) every solid of a potential region
// that has an edge marked with an interface kind.
void mark_interface_solids(VX_PotentialInterfaces* interfaces, VX_Mesh* mesh,
                           bool totalReducedOption);
