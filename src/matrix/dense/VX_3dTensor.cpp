/*
 * Holds the checked entry setters of the scalar and diagonal tensors and the instantiations for
 * double that the header declares extern.
 */
#include "matrix/dense/VX_3dTensor.h"

#include "basic/VX_Check.h"

template <class T>
void VX_3dScalarTensor<T>::Set(T value, int i, int j) {
  VX_CHECK(i==0 && j==0);
  t = value;
}

template <class T>
void VX_3dDiagonalTensor<T>::Set(T value, int i, int j) {
  VX_CHECK(i==j);
  VX_CHECK(i >= 0 && i < 3);
  t[i] = value;
}

template class VX_3dTensor<double>;
template class VX_3dScalarTensor<double>;
template class VX_3dDiagonalTensor<double>;
