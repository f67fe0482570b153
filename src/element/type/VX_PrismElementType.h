#pragma once

#include "element/type/VX_SolidElementType.h"

// The prism shape: the triangle xi, eta >= 0, xi + eta <= 1 times -1 <= zeta <= 1; 5
// faces (triangles 0 and 1, quadrilaterals 2 to 4), centre (1/3, 1/3, 0); nodes 1 to 6
// at the corners and 7 to 15 at the edge middles.
class VX_PrismElementType : public VX_SolidElementType {
 public:
  // The shape's linear and selected types, set by select_element_types.
  static const VX_SolidElementType* linear_type;
  static const VX_SolidElementType* selected_type;

  int ShapeCode() const override { return 4; }
  const VX_SolidElementType* LinearType() const override { return linear_type; }
  const VX_SolidElementType* SelectedType() const override { return selected_type; }
  int FaceNodeInward(int face, int i) const override;
  int FaceNodeOutward(int face, int i) const override;

 protected:
  VX_PrismElementType();
  ~VX_PrismElementType() = default;
};

// The nine edge functions of both prisms, with their edge table and face edges, the
// reference nodes, face maps and the element current pattern.
class PRISM_E9 : public VX_PrismElementType {
 public:
  int FaceEdgeOutward(int face, int i) const override;
  int FaceEdgeInward(int face, int i) const override;

 protected:
  PRISM_E9();
  ~PRISM_E9() = default;
};
