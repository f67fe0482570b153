/*
 * Builds, queries, copies, prints and stores compressed-row sparsity patterns, general ones and
 * the lower triangles of symmetric ones. Patterns come from connection lists, from vector
 * profiles, from other profiles or from a binary record. The bulk fills first count their entries,
 * then size or check the column array, and only then write columns and row heads. The methods work
 * through two raw pointers, rowHeads and columns, while shared owners beside them decide lifetime,
 * so pointer and owner must change together. Records are checked before and after their arrays are
 * read, because later loops use the row heads as array bounds.
 */
#include "matrix/sparse/VX_MatrixProfile.h"

#include <sys/types.h>

#include <cinttypes>
#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_VectorProfile.h"

// The row limit is strict while the entry limit is inclusive: a profile needs rows + 1 row heads,
// and that count must still fit an int. So 2147483647 entries pass, but 2147483647 rows stop the
// job, as does a negative row count.
void check_profile_size(int64_t rows, uint64_t entries, const char* operation) {
  if (rows >= 0 && rows < static_cast<int64_t>(max_profile_entries) && entries <= max_profile_entries) {
    return;
  }
  stop_runf(1, StopLog::errors,
            "*** Matrix profile too large in %s: %" PRId64 " rows, %" PRIu64
            " entries; at most %" PRIu64 " are supported ***\n",
            operation, rows, entries, max_profile_entries);
}

namespace {

// Number of nodes of one connection list.
uint64_t list_length(const SORTED_INT_LIST& list) {
  uint64_t count = 0;
  for (const SORTED_INT_NODE* node = list.head; node; node = node->next) ++count;
  return count;
}

// The rows of connection lists: rows(i, visit) calls visit(value) for every value of
// list i, ascending.
struct ListRows {
  // Indexed from the first row of the range, not by absolute row: lists[0] belongs to the first
  // row visited. ConnectionRows below adds its offset itself.
  const SORTED_INT_LIST* lists;
  template <class Visit>
  void operator()(int i, Visit&& visit) const {
    for (const SORTED_INT_NODE* node = lists[i].head; node; node = node->next) visit(node->value);
  }
};

// The rows of a connection from its row first on, as ListRows gives them.
struct ConnectionRows {
  const VX_PotentialConnection& connection;
  int first;
  template <class Visit>
  void operator()(int i, Visit&& visit) const {
    connection.ForEachInRow(first + i, visit);
  }
};

// Values of rows [0, count) whose column (value - 1) lies in [c, d), compared unsigned.
template <class Rows>
uint64_t count_in_range(const Rows& rows, int count, int c, int d) {
  const unsigned int low = static_cast<unsigned int>(c);
  const unsigned int high = static_cast<unsigned int>(d);
  uint64_t found = 0;
  for (int r = 0; r < count; ++r) {
    rows(r, [&](int value) {
      // List values are 1-based. A value of 0 wraps to 4294967295, which no upper bound made from
      // a non-negative int can exceed, so the range test drops it without a test of its own. With
      // [10, 20), value 11 counts as column 10 and value 21 is left out as column 20.
      const unsigned int column = static_cast<unsigned int>(value - 1);
      if (column >= low && column < high) ++found;
    });
  }
  return found;
}

// Shared fill of SetBlockFromConnections: the block's rows take the columns in [c, d)
// counted from c, each followed by its local diagonal when `diagonal` is set.
template <class Rows>
uint64_t fill_block(const Rows& source, int rows, int c, int d, bool diagonal,
                    unsigned long long* heads, unsigned int* cols) {
  const unsigned int low = static_cast<unsigned int>(c);
  const unsigned int high = static_cast<unsigned int>(d);
  uint64_t position = 0;
  for (int i = 0; i < rows; ++i) {
    // The head is stored before the row's columns, and the closing head follows the loop. With
    // columns [10, 20), the diagonal set and rows {13} and {11, 25}, row 0 stores 2, 0 and row 1
    // stores 0, 1 (25 is outside), giving heads 0, 2, 4.
    heads[i] = position;
    source(i, [&](int value) {
      const unsigned int column = static_cast<unsigned int>(value - 1);
      if (column >= low && column < high) cols[position++] = column - low;
    });
    // The diagonal is the row's number within the block and does not go through the column range
    // test, so each row adds exactly one. CountConnections adds the same number, which keeps the
    // counted size equal to what is written here.
    if (diagonal) cols[position++] = static_cast<unsigned int>(i);
  }
  heads[rows] = position;
  return position;
}

[[noreturn]] void bad_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad matrix profile record in file %s: %s ***\n",
               file->Name().c_str(), what);
}

