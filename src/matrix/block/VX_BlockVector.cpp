/*
 * Holds a vector as a row of separately allocated blocks, each sparse or dense as the block vector
 * profile says, and carries out vector operations block by block. Scalar indices are mapped to a
 * block and a local index through the profile's shifts. Compress can drop a block, leaving a null
 * slot that counts as zeros and keeps the numbering of the others. Operations therefore skip null
 * blocks where zeros change nothing, and check for a block where a value would have to be stored.
 * Paired operations need a block vector as the other operand.
 */
#include "matrix/block/VX_BlockVector.h"

#include <algorithm>
#include <type_traits>

#include "basic/VX_Check.h"
#include "io/VX_File.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_SparseVector.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

// The other operand of a paired operation, which must be a block vector.
template <class U, class V>
U* block_operand(V& u, const char* expression) {
  // The expression is the text the check reports when the operand is not a block vector of the
  // expected value type.
  U* other = dynamic_cast<U*>(&u);
  VX_CHECK_MSG(other, expression);
  return other;
}

// A dropped block holds zeros that nothing may write to: a paired operation that would
// have to store values in it is a caller error.
template <class U>
void check_writable(const U* block) {
  VX_CHECK(block != nullptr);
}

// y += a x for one pair of blocks. Two dense blocks run over their value arrays; any
// other pair goes through the block's own operation.
template <class T, class Y, class A>
void add_scaled_to_block(const VX_Vector<T>& x, VX_Vector<Y>& y, const A& a) {
  const auto* dx = dynamic_cast<const VX_DenseVector<T>*>(&x);
  auto* dy = dynamic_cast<VX_DenseVector<Y>*>(&y);
  if (!dx || !dy) {
    x.AddScaledTo(y, a);
    return;
  }
  const int n = dx->GetDimension();
  VX_CHECK(n == dy->GetDimension());
  const T* xv = dx->GetData();
  Y* yv = dy->GetData();
  if constexpr (std::is_same_v<T, Y>) {
    vx_kernel::add_scaled(yv, a, xv, n);
  } else {
    // Mixed value types, such as a real x added into a complex y, take this loop, because the
    // kernel call above is made for equal types alone.
    for (int i = 0; i < n; ++i) yv[i] += vx_kernel::multiply(a, xv[i]);
  }
}

}  // namespace

template <class T>
VX_BlockVector<T>::VX_BlockVector(VX_BlockVectorProfile* blockProfile) : profile(blockProfile) {
  VX_CHECK(profile != nullptr);
  this->dimension = profile->GetDimension();
  const int n = profile->NumBlocks();
  // With the room reserved, emplace_back does not reallocate, so a block just created with new
  // cannot be lost to a failed allocation before its slot owns it.
  blocks.reserve(static_cast<size_t>(n));
  for (int b = 0; b < n; ++b) {
    const int length = profile->BlockSize(b);
    // The sparse block is built on the profile's own entry, which is why Compress later has to
    // work on this same profile.
    if (VX_SparseVectorProfile* entry = profile->GetBlockProfile(b)) {
      blocks.emplace_back(new VX_SparseVector<T>(length, entry));
    } else {
      blocks.emplace_back(new VX_DenseVector<T>(length));
    }
  }
}

template <class T>
VX_BlockVector<T>::~VX_BlockVector() = default;

template <class T>
int VX_BlockVector<T>::BlockOf(int i) const {
  const unsigned int* shifts = profile->Shifts().Array();
  const int n = NumBlocks();
  VX_CHECK_MSG(i >= 0 && static_cast<unsigned int>(i) < shifts[n], "a");
  // The first block whose end lies beyond i; empty blocks before it end at or before i.
  const unsigned int* ends = shifts + 1;
  // With shifts 0, 3, 3, 7 the ends are 3, 3, 7: index 2 gives block 0, and index 3 gives block 2,
  // passing over the empty block 1.
  return static_cast<int>(std::upper_bound(ends, ends + n, static_cast<unsigned int>(i)) - ends);
}

template <class T>
T VX_BlockVector<T>::Get(int i) const {
  const int b = BlockOf(i);
  VX_Vector<T>* block = blocks[static_cast<size_t>(b)].get();
  VX_CHECK_MSG(block, "a");
  return block->At(i - static_cast<int>(profile->Shifts()[b]));
}

