#pragma once

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "mesh/VX_MeshRecords.h"

class VX_Mesh;

// The elements of one kind of a mesh with the range of their ids, the shared node list
// and edge list into which the elements point, and the per-array sizes the element
// code allocates from. Every element owns the segment of the node list that starts at
// its node-list start (as many entries as its type has nodes), and the segments lie one
// after another in element order; the edge list likewise.
template <class T>
class VX_ElementArray : public VX_SimpleArray<T>, public VX_IdRange {
 public:
  VX_ElementArray() = default;
  VX_ElementArray(const VX_ElementArray&) = delete;
  VX_ElementArray& operator=(const VX_ElementArray&) = delete;
  ~VX_ElementArray() override { delete centres; }

  // The kind name used in messages ("Solid", "Facet", ...).
  virtual const char* TypeName() const = 0;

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
  // One centre per element in element order (owned); null until made.
  VX_SimpleArray<VX_3dPoint>* centres = nullptr;
  // 1 while the property fields hold material ids, 0 once they hold property indices.
  uint8_t propertyIds = 1;
  // The largest node and edge counts of the element types present.
  int maxNodes = 0;
  int maxEdges = 0;
};

extern template class VX_ElementArray<VX_SolidElement>;
extern template class VX_ElementArray<VX_FacetElement>;
extern template class VX_ElementArray<VX_LineElement>;
extern template class VX_ElementArray<VX_PointElement>;
extern template class VX_ElementArray<VX_ControlSolidElement>;

class VX_SolidElementArray : public VX_ElementArray<VX_SolidElement> {
 public:
  const char* TypeName() const override { return "Solid"; }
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

// The seven boundary facet sets of a mesh, each owned (and each may be null), with the
// number of distinct faces found by the surface-facet build.
struct PerKindFacetArrays {
  // Seven empty sets whose records name the solids of mesh.
  explicit PerKindFacetArrays(VX_Mesh* mesh);
  PerKindFacetArrays(const PerKindFacetArrays&) = delete;
  PerKindFacetArrays& operator=(const PerKindFacetArrays&) = delete;
  ~PerKindFacetArrays();

  VX_FacetElementArray* operator[](FacetKind kind) const { return arrays[static_cast<int>(kind)]; }

  int count = 0;
  VX_FacetElementArray* arrays[facet_kind_count] = {};
};
