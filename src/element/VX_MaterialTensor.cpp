/*
 * Turns a vector into the material's local axes, multiplies or divides it by the tensor there and
 * turns the result back. The constructor decides once whether a turn is needed: frame stays null
 * for global axes, and Apply and DivideEach branch on that.
 */
#include "element/VX_MaterialTensor.h"

#include "basic/VX_Check.h"

VX_GlobalTensor::VX_GlobalTensor(const VX_MaterialTensor& material_, const VX_3dPoint& point)
    : material(material_) {
  VX_CHECK(material.tensor != nullptr);
  // The global system's transforms are plain copies: a material in global axes takes
  // the direct way, with the same arithmetic and no transform calls per vector.
  if (material.coordinate == nullptr ||
      dynamic_cast<const VX_GlobalCoordinate*>(material.coordinate) != nullptr) {
    return;
  }
  frame = material.coordinate;
  const VX_3dPoint p = material.cylindrical == 1 ? point : VX_3dPoint{0.0, 0.0, 0.0};
  // Apply reuses this pair for every vector, so with a cylindrical system the object holds for
  // this one point.
  frame->AngleAt(&p, &angle[0], &angle[1]);
}

void VX_GlobalTensor::Apply(const double* v, double* out, bool divide) const {
  const VX_3dTensor<double>& tensor = *material.tensor;
  if (frame == nullptr) {
    if (divide) {
      tensor.Divide(out, v);
    } else {
      tensor.Multiply(out, v);
    }
    return;
  }
  const VX_3dVector global = {v[0], v[1], v[2]};
  VX_3dVector local;
  frame->GlobalToLocalVector(&local, &global, angle);
  double w[3] = {local.x, local.y, local.z};
  if (divide) {
    // w is both input and output here, so the tensor's Divide and Multiply have to work in place.
    tensor.Divide(w, w);
  } else {
    tensor.Multiply(w, w);
  }
  local = {w[0], w[1], w[2]};
  VX_3dVector result;
  frame->LocalToGlobalVector(&result, &local, angle);
  out[0] = result.x;
  out[1] = result.y;
  out[2] = result.z;
}

void VX_GlobalTensor::DivideEach(const double* v, double* out, int count) const {
  if (frame == nullptr) {
    material.tensor->DivideEach(out, v, count);
    return;
  }
  for (int k = 0; k < count; ++k) Apply(v + 3 * k, out + 3 * k, true);
}