// Gives the values of an all-dense vector while copying as little as possible: *first points at
// block 0's own array, and the later blocks are packed one after another into rest. The caller's
// rest needs room for all values after block 0. Every block is tested before anything is written,
// so a false return leaves both outputs untouched.
template <class T>
bool VX_BlockVector<T>::DenseValues(const T** first, T* rest) const {
  const unsigned int* shifts = profile->Shifts().Array();
  if (blocks.empty() || shifts[blocks.size()] != static_cast<unsigned int>(this->dimension)) {
    return false;
  }
  for (size_t b = 0; b < blocks.size(); ++b) {
    const VX_Vector<T>* block = blocks[b].get();
    // The cast of a dropped block's null pointer is null as well, so a dropped block also ends in
    // false, before its dimension is asked for.
    if (!dynamic_cast<const VX_DenseVector<T>*>(block) ||
        shifts[b + 1] - shifts[b] != static_cast<unsigned int>(block->GetDimension())) {
      return false;
    }
  }
  *first = blocks[0]->GetData();
  for (size_t b = 1; b < blocks.size(); ++b) {
    const T* values = blocks[b]->GetData();
    // Positions in rest count from the end of block 0: with shifts 0, 3, 5, 9, block 1 goes to
    // rest[0] and block 2 to rest[2], six values in all.
    std::copy(values, values + (shifts[b + 1] - shifts[b]), rest + (shifts[b] - shifts[1]));
  }
  return true;
}

template <class T>
T& VX_BlockVector<T>::At(int i) {
  const int b = BlockOf(i);
  VX_Vector<T>* block = blocks[static_cast<size_t>(b)].get();
  VX_CHECK_MSG(block, "a");
  return block->At(i - static_cast<int>(profile->Shifts()[b]));
}

template <class T>
void VX_BlockVector<T>::Zero() {
  for (auto& block : blocks) {
    if (block) block->Zero();
  }
}

