/*
 * Builds linear material constants, either directly from a value or from input cards. The sign of
 * the card value selects the form: zero or more is the constant itself, while a negative one calls
 * for a tensor card whose factors scale its magnitude.
 */
#include "prop/VX_LinearProperty.h"

#include <cstdio>

#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"

template <class T>
VX_LinearProperty<T>::VX_LinearProperty(T value)
    : tensor(std::make_unique<VX_3dScalarTensor<T>>(value)), coordinate(global_coordinate) {}

// The system is dereferenced here, so it must not be null.
template <class T>
VX_LinearProperty<T>::VX_LinearProperty(T t0, T t1, T t2, VX_Coordinate* system)
    : cylindrical(system->IsCylindrical()),
      tensor(std::make_unique<VX_3dDiagonalTensor<T>>(t0, t1, t2)),
      coordinate(system) {}

// The header declares this instantiation extern, so the constructors defined here are emitted by
// this line.
template class VX_LinearProperty<double>;

std::unique_ptr<VX_LinearProperty<double>> read_tensor_card(VX_TextFile* input, double v) {
  read_card(input, "* COORDINATE_ID  *  FX(FR)   *  FY(FT)  *  FZ  *\n", "%d %lf %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf %lf", &iv[0], &dv[0], &dv[1], &dv[2]);
  if (iv[0] < 0 || dv[0] < 0.0 || dv[1] < 0.0 || dv[2] < 0.0)
    card_error(input, "the ID and the three values must be 0 or more");
  const double fx = dv[0], fy = dv[1], fz = dv[2];
  // v is negative on the path from read_linear_property, so -v restores the magnitude: v = -5 with
  // FX = 2 gives 10.
  return std::make_unique<VX_LinearProperty<double>>(-v * fx, -v * fy, -v * fz,
                                                     card_coordinate(input, 1, iv[0]));
}

std::unique_ptr<VX_LinearProperty<double>> read_linear_property(VX_TextFile* input, double v) {
  if (v >= 0.0) return std::make_unique<VX_LinearProperty<double>>(v);
  return read_tensor_card(input, v);
}
