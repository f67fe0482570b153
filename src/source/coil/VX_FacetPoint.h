#pragma once

#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_Check.h"
#include "element/VX_ElementRef.h"

// The point of a mesh node.
inline VX_3dPoint node_point(const VX_Node& node) { return {node.x, node.y, node.z}; }

// The geometry of one point of a solid face, for the integrals over potential interfaces: shape
// functions N and derivatives dN per node, the reference edge functions W (two components) and
// curls C per edge, the point x, the tangents t1, t2 and m = t1 x t2, which points out of the
// reduced region.
struct VX_FacetPoint {
  explicit VX_FacetPoint(int maxEdges)
      : W(static_cast<size_t>(2 * maxEdges)), C(static_cast<size_t>(maxEdges)) {}

  void Evaluate(const VX_SolidFacetRef& face, double xi, double eta) {
    const VX_FacetElementType* type = face.Type();
    nodes = type->num_nodes;
    edges = type->num_edges;
    VX_CHECK(nodes <= kMaxFacetNodes && 2 * edges <= static_cast<int>(W.size()));
    type->ShapeFunctions(xi, eta, N);
    type->ShapeDerivatives(xi, eta, dN);
    type->EdgeFunctions(xi, eta, W.data());
    type->EdgeCurls(xi, eta, C.data());
    face.TangentVectors(&t1, &t2, dN);
    vector_cross(&t1, &t2, &m);
    length = vector_length(&m);
    x = {0.0, 0.0, 0.0};
    for (int k = 0; k < nodes; ++k) x = x + N[k] * node_point(*face.Node(k));
  }
  // |m| times n x W_i.
  VX_3dVector V(int i) const { return W[2 * i] * t2 - W[2 * i + 1] * t1; }
  // |m| times n x grad_s N_j.
  VX_3dVector U(int j) const { return dN[2 * j] * t2 - dN[2 * j + 1] * t1; }

  int nodes = 0;
  int edges = 0;
  double N[kMaxFacetNodes];
  double dN[2 * kMaxFacetNodes];
  std::vector<double> W;
  std::vector<double> C;
  VX_3dPoint x;
  VX_3dVector t1, t2, m;
  double length = 0.0;
};
