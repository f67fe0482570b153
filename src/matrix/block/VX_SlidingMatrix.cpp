/*
 * Adds the products of two potentials' variable coefficients, times a factor, to a block symmetric
 * matrix. slidingMode splits the work: when set, only pairs with a sliding variable are added,
 * otherwise only pairs of two static ones. Sliding positions become rows through indexMap and
 * indexOffset, so the map must be set before sliding pairs are added.
 */
#include "matrix/block/VX_SlidingMatrix.h"

#include "basic/VX_Check.h"

template <class T>
VX_SlidingMatrix<T>::VX_SlidingMatrix(VX_BlockMatrixProfile* blockProfile)
    : VX_BlockSymmetricMatrix<T>(blockProfile) {}

template <class T>
int VX_SlidingMatrix<T>::MapIndex(int k) const {
  VX_CHECK(indexMap && k >= 0 && k < indexMap->Count());
  return (*indexMap)[k];
}

template <class T>
int VX_SlidingMatrix<T>::RowOf(const VARIABLE& v) const {
  return v.name == sliding_variable_name ? MapIndex(v.position) + indexOffset : v.position;
}

template <class T>
void VX_SlidingMatrix<T>::AddPotentialPairSymmetric(const VX_PotentialRef& p,
                                                    const VX_PotentialRef& q, const T& factor) {
  int np = 0;
  int nq = 0;
  const VARIABLE* vp = p.Variables(np);
  const VARIABLE* vq = q.Variables(nq);
  if (!vp || !vq) return;
  const bool same = p.SameRecord(q);
  for (int i = 0; i < np; ++i) {
    const VARIABLE& a = vp[i];
    const bool aSliding = a.name == sliding_variable_name;
    const T scaled = a.coefficient * factor;
    // For one shared record only pairs with j <= i are visited, so each unordered pair counts
    // once: 6 pairs for 3 variables.
    const int last = same ? i + 1 : nq;
    for (int j = 0; j < last; ++j) {
      const VARIABLE& b = vq[j];
      // Sliding positions are not rows of the matrix outside sliding mode, and pairs of
      // two static variables were added once for the whole run in normal mode.
      if ((aSliding || b.name == sliding_variable_name) != slidingMode) continue;
      const int row = RowOf(a);
      const int column = RowOf(b);
      T value = scaled * b.coefficient;
      // Two variables on one row contribute both orders to the diagonal. Coefficients 2 and 3 with
      // factor 1 give 4 + 9 + 2 * 6 = 25, the square of their sum.
      if (row == column && &a != &b) value += value;
      this->Add(row, column, value);
    }
  }
}

template class VX_SlidingMatrix<double>;
