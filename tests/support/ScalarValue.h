#pragma once

#include <complex>
#include <type_traits>

namespace vxtest {

// re for double; re + i im for std::complex<double>, so that one typed test gives the
// complex case values with a non-zero imaginary part.
template <class T>
T value_of(double re, double im) {
  if constexpr (std::is_same<T, double>::value) {
    (void)im;
    return re;
  } else {
    return T(re, im);
  }
}

}  // namespace vxtest
