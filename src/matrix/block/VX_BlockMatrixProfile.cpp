/*
 * Keeps a sparse pattern of blocks in compressed row form, where the entry at position p of the
 * column array is paired with a scalar profile at position p of profiles. The rowShift array turns
 * a block row into its range of scalar rows, so its last entry is the number of unknowns. A
 * pattern comes from a constructor, from the append methods or from a binary record. The symmetric
 * and boundary constructors make blocks with rows but no entries; filling them from a connection
 * table is a separate, later step that needs the pattern and shifts in place. Each path that adds
 * a column must add a profile with it, or lookups return the wrong block.
 */
#include "matrix/block/VX_BlockMatrixProfile.h"

#include <sys/types.h>

#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_VectorProfile.h"

namespace {

// Being noreturn, it lets the code after a failed test rely on the condition having held, so the
// readers need no error result.
[[noreturn]] void bad_block_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad block matrix profile record in file %s: %s ***\n",
               file->Name().c_str(), what);
}

// Reads n values or stops the job.
template <class T>
void read_values(VX_BinaryFile* file, T* values, int64_t n) {
  // A count of zero or less reads nothing, so an empty array may be passed and the cast to size_t
  // never sees a negative number.
  if (n > 0 && std::fread(values, sizeof(T), static_cast<size_t>(n), file->Stream()) !=
                   static_cast<size_t>(n)) {
    bad_block_record(file, "the record is cut short");
  }
}

// The two leading words of a block record, checked against what the file still holds:
// block rows and stored blocks.
struct BlockRecordHeader {
  int32_t rows = 0;
  int32_t stored = 0;
};

// The counts are tested before the caller sizes arrays with them, so a damaged header stops the
// job here rather than in a huge allocation.
BlockRecordHeader read_block_header(VX_BinaryFile* file) {
  if (!file->Stream()) bad_block_record(file, "the file is not open");
  int32_t words[2];
  read_values(file, words, 2);
  BlockRecordHeader header{words[0], words[1]};
  if (header.rows < 0 || header.stored < 0) bad_block_record(file, "negative block count");
  if (static_cast<uint64_t>(header.rows) >= max_profile_entries) {
    bad_block_record(file, "too many block rows");
  }
  // Row heads, columns and the row-shift count follow at least.
  const int64_t needed = (static_cast<int64_t>(header.rows) + 1) * 8 +
                         static_cast<int64_t>(header.stored) * 4 + 4;
  // The needed size is computed in 64 bits and covers the parts after the two header words: 2
  // block rows and 3 stored blocks need 3*8 + 3*4 + 4 = 40 bytes. A negative byte count switches
  // this test off, and a short file is then caught by the read itself.
  const int64_t left = file->BytesLeft();
  if (left >= 0 && left < needed) bad_block_record(file, "the file is shorter than the record");
  return header;
}

// Reads a row-shift count and checks it against the file.
int32_t read_shift_count(VX_BinaryFile* file) {
  int32_t count = 0;
  read_values(file, &count, 1);
  if (count < 0) bad_block_record(file, "negative row-shift count");
  const int64_t left = file->BytesLeft();
  if (left >= 0 && left < static_cast<int64_t>(count) * 4) {
    bad_block_record(file, "the file is shorter than the row shifts");
  }
  return count;
}

// Seeking past the end of a file can succeed, so the bytes left are compared first; the result of
// the seek alone would not reveal a truncated record.
void skip_bytes(VX_BinaryFile* file, int64_t bytes) {
  const int64_t left = file->BytesLeft();
  if ((left >= 0 && left < bytes) ||
      fseeko(file->Stream(), static_cast<off_t>(bytes), SEEK_CUR) != 0) {
    bad_block_record(file, "the record cannot be skipped");
  }
}

}  // namespace

