/*
 * Flags nodes and edges on the fixed lines by testing both ends of each mesh edge against every
 * line.
 */
#include "boundary/cards/VX_FixedLines.h"

#include "mesh/core/VX_Mesh.h"

std::unique_ptr<A_FixedLines> A_fixed_lines;

void A_FixedLines::FlagFixedEdges(VX_Mesh* mesh, const VX_GeometrySettings& geometry) const {
  VX_NodeArray& nodes = *mesh->nodes;
  VX_EdgeElementArray& edges = *mesh->edges;
  const int lines = Count();
  for (int e = 0; e < edges.Count(); ++e) {
    VX_Node& start = nodes[edges[e].startNode];
    VX_Node& end = nodes[edges[e].endNode];
    const VX_3dPoint p = {start.x, start.y, start.z};
    const VX_3dPoint q = {end.x, end.y, end.z};
    bool fixed = false;
    for (int l = 0; l < lines; ++l) {
      const bool onStart = (*this)[l].Contains(&p, geometry);
      const bool onEnd = (*this)[l].Contains(&q, geometry);
      if (onStart) start.boundaryFlags |= VX_Node::OnBn0Plane;
      if (onEnd) end.boundaryFlags |= VX_Node::OnBn0Plane;
      // Both ends must lie on the same line: an edge from one line to another keeps its own flag
      // clear though both its nodes are flagged. The loop runs on after a match so that later
      // lines can still flag an end.
      fixed = fixed || (onStart && onEnd);
    }
    if (fixed) edges[e].flags |= VX_EdgeElement::OnBn0Plane;
  }
}
