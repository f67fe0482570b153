#pragma once

class VX_Mesh;

// Tree identification of the edges of a mesh: clears the tree-edge bit of every edge.
// With TREE_GAUGE (treeGauge, -1 to 4) from 0 to 3 it also prepares the spanning-tree
// gauge, the direction weight of every edge and the node labels of
// tree_node_labels, but chooses no tree edges. farBoundaryCondition is the
// FAR_BOUNDARY_CONDITION setting.
void identify_tree(VX_Mesh& mesh, int treeGauge, int farBoundaryCondition);

// The node labels of the tree gauge (one int per node): every node starts with its own
// index; then, for every fixed edge (flag bit 0) and afterwards every far-boundary edge
// (flag bit 1, skipped when farBoundaryCondition is 1), in edge order, the label of
// the end node's group becomes the label of the start node's group throughout. The
// labels name the connected groups of fixed (and far-boundary) edges.
void tree_node_labels(const VX_Mesh& mesh, int farBoundaryCondition, int* labels);

// The direction weight of every edge for TREE_GAUGE g: 1 for g <= 0; for g = 1, 2 or 3
// (and above) the squared x, y or z extent of the edge over its squared length.
void tree_edge_weights(const VX_Mesh& mesh, int treeGauge, double* weights);