// Makes one block row of n scalar rows out of n block vector profiles. The first one fixes the
// number of block columns, so it must not be null, and blocks that other rows have beyond that
// number are ignored. Every block column is stored, even when no row has entries in it.
VX_BlockMatrixProfile::VX_BlockMatrixProfile(int n, const VX_BlockVectorProfile* const* rows) {
  VX_CHECK(n >= 0);
  VX_CHECK(rows && rows[0]);
  Clear();
  OpenRow();
  numBlocks = 1;
  rowShift.Append(0);
  rowShift.Append(static_cast<unsigned int>(n));
  const int blockColumns = rows[0]->NumBlocks();
  std::vector<const VX_SparseVectorProfile*> rowProfiles(static_cast<size_t>(n));
  for (int k = 0; k < blockColumns; ++k) {
    for (int j = 0; j < n; ++j) {
      const VX_BlockVectorProfile* row = rows[j];
      const VX_SparseVectorProfile* block =
          row && k < row->NumBlocks() ? row->GetBlockProfile(k) : nullptr;
      // An absent row, a missing block and a block without entries all become null, so the matrix
      // profile sees a single form of empty row.
      rowProfiles[static_cast<size_t>(j)] = block && block->NumEntries() > 0 ? block : nullptr;
    }
    profiles.push_back(std::make_shared<VX_MatrixProfile>(n, rowProfiles.data()));
    AppendColumn(static_cast<unsigned int>(k));
  }
  FinishRows();
  allocatedValues = static_cast<uint64_t>(ColumnCount());
}

VX_BlockMatrixProfile::~VX_BlockMatrixProfile() = default;

// Both kinds of block start with the given number of rows and no entries; the diagonal ones go
// through a method of their own because the symmetric and boundary profiles define it to make a
// symmetric profile.
std::unique_ptr<VX_MatrixProfile> VX_BlockMatrixProfile::NewBlock(int rows, bool diagonal) const {
  if (diagonal) return NewDiagonalBlock(rows);
  auto block = std::make_unique<VX_MatrixProfile>();
  block->Create(rows, 0);
  return block;
}

std::unique_ptr<VX_MatrixProfile> VX_BlockMatrixProfile::NewDiagonalBlock(int n) const {
  auto block = std::make_unique<VX_MatrixProfile>();
  block->Create(n, 0);
  return block;
}

// For block row r, rows[r] lists the block columns to store, blockRows[r] gives the scalar rows of
// its blocks, and diagonals[r] names the column that gets a diagonal block. An empty list still
// opens a row, which keeps block row numbers unchanged. The method assigns neither numBlocks nor
// rowShift; the constructors that call it set both beforehand.
void VX_BlockMatrixProfile::BuildPattern(const std::vector<std::vector<int>>& rows,
                                         const std::vector<int>& blockRows,
                                         const std::vector<int>& diagonals) {
  Clear();
  profiles.clear();
  for (size_t r = 0; r < rows.size(); ++r) {
    OpenRow();
    for (int c : rows[r]) {
      AppendColumn(static_cast<unsigned int>(c));
      profiles.emplace_back(NewBlock(blockRows[r], c == diagonals[r]));
    }
  }
  FinishRows();
  // The unit here is stored blocks, not scalar entries.
  allocatedValues = static_cast<uint64_t>(ColumnCount());
}

// Null means either that the pair is not in the pattern or that its position has no profile yet.
// Not finding a block is an ordinary answer, so Address is asked not to report it.
VX_MatrixProfile* VX_BlockMatrixProfile::GetBlock(int i, int j) {
  const int position = Address(i, j, false);
  return position < 0 ? nullptr : profiles[static_cast<size_t>(position)].get();
}

const VX_MatrixProfile* VX_BlockMatrixProfile::GetBlock(int i, int j) const {
  const int position = Address(i, j, false);
  return position < 0 ? nullptr : profiles[static_cast<size_t>(position)].get();
}

VX_MatrixProfile* VX_BlockMatrixProfile::GetBlockProfile(int k) {
  VX_CHECK(k >= 0 && static_cast<size_t>(k) < profiles.size());
  return profiles[static_cast<size_t>(k)].get();
}