struct RecordHeader {
  int32_t kind = 0;
  int32_t dimension = 0;
  uint32_t count = 0;
};

// Reads the three header words and checks them against what the file still holds.
RecordHeader read_header(VX_BinaryFile* file) {
  FILE* stream = file->Stream();
  if (!stream) bad_record(file, "the file is not open");
  int32_t words[3];
  if (std::fread(words, sizeof(int32_t), 3, stream) != 3) bad_record(file, "the header is cut short");
  RecordHeader header;
  header.kind = words[0];
  header.dimension = words[1];
  // Read as unsigned so that one upper limit also catches negative words: -1 becomes 4294967295
  // and fails the test below.
  header.count = static_cast<uint32_t>(words[2]);
  if (header.dimension < 0) bad_record(file, "negative number of rows");
  if (header.count > max_profile_entries) bad_record(file, "entry count beyond 2^31 - 1");
  // Row-head arrays have dimension + 1 entries, and that sum would overflow an int here.
  if (header.dimension == INT32_MAX) bad_record(file, "too many rows");
  if (header.count != 0) {
    // Eight bytes per row head and four per column: 3 rows with 5 entries need 4 * 8 + 5 * 4 = 52
    // bytes. A record without entries ends after its header, so it needs no such test.
    const int64_t needed = (static_cast<int64_t>(header.dimension) + 1) * 8 +
                           static_cast<int64_t>(header.count) * 4;
    const int64_t left = file->BytesLeft();
    // Stopping here comes before ReadNew allocates arrays from these sizes. A negative BytesLeft()
    // skips the comparison; when the arrays are read, the fread counts in ReadArrays still reveal
    // a short file.
    if (left >= 0 && left < needed) bad_record(file, "the file is shorter than the record");
  }
  return header;
}

// Row heads must start at 0, never decrease and end at the entry count.
bool row_heads_consistent(const unsigned long long* heads, int rows, uint64_t count) {
  // Together with the ascending test, fixing both ends keeps every head within 0 .. count, so a
  // loop from heads[i] to heads[i + 1] stays inside the columns that were read.
  if (heads[0] != 0 || heads[rows] != count) return false;
  for (int i = 0; i < rows; ++i) {
    if (heads[i + 1] < heads[i]) return false;
  }
  return true;
}

}  // namespace

// The constructor has already set dimension. Arrays passed in leave the owners null and
// allocatedValues at 0, which is how borrowed columns are told from columns made here.
void VX_MatrixProfile::Initialize(uint64_t count, VX_ProfileRowHeads* givenRowHeads,
                                  VX_ProfileColumns* givenColumns) {
  check_profile_size(dimension, count, "VX_MatrixProfile");
  rowHeads = givenRowHeads;
  columns = givenColumns;
  if (dimension > 0 && !rowHeads) OwnNewRowHeads(dimension + 1);
  if (count > 0 && !columns) {
    OwnNewColumns(count);
    allocatedValues = count;
  }
}

VX_MatrixProfile::VX_MatrixProfile(int rows, const VX_SparseVectorProfile* const* rowProfiles)
    : dimension(rows) {
  VX_CHECK(dimension >= 0);
  uint64_t total = 0;
  for (int k = 0; k < dimension; ++k) {
    // A first pass sums the row lengths so that the column array can be made at its exact size;
    // the second pass then writes without checking for room.
    if (rowProfiles[k]) total += static_cast<uint64_t>(rowProfiles[k]->NumEntries());
  }
  check_profile_size(dimension, total, "VX_MatrixProfile");
  OwnNewRowHeads(dimension + 1);
  OwnNewColumns(total);
  allocatedValues = total;
  unsigned long long* heads = rowHeads->Array();
  unsigned int* cols = columns->Array();
  uint64_t position = 0;
  heads[0] = 0;
  for (int k = 0; k < dimension; ++k) {
    const VX_SparseVectorProfile* row = rowProfiles[k];
    const int entries = row ? row->NumEntries() : 0;
    for (int e = 0; e < entries; ++e) cols[position++] = (*row)[e];
    heads[k + 1] = position;
  }
}

VX_MatrixProfile::~VX_MatrixProfile() = default;

