#pragma once

#include "basic/VX_3dVector.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_SolidMetric.h"
#include "matrix/dense/VX_3dTensor.h"

// A linear material constant as the element matrices read it (a conductivity in S/m,
// a permeability in H/m): a scalar or diagonal tensor in the local axes of a
// coordinate system. The materials fill one per material; the matrices only read it.
struct VX_MaterialTensor {
  // 1 when the system is cylindrical, so that the local axes turn with the point.
  int cylindrical = 0;
  const VX_3dTensor<double>* tensor = nullptr;
  // Null stands for the global axes.
  const VX_Coordinate* coordinate = nullptr;
};

// A material tensor in global axes at one point: t = R T R^T, R the rotation from the
// material's local axes (radial, tangential, axial for cylindrical systems) to the
// global axes. The angle of the system is taken once, at construction, so the
// transform can be applied per edge and per node without repeating it per pair.
class VX_GlobalTensor {
 public:
  // At `point` when the system is cylindrical (the only systems that turn with the
  // point), else at the origin. A material without a tensor fails a consistency check.
  VX_GlobalTensor(const VX_MaterialTensor& material, const VX_3dPoint& point);
  // At the physical point of the metric's evaluated point; the shape functions are
  // formed only when the system is cylindrical.
  template <class Ref>
  VX_GlobalTensor(const VX_MaterialTensor& material, VX_SolidMetric<Ref>& metric)
      : VX_GlobalTensor(material, PointFor(material, metric)) {}

  // out = t v, and out = t^-1 v; both hold three values.
  void Multiply(const double* v, double* out) const { Apply(v, out, false); }
  void Divide(const double* v, double* out) const { Apply(v, out, true); }
  // Divide for each of `count` vectors stored one after another (out must not overlap
  // v): the same values, with one call into the tensor for a material in global axes.
  void DivideEach(const double* v, double* out, int count) const;

 private:
  void Apply(const double* v, double* out, bool divide) const;
  template <class Ref>
  static VX_3dPoint PointFor(const VX_MaterialTensor& material, VX_SolidMetric<Ref>& metric) {
    if (material.cylindrical != 1 || material.coordinate == nullptr) return {0.0, 0.0, 0.0};
    metric.ComputeShapeFunctions();
    return metric.PhysicalPoint();
  }

  const VX_MaterialTensor& material;
  // The material's system when its axes are not the global ones; null otherwise.
  const VX_Coordinate* frame = nullptr;
  double angle[2] = {1.0, 0.0};
};