// The shifts must have one entry more than there are block rows; with two block rows and shifts 0,
// 3, 5 the result is 5.
int VX_BlockMatrixProfile::GetNumUnknowns() const {
  VX_CHECK_MSG(
      rowShift.Count() == GetDimension() + 1 && GetRowShift()[GetDimension()] == rowShift.Last(),
      "GetRowShift()[GetDimension()]==t");
  return static_cast<int>(rowShift.Last());
}

// Works only on a profile with a single block row, because a new column goes at the end of the
// column array and so can extend only the last row. The block must have exactly that row's number
// of scalar rows. What is stored is the result of ShallowCopy, not the pointer passed in.
void VX_BlockMatrixProfile::AppendBlock(int c, VX_MatrixProfile* profile) {
  VX_CHECK_MSG(GetDimension() == 1, "Dimension()==1");
  VX_CHECK(profile);
  VX_CHECK(c >= 0);
  VX_CHECK(rowShift.Count() == 2 &&
           profile->GetDimension() == static_cast<int>(rowShift[1] - rowShift[0]));
  profiles.emplace_back(profile->ShallowCopy());
  AppendColumn(static_cast<unsigned int>(c));
  FinishRows();
  allocatedValues = static_cast<uint64_t>(ColumnCount());
}

// Brings the profile into a state in which rows can be added: row heads and columns exist, and the
// shifts have one entry more than the block rows. It has to run before OpenRow, since an opened
// row would upset that count.
void VX_BlockMatrixProfile::PrepareAppend() {
  if (!rowHeads) {
    Clear();
  } else if (!columns) {
    OwnNewColumns(0);
  }
  // The leading 0 gives the first appended row a last shift to add its height to.
  if (rowShift.Count() == 0) rowShift.Append(0);
  VX_CHECK(rowShift.Count() == GetDimension() + 1);
}

// Adds the block rows of another block profile below the existing ones, with block column numbers
// unchanged. The scalar profiles are shared between the two, not copied, so a later change to one
// of them shows in both.
void VX_BlockMatrixProfile::AppendProfile(VX_MatrixProfile* other) {
  const VX_BlockMatrixProfile* p = other ? other->AsBlockProfile() : nullptr;
  VX_CHECK(p);
  // Appending a profile to itself would grow the arrays while the loop below reads them.
  VX_CHECK(p != this);
  const int rows = p->GetDimension();
  VX_CHECK(p->rowShift.Count() == rows + 1);
  PrepareAppend();
  numBlocks += p->NumBlocks();
  const unsigned long long* heads = p->RowHeadData();
  const unsigned int* cols = p->ColumnData();
  for (int r = 0; r < rows; ++r) {
    OpenRow();
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) {
      AppendColumn(cols[k]);
      profiles.push_back(p->profiles[static_cast<size_t>(k)]);
    }
    // Only the height of each row is taken over, counted on from the current end: shifts 0, 4
    // followed by a profile with 0, 2, 5 become 0, 4, 6, 9.
    rowShift.Append(rowShift.Last() + (p->rowShift[r + 1] - p->rowShift[r]));
  }
  FinishRows();
  allocatedValues = static_cast<uint64_t>(ColumnCount());
}

// Turns one block vector profile into a block row that is one scalar row high. Only blocks that
// have a profile are stored: with blocks 0 and 2 of three present, the new row has columns 0 and
// 2, and the last shift grows by 1.
void VX_BlockMatrixProfile::AppendRow(const VX_VectorProfile* vectorProfile) {
  const auto* p = dynamic_cast<const VX_BlockVectorProfile*>(vectorProfile);
  VX_CHECK(p);
  std::vector<int> listed;
  for (int b = 0; b < p->NumBlocks(); ++b) {
    if (p->GetBlockProfile(b)) listed.push_back(b);
  }
  // With no block to store, the profile stays untouched and gains no row, so the number of block
  // rows can be smaller than the number of calls.
  if (listed.empty()) return;
  PrepareAppend();
  OpenRow();
  for (int b : listed) {
    const VX_SparseVectorProfile* block = p->GetBlockProfile(b);
    auto row = std::make_shared<VX_MatrixProfile>();
    // A block profile without indices still makes the block's one (empty) row.
    if (block->NumEntries() > 0) {
      row->AppendRow(block);
    } else {
      row->Create(1, 0);
    }
    AppendColumn(static_cast<unsigned int>(b));
    profiles.push_back(std::move(row));
  }
  FinishRows();
  allocatedValues = static_cast<uint64_t>(ColumnCount());
  rowShift.Append(rowShift.Last() + 1);
  ++numBlocks;
}