// Replacing the owner gives up this profile's share of the old array, which survives if a shallow
// copy still holds it. The copy therefore keeps its old pattern. The raw pointer must be taken
// again from the new owner, or it would be left pointing at the old array.
void VX_MatrixProfile::OwnNewRowHeads(int entries) {
  rowHeadsOwner = std::make_shared<VX_ProfileRowHeads>();
  rowHeads = rowHeadsOwner.get();
  rowHeads->SetCount(entries);
}

void VX_MatrixProfile::OwnNewColumns(uint64_t entries) {
  columnsOwner = std::make_shared<VX_ProfileColumns>();
  columns = columnsOwner.get();
  // The count narrows to int here, so callers pass a number that check_profile_size has accepted,
  // or 0.
  columns->SetCount(static_cast<int>(entries));
}

void VX_MatrixProfile::Create(int newDimension, uint64_t count) {
  VX_CHECK(newDimension >= 0);
  check_profile_size(newDimension, count, "VX_MatrixProfile::Create");
  OwnNewRowHeads(newDimension + 1);
  OwnNewColumns(count);
  dimension = newDimension;
  allocatedValues = count;
}

void VX_MatrixProfile::Set(int newDimension, uint64_t, VX_ProfileRowHeads* newRowHeads,
                           VX_ProfileColumns* newColumns) {
  VX_CHECK(newDimension >= 0);
  // allocatedValues is not changed here, so after this call it does not describe the arrays just
  // taken.
  dimension = newDimension;
  rowHeads = newRowHeads;
  columns = newColumns;
  rowHeadsOwner.reset();
  columnsOwner.reset();
}

void VX_MatrixProfile::Adopt(std::unique_ptr<VX_ProfileRowHeads> newRowHeads,
                             std::unique_ptr<VX_ProfileColumns> newColumns) {
  const int heads = newRowHeads ? newRowHeads->Count() : 0;
  const uint64_t entries = newColumns ? static_cast<uint64_t>(newColumns->Count()) : 0;
  // An empty or null row-head array counts as 0 rows for the check, although dimension becomes -1
  // below; NumEntries tests for that value.
  check_profile_size(heads > 0 ? heads - 1 : 0, entries, "VX_MatrixProfile::Adopt");
  rowHeadsOwner = std::move(newRowHeads);
  columnsOwner = std::move(newColumns);
  // The unique pointers are null after the moves, so the raw pointers have to come from the
  // owners.
  rowHeads = rowHeadsOwner.get();
  columns = columnsOwner.get();
  dimension = heads - 1;
  allocatedValues = entries;
}

int VX_MatrixProfile::GetNumUnknowns() const { VX_UNSUPPORTED(); }
int VX_MatrixProfile::GetNumBlockRows() const { VX_UNSUPPORTED(); }
VX_MatrixProfile* VX_MatrixProfile::GetBlockProfile(int) { VX_UNSUPPORTED(); }
const unsigned int* VX_MatrixProfile::GetRowShift() const { VX_UNSUPPORTED(); }
int32_t* VX_MatrixProfile::Renumber() { VX_UNSUPPORTED(); }
void VX_MatrixProfile::Read(VX_BinaryFile*) { VX_UNSUPPORTED(); }
int VX_MatrixProfile::NumBlocks() const { VX_UNSUPPORTED(); }

uint64_t VX_MatrixProfile::NumEntries() const {
  // The tests cover a dimension of -1 after Adopt and a row-head array too short to hold the
  // closing head; both give 0 instead of an out-of-range read.
  return dimension >= 0 && rowHeads && rowHeads->Count() > dimension ? (*rowHeads)[dimension] : 0;
}

int VX_MatrixProfile::Address(int i, int j, bool report) const {
  if (i >= 0 && i < dimension && rowHeads) {
    const unsigned long long* heads = rowHeads->Array();
    const unsigned int* cols = ColumnData();
    const unsigned int column = static_cast<unsigned int>(j);
    // Columns need not be sorted for this search, since rows built from vector profiles keep their
    // stored order. A profile without a column array is fine while its heads are all equal,
    // because the loop body then never runs. Positions fit the int result under the entry limit.
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      if (cols[k] == column) return static_cast<int>(k);
    }
  }
  if (report) {
    stop_runf(1, StopLog::errors, "*** Location error in VX_MatrixProfile::Address i=%d, j=%d\n", i, j);
  }
  return -1;
}

