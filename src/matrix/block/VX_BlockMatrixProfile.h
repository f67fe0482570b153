#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "matrix/sparse/VX_MatrixProfile.h"

class VX_BlockVectorProfile;

// The pattern of a matrix made of blocks. The VX_MatrixProfile part is the block-level
// pattern: one row per block row, whose columns are the block columns of the stored
// blocks. Every stored block, at its block-level position p (found with Address), has
// its own scalar profile GetBlockProfile(p), with as many rows as its block row and
// column indices counted from the first unknown of its block column. Block row b
// covers the scalar rows GetRowShift()[b] .. GetRowShift()[b+1] - 1.
//
// The block profiles are shared objects: a profile appended to another one with
// AppendProfile stays in use by both, and is deleted with the last profile holding it.
//
// This general class is the circuit form: one block row, the couplings of n circuit
// unknowns to the blocks of the field unknowns, plus the circuit block itself.
class VX_BlockMatrixProfile : public virtual VX_MatrixProfile {
 public:
  using Profiles = std::vector<std::shared_ptr<VX_MatrixProfile>>;

  // One block row of n scalar rows: row j holds the unknowns of rows[j], an array of n
  // block vector profiles (null entries allowed, rows[0] required). Every block column
  // of rows[0] gets a stored block, also when no row couples to it.
  VX_BlockMatrixProfile(int n, const VX_BlockVectorProfile* const* rows);
  ~VX_BlockMatrixProfile() override;

  // The block profile at block row i, block column j, or null when it is not stored.
  virtual VX_MatrixProfile* GetBlock(int i, int j);
  virtual const VX_MatrixProfile* GetBlock(int i, int j) const;
  // "VX_BlockMatrixProfile row = , size = ", then every stored block with its rows.
  virtual void Print(VX_TextFile* file) const;
  // A new empty profile of n rows for a diagonal block (n + 1 zero row heads, no
  // columns); symmetric in the symmetric block classes.
  virtual std::unique_ptr<VX_MatrixProfile> NewDiagonalBlock(int n) const;

  // Appends a copy of `profile` sharing its arrays as the stored block at block
  // column c of the one block row ("Dimension()==1"). The caller keeps `profile`.
  void AppendBlock(int c, VX_MatrixProfile* profile);

  // The last row shift: the number of scalar rows. Checks that there is one row shift
  // per block row plus one.
  int GetNumUnknowns() const override;
  int GetNumBlockRows() const override { return GetDimension(); }
  VX_MatrixProfile* GetBlockProfile(int k) override;
  const unsigned int* GetRowShift() const override { return rowShift.Array(); }
  VX_BlockMatrixProfile* AsBlockProfile() override { return this; }
  // Appends the block rows of another block profile ("p"), sharing its block profiles.
  void AppendProfile(VX_MatrixProfile* other) override;
  // Appends one block row of one scalar row holding the unknowns of a block vector
  // profile ("p"): a stored block for every block the profile lists, each a new
  // one-row profile. Nothing happens for a profile without blocks or block profiles.
  void AppendRow(const VX_VectorProfile* p) override;
  // Block record: block rows, stored blocks, block row heads, block columns, row
  // shifts, then one profile record per stored block. Every stored block must have a
  // profile.
  void Write(VX_BinaryFile* file) const override;
  // Replaces this profile by a block record; a record that is inconsistent or longer
  // than the file stops the job with a message naming the file.
  void Read(VX_BinaryFile* file) override;
  // Not supported by block profiles.
  void Read(VX_BinaryFile* file, int& recordDimension, int& recordCount) override;
  // Moves past one block record, by the record's own sizes.
  void Skip(VX_BinaryFile* file) override;
  int NumBlocks() const override { return numBlocks; }

 protected:
  // An empty profile: no block rows, no row shifts, no block profiles.
  VX_BlockMatrixProfile() = default;

