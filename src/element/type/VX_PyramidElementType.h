#pragma once

#include "element/type/VX_SolidElementType.h"

// The pyramid shape: square base -1 <= xi, eta <= 1 at zeta = 0, apex (0, 0, 1); 5
// faces (face 0 the quadrilateral base, faces 1 to 4 triangles), centre (0, 0, 1/3);
// node 1 the apex, 2 to 5 the base corners, 6 to 13 the edge middles.
class VX_PyramidElementType : public VX_SolidElementType {
 public:
  // The shape's linear and selected types, set by select_element_types.
  static const VX_SolidElementType* linear_type;
  static const VX_SolidElementType* selected_type;

  int ShapeCode() const override { return 6; }
  const VX_SolidElementType* LinearType() const override { return linear_type; }
  const VX_SolidElementType* SelectedType() const override { return selected_type; }
  int FaceNodeInward(int face, int i) const override;
  int FaceNodeOutward(int face, int i) const override;

 protected:
  VX_PyramidElementType();
  ~VX_PyramidElementType() = default;
};

// The eight edge functions of both pyramids, with their edge table and face edges, the
// reference nodes, face maps and the element current pattern.
class PYRAMID_E8 : public VX_PyramidElementType {
 public:
  int FaceEdgeOutward(int face, int i) const override;
  int FaceEdgeInward(int face, int i) const override;

 protected:
  PYRAMID_E8();
  ~PYRAMID_E8() = default;
};