// Passes each stored block of block row i its own window of the connection table and returns the
// sum of the counts the blocks report. With row shifts 0, 3, 5 and the same column shifts, block
// (1, 0) gets rows 3 to 4 and columns 0 to 2. A negative onlyColumn fills every block column,
// otherwise just the one named.
uint64_t VX_BlockMatrixProfile::FillBlockRowFrom(const VX_PotentialConnection& connection, int i,
                                                 const unsigned int* columnShift, int shiftCount,
                                                 int onlyColumn) {
  VX_CHECK(i >= 0 && i < GetDimension() && rowShift.Count() > i + 1);
  const int first = static_cast<int>(rowShift[i]);
  const int end = static_cast<int>(rowShift[i + 1]);
  // The row window must lie inside the connection table; this is tested once, before any block is
  // changed.
  VX_CHECK(end <= connection.NumRows());
  const unsigned long long* heads = RowHeadData();
  const unsigned int* cols = ColumnData();
  uint64_t total = 0;
  for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
    const int c = static_cast<int>(cols[p]);
    VX_MatrixProfile* block = profiles[static_cast<size_t>(p)].get();
    if (!block || (onlyColumn >= 0 && c != onlyColumn)) continue;
    // The window of column c ends at shift c + 1, so that entry must exist as well.
    VX_CHECK(c + 1 < shiftCount);
    total +=
        block->SetBlockFromConnections(connection, first, end, static_cast<int>(columnShift[c]),
                                       static_cast<int>(columnShift[c + 1]));
  }
  return total;
}

// The column shifts are a parameter because they need not equal the row shifts: the symmetric
// profile passes its own rowShift, while the boundary profile has a single block row but columns
// that span several blocks.
uint64_t VX_BlockMatrixProfile::FillBlockRows(const VX_PotentialConnection& connection,
                                              const VX_ShiftSum<unsigned int>& columnShift,
                                              int onlyColumn) {
  VX_CHECK(numBlocks <= GetDimension());
  uint64_t total = 0;
  for (int i = 0; i < numBlocks; ++i) {
    total += FillBlockRowFrom(connection, i, columnShift.Array(), columnShift.Count(), onlyColumn);
  }
  return total;
}

void VX_BlockMatrixProfile::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  VX_CHECK(stream);
  const int rows = GetDimension();
  std::fprintf(stream, "   VX_BlockMatrixProfile row = %d, size = %d\n", rows, ColumnCount());
  std::fflush(stream);
  const unsigned long long* heads = RowHeadData();
  const unsigned int* cols = ColumnData();
  // The test of heads covers a profile whose row storage has not been made.
  for (int r = 0; r < rows && heads; ++r) {
    for (unsigned long long p = heads[r]; p < heads[r + 1]; ++p) {
      std::fprintf(stream, "    ( %d , %d ) block\n", r, static_cast<int>(cols[p]));
      std::fflush(stream);
      if (const VX_MatrixProfile* block = profiles[static_cast<size_t>(p)].get()) block->PrintRows(file);
    }
  }
}

