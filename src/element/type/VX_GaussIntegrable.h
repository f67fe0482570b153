#pragma once

// Anything the integrators integrate over. Its shape code picks the point set of the
// current integration rule table: 1 quadrilateral, 2 triangle, 3 hexahedron, 4 prism,
// 5 tetrahedron, 6 pyramid.
class VX_GaussIntegrable {
 public:
  virtual int ShapeCode() const = 0;

 protected:
  VX_GaussIntegrable() = default;
  ~VX_GaussIntegrable() = default;
};
