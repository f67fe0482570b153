#pragma once

#include <memory>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "mesh/data/VX_MeshRecords.h"

class VX_Mesh;
class VX_MeshMaterialList;

// The elements of one kind of a mesh with the range of their ids, the shared node list
// and edge list into which the elements point, and the per-array sizes the element
// code allocates from. Every element owns the segment of the node list that starts at
// its node-list start (as many entries as its type has nodes), and the segments lie one
// after another in element order without gaps; the edge list likewise (a line's single
// edge lies at half its node-list start, a point has none). The compactions rely on
// this layout and fail a consistency check when the lists break it.
template <class T>
class VX_ElementArray : public VX_SimpleArray<T>, public VX_IdRange {
 public:
  VX_ElementArray() = default;
  VX_ElementArray(const VX_ElementArray&) = delete;
  VX_ElementArray& operator=(const VX_ElementArray&) = delete;

  // The kind name used in messages ("Solid", "Facet", ...).
  virtual const char* TypeName() const = 0;

  // Removes the elements whose id is -1 with their node-list and edge-list entries,
  // keeping everything else in order, renumbers the starts and cuts every capacity to
  // its count. The edge list is compacted first, so that a line's edge entry is found
  // at half its node-list start as it stood before the call.
  virtual void UpdateNodeLists();
  // Drops the node-list entries that no kept element owns and the deleted elements,
  // and renumbers the node-list starts. An array left without elements has an empty
  // node list.
  virtual void CompactNodeList();
  // The same for the edge list (edge-list starts of solids, facets and control
  // volumes); a point array's edge list is emptied. An empty edge list of an array
  // that has elements is left alone.
  virtual void CompactSecondList();
  // Raises the largest node and edge counts to those of every element's type (lines at
  // least 2 and 1, points 1 and 0); an empty array changes nothing.
  virtual void ComputeMaxSizes();

  // Replaces the material ids in the property fields by the positions of those ids in
  // the list, through one sort of each side and a merge walk, and clears the property
  // flag. Returns false at the first id the list lacks, with that id and the element's
  // index in missingId and missingElement (its property field becomes -1, elements
  // later in the walk keep their ids). An array whose properties are already resolved
  // is left as it is and counts as resolved.
  bool ResolveProperties(const VX_MeshMaterialList& list, int& missingId, int& missingElement);

  // Sets the capacity of the records and of both lists to their counts (a count of 0
  // frees the storage); the centres are not touched.
  void ShrinkToFit();

  // Recomputes the range of the element ids and asserts that it has the stored ends:
  // a stale range ends the process.
  void CheckIdRange() const;
  // Adds shift to every element id and, unless the range is empty, to the range.
  void ShiftIds(int shift);
  using VX_SimpleArray<T>::Append;
  // Appends an element {id, node-list start, type, property} in its initial state with
  // nodeCount new node-list entries, widens the id range by id and returns the first
  // new entry for the caller to fill (valid until the node list grows again). type is
  // the registry index of the element type for solids and facets, the native element
  // code (101, 102) for points and lines.
  int* Append(int id, int type, int property, int nodeCount);

  // Node ids as read, node indices once the mesh has resolved them.
  VX_SimpleArray<int> nodeList;
  // Positions in the mesh's edge array.
  VX_SimpleArray<int> secondList;
  // One centre per element in element order; null until the volume check makes it.
  std::unique_ptr<VX_SimpleArray<VX_3dPoint>> centres;
  // 1 while the property fields hold material ids, 0 once they hold property indices.
  uint8_t propertyIds = 1;
  // The largest node and edge counts of the element types present.
  int maxNodes = 0;
  int maxEdges = 0;

 private:
  // Drops the records whose id is -1, keeping the order; cuts the capacity.
  void RemoveDeleted();
};

extern template class VX_ElementArray<VX_SolidElement>;
extern template class VX_ElementArray<VX_FacetElement>;
extern template class VX_ElementArray<VX_LineElement>;
extern template class VX_ElementArray<VX_PointElement>;
extern template class VX_ElementArray<VX_ControlSolidElement>;

class VX_SolidElementArray : public VX_ElementArray<VX_SolidElement> {
 public:
  const char* TypeName() const override { return "Solid"; }
  // The element maxima, then the largest node and edge counts of the face types.
  void ComputeMaxSizes() override;
  // The largest node and edge counts of the face types of the solids present.
  int maxFaceNodes = 0;
  int maxFaceEdges = 0;
};

class VX_FaceElementArray : public VX_ElementArray<VX_FacetElement> {
 public:
  const char* TypeName() const override { return "Facet"; }
};

class VX_LineElementArray : public VX_ElementArray<VX_LineElement> {
 public:
  const char* TypeName() const override { return "Line"; }
};

class VX_PointElementArray : public VX_ElementArray<VX_PointElement> {
 public:
  const char* TypeName() const override { return "Point"; }
};

// The control volumes of the mesh deformation. New slots start with the empty bounding
// box of VX_ControlSolidElement.
class VX_ControlSolidElementArray : public VX_ElementArray<VX_ControlSolidElement> {
 public:
  explicit VX_ControlSolidElementArray(VX_Mesh* owner) : mesh(owner) {}
  const char* TypeName() const override { return "ControlVolume"; }
  VX_Mesh* mesh;  // the owning mesh
};

// The edges of a mesh, sorted by (start node, end node) once numbered.
class VX_EdgeElementArray : public VX_SimpleArray<VX_EdgeElement> {};

// Faces of the solids of a mesh: its surface facets, or one per-kind boundary set.
class VX_FacetElementArray : public VX_SimpleArray<VX_IncidentFacetElement> {
 public:
  explicit VX_FacetElementArray(VX_Mesh* owner) : mesh(owner) {}
  VX_FacetElementArray(const VX_FacetElementArray&) = delete;
  VX_FacetElementArray& operator=(const VX_FacetElementArray&) = delete;

  // One line per record: "face:<i>    solids: <id> (<face>),  <id> (<face>)" with the
  // ids of the lower and upper solids taken from the mesh's solid array, -1 for a
  // missing side. Defined with the surface facets (VX_SurfaceFacets.cpp), whose layer
  // knows the mesh.
  void Print(VX_TextFile* file) const override;

  VX_Mesh* mesh;  // the mesh whose solids the records name (not owned)
};

// The kinds of boundary facet sets, the index into PerKindFacetArrays.
enum class FacetKind : int {
  Bn0 = 0,            // Bn = 0 planes
  Ht0 = 1,            // Ht = 0 planes
  Far = 2,            // far boundaries
  Periodic = 3,       // periodic boundaries
  Sliding = 4,        // sliding boundaries
  InterMesh = 5,      // the boundary between meshes
  InterMeshPeriodic = 6
};
constexpr int facet_kind_count = 7;

// The seven boundary facet sets of a mesh (each may be null), with the number of
// distinct faces found by the surface-facet build.
struct PerKindFacetArrays {
  // Seven empty sets whose records name the solids of mesh.
  explicit PerKindFacetArrays(VX_Mesh* mesh);

  VX_FacetElementArray* operator[](FacetKind kind) const {
    return arrays[static_cast<int>(kind)].get();
  }

  int count = 0;
  std::unique_ptr<VX_FacetElementArray> arrays[facet_kind_count];
};