// The record holds two 32-bit counts, the 64-bit row heads, the 32-bit block columns, the number
// of row shifts, the shifts, and then the block records in position order. Read and Skip depend on
// this exact order and these widths.
void VX_BlockMatrixProfile::Write(VX_BinaryFile* file) const {
  FILE* stream = file->Stream();
  VX_CHECK(stream);
  const int32_t rows = GetDimension();
  const int32_t stored = ColumnCount();
  VX_CHECK(profiles.size() == static_cast<size_t>(stored));
  // The record has no mark for a missing block, so each position must have a profile; this is
  // tested before the first byte is written.
  for (const auto& block : profiles) VX_CHECK(block);
  const int32_t header[2] = {rows, stored};
  std::fwrite(header, sizeof(int32_t), 2, stream);
  if (rowHeads && rowHeads->Count() > rows) {
    std::fwrite(rowHeads->Array(), sizeof(unsigned long long), static_cast<size_t>(rows) + 1, stream);
  } else {
    // Without row heads only an empty profile is acceptable. It still writes a single 0, because
    // the reader expects one head more than there are rows.
    VX_CHECK(rows == 0);
    const unsigned long long none = 0;
    std::fwrite(&none, sizeof none, 1, stream);
  }
  if (stored > 0) std::fwrite(columns->Array(), sizeof(unsigned int), static_cast<size_t>(stored), stream);
  const int32_t shifts = rowShift.Count();
  std::fwrite(&shifts, sizeof shifts, 1, stream);
  if (shifts > 0) std::fwrite(rowShift.Array(), sizeof(unsigned int), static_cast<size_t>(shifts), stream);
  for (const auto& block : profiles) block->Write(file);
}

// Replaces the contents with a record made by Write. Heads and shifts are tested before they serve
// as indices or sizes, and any mismatch stops the job, so no half-read profile returns to the
// caller.
void VX_BlockMatrixProfile::Read(VX_BinaryFile* file) {
  const BlockRecordHeader header = read_block_header(file);
  const int rows = header.rows;
  const int stored = header.stored;
  Create(rows, static_cast<uint64_t>(stored));
  profiles.assign(static_cast<size_t>(stored), nullptr);
  numBlocks = rows;
  unsigned long long* heads = rowHeads->Array();
  read_values(file, heads, static_cast<int64_t>(rows) + 1);
  read_values(file, columns->Array(), stored);
  // Together with the test that heads do not descend, this makes the block loop below visit each
  // position from 0 to stored - 1 exactly once and stay inside profiles.
  if (heads[0] != 0 || heads[rows] != static_cast<unsigned long long>(stored)) {
    bad_block_record(file, "the block row heads do not run from 0 to the stored blocks");
  }
  for (int r = 0; r < rows; ++r) {
    if (heads[r + 1] < heads[r]) bad_block_record(file, "the block row heads descend");
  }

  const int32_t shifts = read_shift_count(file);
  // An empty profile may have been written with no shifts at all, so a count of 0 is accepted when
  // there are no block rows.
  if (shifts != rows + 1 && !(shifts == 0 && rows == 0)) {
    bad_block_record(file, "the row shifts do not match the block rows");
  }
  rowShift.SetCount(shifts);
  read_values(file, rowShift.Array(), shifts);
  for (int r = 0; r + 1 < shifts; ++r) {
    if (rowShift[r + 1] < rowShift[r]) bad_block_record(file, "the row shifts descend");
  }

  for (int r = 0; r < rows; ++r) {
    const int blockRows = static_cast<int>(rowShift[r + 1] - rowShift[r]);
    for (unsigned long long p = heads[r]; p < heads[r + 1]; ++p) {
      std::unique_ptr<VX_MatrixProfile> block = VX_MatrixProfile::ReadNew(file);
      if (!block) bad_block_record(file, "a block profile of unknown kind");
      // Taken before the move on the next line, which leaves block null.
      const int blockDimension = block->GetDimension();
      profiles[static_cast<size_t>(p)] = std::move(block);
      if (blockDimension != blockRows) {
        bad_block_record(file, "a block profile does not have its block row's rows");
      }
    }
  }
}

void VX_BlockMatrixProfile::Read(VX_BinaryFile*, int&, int&) {
  VX_UNSUPPORTED();
}