int VX_SymmetricMatrixProfile::Address(int i, int j, bool report) const {
  // Only the lower triangle is stored, so the larger index becomes the row: (2, 5) is looked up in
  // row 5 as column 2. Testing the smaller index against 0 and the larger against dimension then
  // covers both.
  const int row = i >= j ? i : j;
  const int column = i >= j ? j : i;
  if (column >= 0 && row < dimension && rowHeads) {
    const unsigned long long* heads = rowHeads->Array();
    const unsigned int* cols = ColumnData();
    for (unsigned long long k = heads[row]; k < heads[row + 1]; ++k) {
      if (cols[k] == static_cast<unsigned int>(column)) return static_cast<int>(k);
    }
  }
  if (report) {
    stop_runf(1, StopLog::errors, "*** Location error in VX_SymmetricMatrixProfile::Address i=%d, j=%d\n",
                 i, j);
  }
  return -1;
}

uint64_t VX_MatrixProfile::CountConnections(const SORTED_INT_LIST* lists, int rowBegin, int rowEnd,
                                            int colBegin, int colEnd) const {
  const int rows = rowEnd - rowBegin;
  // The rows > 0 test keeps a reversed range from turning a negative difference into a huge
  // unsigned count. Diagonals are added per row, whatever the column range.
  const uint64_t diagonals = IsSymmetric() && rows > 0 ? static_cast<uint64_t>(rows) : 0;
  return count_in_range(ListRows{lists}, rows, colBegin, colEnd) + diagonals;
}

uint64_t VX_MatrixProfile::CountConnections(const VX_PotentialConnection& connection, int rowBegin,
                                            int rowEnd, int colBegin, int colEnd) const {
  const int rows = rowEnd - rowBegin;
  const uint64_t diagonals = IsSymmetric() && rows > 0 ? static_cast<uint64_t>(rows) : 0;
  return count_in_range(ConnectionRows{connection, rowBegin}, rows, colBegin, colEnd) + diagonals;
}

namespace {

// Shared fill of SetFromConnections: rows start .. dimension - 1 from connection rows
// 0 .., each followed by its own index when `diagonal` is set.
uint64_t fill_from_rows(const VX_PotentialConnection& connection, int start, int dimension,
                        bool diagonal, unsigned long long* heads, unsigned int* cols) {
  // Writing continues where row start - 1 ended, so earlier rows stay as they are. heads[start]
  // must already be valid, and each pass sets only the head after its row.
  uint64_t position = heads[start];
  for (int row = start; row < dimension; ++row) {
    connection.ForEachInRow(
        row - start, [&](int value) { cols[position++] = static_cast<unsigned int>(value - 1); });
    if (diagonal) cols[position++] = static_cast<unsigned int>(row);
    heads[row + 1] = position;
  }
  return position;
}

}  // namespace

uint64_t VX_MatrixProfile::SetFromConnections(const VX_PotentialConnection& connection,
                                              int startRow) {
  const bool diagonal = IsSymmetric() != 0;
  VX_CHECK(startRow >= 0 && startRow <= dimension);
  VX_CHECK(connection.NumRows() >= dimension - startRow);
  if (!rowHeads) OwnNewRowHeads(dimension + 1);
  VX_CHECK(rowHeads->Count() >= dimension + 1);
  unsigned long long* heads = rowHeads->Array();
  // Set before heads[startRow] is read, so a fill from row 0 counts from 0 whatever the array
  // held. For a later start, heads[startRow] must come from an earlier fill: with dimension 4,
  // startRow 2, heads[2] = 5, row lengths 1 and 2 and diagonals, the total is 5 + 3 + 2 = 10.
  heads[0] = 0;
  uint64_t total = heads[startRow];
  for (int row = startRow; row < dimension; ++row) total += connection.RowLength(row - startRow);
  if (diagonal) total += static_cast<uint64_t>(dimension - startRow);
  check_profile_size(dimension, total, "SetFromConnections");
  if (startRow == 0) {
    OwnNewColumns(total);
    allocatedValues = total;
  } else {
    // A partial fill cannot make a new array, because the columns of the rows before startRow
    // would be lost.
    VX_CHECK(columns && static_cast<uint64_t>(columns->Count()) >= total);
  }
  return fill_from_rows(connection, startRow, dimension, diagonal, heads, columns->Array());
}

