#pragma once

class VX_Mesh;
struct VX_GeometrySettings;

// Uniform refinement of one mesh: one pass replaces every solid, line and facet element
// by children of its own type that split it at its edge midpoints, face centres and
// centre (a hexahedron or a prism into 8, a quadrilateral or a triangle into 4, a line
// into 2). Point, control-volume and gap elements are not refined.
//
// Every new node enters through VX_NodeArray::AddUniqueNode, so the nodes that
// neighbouring elements share are made once. A new node is the mean of 2, 4 or 8 parent
// nodes summed in ascending node-index order: every element that makes it computes the
// same bits, so shared nodes coincide even with a geometric tolerance of 0. For curved
// cells (METRIC_MOD 1) the mean is taken in the modified cylindrical map wherever that
// map suits the parent nodes (cylindrical_map_suits): a new node then lies on the arcs
// of the curved edge, face or cell, so the children fill their parent's curved cell and
// refining converges to the curved geometry. The choice depends on the parent nodes
// alone, so every element and facet that shares them places the node alike.
//
// Children take the parent's type and property and consecutive ids: new solids above
// the solid array's highest id, new lines and facets above the mesh's element id range.
// The mesh's file places note the cells of each solid and facet, so that a later mesh
// stop names the element of the file that a cell comes from (its stops name it too).
// Afterwards only the children remain (parent by parent, in the order of the child
// tables), each refined array's id range is that of its children, the mesh's element
// range is the join of the arrays' ranges, and the solid array has no centres. The edges must not
// have been built yet (the edge lists are compacted away, not rebuilt).
//
// The node array's search tree is used when the caller has attached one (the caller
// rebuilds it balanced between passes); without one, a tree over the present nodes is
// built for the pass and removed at its end.
//
// An element type that has no child table (only the 8-node hexahedron, the 6-node prism,
// the 4-node quadrilateral and the 3-node triangle have one), an element edge that joins
// a node to itself, and a new node within the tolerance of two nodes stop the job.
class VX_MeshRefiner {
 public:
  // geometry: the tolerance of the coincident-node search and of the axis (borrowed);
  // curvedCells: METRIC_MOD is 1.
  VX_MeshRefiner(VX_Mesh& mesh, const VX_GeometrySettings& geometry, bool curvedCells = false)
      : mesh(mesh), geometry(geometry), curvedCells(curvedCells) {}
  // One refinement pass.
  void Refine();

 private:
  void RefineSolids();
  void RefineLines();
  void RefineFacets();

  VX_Mesh& mesh;
  const VX_GeometrySettings& geometry;
  bool curvedCells;
};
