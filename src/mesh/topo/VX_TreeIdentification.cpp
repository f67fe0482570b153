/*
 * Clears the tree-edge mark of a mesh's edges and computes the two arrays of the spanning-tree
 * gauge, group labels for the nodes and direction weights for the edges. identify_tree drives the
 * work: it clears first, then, unless the gauge setting is -1 or 4, allocates both arrays, has
 * them filled from the mesh and releases them. The two fillers share no state, so their order is
 * free.
 */
#include "mesh/topo/VX_TreeIdentification.h"

#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "mesh/core/VX_Mesh.h"

void tree_node_labels(const VX_Mesh& mesh, int farBoundaryCondition, int* labels) {
  // Relabelling every node of a group at each join is quadratic; a union-find forest
  // gives the same labels: each root carries the label of its group, and a join keeps
  // the label of the start node's group whichever root survives.
  const int n = mesh.nodes->Count();
  std::vector<int> parent(static_cast<size_t>(n));
  std::vector<int> size(static_cast<size_t>(n), 1);
  for (int i = 0; i < n; ++i) parent[static_cast<size_t>(i)] = labels[i] = i;
  // Path halving: each step links a node to its grandparent, which keeps the chains short without
  // recursion.
  auto find = [&parent](int x) {
    while (parent[static_cast<size_t>(x)] != x) {
      int& up = parent[static_cast<size_t>(x)];
      up = parent[static_cast<size_t>(up)];
      x = up;
    }
    return x;
  };
  auto join = [&](uint8_t bit) {
    const VX_EdgeElementArray& edges = *mesh.edges;
    for (int e = 0; e < edges.Count(); ++e) {
      if (!(edges[e].flags & bit)) continue;
      const int a = find(edges[e].startNode);
      const int b = find(edges[e].endNode);
      if (a == b) continue;
      // Read before linking, because the surviving root may be the end node's. Joining lone start
      // node 5 to the group {2, 3} with root 2 keeps root 2, yet labels[2] becomes 5.
      const int label = labels[a];
      const int big = size[static_cast<size_t>(a)] >= size[static_cast<size_t>(b)] ? a : b;
      const int small = big == a ? b : a;
      parent[static_cast<size_t>(small)] = big;
      size[static_cast<size_t>(big)] += size[static_cast<size_t>(small)];
      labels[big] = label;
    }
  };
  join(VX_EdgeElement::OnBn0Plane);
  // An edge carrying both bits changes nothing here, since its ends already share a root.
  if (farBoundaryCondition != 1) join(VX_EdgeElement::OnFarBoundary);
  // Roots hold their group's label; every node takes it.
  std::vector<int> rootLabel(labels, labels + n);
  for (int i = 0; i < n; ++i) labels[i] = rootLabel[static_cast<size_t>(find(i))];
}

void tree_edge_weights(const VX_Mesh& mesh, int treeGauge, double* weights) {
  const VX_EdgeElementArray& edges = *mesh.edges;
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int e = 0; e < edges.Count(); ++e) {
    if (treeGauge <= 0) {
      weights[e] = 1.0;
      continue;
    }
    const VX_Node& a = nodes[edges[e].startNode];
    const VX_Node& b = nodes[edges[e].endNode];
    const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const int axis = treeGauge >= 3 ? 2 : treeGauge - 1;
    // Extents (3, 4, 0) with gauge 2 give 16 / 25 = 0.64; an edge of zero length gets 0 instead of
    // a division by zero.
    weights[e] = length2 > 0.0 ? d[axis] * d[axis] / length2 : 0.0;
  }
}

void identify_tree(VX_Mesh& mesh, int treeGauge, int farBoundaryCondition) {
  VX_EdgeElementArray& edges = *mesh.edges;
  for (int e = 0; e < edges.Count(); ++e) {
    edges[e].state &= static_cast<uint16_t>(~VX_EdgeElement::TreeEdge);
  }
  if (treeGauge == -1 || treeGauge == 4) return;
  int* labels = allocate_ints(static_cast<size_t>(mesh.nodes->Count()), "id");
  double* weights = allocate_doubles(static_cast<size_t>(edges.Count()), "direction");
  if (labels) tree_node_labels(mesh, farBoundaryCondition, labels);
  if (weights) tree_edge_weights(mesh, treeGauge, weights);
  named_free(weights, "p_direction");
  named_free(labels, "p_id");
}