// Moves past one record without keeping any of it. The number of shifts stands in the middle of
// the record and must be read, hence two separate skips; for 2 block rows and 3 stored blocks the
// first one passes 3*8 + 3*4 = 36 bytes.
void VX_BlockMatrixProfile::Skip(VX_BinaryFile* file) {
  const BlockRecordHeader header = read_block_header(file);
  skip_bytes(file, (static_cast<int64_t>(header.rows) + 1) * 8 + static_cast<int64_t>(header.stored) * 4);
  skip_bytes(file, static_cast<int64_t>(read_shift_count(file)) * 4);
  // Each block record carries its own sizes.
  VX_MatrixProfile block;
  for (int p = 0; p < header.stored; ++p) block.Skip(file);
}

// Lays out the lower block triangle over the blocks of a vector profile. Blocks of size 0 are not
// stored, but their block row remains, so block numbers match the vector's: sizes 3, 0, 2 give the
// stored blocks (0,0), (2,0) and (2,2).
VX_BlockSymmetricMatrixProfile::VX_BlockSymmetricMatrixProfile(
    const VX_BlockVectorProfile& vectorProfile) {
  const int nb = vectorProfile.NumBlocks();
  numBlocks = nb;
  rowShift = vectorProfile.Shifts();
  std::vector<std::vector<int>> rows(static_cast<size_t>(nb));
  std::vector<int> blockRows(static_cast<size_t>(nb));
  std::vector<int> diagonals(static_cast<size_t>(nb));
  for (int i = 0; i < nb; ++i) {
    blockRows[static_cast<size_t>(i)] = vectorProfile.BlockSize(i);
    diagonals[static_cast<size_t>(i)] = i;
    if (vectorProfile.BlockSize(i) == 0) continue;
    for (int j = 0; j <= i; ++j) {
      if (vectorProfile.BlockSize(j) != 0) rows[static_cast<size_t>(i)].push_back(j);
    }
  }
  BuildPattern(rows, blockRows, diagonals);
}

// Leaves every position without a profile, so the caller has to supply the blocks after this.
void VX_BlockSymmetricMatrixProfile::Create(int n, uint64_t count) {
  VX_MatrixProfile::Create(n, count);
  numBlocks = n;
  profiles.assign(static_cast<size_t>(count), nullptr);
}

// PermuteFirstBlock relies on this kind, as it needs the first diagonal block to be symmetric.
std::unique_ptr<VX_MatrixProfile> VX_BlockSymmetricMatrixProfile::NewDiagonalBlock(int n) const {
  auto block = std::make_unique<VX_SymmetricMatrixProfile>();
  block->Create(n, 0);
  return block;
}

// The matrix is square at block level, so its row shifts serve as column shifts too, and -1
// selects every block column.
uint64_t VX_BlockSymmetricMatrixProfile::SetFromConnections(const VX_PotentialConnection& connection,
                                                            int) {
  return FillBlockRows(connection, rowShift, -1);
}

// Renumbers the unknowns of block 0. The diagonal block is permuted as a whole, while the blocks
// below it meet these unknowns only through their columns. Block (0, 0) must be stored and
// symmetric, so a non-empty profile whose first block has size 0 fails the check.
void VX_BlockSymmetricMatrixProfile::PermuteFirstBlock(const int32_t* index) {
  if (numBlocks == 0) return;
  VX_SymmetricMatrixProfile* diagonal = GetBlock(0, 0) ? GetBlock(0, 0)->AsSymmetric() : nullptr;
  VX_CHECK(diagonal != nullptr);
  const int length = diagonal->GetDimension();
  diagonal->Permute(index);
  for (int i = 1; i < numBlocks; ++i) {
    // Blocks that are not stored in column 0 have nothing to renumber.
    if (VX_MatrixProfile* block = GetBlock(i, 0)) block->PermuteColumns(index, length);
  }
}

