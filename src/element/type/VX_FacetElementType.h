#pragma once

#include "element/type/VX_ElementType.h"

class VX_FaceRef;
class VX_Mesh;

// A surface element type: the type of facet elements and of the faces of solid types.
// Reference coordinates are (a, b). Edge functions are returned in reference
// components; the facet metrics map them. Evaluations write into caller-supplied
// arrays and allocate nothing.
//
// Slots without a behaviour of their own fail the consistency check "false" until a
// type supplies them. The facet registry has six entries, one per facet type.
class VX_FacetElementType : public VX_ElementTypeRegistry<VX_FacetElementType, 6> {
 public:
  // What a failed lookup of an entry that was not created reports.
  static constexpr const char* kMissingEntry = "facet_registry[index] != nullptr";

  // The first-order type and the type chosen by the element-order settings for the
  // shape; null until select_facet_types has run.
  virtual const VX_FacetElementType* LinearType() const = 0;
  virtual const VX_FacetElementType* SelectedType() const = 0;
  // N[num_nodes].
  virtual void ShapeFunctions(double a, double b, double* N) const;
  // (dN/da, dN/db) per node: dN[2 * num_nodes].
  virtual void ShapeDerivatives(double a, double b, double* dN) const;
  // (d2N/da2, d2N/dadb, d2N/db2) per node: D[3 * num_nodes].
  virtual void SecondDerivatives(double a, double b, double* D) const;
  // Reference vector (a and b components) per edge: W[2 * num_edges].
  virtual void EdgeFunctions(double a, double b, double* W) const;
  // Scalar curl dW_b/da - dW_a/db per edge: C[num_edges].
  virtual void EdgeCurls(double a, double b, double* C) const;
  // Adds the children of one facet element to the mesh's facet array.
  virtual void Refine(const VX_FaceRef& facet, VX_Mesh& mesh) const;
  // 1 when -1.001 <= a <= 1.001 and -1.001 <= b <= 1.001, else 0 (for triangles too).
  virtual int IsInside(double a, double b) const;
  virtual int FacetFlag() const;

  int NumSides() const { return num_sides; }
  // Reference coordinates of node i (0-based): two doubles.
  const double* NodeCoordinates(int i) const;
  // The number of node ids of the type's entry in the native mesh file (the entries
  // of NoryxOrder).
  int FileNodeCount() const { return noryx_code % 100; }

  int num_sides = 0;  // corners: 4 or 3
  // Reference coordinates (a_out, b_out) of point (a, b) when the corners are
  // renumbered to start at corner k+1; other k leave the outputs unchanged. Null for
  // the types without it.
  void (*rotate)(int k, double a, double b, double* a_out, double* b_out) = nullptr;
  // num_sides rows of num_nodes entries: row k is the node list traversed the other
  // way round, starting at corner k+1.
  const int* reversed_node_orders = nullptr;
  // num_sides rows of num_edges entries: for each edge of the facet renumbered by row k
  // of reversed_node_orders, its 1-based edge in the facet's own numbering, negative
  // when the directions are opposite.
  const int* reversed_edge_maps = nullptr;

  // Records the type's node and edge counts under its registry index in the mesh
  // library's element-type table. Done once the type is fully constructed.
  void RecordSizes() const;

 protected:
  VX_FacetElementType() = default;
  ~VX_FacetElementType() = default;
};
