#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Lists.h"
#include "matrix/vector/VX_MatrixIndex.h"

class VX_BinaryFile;
class VX_TextFile;
class VX_VectorProfile;
class VX_SparseVectorProfile;
class VX_PotentialConnection;
class VX_SymmetricMatrixProfile;
class VX_BlockMatrixProfile;

using VX_ProfileRowHeads = VX_RowHeadPointers<unsigned long long>;
using VX_ProfileColumns = VX_ColumnIndices<unsigned int>;

// Largest number of stored entries (and of rows) of one profile: positions into the
// column array are 32-bit signed values in the profile, the matrices and the binary
// record.
constexpr uint64_t max_profile_entries = 2147483647u;

// Stops the job with a message when a profile of that many rows or entries cannot be
// addressed with 32-bit positions. `operation` names the building operation.
void check_profile_size(int64_t rows, uint64_t entries, const char* operation);

// The sparsity pattern of a sparse matrix in compressed-row form, 0-based: row i owns
// the columns at positions rowHeads[i] .. rowHeads[i+1] - 1, and rowHeads[dimension]
// is the number of stored entries. A matrix built on a profile keeps its values at the
// profile's positions. Columns of a row are unique; rows filled from connection lists
// are ascending.
//
// Ownership of the two arrays is explicit: an array handed in by the caller (to the
// constructor or to Set) is borrowed and stays the caller's; an array the profile makes
// itself, or takes over with Adopt, is owned. Owned arrays are shared with every
// shallow copy and released when the last profile holding them is destroyed or gives
// them up. `allocatedValues` counts the column entries the profile allocated itself.
class VX_MatrixProfile {
 public:
  // A profile of `dimension` rows. Without a row-head array, dimension > 0 makes one of
  // dimension + 1 zeros; without a column array, count > 0 makes one of count zeros.
  // Given arrays are borrowed.
  explicit VX_MatrixProfile(int dimension = 0, uint64_t count = 0,
                            VX_ProfileRowHeads* rowHeads = nullptr,
                            VX_ProfileColumns* columns = nullptr)
      : dimension(dimension) {
    VX_CHECK(dimension >= 0);
    Initialize(count, rowHeads, columns);
  }
  // Row k holds the indices of rowProfiles[k] in their stored order (an empty row for a
  // null or empty profile).
  VX_MatrixProfile(int dimension, const VX_SparseVectorProfile* const* rowProfiles);
  virtual ~VX_MatrixProfile();
  VX_MatrixProfile(const VX_MatrixProfile&) = delete;
  VX_MatrixProfile& operator=(const VX_MatrixProfile&) = delete;