void VX_BlockSymmetricMatrixProfile::PrintStatistics(VX_TextFile* file, const char* title) const {
  FILE* stream = file->Stream();
  VX_CHECK(stream);
  VX_CHECK(numBlocks <= GetDimension());
  std::fprintf(stream, "\n\n");
  std::fprintf(stream, "                      *****************  %s    ***************** \n", title);
  std::fprintf(stream, "                         Number of unknowns       non_zero elements\n");
  const unsigned long long* heads = RowHeadData();
  const unsigned int* cols = ColumnData();
  uint64_t entries = 0;
  for (int i = 0; i < numBlocks; ++i) {
    for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
      const VX_MatrixProfile* block = profiles[static_cast<size_t>(p)].get();
      if (!block) continue;
      std::fprintf(stream, "                          (%d,%d)    %9d          %9d\n", i,
                   static_cast<int>(cols[p]), block->GetDimension(),
                   static_cast<int>(block->NumEntries()));
      entries += block->NumEntries();
    }
  }
  // The total of unknowns is not the sum of the lines above, which count a block row once for each
  // stored block: sizes 3 and 2 print 3, 2 and 2, but the total is 5.
  std::fprintf(stream, "                          total    %9d         %9d\n", GetNumUnknowns(),
               static_cast<int>(entries));
  for (int k = 0; k < 97; ++k) std::fputc('*', stream);
  std::fprintf(stream, "\n\n\n");
  std::fflush(stream);
}

// Describes only block row k of the lower triangle, as a profile with the single block row 0.
// Columns keep the numbers of the vector profile, so the diagonal block is found at (0, k). With
// sizes 3, 0, 2 and k = 2, the stored columns are 0 and 2 and the row shifts are 0, 2.
VX_BoundaryBlockMatrixProfile::VX_BoundaryBlockMatrixProfile(int k,
                                                             const VX_BlockVectorProfile& vectorProfile)
    : columnShift(vectorProfile.Shifts()) {
  VX_CHECK(k >= 0 && k < vectorProfile.NumBlocks());
  const int size = vectorProfile.BlockSize(k);
  numBlocks = 1;
  rowShift.Append(0);
  rowShift.Append(static_cast<unsigned int>(size));
  std::vector<std::vector<int>> rows(1);
  for (int j = 0; j <= k; ++j) {
    if (vectorProfile.BlockSize(j) != 0) rows[0].push_back(j);
  }
  BuildPattern(rows, {size}, {k});
}

// Fills every stored block of block row r and logs how many unknowns and entries it has. The print
// file must be open even if the caller wants only the count; this is checked before any block is
// filled.
uint64_t VX_BoundaryBlockMatrixProfile::FillBlockRow(const VX_PotentialConnection& connection, int r) {
  VX_CHECK(ffile_print_out && ffile_print_out->Stream());
  const uint64_t e = FillBlockRowFrom(connection, r, columnShift.Array(), columnShift.Count(), -1);
  FILE* stream = ffile_print_out->Stream();
  std::fprintf(stream, "       Number of added unknowns  = %d\n",
               static_cast<int>(rowShift[r + 1] - rowShift[r]));
  std::fprintf(stream, "       Number of added non_zeros = %d\n", static_cast<int>(e));
  std::fflush(stream);
  return e;
}

uint64_t VX_BoundaryBlockMatrixProfile::SetFromConnections(const VX_PotentialConnection& connection,
                                                           int) {
  return FillBlockRows(connection, columnShift, numBlocks);
}

std::unique_ptr<VX_MatrixProfile> VX_BoundaryBlockMatrixProfile::NewDiagonalBlock(int n) const {
  auto block = std::make_unique<VX_SymmetricMatrixProfile>();
  block->Create(n, 0);
  return block;
}

// Here i counts the block rows of this profile, starting at 0, whereas j is a block column in the
// numbering of the vector profile.
int VX_BoundaryBlockMatrixProfile::Address(int i, int j, bool report) const {
  return VX_MatrixProfile::Address(i, j, report);
}
