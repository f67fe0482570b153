/*
 * Fixes the behaviour of the sparse matrix profiles: a row-head array with one more element than
 * rows, and a column array that the heads cut into rows. The symmetric class keeps the lower
 * triangle with each row's diagonal last, the general one only the couplings it is given.
 * Couplings go into sorted lists of 1-based values, the lists fill the profiles, and the tests
 * compare the resulting arrays with ones worked out by hand. Tests with run files change the
 * global run_directory and need a RunFiles object alive while they use the files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "matrix/LaplacePattern.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_VectorProfile.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using Heads = std::vector<unsigned long long>;
using Cols = std::vector<unsigned int>;

// The copy includes the closing head, so a profile of 4 rows gives 5 values. A profile without a
// row-head array gives an empty vector.
Heads heads_of(const VX_MatrixProfile& p) {
  const unsigned long long* h = p.RowHeadData();
  return h ? Heads(h, h + p.RowHeads()->Count()) : Heads();
}
Cols columns_of(const VX_MatrixProfile& p) {
  const unsigned int* c = p.ColumnData();
  return c ? Cols(c, c + p.ColumnCount()) : Cols();
}
std::vector<int> list_values(const SORTED_INT_LIST& list) {
  std::vector<int> values;
  for (const SORTED_INT_NODE* node = list.head; node; node = node->next) values.push_back(node->value);
  return values;
}

// Couplings (row, column) with column < row, 0-based, added as 1-based values.
void couple(VX_PotentialConnection& c, const std::vector<std::pair<int, int>>& pairs) {
  for (const auto& pr : pairs) c.Add(pr.first, pr.second + 1);
}

// Four unknowns coupled 1-0, 2-0, 3-1, 3-2.
struct SmallPattern {
  VX_PotentialConnection connection{4};
  VX_SymmetricMatrixProfile symmetric{4};
  VX_MatrixProfile general{4};
  SmallPattern() {
    couple(connection, {{1, 0}, {2, 0}, {3, 1}, {3, 2}});
    // Both profiles come from one connection and differ only by the 4 diagonals: 8 entries in the
    // symmetric one, 4 in the general one.
    symmetric.SetFromConnections(connection, 0);
    general.SetFromConnections(connection, 0);
  }
};

// A run directory that the run files are named in, restored afterwards.
struct RunFiles {
  vxtest::RunDirectory dir;
  // Takes the old value before the constructor body replaces it; the destructor puts it back
  // before dir goes away, since members are destroyed after the destructor body.
  std::string saved = run_directory;
  RunFiles() { run_directory = dir.Dir() + "/"; }
  ~RunFiles() { run_directory = saved; }
};

// Needs a live RunFiles, as both files open under run_directory. The output is closed before the
// input opens so that the whole record can be read, and the caller owns the profile that ReadNew
// makes.
std::unique_ptr<VX_MatrixProfile> round_trip(const VX_MatrixProfile& profile) {
  VX_BinaryFile out("profile");
  out.Open("w");
  profile.Write(&out);
  out.Close();
  VX_BinaryFile in("profile");
  in.Open("r");
  std::unique_ptr<VX_MatrixProfile> back(VX_MatrixProfile::ReadNew(&in));
  EXPECT_EQ(std::fgetc(in.Stream()), EOF) << "the record is read to its end";
  in.Close();
  return back;
}

TEST(MatrixProfileFill, ConnectionListsGiveAscendingRowsAndTheSymmetricDiagonal) {
  SmallPattern p;
  // Row i lies at positions heads[i] up to heads[i + 1] - 1. Row 3 of the symmetric profile spans
  // 5 to 7 and holds columns 1, 2 and the diagonal 3; the general profile has nothing in row 0, so
  // its heads begin 0, 0.
  EXPECT_EQ(heads_of(p.symmetric), (Heads{0, 1, 3, 5, 8}));
  EXPECT_EQ(columns_of(p.symmetric), (Cols{0, 0, 1, 0, 2, 1, 2, 3}));
  EXPECT_EQ(heads_of(p.general), (Heads{0, 0, 1, 2, 4}));
  EXPECT_EQ(columns_of(p.general), (Cols{0, 0, 1, 2}));
  EXPECT_EQ(p.symmetric.AllocatedValues(), 8u);
  EXPECT_EQ(p.symmetric.NumEntries(), 8u);
}

TEST(MatrixProfileFill, EmptyListsGiveOnlyDiagonals) {
  VX_PotentialConnection empty(5);
  VX_SymmetricMatrixProfile symmetric(5);
  EXPECT_EQ(symmetric.SetFromConnections(empty, 0), 5u);
  EXPECT_EQ(heads_of(symmetric), (Heads{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(columns_of(symmetric), (Cols{0, 1, 2, 3, 4}));

  VX_MatrixProfile general(5);
  EXPECT_EQ(general.SetFromConnections(empty, 0), 0u);
  EXPECT_EQ(heads_of(general), (Heads{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(general.ColumnCount(), 0);
}

TEST(MatrixProfileFill, LaterStartRowContinuesTheExistingRows) {
  // Rows 0 and 1 are in place; rows 2 and 3 come from a connection whose list 0 is row 2.
  Heads h{0, 1, 3, 0, 0};
  // The heads so far place rows 0 and 1 at positions 0 to 2, and h[2] = 3 is where filling goes
  // on. The two zeros after it are placeholders that the fill replaces with 5 and 8.
  VX_ProfileRowHeads rowHeads;
  for (unsigned long long v : h) rowHeads.Append(v);
  VX_ProfileColumns cols;
  cols.SetCount(8);
  cols[0] = 0;
  cols[1] = 0;
  cols[2] = 1;
  VX_SymmetricMatrixProfile profile;
  profile.Set(4, 0, &rowHeads, &cols);
  VX_PotentialConnection tail(2);
  couple(tail, {{0, 0}, {1, 1}, {1, 2}});  // row 2 <- column 0; row 3 <- columns 1, 2
  EXPECT_EQ(profile.SetFromConnections(tail, 2), 8u);
  EXPECT_EQ(heads_of(profile), (Heads{0, 1, 3, 5, 8}));
  EXPECT_EQ(columns_of(profile), (Cols{0, 0, 1, 0, 2, 1, 2, 3}));
}

TEST(MatrixProfileFill, CountConnectionsTakesTheColumnRangeAndOneDiagonalPerRow) {
  VX_PotentialConnection c(4);
  couple(c, {{2, 0}, {2, 1}, {3, 1}});
  c.Add(1, 0);  // value 0 is no column: never counted
  const SORTED_INT_LIST* lists = c.Lists();
  VX_MatrixProfile general;
  VX_SymmetricMatrixProfile symmetric;
  struct Case {
    int a, b, lo, hi;
    uint64_t general;
  };
  // Rows and columns are half-open ranges. Rows 0 to 3 with column 1 alone find the couplings 2-1
  // and 3-1, so 2; rows 0 and 1 hold no more than the value 0, so 0.
  const Case cases[] = {
      {0, 4, 0, 4, 3}, {0, 4, 1, 2, 2}, {0, 4, 0, 1, 1}, {0, 2, 0, 4, 0}, {0, 0, 0, 4, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "rows [" << k.a << "," << k.b << ") cols [" << k.lo << "," << k.hi << ")");
    EXPECT_EQ(general.CountConnections(lists, k.a, k.b, k.lo, k.hi), k.general);
    // The symmetric count adds one diagonal per row even where the column range leaves that
    // diagonal out: column 1 alone over 4 rows gives 2 + 4 = 6.
    EXPECT_EQ(symmetric.CountConnections(lists, k.a, k.b, k.lo, k.hi),
              k.general + static_cast<uint64_t>(k.b - k.a));
  }
}

TEST(MatrixProfileFill, BlockFillCountsColumnsFromTheBlockColumn) {
  // Unknowns 0-1 form block 0, unknowns 2-4 block 1.
  VX_PotentialConnection c(5);
  couple(c, {{2, 0}, {3, 1}, {3, 2}, {4, 0}, {4, 3}});
  const SORTED_INT_LIST* block1 = c.Lists() + 2;

  VX_MatrixProfile offDiagonal(3);  // block (1, 0): 3 rows, columns 0..1
  // The lists still hold columns of the whole system. Unknown 3 is coupled to 1 and 2, but only 1
  // lies in 0..1, so its row keeps one entry.
  EXPECT_EQ(offDiagonal.SetBlockFromConnections(block1, 2, 5, 0, 2), 3u);
  EXPECT_EQ(heads_of(offDiagonal), (Heads{0, 1, 2, 3}));
  EXPECT_EQ(columns_of(offDiagonal), (Cols{0, 1, 0}));

  VX_SymmetricMatrixProfile diagonal(3);  // block (1, 1): local columns 0..2
  // Columns are stored less the block's first one: unknown 4 is coupled to 3, stored as 3 - 2 = 1
  // ahead of its diagonal 2. Unknown 2 has its only coupling in the other block and keeps just the
  // diagonal.
  EXPECT_EQ(diagonal.SetBlockFromConnections(block1, 2, 5, 2, 5), 5u);
  EXPECT_EQ(heads_of(diagonal), (Heads{0, 1, 3, 5}));
  EXPECT_EQ(columns_of(diagonal), (Cols{0, 0, 1, 1, 2}));
  EXPECT_EQ(diagonal.Address(2, 1, false), 3);
}

TEST(IndexListFill, PairsGoIntoTheRowOfTheLargerUnknownOnce) {
  VX_PotentialConnection c(4);
  IndexList& element = *c.PendingList();
  EXPECT_EQ(element.capacity, 4);
  // Items are 1-based unknowns and need no order. Of the pair 3 and 1 the larger picks the list,
  // index 3 - 1 = 2, and the smaller is the value stored.
  for (int item : {3, 1, 2}) element.Append(item);
  element.AddConnections(c);
  EXPECT_EQ(list_values(c.Lists()[0]), std::vector<int>{});
  EXPECT_EQ(list_values(c.Lists()[1]), std::vector<int>{1});
  EXPECT_EQ(list_values(c.Lists()[2]), (std::vector<int>{1, 2}));
  element.AddConnections(c);
  EXPECT_EQ(list_values(c.Lists()[2]), (std::vector<int>{1, 2}));

  // A second element, with a repeated item and an item 0 (no unknown), grows the list.
  element.Clear();
  // Six items exceed the starting capacity of 4. The item 0 and the second 4 stay in the element,
  // hence a count of 6, but leave no trace in the lists: unknown 4 gets just 1, 2 and 3.
  for (int item : {4, 0, 2, 4, 1, 3}) element.Append(item);
  element.AddConnections(c);
  EXPECT_EQ(element.count, 6);
  EXPECT_EQ(list_values(c.Lists()[3]), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list_values(c.Lists()[2]), (std::vector<int>{1, 2}));

  VX_SymmetricMatrixProfile profile(4);
  profile.SetFromConnections(c, 0);
  EXPECT_EQ(columns_of(profile), (Cols{0, 0, 1, 0, 1, 2, 0, 1, 2, 3}));
}

TEST(IndexListFill, AnItemBeyondTheRowsIsAConsistencyFailure) {
  VX_PotentialConnection c(2);
  IndexList element;
  element.Append(1);
  element.Append(3);
  EXPECT_CHECK_FAILS(element.AddConnections(c), "a <= n");
}

TEST(MatrixProfileAddress, SymmetricPairsShareOnePositionGeneralPairsDoNot) {
  SmallPattern p;
  struct Case {
    int i, j, symmetric, general;
  };
  // Row 3 of the symmetric profile starts at position 5 with columns 1, 2, 3, so (3, 2) is at 6,
  // and (2, 3) leads to the same place. The general profile has (3, 2) at 3 and no entry for the
  // reverse. Rows or columns outside the matrix, such as 4 or -1, give -1 like a missing pair.
  const Case cases[] = {
      {0, 0, 0, -1}, {1, 0, 1, 0},   {0, 1, 1, -1},  {3, 2, 6, 3},  {2, 3, 6, -1},
      {3, 3, 7, -1}, {0, 3, -1, -1}, {3, 0, -1, -1}, {4, 0, -1, -1}, {-1, 0, -1, -1},
      {2, -1, -1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "(" << k.i << "," << k.j << ")");
    EXPECT_EQ(p.symmetric.Address(k.i, k.j, false), k.symmetric);
    EXPECT_EQ(p.general.Address(k.i, k.j, false), k.general);
  }
}

TEST(MatrixProfileAddress, AMissingPairWithReportStopsWithTheLocationError) {
  SmallPattern p;
  struct Case {
    const VX_MatrixProfile* profile;
    int i, j;
    const char* message;
  };
  const Case cases[] = {
      {&p.symmetric, 0, 3, "*** Location error in VX_SymmetricMatrixProfile::Address i=0, j=3\n"},
      {&p.symmetric, 3, 0, "*** Location error in VX_SymmetricMatrixProfile::Address i=3, j=0\n"},
      {&p.general, 0, 1, "*** Location error in VX_MatrixProfile::Address i=0, j=1\n"},
  };
  for (const Case& k : cases) {
    vxtest::RunDirectory dir;
    vxtest::StderrLog log(dir);
    EXPECT_STOP(k.profile->Address(k.i, k.j, true), 1, "");
    EXPECT_EQ(log.Close(), k.message);
  }

  // With the last argument false a missing pair is an ordinary answer: -1 and nothing on stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(p.symmetric.Address(0, 3, false), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MatrixProfileRecord, WriteThenReadNewKeepsClassAndArrays) {
  RunFiles files;
  SmallPattern p;
  VX_MatrixProfile noEntries(3);
  const VX_MatrixProfile* profiles[] = {&p.symmetric, &p.general, &noEntries};
  for (const VX_MatrixProfile* original : profiles) {
    SCOPED_TRACE(original->KindCode());
    auto back = round_trip(*original);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->KindCode(), original->KindCode());
    EXPECT_EQ(back->AsSymmetric() != nullptr, original->IsSymmetric() == 1);
    EXPECT_EQ(back->GetDimension(), original->GetDimension());
    EXPECT_EQ(back->NumEntries(), original->NumEntries());
    EXPECT_EQ(columns_of(*back), columns_of(*original));
    EXPECT_EQ(heads_of(*back), heads_of(*original));
  }
  // Without entries the record is the 12-byte header only.
  VX_BinaryFile out("empty");
  out.Open("w");
  noEntries.Write(&out);
  out.Close();
  const std::string bytes = files.dir.Read("empty");
  // The words are the kind, 0 for a general profile, the number of rows and the number of entries;
  // row heads are not written when there are no entries.
  const int32_t words[3] = {0, 3, 0};
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(words), 12));
}

TEST(MatrixProfileRecord, ReadIntoExistingArraysAndSkipStopWhereTheRecordEnds) {
  RunFiles files;
  SmallPattern p;
  VX_BinaryFile out("profiles");
  out.Open("w");
  p.symmetric.Write(&out);
  p.general.Write(&out);
  out.Close();

  VX_BinaryFile in("profiles");
  in.Open("r");
  // Read fills arrays that exist already, so the target is made with the record's 4 rows and room
  // for its 8 entries.
  VX_SymmetricMatrixProfile target(4, 8);
  int dimension = -1, count = -1;
  target.Read(&in, dimension, count);
  EXPECT_EQ(dimension, 4);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(columns_of(target), columns_of(p.symmetric));
  EXPECT_EQ(heads_of(target), heads_of(p.symmetric));
  std::unique_ptr<VX_MatrixProfile> second(VX_MatrixProfile::ReadNew(&in));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->KindCode(), 0);

  // Back at the first record, Skip has to pass over the header, 5 heads and 8 columns: 12 + 40 +
  // 32 = 84 bytes.
  std::rewind(in.Stream());
  target.Skip(&in);
  std::unique_ptr<VX_MatrixProfile> afterSkip(VX_MatrixProfile::ReadNew(&in));
  ASSERT_TRUE(afterSkip);
  EXPECT_EQ(columns_of(*afterSkip), columns_of(p.general));
  in.Close();
}

TEST(MatrixProfileRecord, AnUnknownKindGivesNoProfile) {
  RunFiles files;
  const int32_t words[3] = {7, 2, 0};
  files.dir.Write("profile", std::string(reinterpret_cast<const char*>(words), 12));
  VX_BinaryFile in("profile");
  in.Open("r");
  EXPECT_EQ(VX_MatrixProfile::ReadNew(&in), nullptr);
  in.Close();
}

// Builds a record from header words, row heads and columns.
std::string record(std::vector<int32_t> header, const Heads& heads, const Cols& cols) {
  // Nothing checks that the header agrees with the arrays, which is what lets a case promise 3
  // entries and supply 1. Heads take 8 bytes each, columns 4.
  std::string bytes(reinterpret_cast<const char*>(header.data()), header.size() * 4);
  bytes.append(reinterpret_cast<const char*>(heads.data()), heads.size() * 8);
  bytes.append(reinterpret_cast<const char*>(cols.data()), cols.size() * 4);
  return bytes;
}

TEST(MatrixProfileRecord, ARecordThatCannotBeRightStopsNamingTheFile) {
  struct Case {
    const char* name;
    std::string bytes;
    int operation;  // 0 ReadNew, 1 Read into a 2-row profile of 3 entries, 2 Skip
    const char* reason;
  };
  // A record of 2 rows and 3 entries needs 12 + 24 + 12 = 48 bytes; with a single column it has 40
  // and is too short. The count -1 taken as unsigned is 4294967295 and so falls under the size
  // limit, not under negative numbers. Heads {0, 1, 2} do ascend but end at 2 where the header
  // says 3. The record of 2 rows and 4 entries agrees with itself and fails against the existing
  // profile, which has room for 3.
  const Case cases[] = {
      {"short header", std::string(8, '\0'), 0, "the header is cut short"},
      {"negative rows", record({1, -4, 0}, {}, {}), 0, "negative number of rows"},
      {"huge count", record({1, 2, -1}, {}, {}), 0, "entry count beyond 2^31 - 1"},
      {"count beyond file", record({1, 2, 3}, {0, 1, 3}, {0}), 0, "the file is shorter than the record"},
      {"heads not ascending", record({1, 2, 3}, {0, 2, 1}, {0, 0, 1}), 0,
       "the row heads are not ascending from 0 to the entry count"},
      {"heads end elsewhere", record({0, 2, 3}, {0, 1, 2}, {0, 0, 1}), 0,
       "the row heads are not ascending from 0 to the entry count"},
      {"rows differ", record({1, 3, 3}, {0, 1, 2, 3}, {0, 1, 2}), 1,
       "the number of rows differs from the profile's"},
      {"columns do not fit", record({1, 2, 4}, {0, 2, 4}, {0, 1, 0, 1}), 1, "the columns do not fit"},
      {"skip beyond file", record({1, 2, 3}, {0, 1}, {}), 2, "the file is shorter than the record"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunFiles files;
    files.dir.Write("system_matrices", k.bytes);
    VX_BinaryFile in("system_matrices");
    in.Open("r");
    VX_SymmetricMatrixProfile existing(2, 3);
    int rows = 0;
    int entries = 0;
    vxtest::StderrLog log(files.dir);
    EXPECT_STOP(
        {
          // A profile that ReadNew makes is lost when the stop throws; a real stop ends
          // the process.
          if (k.operation == 0) VX_MatrixProfile::ReadNew(&in);
          if (k.operation == 1) existing.Read(&in, rows, entries);
          if (k.operation == 2) existing.Skip(&in);
        },
        1, "");
    EXPECT_EQ(log.Close(),
              std::string("*** Bad matrix profile record in file system_matrices: ") + k.reason + " ***\n");
  }
}

TEST(MatrixProfilePrint, StatisticsAndRowsByteForByte) {
  RunFiles files;
  SmallPattern p;
  // Has no arrays, so its statistics show zeros and PrintRows writes nothing; the expected text
  // ends with row-3 of the other profile.
  VX_MatrixProfile empty;
  VX_TextFile out("output");
  out.Open("w");
  p.symmetric.PrintStatistics(&out, "Matrix Profile");
  empty.PrintStatistics(&out, "Empty");
  p.symmetric.PrintRows(&out);
  empty.PrintRows(&out);
  out.Close();
  const std::string stars =
      "*************************************************************************************************";
  ASSERT_EQ(stars.size(), 97u);
  EXPECT_EQ(files.dir.Read("output"),
            "                      *****************  Matrix Profile    ***************** \n"
            "                         Number of unknowns                      =         4\n"
            "                         Number of non_zero elements             =         8\n" +
                stars + "\n\n\n" +
                "                      *****************  Empty    ***************** \n"
                "                         Number of unknowns                      =         0\n"
                "                         Number of non_zero elements             =         0\n" +
                stars + "\n\n\n" +
                "   VX_MatrixProfile row = 4, size = 8\n"
                "     row-0   0\n"
                "     row-1   0  1\n"
                "     row-2   0  2\n"
                "     row-3   1  2  3\n");
}

TEST(MatrixProfileOwnership, ShallowCopiesShareArraysAndEitherMayGoFirst) {
  for (bool originalFirst : {true, false}) {
    auto original = vxtest::make_laplace_7point_profile(3);
    const Cols expected = columns_of(*original);
    std::unique_ptr<VX_MatrixProfile> copy = original->ShallowCopy();
    ASSERT_NE(copy->AsSymmetric(), nullptr);
    EXPECT_EQ(copy->ColumnData(), original->ColumnData());
    EXPECT_EQ(copy->RowHeadData(), original->RowHeadData());
    EXPECT_EQ(copy->AllocatedValues(), original->AllocatedValues());
    if (originalFirst) {
      // With the original gone, reading the copy's columns shows that the arrays live on as long
      // as one holder is left.
      original.reset();
      EXPECT_EQ(columns_of(*copy), expected);
      EXPECT_EQ(copy->Address(13, 4, false), copy->Address(4, 13, false));
      copy.reset();
    } else {
      copy.reset();
      EXPECT_EQ(columns_of(*original), expected);
    }
  }
  VX_MatrixProfile general(2, 3);
  std::unique_ptr<VX_MatrixProfile> copy(general.ShallowCopy());
  EXPECT_EQ(copy->AsSymmetric(), nullptr);
}

TEST(MatrixProfileOwnership, BorrowedArraysStayTheCallersAndAdoptedOnesAreReleased) {
  // The test keeps ownership of these arrays through the inner scope, where the profiles get plain
  // pointers; only Adopt takes them over.
  auto rowHeads = std::make_unique<VX_ProfileRowHeads>();
  auto cols = std::make_unique<VX_ProfileColumns>();
  for (unsigned long long h : {0ull, 1ull, 3ull}) rowHeads->Append(h);
  for (unsigned int c : {0u, 0u, 1u}) cols->Append(c);
  {
    VX_SymmetricMatrixProfile borrowed;
    borrowed.Set(2, 3, rowHeads.get(), cols.get());
    EXPECT_EQ(borrowed.Address(0, 1, false), 1);
    VX_MatrixProfile constructed(2, 3, rowHeads.get(), cols.get());
    // AllocatedValues leaves out storage that is merely borrowed, so this profile reports 0 even
    // though it was given 3 entries.
    EXPECT_EQ(constructed.AllocatedValues(), 0u);
    std::unique_ptr<VX_MatrixProfile> shared(borrowed.ShallowCopy());
  }
  EXPECT_EQ(cols->Count(), 3) << "the caller's arrays outlive the profiles";
  VX_SymmetricMatrixProfile owner;
  owner.Adopt(std::move(rowHeads), std::move(cols));
  EXPECT_EQ(owner.GetDimension(), 2);
  EXPECT_EQ(owner.AllocatedValues(), 3u);
  EXPECT_EQ(owner.Address(1, 1, false), 2);

  // Arrays received empty: no rows at all.
  VX_MatrixProfile received;
  received.Adopt(std::make_unique<VX_ProfileRowHeads>(), std::make_unique<VX_ProfileColumns>());
  // No heads at all give 0 - 1 = -1 rows, which NumEntries and Address must cope with.
  EXPECT_EQ(received.GetDimension(), -1);
  EXPECT_EQ(received.NumEntries(), 0u);
  EXPECT_EQ(received.Address(0, 0, false), -1);
}

TEST(MatrixProfileBuild, AppendProfileContinuesTheLastRow) {
  SmallPattern p;
  VX_MatrixProfile built;
  built.Clear();
  EXPECT_EQ(heads_of(built), Heads{0});
  EXPECT_EQ(built.GetDimension(), 0);
  built.AppendProfile(&p.general);  // no rows yet: the first row is opened
  EXPECT_EQ(built.GetDimension(), 4);
  EXPECT_EQ(heads_of(built), heads_of(p.general));
  built.AppendProfile(&p.symmetric);  // first row joins row 3
  EXPECT_EQ(built.GetDimension(), 7);
  // The last head of 4 grows by the appended heads 1, 3, 5, 8 to 5, 7, 9, 12, and the old 4
  // disappears because the row it closed is continued. That makes 4 + 4 - 1 = 7 rows.
  EXPECT_EQ(heads_of(built), (Heads{0, 0, 1, 2, 5, 7, 9, 12}));
  EXPECT_EQ(columns_of(built), (Cols{0, 0, 1, 2, 0, 0, 1, 0, 2, 1, 2, 3}));
  EXPECT_EQ(built.ColumnCount(), 12);
}

// A sparse vector profile over 8 entries holding the indices in the given order.
std::unique_ptr<VX_SparseVectorProfile> indices(std::vector<unsigned int> list) {
  auto p = std::make_unique<VX_SparseVectorProfile>(8, static_cast<int>(list.size()));
  for (unsigned int i : list) p->Append(i);
  return p;
}

TEST(MatrixProfileBuild, RowsFromSparseVectorProfilesKeepTheirOrderAndSkipNothing) {
  auto first = indices({3, 1});
  auto empty = indices({});
  auto last = indices({2});
  // A null pointer and an empty profile both give an empty row, which repeats the head 2.
  const VX_SparseVectorProfile* rows[] = {first.get(), nullptr, empty.get(), last.get()};
  VX_MatrixProfile fromRows(4, rows);
  EXPECT_EQ(heads_of(fromRows), (Heads{0, 2, 2, 2, 3}));
  EXPECT_EQ(columns_of(fromRows), (Cols{3, 1, 2}));
  EXPECT_EQ(fromRows.AllocatedValues(), 3u);

  // Appending row by row leaves out the empty ones.
  VX_MatrixProfile appended;
  appended.AppendRow(empty.get());
  EXPECT_EQ(appended.RowHeads(), nullptr);
  for (const VX_SparseVectorProfile* row : rows) {
    if (row) appended.AppendRow(row);
  }
  EXPECT_EQ(appended.GetDimension(), 2);
  EXPECT_EQ(heads_of(appended), (Heads{0, 2, 3}));
  EXPECT_EQ(columns_of(appended), (Cols{3, 1, 2}));
  // Row 0 holds 3 before 1 and the lookup still finds column 1 at position 1, so it must not
  // depend on ascending columns in a general profile.
  EXPECT_EQ(appended.Address(0, 1, false), 1);
  EXPECT_CHECK_FAILS(appended.AppendRow(nullptr), "Assertion failed: p,");
}

TEST(MatrixProfileLimits, ProfilesBeyond32BitPositionsStopClearly) {
  const char* message =
      "\\*\\*\\* Matrix profile too large in VX_MatrixProfile::Create: 3 rows, 2147483648 "
      "entries; at most 2147483647 are supported \\*\\*\\*";
  VX_MatrixProfile p;
  // 2147483648 is 2^31, one more than a signed 32-bit position can express.
  EXPECT_STOP(p.Create(3, 2147483648ull), 1, message);
  EXPECT_STOP(VX_SymmetricMatrixProfile(2147483647), 1,
              "too large in VX_MatrixProfile: 2147483647 rows");
  EXPECT_CHECK_FAILS(VX_MatrixProfile(-1), "dimension >= 0");
}

TEST(MatrixProfileClass, UnsupportedBlockQueriesAssert) {
  VX_MatrixProfile general(1);
  VX_SymmetricMatrixProfile symmetric(1);
  // Block queries have no answer in a profile without blocks, and Renumber works on the symmetric
  // class but not on the general one; such calls fail a check rather than return a value.
  EXPECT_CHECK_FAILS(general.GetNumUnknowns(), "false");
  EXPECT_CHECK_FAILS(symmetric.GetBlockProfile(0), "false");
  EXPECT_CHECK_FAILS(general.Renumber(), "false");
  EXPECT_EQ(general.IsSymmetric(), 0);
  EXPECT_EQ(symmetric.IsSymmetric(), 1);
  EXPECT_EQ(general.AsBlockProfile(), nullptr);
  EXPECT_EQ(symmetric.AsSymmetric(), &symmetric);
}

TEST(LaplacePattern, SevenPointProfileHasTheStencilCouplings) {
  const int n = 4;
  auto profile = vxtest::make_laplace_7point_profile(n);
  EXPECT_EQ(profile->GetDimension(), n * n * n);
  EXPECT_EQ(static_cast<long long>(profile->NumEntries()), vxtest::laplace_7point_entries(n));
  const int u = vxtest::grid_unknown(n, 1, 2, 3);
  // The point lies on the last plane of the third direction, so u + n * n falls outside the grid
  // and is not asked for. The step back by n + 1 leads to a diagonal neighbour, which the stencil
  // does not couple.
  for (int v : {u - 1, u - n, u - n * n, u + 1, u + n}) EXPECT_GE(profile->Address(u, v, false), 0);
  EXPECT_EQ(profile->Address(u, u - n - 1, false), -1);
}

}  // namespace