  // New zeroed owned arrays: dimension + 1 row heads and count columns.
  virtual void Create(int dimension, uint64_t count);
  virtual int GetDimension() const { return dimension; }
  // Block-profile queries; a scalar profile does not support them.
  virtual int GetNumUnknowns() const;
  virtual int GetNumBlockRows() const;
  virtual VX_MatrixProfile* GetBlockProfile(int k);
  virtual int IsSymmetric() const { return 0; }
  virtual const unsigned int* GetRowShift() const;
  virtual VX_SymmetricMatrixProfile* AsSymmetric() { return nullptr; }
  virtual VX_BlockMatrixProfile* AsBlockProfile() { return nullptr; }
  // Appends copies of other's rows; other's first row continues this profile's last
  // row (a profile without rows opens one for it).
  virtual void AppendProfile(VX_MatrixProfile* other);
  // Appends one row holding the indices of a sparse vector profile; an empty profile
  // adds no row. Asserts "p" for null.
  virtual void AppendRow(const VX_VectorProfile* p);
  // Writes the statistics block (title, unknowns, non-zeros) to the open text file and
  // flushes it.
  virtual void PrintStatistics(VX_TextFile* file, const char* title) const;
  // Number of list nodes of lists[0 .. rowEnd - rowBegin - 1] whose column (value - 1)
  // lies in [colBegin, colEnd), compared unsigned (a value of 0 never counts). A
  // symmetric profile adds one diagonal per row. The fills below likewise append each
  // row's diagonal, last, when the profile is symmetric.
  virtual uint64_t CountConnections(const SORTED_INT_LIST* lists, int rowBegin, int rowEnd,
                                    int colBegin, int colEnd) const;
  // The same over the couplings of the connection's rows rowBegin .. rowEnd - 1.
  uint64_t CountConnections(const VX_PotentialConnection& connection, int rowBegin, int rowEnd,
                            int colBegin, int colEnd) const;
  // Fills rows startRow .. dimension - 1 from the connection's lists (list 0 belongs to
  // row startRow). With startRow 0 a new owned column array of the exact size is made;
  // otherwise the existing one must be large enough. Returns the final position.
  virtual uint64_t SetFromConnections(const VX_PotentialConnection& connection, int startRow);
  // Fills the rowEnd - rowBegin rows of one block whose columns are [colBegin, colEnd),
  // counted from colBegin. The row-head array must hold rowEnd - rowBegin + 1 entries.
  // Returns the element count of the column array.
  virtual uint64_t SetBlockFromConnections(const SORTED_INT_LIST* lists, int rowBegin, int rowEnd,
                                           int colBegin, int colEnd);
  // The same from the couplings of the connection's rows rowBegin .. rowEnd - 1.
  uint64_t SetBlockFromConnections(const VX_PotentialConnection& connection, int rowBegin,
                                   int rowEnd, int colBegin, int colEnd);
  // New numbering of the unknowns (symmetric profiles only); see VX_SymmetricMatrixProfile.
  virtual int32_t* Renumber();
  // Binary profile record: kind, dimension, entry count, then row heads and columns
  // when the entry count is not 0.
  virtual void Write(VX_BinaryFile* file) const;
  // Reads a record of this profile's shape into the existing arrays; the record's
  // dimension and entry count are returned. A record that does not fit stops the job.
  virtual void Read(VX_BinaryFile* file, int& recordDimension, int& recordCount);
  virtual void Read(VX_BinaryFile* file);
  // Moves past one record, by the record's own sizes.
  virtual void Skip(VX_BinaryFile* file);
  // Position of (i, j), or -1 when absent. With report set an absent pair writes the
  // location error to "stderr" and stops the job with code 1. Linear in the row.
  virtual int Address(int i, int j, bool report) const;
  virtual int KindCode() const { return 0; }
  // Takes the dimension and arrays (borrowed: they stay the caller's); releases the
  // profile's share of arrays it owned. count is not used.
  virtual void Set(int dimension, uint64_t count, VX_ProfileRowHeads* rowHeads,
                   VX_ProfileColumns* columns);
  virtual int NumBlocks() const;

  // Orders the nodes of this full (both triangles, diagonal included) profile by
  // reverse Cuthill-McKee and writes index[old] = new number, 1-based. work is 3n ints
  // or null. Returns the number of connected components.
  int RenumberRCM(int32_t* index, int32_t* work) const;
  // Renumbers the columns below `length`: column c becomes index[c] - 1, index being a
  // 1-based permutation of 1 .. length as Renumber returns it; each row's columns are
  // sorted ascending again. The arrays change in place (borrowed ones too, and shallow
  // copies see it).
  void PermuteColumns(const int32_t* index, int length);

  // Takes over the arrays (either may be null): the profile owns them now. dimension
  // becomes the row-head count - 1 (-1 for an empty row-head array), and
  // allocatedValues the column count.
  void Adopt(std::unique_ptr<VX_ProfileRowHeads> rowHeads, std::unique_ptr<VX_ProfileColumns> columns);
  // Empties the profile for incremental building: rowHeads = {0}, no columns.
  void Clear();
  // A new profile of the same class (symmetric or general) sharing this profile's
  // arrays; owned arrays stay alive until both are destroyed.
  std::unique_ptr<VX_MatrixProfile> ShallowCopy();
  // A new profile (general for kind 0, symmetric for kind 1) read from a record; null
  // for any other kind.
  static std::unique_ptr<VX_MatrixProfile> ReadNew(VX_BinaryFile* file);
  // Prints every row's columns (nothing without entries).
  void PrintRows(VX_TextFile* file) const;

  // Stored entries: the last row head (0 without row heads).
  uint64_t NumEntries() const;
  // Element count of the column array (0 without one).
  int ColumnCount() const { return columns ? columns->Count() : 0; }
  uint64_t AllocatedValues() const { return allocatedValues; }
  VX_ProfileRowHeads* RowHeads() const { return rowHeads; }
  VX_ProfileColumns* Columns() const { return columns; }
  const unsigned long long* RowHeadData() const { return rowHeads ? rowHeads->Array() : nullptr; }
  const unsigned int* ColumnData() const { return columns ? columns->Array() : nullptr; }

 protected:
  // Incremental building: a new row starts at the current column count; each appended
  // column extends the last row.
  void OpenRow();
  void AppendColumn(unsigned int column);
  // Shrinks both arrays to their counts and sets dimension = row-head count - 1.
  void FinishRows();
  // New owned arrays replacing the current ones.
  void OwnNewRowHeads(int entries);
  void OwnNewColumns(uint64_t entries);

