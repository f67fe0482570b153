#pragma once

#include <cstdio>
#include <vector>

#include "postfile/types/VX_TextPostFileType.h"

// A text type whose result blocks carry only the value records with a non-zero value
// (a NaN counts as non-zero), unless no record of the block is non-zero: such a block is
// written in full when it ends, so that a zero field still lists every element and node.
// An all-zero record is held until the first non-zero record of its block (which drops
// the held ones) or the end of the block (which writes them, in the order they came).
// A block ends at EndResultBlock; records outside result blocks follow the same rule
// and are dropped with the type when no block end follows.
class VX_SparseTextPostFileType : public VX_TextPostFileType {
 public:
  void EndResultBlock(FILE* stream) override;
  bool SkipsZeroRecords() const override { return true; }
  bool BlockIsZero() const override { return !nonzero; }
  void DropZeroRecords() override;

 protected:
  using VX_TextPostFileType::VX_TextPostFileType;

  // Whether the record (id, count values) is written now: true when one of its values
  // is non-zero; an all-zero record is held while the block has had no non-zero record
  // and left out after one.
  bool WriteNow(int id, int count, const double* values);
  // One value record in the format's layout.
  virtual void WriteRecord(FILE* stream, int id, int count, const double* values) const = 0;

 private:
  bool nonzero = false;
  // The held records: per record its id and value count, and its values.
  std::vector<int> heldIds;
  std::vector<int> heldCounts;
  std::vector<double> heldValues;
};
