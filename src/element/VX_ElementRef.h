#pragma once

#include <cstdint>

#include "basic/VX_3dVector.h"
#include "basic/VX_Geometry.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"

template <class Ref>
class VX_SolidMetric;

// Element references: small values that name one element of a mesh by its index and
// reach its records, nodes and element type through the mesh. Element loops build them
// on the stack and rebind them element by element; they never own mesh data. Local
// nodes are 0-based in the order of the element type; a node-list entry that is
// negative or not below the node count names no node (Node gives null).

// A solid element: its index in the solid array reached through a mesh accessor.
class VX_SolidRef {
 public:
  VX_SolidRef() = default;
  // Element `index` of the solids of the mesh that `mesh` gives access to.
  VX_SolidRef(int index_, const VX_PrimitiveMeshRefAccessor* mesh_)
      : index(index_), mesh(mesh_), solids(mesh_->accessor->solids.get()) {}

  const VX_SolidElement& Element() const { return (*solids)[index]; }
  const VX_SolidElementType* Type() const {
    return VX_SolidElementType::Registry(Element().typeIndex);
  }
  // Mesh node index of local node i.
  int NodeIndex(int i) const { return solids->nodeList[Element().nodeStart + i]; }
  // Mesh edge index of local edge i.
  int EdgeIndex(int i) const { return solids->secondList[Element().edgeStart + i]; }
  // +1 when local edge i runs from the lower to the higher node index (its direction
  // bit is set), else -1: the sign with which the element's quantities over that edge
  // enter the system.
  double EdgeSign(int i) const {
    const uint32_t word = Element().edgeDirections[i >> 5];
    return (word >> (31 - (i & 31))) & 1u ? 1.0 : -1.0;
  }
  const VX_Node* Node(int i) const;
  // The physical point of reference point (xi, eta, zeta) in the map that the run's
  // metric gives the element: sum of N_i times node i, or under the modified cylindrical
  // map the point of the interpolated (r^2 / 2, theta, z).
  void LocalToGlobal(double xi, double eta, double zeta, VX_3dPoint* out) const;
  // Smallest distance between two distinct local nodes (metres); the largest finite
  // double for an element with fewer than two nodes.
  double MinimumNodeDistance() const;

  int index = -1;
  const VX_PrimitiveMeshRefAccessor* mesh = nullptr;
  const VX_SolidElementArray* solids = nullptr;
};

// A solid reference that carries the metric its loop evaluates on it (not owned).
class VX_MetricSolidRef : public VX_SolidRef {
 public:
  VX_MetricSolidRef() = default;
  VX_MetricSolidRef(int index_, const VX_PrimitiveMeshRefAccessor* mesh_,
                    VX_SolidMetric<VX_MetricSolidRef>* metric_)
      : VX_SolidRef(index_, mesh_), metric(metric_) {}

  // Binds the metric to element `index` with the Jacobian its choice gives the element
  // (VX_SolidMetric::Bind). Called after every change of index.
  void BindMetric();

  VX_SolidMetric<VX_MetricSolidRef>* metric = nullptr;
};

// A facet element of a mesh.
class VX_FaceRef {
 public:
  VX_FaceRef() = default;
  VX_FaceRef(int index_, const VX_PrimitiveMesh* mesh_) : index(index_), mesh(mesh_) {}

  const VX_FacetElement& Element() const { return (*mesh->facets)[index]; }
  const VX_FacetElementType* Type() const {
    return VX_FacetElementType::Registry(Element().typeIndex);
  }
  int NodeIndex(int i) const { return mesh->facets->nodeList[Element().nodeStart + i]; }
  const VX_Node* Node(int i) const;
  // The physical point of the facet type's reference centre.
  void Center(VX_3dPoint* out) const;
  // Sum over the facet's nodes of values[i] times node i.
  void InterpolatePoint(const double* values, VX_3dPoint* out) const;
  // 1 when this facet is face `face` of the solid: same facet type, and the facet's
  // corners are the solid's face corners (outward order when `outward` is 1, inward
  // order otherwise) read from any starting corner in the same direction; else 0.
  int MatchesSolidFace(const VX_SolidRef& solid, uint8_t face, int outward) const;
  // Area (square metres) by the current rule of the facet's shape, in the map that the
  // run's metric gives the facet's nodes (see VX_MetricChoice).
  double Area() const;
  // True when each of the facet's first min(node count, 4) nodes lies strictly closer
  // than DISTANCE_JUDGE to the plane.
  bool IsOnPlane(const VX_PlaneSurface& plane, const VX_GeometrySettings& geometry) const;

  int index = -1;
  const VX_PrimitiveMesh* mesh = nullptr;
};

// Face `face` of a solid element. Its k-th node is the solid's local node
// FaceNodeOutward(face, k).
class VX_SolidFacetRef {
 public:
  VX_SolidFacetRef() = default;
  VX_SolidFacetRef(int index_, uint8_t face_, const VX_PrimitiveMesh* mesh_)
      : index(index_), face(face_), mesh(mesh_) {}
  VX_SolidFacetRef(int index_, int facet_, uint8_t face_, const VX_PrimitiveMesh* mesh_)
      : index(index_), facet(facet_), face(face_), mesh(mesh_) {}

  const VX_SolidElement& Element() const { return (*mesh->solids)[index]; }
  const VX_SolidElementType* SolidType() const {
    return VX_SolidElementType::Registry(Element().typeIndex);
  }
  const VX_FacetElementType* Type() const { return SolidType()->face_types[face]; }
  int NodeIndex(int k) const;
  const VX_Node* Node(int k) const;
  // Area (square metres) by the current rule of the face's shape, in the map that the
  // run's metric gives the face's nodes (see VX_MetricChoice).
  double Area() const;
  // t1 = sum of pairs[2k] times face node k, t2 = sum of pairs[2k + 1] times face node
  // k: the tangents at the point whose shape-function derivatives the pairs are. Null
  // pairs reads facet_shape_derivatives.
  void TangentVectors(VX_3dVector* t1, VX_3dVector* t2, const double* pairs = nullptr) const;
  // True when the mesh is a VX_Mesh with gap elements and the facet element on this
  // face exists and has a gap material.
  bool IsGapFacet() const;

  int index = -1;
  int facet = -1;  // the facet element lying on the face, -1 for none
  uint8_t face = 0;
  const VX_PrimitiveMesh* mesh = nullptr;
};

// The largest node count of a facet type plus one spare entry.
constexpr int kMaxFacetNodes = 9;
// The largest node count of a solid type, with room to spare.
constexpr int kMaxSolidNodes = 27;

// Shape-function derivatives (d/da, d/db per node) of one facet point, which facet
// callers fill through the facet type's ShapeDerivatives before calling
// VX_SolidFacetRef::TangentVectors without pairs.
extern double facet_shape_derivatives[2 * kMaxFacetNodes];

// The node of a node index, null when the index names no node.
inline const VX_Node* node_at(const VX_NodeArray& nodes, int index) {
  return index >= 0 && index < nodes.Count() ? &nodes[index] : nullptr;
}

inline const VX_Node* VX_SolidRef::Node(int i) const {
  return node_at(*mesh->accessor->nodes, NodeIndex(i));
}
inline const VX_Node* VX_FaceRef::Node(int i) const { return node_at(*mesh->nodes, NodeIndex(i)); }
inline const VX_Node* VX_SolidFacetRef::Node(int k) const {
  return node_at(*mesh->nodes, NodeIndex(k));
}
