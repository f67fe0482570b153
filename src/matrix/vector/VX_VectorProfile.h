#pragma once

#include <memory>

#include "matrix/vector/VX_MatrixIndex.h"

class VX_TextFile;

// Describes which entries of a vector exist. The sparse, block and distributed
// profiles derive from it. Unsupported operations assert "false" in this file.
class VX_VectorProfile {
 public:
  virtual ~VX_VectorProfile() = default;

  // Merges prof (a profile of the same kind) into this one; returns this profile.
  virtual VX_VectorProfile* AddProfile(const VX_VectorProfile& prof);
  // A new, independent copy owned by the caller.
  virtual VX_VectorProfile* Clone() const = 0;
  // Prints the profile to an open text run file.
  virtual void Print(VX_TextFile& file) const;
  // Length of the full vector the profile describes.
  virtual int GetDimension() const = 0;
  // Number of stored entries.
  virtual int NumEntries() const;
};

template <class T>
class VX_SparseVector;

// The entries a sparse vector stores: the list of their positions in a full vector of
// `dimension` entries (for a block's profile, positions inside the block). The array
// part is the index list itself; the value k of a sparse vector belongs to index k.
//
// Several sparse vectors may share one profile, and each sized its value array to the
// list when it was built. The list therefore stays fixed while vectors are built over
// it: AddProfile refuses to change it then, and a vector's Compress refuses to shrink a
// list that other vectors use. The profile does not know its vectors' lifetimes
// beyond that count, and they never own it (a block vector profile does).
class VX_SparseVectorProfile : public VX_VectorProfile, public VX_ColumnIndices<unsigned int> {
 public:
  // An empty list for a full vector of `dimension` entries, with room for
  // `capacity` indices; the builder appends the indices.
  VX_SparseVectorProfile(int dimension, int capacity);
  VX_SparseVectorProfile(const VX_SparseVectorProfile&) = delete;
  VX_SparseVectorProfile& operator=(const VX_SparseVectorProfile&) = delete;

  // Union of the two index sets, ascending and free of repeats, through a flag array
  // of `dimension` bytes; prof is unchanged. Both profiles must have the same
  // dimension. While sparse vectors are built over this profile the union must not
  // change the list.
  VX_VectorProfile* AddProfile(const VX_VectorProfile& prof) override;
  // A copy of the index list and the dimension, with no vectors over it.
  VX_VectorProfile* Clone() const override;
  // "VX_SparseVectorProfile dimension = ", "... size      = ", one line per index and
  // an empty line.
  void Print(VX_TextFile& file) const override;
  // The array's own print goes to the profile's.
  void Print(VX_TextFile* file) const override;
  int GetDimension() const override { return dimension; }
  int NumEntries() const override { return Count(); }

  // Number of sparse vectors currently built over this profile.
  int NumVectors() const { return static_cast<int>(vectorToken.use_count()) - 1; }

 private:
  template <class T>
  friend class VX_SparseVector;

  int dimension;
  // Each sparse vector over the profile holds a copy; the count of copies outlives
  // the profile, so a vector may be destroyed after its profile.
  std::shared_ptr<const char> vectorToken;
};
