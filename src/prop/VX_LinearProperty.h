#pragma once

#include <cstdint>
#include <memory>

#include "matrix/dense/VX_3dTensor.h"

class VX_Coordinate;
class VX_TextFile;

// A linear material constant (conductivity S/m, permittivity F/m or permeability H/m):
// one value in the global system, or a diagonal tensor in a coordinate system whose
// components are radial, tangential and axial when the system is cylindrical.
template <class T>
class VX_LinearProperty {
 public:
  // A scalar value in the global system.
  explicit VX_LinearProperty(T value);
  // diag(t0, t1, t2) in the system (not owned).
  VX_LinearProperty(T t0, T t1, T t2, VX_Coordinate* system);
  VX_LinearProperty(VX_LinearProperty&&) = default;
  virtual ~VX_LinearProperty() = default;

  bool IsScalar() const { return tensor->IsIsotropic() != 0; }
  T Value(int i) const { return tensor->Get(i, i); }

  int32_t cylindrical = 0;                 // 1 when the system is cylindrical
  std::unique_ptr<VX_3dTensor<T>> tensor;  // scalar or diagonal
  VX_Coordinate* coordinate = nullptr;     // the system of the tensor; not owned
};

extern template class VX_LinearProperty<double>;

// Reads the tensor card "* COORDINATE_ID  *  FX(FR)   *  FY(FT)  *  FZ  *" that a
// negative card value v asks for (COORDINATE_ID and FX, FY, FZ all >= 0, else a card
// error) and returns the diagonal property (-v FX, -v FY, -v FZ) in that system (owned
// by the caller). An unknown system stops the job.
std::unique_ptr<VX_LinearProperty<double>> read_tensor_card(VX_TextFile* input, double v);
// A scalar property for v >= 0, else the tensor card for v.
std::unique_ptr<VX_LinearProperty<double>> read_linear_property(VX_TextFile* input, double v);