template <class Rows>
uint64_t VX_MatrixProfile::SetBlockFromRows(const Rows& source, uint64_t needed, int rows,
                                            int colBegin, int colEnd) {
  check_profile_size(rows, needed, "SetBlockFromConnections");
  // Columns are reused only if both the recorded allocation and the actual count suffice. Columns
  // borrowed through the constructor have allocatedValues 0, so any nonzero need gives the profile
  // an array of its own. A reused array may be shared with shallow copies, which then see the new
  // columns.
  if (allocatedValues < needed || !columns || static_cast<uint64_t>(columns->Count()) < needed) {
    OwnNewColumns(needed);
    allocatedValues = needed;
  }
  fill_block(source, rows, colBegin, colEnd, IsSymmetric() != 0, rowHeads->Array(),
             columns->Array());
  // After reuse this can exceed the entries just written: a block needing 6 in an array of 10
  // returns 10. The block's own count is in heads[rows]. dimension is not changed.
  return static_cast<uint64_t>(columns->Count());
}

uint64_t VX_MatrixProfile::SetBlockFromConnections(const SORTED_INT_LIST* lists, int rowBegin,
                                                   int rowEnd, int colBegin, int colEnd) {
  const int rows = rowEnd - rowBegin;
  VX_CHECK(rows >= 0);
  VX_CHECK(rowHeads && rowHeads->Count() >= rows + 1);
  // The count uses the same column range and diagonal rule as the fill, so the space secured
  // matches what fill_block writes.
  return SetBlockFromRows(ListRows{lists},
                          CountConnections(lists, rowBegin, rowEnd, colBegin, colEnd), rows,
                          colBegin, colEnd);
}

uint64_t VX_MatrixProfile::SetBlockFromConnections(const VX_PotentialConnection& connection,
                                                   int rowBegin, int rowEnd, int colBegin,
                                                   int colEnd) {
  const int rows = rowEnd - rowBegin;
  VX_CHECK(rows >= 0);
  VX_CHECK(rowHeads && rowHeads->Count() >= rows + 1);
  return SetBlockFromRows(ConnectionRows{connection, rowBegin},
                          CountConnections(connection, rowBegin, rowEnd, colBegin, colEnd), rows,
                          colBegin, colEnd);
}

// To fill in pieces, pass the position returned for the previous rows as offset. Only the heads
// after each row are written, plus heads[0] when start is 0, so heads[start] must already equal
// offset. Two rows with lists {} and {1} from offset 0 need 0 + 2 + 1 = 3 entries and give columns
// 0 | 0, 1 and heads 0, 1, 3.
uint64_t VX_SymmetricMatrixProfile::FillRows(const SORTED_INT_LIST* lists, int start, int end,
                                             uint64_t offset) {
  VX_CHECK(start >= 0 && start <= end);
  VX_CHECK(rowHeads && rowHeads->Count() >= end + 1);
  uint64_t needed = offset + static_cast<uint64_t>(end - start);
  for (int row = start; row < end; ++row) needed += list_length(lists[row]);
  VX_CHECK(needed <= static_cast<uint64_t>(ColumnCount()));
  unsigned long long* heads = rowHeads->Array();
  unsigned int* cols = columns->Array();
  if (start == 0) heads[0] = 0;
  uint64_t position = offset;
  for (int row = start; row < end; ++row) {
    for (const SORTED_INT_NODE* node = lists[row].head; node; node = node->next) {
      cols[position++] = static_cast<unsigned int>(node->value - 1);
    }
    cols[position++] = static_cast<unsigned int>(row);
    heads[row + 1] = position;
  }
  return position;
}

void VX_MatrixProfile::Clear() {
  if (!rowHeads) OwnNewRowHeads(0);
  if (!columns) OwnNewColumns(0);
  // Existing arrays are emptied in place, not replaced, so a borrowed array or one shared with a
  // shallow copy is emptied for its other holders too. The single 0 appended below gives row 0 its
  // start and keeps dimension equal to the head count less one.
  rowHeads->Empty();
  columns->Empty();
  rowHeads->Append(0);
  dimension = 0;
}

void VX_MatrixProfile::OpenRow() {
  check_profile_size(rowHeads->Count(), 0, "VX_MatrixProfile::AppendRow");
  // The new head is the end of the new, still empty row, and AppendColumn moves it on. From {0},
  // opening a row gives {0, 0}, two columns make it {0, 2}, and opening the next gives {0, 2, 2}.
  rowHeads->Append(static_cast<unsigned long long>(columns->Count()));
}

