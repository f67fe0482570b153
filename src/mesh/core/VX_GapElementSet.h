#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "basic/VX_Array.h"
#include "mesh/data/VX_MeshRecords.h"

class VX_BinaryFile;
class VX_Mesh;
class VX_SourceFaces;
struct VX_GeometrySettings;

// The gap elements of a mesh, one per gap facet element.
class VX_GapElementArray : public VX_SimpleArray<VX_GapElement> {};

// Writes "GapElement::<facet id>  nodes::<id>  ...", then the lower and the upper solid
// with their face numbers, one line each where present.
void print_gap_element(const VX_GapElement& gap, FILE* stream, const VX_Mesh& mesh);

// The elements around one node of a gap facet, sorted into groups that touch each
// other through ordinary (non-gap) faces; each group gets its own copy of the node.
struct NodeConnection {
  struct Element {
    int32_t element = 0;  // element index
    char kind = 's';      // 's' solid, 'f' facet element
    int32_t group = 0;
  };

  // Adds the element to group (-1: a new group) and returns its group. An element
  // already present in another group merges the two groups into the lower number.
  int AddElement(int element, char kind, int group);

  int node = -1;  // node index
  VX_SimpleArray<Element> elements;
  int groupCount = 0;
  VX_SimpleArray<int> newNodes;  // node index per group, once split
};

class NodeConnections : public VX_SimpleArray<NodeConnection> {};

// The gap data of a mesh (owned by the mesh): the gap elements, and the node and edge
// numbering and node connections that the gap processing works with.
class VX_GapElementSet {
 public:
  // An empty set for mesh.
  explicit VX_GapElementSet(VX_Mesh* owner) : mesh(owner) {}
  VX_GapElementSet(const VX_GapElementSet&) = delete;
  VX_GapElementSet& operator=(const VX_GapElementSet&) = delete;
  virtual ~VX_GapElementSet() = default;

  // Gap processing of the mesh, whose surface facets hold every face (merged, matched
  // to the facet elements, not yet reduced to the boundary): records one gap element
  // per face carrying a gap facet, gives every group of elements around a gap node its
  // own copy of the node, rebuilds the mesh's edges from the relinked node lists and
  // updates the corners of the surface facets; reports to "check". The faces of a gap
  // element are aligned by comparing corners with the tolerance of geometry. At a node
  // of a cut face of the sources (may be null: none) a face between a conducting and a
  // non-conducting solid joins no groups, so that the conductors on the two sides of a
  // cut that ends on their surface get copies of their own there. Returns 1.
  int Process(VX_Mesh* owner, const VX_GeometrySettings& geometry,
              const VX_SourceFaces* sources = nullptr);
  // One gap element per surface facet whose facet element has a gap material.
  void CollectGapElements();
  // Numbers the nodes and edges of the gap facets (the maps; -1 elsewhere).
  void NumberGapNodes();
  // Per gap node, 1 where it is a node of a gap facet that is a cut face of sources.
  std::vector<char> CutNodes(const VX_SourceFaces* sources) const;
  // Gives every group of every connection a new node and relinks the group's elements
  // to it. Returns the number of nodes created.
  int SplitNodes();
  // Releases the working data: both maps and the node connections.
  void ReleaseWorkingData();

  // The gap elements in the binary mesh file: an int32 count, then the 20-byte records.
  void Write(VX_BinaryFile* file) const;
  // Reads what Write wrote; a count the file cannot hold stops the job.
  void Read(VX_BinaryFile* file);

  int gapNodeCount = 0;
  int gapEdgeCount = 0;
  VX_SimpleArray<int> nodeMap;  // per mesh node: its gap-node number or -1
  VX_SimpleArray<int> edgeMap;  // per mesh edge: its gap-edge number or -1
  VX_GapElementArray gapElements;
  NodeConnections connections;
  VX_Mesh* mesh;  // not owned

 private:
  bool IsGapFacet(int facet) const;
};