  uint64_t allocatedValues = 0;
  VX_ProfileColumns* columns = nullptr;
  int dimension = 0;
  VX_ProfileRowHeads* rowHeads = nullptr;

 private:
  void Initialize(uint64_t count, VX_ProfileRowHeads* givenRowHeads, VX_ProfileColumns* givenColumns);
  // Checks a record header against this profile's arrays and the bytes left in the
  // file, then reads the arrays.
  void ReadArrays(VX_BinaryFile* file, int recordDimension, uint64_t recordCount);
  // SetBlockFromConnections over rows [0, rows) of a row source, needing `needed`
  // columns.
  template <class Rows>
  uint64_t SetBlockFromRows(const Rows& source, uint64_t needed, int rows, int colBegin,
                            int colEnd);

  // Shares of the owned arrays (null for borrowed ones).
  std::shared_ptr<VX_ProfileRowHeads> rowHeadsOwner;
  std::shared_ptr<VX_ProfileColumns> columnsOwner;
};

// Couplings given as sets: set s holds values[starts[s] .. starts[s + 1]), distinct
// 1-based unknown numbers (position + 1) in ascending order, and couples every two of
// them. Borrowed arrays.
struct VX_CouplingSets {
  const int* values = nullptr;
  const uint64_t* starts = nullptr;
  size_t count = 0;
};

// While one lives, a profile renumbered in this process that falls into parts is noted
// in "check" only, not told the user as a mesh in pieces: the systems of a coil's source
// potentials live on the interfaces of the reduced-potential regions, and separate iron
// bodies give them one part per interface surface by nature. Not shared between threads.
class VX_ExpectedProfileParts {
 public:
  VX_ExpectedProfileParts();
  ~VX_ExpectedProfileParts();
  VX_ExpectedProfileParts(const VX_ExpectedProfileParts&) = delete;
  VX_ExpectedProfileParts& operator=(const VX_ExpectedProfileParts&) = delete;
  static bool Active();
};

// The lower triangle of a symmetric pattern: row i holds its columns j < i ascending,
// then the diagonal i, so every row ends with its diagonal. (i, j) with j > i is found
// through (j, i).
class VX_SymmetricMatrixProfile : public virtual VX_MatrixProfile {
 public:
  explicit VX_SymmetricMatrixProfile(int dimension = 0, uint64_t count = 0)
      : VX_MatrixProfile(dimension, count) {}

  int IsSymmetric() const override { return 1; }
  VX_SymmetricMatrixProfile* AsSymmetric() override { return this; }
  // Reverse Cuthill-McKee numbering of the unknowns: index[old] = new number (1 to n),
  // taken from the allocator as "VX_SymmetricMatrixProfile::Renumber::index"; the
  // caller releases it under that name. Null for a profile without rows. A pattern of
  // several connected components is reported in "check".
  int32_t* Renumber() override;
  // Renumbers rows and columns: unknown i becomes index[i] - 1, index being a 1-based
  // permutation of 1 .. n as Renumber returns it. The pattern afterwards is exactly the
  // one a fill from the renumbered couplings makes (each row's columns ascending, its
  // diagonal last), in new owned arrays of the exact size. Linear in the entries plus
  // the sorting of each row.
  void Permute(const int32_t* index);
  // Renumber and Permute of the profile that the couplings of sets make over this
  // profile's dimension, without making that profile or its full pattern: fills this
  // profile (new owned arrays of the exact size) with the couplings in the reverse
  // Cuthill-McKee numbering of their graph, and returns index as Renumber does (null
  // for a profile without rows), with the same report in "check". Every row takes its
  // diagonal. Sets whose values are not ascending fail a consistency check. Linear in
  // the set members times the sets of a node, plus the sorting of each set in the new
  // numbering; each row is merged from its sets, not sorted.
  int32_t* FillRenumbered(const VX_CouplingSets& sets);
  int Address(int i, int j, bool report) const override;
  int KindCode() const override { return 1; }

  // Writes rows start .. end - 1 from lists[start ..] (indexed by the absolute row),
  // each followed by its diagonal, from position offset on; allocates nothing.
  // Returns the position after the last entry.
  virtual uint64_t FillRows(const SORTED_INT_LIST* lists, int start, int end, uint64_t offset);

  // Fills `full` (created with n rows and 2c - n columns) with both triangles of this
  // pattern; work is n ints of scratch.
  void MakeFullProfile(VX_MatrixProfile* full, int32_t* work) const;
};