void VX_MatrixProfile::AppendColumn(unsigned int column) {
  check_profile_size(0, static_cast<uint64_t>(columns->Count()) + 1, "VX_MatrixProfile::AppendRow");
  columns->Append(column);
  // Without this step the column would be stored but belong to no row. It needs an open row: on a
  // profile just cleared it would shift the start of row 0.
  rowHeads->Last() += 1;
}

void VX_MatrixProfile::FinishRows() {
  rowHeads->SetCapacity(rowHeads->Count());
  columns->SetCapacity(columns->Count());
  dimension = rowHeads->Count() - 1;
}

void VX_MatrixProfile::AppendProfile(VX_MatrixProfile* other) {
  // A profile cannot be appended to itself, since the loop would read the arrays it is extending.
  VX_CHECK(other && other != this);
  if (!rowHeads || !columns) Clear();
  const int rows = other->GetDimension();
  if (rows == 0 || !other->rowHeads) return;
  if (rowHeads->Count() <= 1) OpenRow();
  const unsigned long long* heads = other->rowHeads->Array();
  const unsigned int* cols = other->ColumnData();
  for (int r = 0; r < rows; ++r) {
    // No row is opened for r = 0, which is what joins the two profiles. Heads {0, 2} followed by
    // other's {0, 1, 3} become {0, 3, 5}: the last row grows from two columns to three, and one
    // new row of two follows.
    if (r > 0) OpenRow();
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) AppendColumn(cols[k]);
  }
  FinishRows();
}

void VX_MatrixProfile::AppendRow(const VX_VectorProfile* p) {
  VX_CHECK(p);
  const int entries = p->NumEntries();
  // Returning before the cast means that an empty vector profile of any class is accepted; one
  // with entries must be sparse.
  if (entries == 0) return;
  const auto* sparse = dynamic_cast<const VX_SparseVectorProfile*>(p);
  VX_CHECK(sparse);
  if (!rowHeads) {
    Clear();
  } else if (!columns) {
    // Row heads without columns are kept, so rows already present stay and the new row follows
    // them.
    OwnNewColumns(0);
  }
  OpenRow();
  for (int e = 0; e < entries; ++e) AppendColumn((*sparse)[e]);
  // FinishRows is not used here because it would also trim the spare capacity after every single
  // row.
  dimension = rowHeads->Count() - 1;
}

std::unique_ptr<VX_MatrixProfile> VX_MatrixProfile::ShallowCopy() {
  std::unique_ptr<VX_MatrixProfile> copy;
  // The class must match, since it decides whether fills add diagonals and how Address treats the
  // upper triangle. The default constructors make no arrays, so nothing is allocated only to be
  // replaced.
  if (AsSymmetric()) {
    copy = std::make_unique<VX_SymmetricMatrixProfile>();
  } else {
    copy = std::make_unique<VX_MatrixProfile>();
  }
  copy->allocatedValues = allocatedValues;
  copy->columns = columns;
  copy->dimension = dimension;
  copy->rowHeads = rowHeads;
  // For borrowed arrays these owners are null, and the copy then depends on the same caller
  // keeping them alive. Changes made in place show in both profiles, but each has its own
  // dimension, so a row appended through one does not raise the other's.
  copy->rowHeadsOwner = rowHeadsOwner;
  copy->columnsOwner = columnsOwner;
  return copy;
}

void VX_MatrixProfile::PrintStatistics(VX_TextFile* file, const char* title) const {
  FILE* stream = file->Stream();
  std::fprintf(stream, "                      *****************  %s    ***************** \n", title);
  std::fprintf(stream, "                         Number of unknowns                      = %9d\n",
               dimension);
  std::fprintf(stream, "                         Number of non_zero elements             = %9d\n",
               ColumnCount());
  for (int k = 0; k < 97; ++k) std::fputc('*', stream);
  std::fprintf(stream, "\n\n\n");
  std::fflush(stream);
}

void VX_MatrixProfile::PrintRows(VX_TextFile* file) const {
  if (ColumnCount() == 0) return;
  FILE* stream = file->Stream();
  std::fprintf(stream, "   VX_MatrixProfile row = %d, size = %d\n", dimension, ColumnCount());
  const unsigned long long* heads = rowHeads->Array();
  const unsigned int* cols = columns->Array();
  for (int i = 0; i < dimension; ++i) {
    std::fprintf(stream, "     row-%d ", i);
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      std::fprintf(stream, "  %d", static_cast<int>(cols[k]));
    }
    std::fprintf(stream, "\n");
  }
}