template <class T>
void VX_BlockVector<T>::SetAll(const T& a) {
  for (auto& block : blocks) {
    // Dropped blocks are not brought back, so their entries still count as zero after a non-zero
    // a.
    if (block) block->SetAll(a);
  }
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::CopyFrom(const T*) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::operator=(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::operator+=(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::operator-=(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::operator*=(const T& a) {
  for (auto& block : blocks) {
    if (block) *block *= a;
  }
  return *this;
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::operator/=(const T& factor) {
  VX_CHECK(factor !=0.);
  for (auto& block : blocks) {
    if (block) *block /= factor;
  }
  return *this;
}

template <class T>
template <class U>
VX_Vector<T>& VX_BlockVector<T>::AddScaledBlocks(const VX_Vector<U>& vector, const U& a) {
  const auto* du = block_operand<const VX_BlockVector<U>>(vector, "du");
  const int n = du->NumBlocks();
  // The other vector may have fewer blocks; the blocks here beyond its count stay as they are.
  VX_CHECK(n <= NumBlocks());
  for (int b = 0; b < n; ++b) {
    const VX_Vector<U>* theirs = du->GetBlock(b);
    // A dropped block on the other side adds zeros, so it is skipped before the target is checked,
    // and the target may then be dropped too.
    if (!theirs) continue;
    VX_Vector<T>* mine = GetBlock(b);
    check_writable(mine);
    mine->AddScaled(*theirs, a);
  }
  return *this;
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::AddScaled(const VX_Vector<T>& du, const T& a) {
  return AddScaledBlocks(du, a);
}

template <class T>
VX_Vector<T>& VX_BlockVector<T>::AddScaled(const VX_Vector<Other>& du, const Other& a) {
  if constexpr (std::is_same_v<T, double>) {
    return AddScaledBlocks(du, a);
  } else {
    VX_UNSUPPORTED();
  }
}

// Each block becomes a times itself plus the other's block. Because every block here must be
// scaled, the block counts have to be equal, unlike in AddScaled.
template <class T>
VX_Vector<T>& VX_BlockVector<T>::ScaleAndAdd(const T& a, const VX_Vector<T>& du) {
  const auto* other = block_operand<const VX_BlockVector<T>>(du, "du");
  const int n = other->NumBlocks();
  VX_CHECK(n == NumBlocks());
  for (int b = 0; b < n; ++b) {
    VX_Vector<T>* mine = GetBlock(b);
    const VX_Vector<T>* theirs = other->GetBlock(b);
    if (theirs) {
      check_writable(mine);
      // A dropped block of the other vector leaves just the scaling: with a = 2, a block holding 1
      // and 2 becomes 2 and 4. Where both blocks are dropped, nothing is done.
      mine->ScaleAndAdd(a, *theirs);
    } else if (mine) {
      *mine *= a;
    }
  }
  return *this;
}

template <class T>
template <class Y>
VX_Vector<Y>& VX_BlockVector<T>::AddScaledToBlocks(VX_Vector<Y>& y, const Y& a) const {
  auto* du = block_operand<VX_BlockVector<Y>>(y, "du");
  const int n = NumBlocks();
  // Here the target y may have more blocks than this vector; its surplus blocks are left
  // unchanged.
  VX_CHECK(n <= du->NumBlocks());
  for (int b = 0; b < n; ++b) {
    const VX_Vector<T>* mine = GetBlock(b);
    if (!mine) continue;
    VX_Vector<Y>* theirs = du->GetBlock(b);
    check_writable(theirs);
    add_scaled_to_block(*mine, *theirs, a);
  }
  return y;
}

template <class T>
VX_Vector<std::complex<double>>& VX_BlockVector<T>::AddScaledTo(VX_Vector<std::complex<double>>& y,
                                                                 const std::complex<double>& a) const {
  return AddScaledToBlocks(y, a);
}

template <class T>
VX_Vector<double>& VX_BlockVector<T>::AddScaledTo(VX_Vector<double>& y, const double& a) const {
  // The test is made at compile time, so the block loop is not instantiated for a complex source
  // and a real target, which could not store the sums.
  if constexpr (std::is_same_v<T, double>) {
    return AddScaledToBlocks(y, a);
  } else {
    VX_UNSUPPORTED();
  }
}

template <class T>
T VX_BlockVector<T>::Dot(const VX_Vector<T>& u) const {
  const auto* uu = block_operand<const VX_BlockVector<T>>(u, "uu");
  // The loop runs to the larger count so that surplus blocks of u are also reached. If this vector
  // has two blocks and u holds a third, the check below fails instead of the product silently
  // leaving it out. Surplus blocks on this side meet nothing in u and are skipped.
  const int n = std::max(NumBlocks(), uu->NumBlocks());
  T sum = T(0);
  for (int b = 0; b < n; ++b) {
    const VX_Vector<T>* theirs = b < uu->NumBlocks() ? uu->GetBlock(b) : nullptr;
    if (!theirs) continue;
    const VX_Vector<T>* v = b < NumBlocks() ? GetBlock(b) : nullptr;
    VX_CHECK(v);
    sum += v->Dot(*theirs);
  }
  return sum;
}

template <class T>
double VX_BlockVector<T>::SquaredNorm() const {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>* VX_BlockVector<T>::Compress(VX_VectorProfile& prof) {
  // The blocks refer to the entries of the held profile, so compressing against another profile
  // object would leave values and pattern out of step.
  VX_CHECK(&prof == profile);
  const int n = NumBlocks();
  for (int b = 0; b < n; ++b) {
    auto& block = blocks[static_cast<size_t>(b)];
    // A block dropped by an earlier call has had its block profile deleted; skipping it first
    // keeps it from being taken for a dense block below.
    if (!block) continue;
    VX_SparseVectorProfile* entry = profile->GetBlockProfile(b);
    // A block without a block profile is dense, and dense blocks keep every entry.
    if (!entry) VX_UNSUPPORTED();
    // A null result means that the block is to be dropped. The block goes before the block profile
    // it was built on, and its empty slot stays, so later blocks keep their numbers.
    if (!block->Compress(*entry)) {
      block.reset();
      profile->DeleteBlockProfile(b);
    }
  }
  return this;
}

template <class T>
void VX_BlockVector<T>::Print(FILE* stream) const {
  std::fprintf(stream, "VX_BlockVector  numBlocks = %d\n", NumBlocks());
  for (int b = 0; b < NumBlocks(); ++b) {
    const VX_Vector<T>* block = GetBlock(b);
    if (!block) continue;
    std::fprintf(stream, "   Block  %d\n", b);
    block->Print(stream);
  }
}

template <class T>
void VX_BlockVector<T>::CheckAllBlocks() const {
  // The record has no mark for a dropped block, so Write and Read both require every block to be
  // present.
  for (const auto& block : blocks) VX_CHECK(block != nullptr);
}

template <class T>
void VX_BlockVector<T>::Write(VX_BinaryFile& file) const {
  CheckAllBlocks();
  file.WriteInt(NumBlocks());
  for (const auto& block : blocks) block->Write(file);
}

template <class T>
bool VX_BlockVector<T>::Read(VX_BinaryFile& file) {
  CheckAllBlocks();
  // The count is compared before any block is read, so a mismatch leaves the values unchanged,
  // though the file has moved past the count. When a later block fails, the blocks before it
  // already hold the values from the file.
  if (file.ReadInt() != NumBlocks()) return false;
  for (auto& block : blocks) {
    if (!block->Read(file)) return false;
  }
  return true;
}

template <class T>
void VX_BlockVector<T>::Copy(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockVector<T>::Add(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockVector<T>::Subtract(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockVector<T>::Multiply(const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockVector<T>::Divide(const T&) {
  VX_UNSUPPORTED();
}

template class VX_BlockVector<double>;
template class VX_BlockVector<std::complex<double>>;
