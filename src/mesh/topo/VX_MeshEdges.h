#pragma once

#include "mesh/core/VX_Mesh.h"

// The steps of VX_Mesh::GetEdges. The element node lists must hold node indices.

// Orders edge records by start node, then by end node: -1, 0 or 1.
inline int compare_edge_keys(const VX_EdgeElement* a, const VX_EdgeElement* b) {
  if (a->startNode != b->startNode) return a->startNode < b->startNode ? -1 : 1;
  if (a->endNode != b->endNode) return a->endNode < b->endNode ? -1 : 1;
  return 0;
}

// Appends one raw edge record per local edge of every element of the array to the
// mesh's edge array, in element order and edge-table order, with the lower node index
// as start; appends the record's position to the array's edge list, and writes each
// solid's and facet's edge-list start and every element's edge-direction bits (bit k
// set when local edge k runs from the lower to the higher node index). A line's edge
// joins its two nodes, and its edge-list entry is the line's position. Both arrays are
// shrunk to their counts afterwards. Returns the number of records appended. An edge
// that joins a node to itself stops the job; an element whose type is not recorded
// with its edge table, or whose node segment leaves the node list, fails the
// consistency check.
int AppendElementEdges(VX_SolidElementArray& elements, VX_PrimitiveMesh& mesh);
int AppendElementEdges(VX_FaceElementArray& elements, VX_PrimitiveMesh& mesh);
int AppendElementEdges(VX_LineElementArray& elements, VX_PrimitiveMesh& mesh);

// Sorts the raw edge records by compare_edge_keys, keeps each distinct node pair once
// (the edge array ends in ascending order with capacity equal to count) and points the
// solid, facet and line edge lists at the distinct records. Numbers are not written.
// Returns the number of distinct edges, 0 when there are no records.
int NumberEdges(VX_PrimitiveMesh& mesh);