void VX_MatrixProfile::Write(VX_BinaryFile* file) const {
  FILE* stream = file->Stream();
  const uint64_t entries = NumEntries();
  const int32_t header[3] = {KindCode(), dimension, static_cast<int32_t>(static_cast<uint32_t>(entries))};
  std::fwrite(header, sizeof(int32_t), 3, stream);
  // The readers rely on this: a count of 0 means that no arrays follow, even if dimension is above
  // 0.
  if (entries == 0) return;
  VX_CHECK(ColumnCount() >= 0 && static_cast<uint64_t>(ColumnCount()) >= entries);
  std::fwrite(rowHeads->Array(), sizeof(unsigned long long), static_cast<size_t>(dimension) + 1,
              stream);
  // Writes the entries in use, not the whole column array, which may be larger. A profile of 3
  // rows and 5 entries takes 12 + 32 + 20 = 64 bytes with its header.
  std::fwrite(columns->Array(), sizeof(unsigned int), static_cast<size_t>(entries), stream);
}

void VX_MatrixProfile::ReadArrays(VX_BinaryFile* file, int recordDimension, uint64_t recordCount) {
  // An empty record carries no arrays, so nothing is compared or read and this profile's arrays
  // stay as they were.
  if (recordCount == 0) return;
  if (recordDimension != dimension) bad_record(file, "the number of rows differs from the profile's");
  if (!rowHeads || rowHeads->Count() < dimension + 1) bad_record(file, "the row heads do not fit");
  // The column array may be larger than the record needs; only its first recordCount entries are
  // overwritten.
  if (!columns || static_cast<uint64_t>(columns->Count()) < recordCount) {
    bad_record(file, "the columns do not fit");
  }
  FILE* stream = file->Stream();
  const size_t heads = static_cast<size_t>(dimension) + 1;
  if (std::fread(rowHeads->Array(), sizeof(unsigned long long), heads, stream) != heads ||
      std::fread(columns->Array(), sizeof(unsigned int), static_cast<size_t>(recordCount), stream) !=
          static_cast<size_t>(recordCount)) {
    bad_record(file, "the arrays are cut short");
  }
  if (!row_heads_consistent(rowHeads->Array(), dimension, recordCount)) {
    bad_record(file, "the row heads are not ascending from 0 to the entry count");
  }
}

void VX_MatrixProfile::Read(VX_BinaryFile* file, int& recordDimension, int& recordCount) {
  const RecordHeader header = read_header(file);
  recordDimension = header.dimension;
  // Cannot overflow, because read_header has limited the count to 2^31 - 1.
  recordCount = static_cast<int>(header.count);
  ReadArrays(file, header.dimension, header.count);
}

void VX_MatrixProfile::Skip(VX_BinaryFile* file) {
  const RecordHeader header = read_header(file);
  if (header.count == 0) return;
  // Computed in 64 bits since the columns alone can take about 8.6 GB; fseeko takes an off_t for
  // the same reason.
  const int64_t bytes = (static_cast<int64_t>(header.dimension) + 1) * 8 +
                        static_cast<int64_t>(header.count) * 4;
  if (fseeko(file->Stream(), static_cast<off_t>(bytes), SEEK_CUR) != 0) {
    bad_record(file, "the record cannot be skipped");
  }
}

std::unique_ptr<VX_MatrixProfile> VX_MatrixProfile::ReadNew(VX_BinaryFile* file) {
  const RecordHeader header = read_header(file);
  std::unique_ptr<VX_MatrixProfile> profile;
  if (header.kind == 0) {
    // The constructor makes owned arrays of the record's shape, which ReadArrays then fills. With
    // 0 rows it makes no row heads, so a record of 0 rows that claims entries is stopped there.
    profile = std::make_unique<VX_MatrixProfile>(header.dimension, header.count);
  } else if (header.kind == 1) {
    profile = std::make_unique<VX_SymmetricMatrixProfile>(header.dimension, header.count);
  } else {
    // Only the header has been consumed at this point; the stream stands at the arrays of the
    // unknown record.
    return nullptr;
  }
  profile->ReadArrays(file, header.dimension, header.count);
  return profile;
}