  // Fills the stored blocks of block row i from the connection lists (list 0 belongs to
  // scalar row rowShift[i]), the column range of block column c being columnShift[c] ..
  // columnShift[c+1] - 1 (shiftCount offsets). With onlyColumn >= 0 only the blocks of
  // that block column are filled. Returns the sum of the blocks' column counts.
  uint64_t FillBlockRowFrom(const VX_PotentialConnection& connection, int i,
                            const unsigned int* columnShift, int shiftCount, int onlyColumn);
  // Readies the block-level arrays and the row shifts for appended block rows.
  void PrepareAppend();
  // FillBlockRowFrom for every block row below numBlocks; returns the sum.
  uint64_t FillBlockRows(const VX_PotentialConnection& connection,
                         const VX_ShiftSum<unsigned int>& columnShift, int onlyColumn);
  // A new block profile of `rows` rows, zeroed row heads and no columns; symmetric for
  // a diagonal block.
  std::unique_ptr<VX_MatrixProfile> NewBlock(int rows, bool diagonal) const;
  // Builds the block-level pattern of the given block rows, and a new block profile for
  // every stored block: rows[r] lists the block columns of block row r ascending;
  // blockRows[r] is the block row's scalar row count and diagonals[r] its diagonal
  // block column (-1 for none).
  void BuildPattern(const std::vector<std::vector<int>>& rows, const std::vector<int>& blockRows,
                    const std::vector<int>& diagonals);

  // The number of block rows (NumBlocks), which bounds the statistics and the fills.
  int numBlocks = 0;
  // One entry per stored block, in block-level order.
  Profiles profiles;
  VX_ShiftSum<unsigned int> rowShift;
};

// The system profile of a domain: the lower triangle of blocks of a block vector
// profile. Block row i of a non-empty block stores every non-empty block j <= i,
// ascending, its diagonal block last; an empty block stores nothing. Diagonal blocks
// are symmetric profiles, off-diagonal blocks general ones; block column j has the
// offsets of block row j. GetBlock(i, j) with i < j finds block (j, i).
class VX_BlockSymmetricMatrixProfile : public VX_SymmetricMatrixProfile,
                                       public VX_BlockMatrixProfile {
 public:
  // Empty, for Read.
  VX_BlockSymmetricMatrixProfile() = default;
  // The blocks of a block vector profile, sized and empty until SetFromConnections.
  explicit VX_BlockSymmetricMatrixProfile(const VX_BlockVectorProfile& vectorProfile);

  // n block rows with `count` stored-block slots, all zero and without block profiles;
  // the row shifts are kept.
  void Create(int n, uint64_t count) override;
  std::unique_ptr<VX_MatrixProfile> NewDiagonalBlock(int n) const override;
  // Fills every stored block from the domain's connection lists (list r belongs to
  // unknown r; startRow is not used). Returns the sum of the blocks' column counts.
  uint64_t SetFromConnections(const VX_PotentialConnection& connection, int startRow) override;
  // Renumbers the unknowns of block 0: unknown i of the block becomes index[i] - 1
  // (index as Renumber returns it for block (0, 0)). Block (0, 0) is permuted and the
  // columns of every stored block (i, 0) below it renumbered, so the profile is the one
  // SetFromConnections makes from the renumbered couplings.
  void PermuteFirstBlock(const int32_t* index);
  // The table of unknowns and non-zeros per stored block, with the totals.
  void PrintStatistics(VX_TextFile* file, const char* title) const override;
};

// The block row of the unknowns added by a sliding boundary: one block row, block k of
// a block vector profile, against the non-empty blocks j <= k; block k is the
// symmetric diagonal block. Addresses are not mirrored: GetBlock(0, j) finds the block
// of column j.
class VX_BoundaryBlockMatrixProfile : public VX_SymmetricMatrixProfile,
                                      public VX_BlockMatrixProfile {
 public:
  VX_BoundaryBlockMatrixProfile(int k, const VX_BlockVectorProfile& vectorProfile);

  // Fills the stored blocks of block row r (the sliding boundary passes 0) from the
  // connection lists, which hold one list per row of the block and domain unknown
  // numbers + 1 as values; reports the added unknowns and non-zeros in "output".
  // Returns the sum of the blocks' column counts.
  uint64_t FillBlockRow(const VX_PotentialConnection& connection, int r);
  // Fills only the stored blocks whose block column is NumBlocks() (1).
  uint64_t SetFromConnections(const VX_PotentialConnection& connection, int startRow) override;
  std::unique_ptr<VX_MatrixProfile> NewDiagonalBlock(int n) const override;
  int Address(int i, int j, bool report) const override;

 private:
  // The offsets of the block vector profile's blocks, for the column ranges.
  VX_ShiftSum<unsigned int> columnShift;
};
