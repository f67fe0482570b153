#pragma once

#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/vector/VX_Vector.h"

// A vector of a domain's unknowns held block by block, one sub-vector per block of a
// block vector profile: a sparse vector over the block's profile where the profile is
// in the sparse form and lists the block, a dense vector of the block's length
// otherwise. The distributed vectors keep one per domain and work through these
// operations, which hand each block to the block's own contiguous loops: an operation
// costs one virtual call per block and allocates nothing.
//
// The profile is not owned and must outlive the vector; vectors built from one profile
// pair correctly in the operations between two block vectors, which pair block b with
// block b and leave the families' own rules to the blocks (a sparse block insists on
// the same block profile, a dense block on the same length). A block is null only
// after Compress has dropped it; the operations skip null blocks.
//
// Unsupported operations end the job with the check "false" (the copying and
// element-wise operations here; GetData, the flagged sums and the distributed
// operations in VX_Vector).
template <class T>
class VX_BlockVector : public VX_Vector<T> {
 public:
  using typename VX_Vector<T>::Other;
  using VX_Vector<T>::Dot;
  using VX_Vector<T>::SquaredNorm;
  using VX_Vector<T>::Print;

  // Zero values, one block per block of the profile. The dimension is the profile's
  // total.
  explicit VX_BlockVector(VX_BlockVectorProfile* profile);
  ~VX_BlockVector() override;
  VX_BlockVector(const VX_BlockVector&) = delete;
  VX_BlockVector& operator=(const VX_BlockVector&) = delete;

  int NumBlocks() const { return static_cast<int>(blocks.size()); }
  // The sub-vector of block b (null when compressed away); owned by this vector.
  VX_Vector<T>* GetBlock(int b) { return blocks[static_cast<size_t>(b)].get(); }
  const VX_Vector<T>* GetBlock(int b) const { return blocks[static_cast<size_t>(b)].get(); }

  // The block vector profile the vector was built from.
  VX_VectorProfile* GetProfile() override { return profile; }
  const VX_BlockVectorProfile& BlockProfile() const { return *profile; }
  // Entry i of the whole vector, found in its block through the block offsets; reached
  // through the block's At, so an index that no block stores (beyond the total, in a
  // dropped block, or not listed by a sparse block) ends the job.
  T Get(int i) const override;
  T& At(int i) override;
  // For reading many entries at once without a block search per entry and without
  // copying block 0 (the interior unknowns, nearly all of them): when every block is
  // dense, points first at block 0's values in place (Get(i) at first[i] for i below
  // Shifts()[1]; valid while the vector lives and its blocks stay), writes the values
  // of the later blocks in order to rest (Get(Shifts()[1] + i) at rest[i],
  // GetDimension() - Shifts()[1] of them) and returns true; else returns false and
  // writes nothing. A vector without blocks returns false.
  bool DenseValues(const T** first, T* rest) const;

  void Zero() override;
  void SetAll(const T& a) override;
  VX_Vector<T>& CopyFrom(const T* p) override;
  VX_Vector<T>& operator=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator+=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator-=(const VX_Vector<T>& u) override;
  VX_Vector<T>& operator*=(const T& a) override;
  // Checks "factor !=0." (a complex factor is zero when both parts are).
  VX_Vector<T>& operator/=(const T& factor) override;

  // In the paired operations a dropped block counts as zero: it may be read (and is
  // then skipped), but an operation that would have to store values in it fails a
  // consistency check.
  //
  // du must be a block vector ("du") with no more blocks than this one; block b of
  // this vector adds a times du's block b, for the blocks du has. The mixed form (a
  // real vector adds Re(a du)) is not supported by complex vectors.
  VX_Vector<T>& AddScaled(const VX_Vector<T>& du, const T& a) override;
  VX_Vector<T>& AddScaled(const VX_Vector<Other>& du, const Other& a) override;
  // this = a this + du, block by block; du must have the same block count.
  VX_Vector<T>& ScaleAndAdd(const T& a, const VX_Vector<T>& du) override;
  // du += a this, block by block; du must be a block vector with at least this
  // vector's blocks. Returns du. Pairs of dense blocks run over the two value arrays.
  // The real du form is not supported by complex vectors.
  VX_Vector<std::complex<double>>& AddScaledTo(VX_Vector<std::complex<double>>& du,
                                               const std::complex<double>& a) const override;
  VX_Vector<double>& AddScaledTo(VX_Vector<double>& du, const double& a) const override;
  // Sum of the blocks' Dot, unconjugated, over the blocks u holds; u holding a block
  // that this vector has dropped fails the check "v".
  T Dot(const VX_Vector<T>& u) const override;
  // Not supported: the distributed vectors form norms block by block with owner flags.
  double SquaredNorm() const override;
  // s must be a block scaler: each of its block scalers that holds factors scales the
  // vector block of the same number as a vector; missing blocks are skipped.
  void ScaleBy(const VX_MatrixScaler<T>& s) override;

  // Drops the sparse blocks whose values are all zero, with their block profiles.
  // profile must be the profile the vector was built from; only sparse blocks can be
  // compressed. Returns this vector.
  VX_Vector<T>* Compress(VX_VectorProfile& profile) override;

  // "VX_BlockVector  numBlocks = n", then each present block with its own print.
  void Print(FILE* stream) const override;
  // Record: 4-byte block count, then every block's record in block order (dense
  // blocks only: count and values).
  void Write(VX_BinaryFile& file) const override;
  // Reads a record written from a vector of the same block structure; false on a
  // different block count or when a block's record does not fit, leaving the blocks
  // read so far.
  bool Read(VX_BinaryFile& file) override;

  void Copy(const VX_Vector<T>& u) override;
  void Add(const VX_Vector<T>& u) override;
  void Subtract(const VX_Vector<T>& u) override;
  void Multiply(const T& a) override;
  void Divide(const T& a) override;

 private:
  // Block holding entry i; ends the job with "a" when i is not below the total.
  int BlockOf(int i) const;
  // Every block must be present (record operations).
  void CheckAllBlocks() const;
  // The two forms of AddScaled and AddScaledTo, for either scalar type of the other
  // vector.
  template <class U>
  VX_Vector<T>& AddScaledBlocks(const VX_Vector<U>& vector, const U& a);
  template <class Y>
  VX_Vector<Y>& AddScaledToBlocks(VX_Vector<Y>& y, const Y& a) const;

  VX_BlockVectorProfile* profile;
  std::vector<std::unique_ptr<VX_Vector<T>>> blocks;
};

extern template class VX_BlockVector<double>;
extern template class VX_BlockVector<std::complex<double>>;
