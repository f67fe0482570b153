#pragma once

#include <type_traits>

#include "basic/VX_Array.h"
#include "matrix/block/VX_BlockMatrix.h"

// VARIABLE::name of a sliding variable, whose position is local to its sliding
// interface.
constexpr int sliding_variable_name = 13;

// The per-domain system matrix of a run with stator and rotor meshes joined by sliding
// boundaries: a block symmetric matrix that is assembled normally once (the static
// part) and takes the couplings across the sliding interface at every step in sliding
// mode, where sliding positions are translated into matrix rows. Real values only.
//
// In normal mode only couplings between two non-sliding variables are added; in
// sliding mode only couplings in which at least one sliding variable takes part, a
// sliding position k going to row indexMap[k] + indexOffset. The index map belongs to
// the sliding interface, which sets it (with the offset) before switching the mode on.
template <class T>
class VX_SlidingMatrix : public VX_BlockSymmetricMatrix<T> {
  static_assert(std::is_same_v<T, double>, "the sliding matrix holds real values only");

 public:
  // Over a complete block symmetric profile, in normal mode, without an index map.
  explicit VX_SlidingMatrix(VX_BlockMatrixProfile* blockProfile);

  // indexMap[k]; the map must be set and k lie inside it.
  int MapIndex(int k) const override;
  void SetIndexMap(const ON_ClassArray<int>* map) override { indexMap = map; }
  void SetIndexOffset(int offset) override { indexOffset = offset; }
  void SetSlidingMode(bool on) override { slidingMode = on; }
  bool SlidingMode() const { return slidingMode; }

  // The interface's symmetric pair assembly (each unordered pair once, the doubling of
  // two variables on one position), restricted by the mode as above. In sliding mode
  // the doubling looks at the translated positions.
  void AddPotentialPairSymmetric(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                 const T& factor) override;

 private:
  // The matrix row of variable v: its position, translated for a sliding variable.
  int RowOf(const VARIABLE& v) const;

  int indexOffset = 0;
  bool slidingMode = false;
  const ON_ClassArray<int>* indexMap = nullptr;
};

extern template class VX_SlidingMatrix<double>;
