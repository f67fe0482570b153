/*
 * Builds small block layouts, mostly blocks of 3, 0 and 2 unknowns, and compares the resulting
 * block patterns, row shifts, sub-block contents, printed text and binary records with values
 * worked out by hand. The helpers construct vector profiles and flatten a matrix profile into
 * plain lists, so that a test can compare a whole pattern in one assertion. Reports and record
 * files are found through the global run_directory, and printed text goes through the global
 * ffile_print_out. A test that redirects either one must put it back, or later tests in the same
 * process would use a folder that is gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/VectorTestSupport.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::check_failure;
using Rows = std::vector<std::vector<unsigned>>;

// Goes to check_failure with the text of the failing condition, so rewording a check in the class
// means changing the expected text in these tests too.
const std::string source = "src/matrix/block/VX_BlockMatrixProfile.cpp";

// The columns of every row of a profile (an empty list for a profile without rows).
Rows rows_of(const VX_MatrixProfile& p) {
  // Row i occupies the column positions heads[i] up to, but not including, heads[i + 1]. Heads {0,
  // 1, 1, 3} over columns {0, 0, 2} give {{0}, {}, {0, 2}}. A null head array ends the loop before
  // its first pass.
  Rows rows;
  const unsigned long long* heads = p.RowHeadData();
  for (int i = 0; heads && i < p.GetDimension(); ++i) {
    rows.emplace_back(p.ColumnData() + heads[i], p.ColumnData() + heads[i + 1]);
  }
  return rows;
}

// There is one shift more than there are rows: entry i is the first unknown of row i and the last
// entry is the total. A null shift array comes back as an empty list, which differs from the list
// {0}.
std::vector<unsigned> shifts_of(VX_MatrixProfile& p) {
  const unsigned int* s = p.GetRowShift();
  return s ? std::vector<unsigned>(s, s + p.GetDimension() + 1) : std::vector<unsigned>{};
}

// Gives a full-form profile that knows sizes but lists no unknowns. A size of 0 still takes up a
// block number, which many of the expectations below depend on.
std::unique_ptr<VX_BlockVectorProfile> blocks_of(const std::vector<int>& sizes) {
  auto profile = std::make_unique<VX_BlockVectorProfile>();
  for (int n : sizes) profile->AppendBlock(n);
  return profile;
}

// A sparse-form profile over `blocks` listing the ascending unknowns.
std::unique_ptr<VX_BlockVectorProfile> listing(const VX_BlockVectorProfile& blocks,
                                               const std::vector<int>& unknowns) {
  // The vector gets its final size before any links are made, because each node stores the address
  // of its successor and a reallocation would break the chain.
  std::vector<SORTED_INT_NODE> nodes(unknowns.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    nodes[k] = {unknowns[k], k + 1 < nodes.size() ? &nodes[k + 1] : nullptr};
  }
  // The list and its nodes die when this function returns, so the constructor has to take the
  // numbers over and must not keep pointers into the list.
  const SORTED_INT_LIST list{nullptr, nodes.empty() ? nullptr : &nodes[0]};
  return std::make_unique<VX_BlockVectorProfile>(blocks, list);
}

// Couplings (row, unknown) stored as unknown + 1 in the row's list.
void couple(VX_PotentialConnection& c, const std::vector<std::pair<int, int>>& pairs) {
  for (const auto& pr : pairs) c.Add(pr.first, pr.second + 1);
}

// Points the run directory at a fresh folder and opens "output" as the printed report.
struct OutputFile {
  vxtest::RunDirectory dir;
  // Initialized before the constructor body runs, so it still holds the directory that was in
  // force before the redirection.
  std::string saved = run_directory;
  OutputFile() {
    run_directory = dir.Dir() + "/";
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
  }
  // The printed file is deleted and the global cleared before the directory is restored. The
  // member dir goes last, after this body, so the folder outlives the file that was opened in it.
  ~OutputFile() {
    delete ffile_print_out;
    ffile_print_out = nullptr;
    run_directory = saved;
  }
  std::string Text() {
    // Closing comes first so that buffered output has reached the file before it is read back.
    // Whatever is to be checked must therefore be printed before this call.
    ffile_print_out->Close();
    return dir.Read("output");
  }
};

// The domain profile of blocks {3, 0, 2}.
struct DomainBlocks {
  // Must stay declared ahead of profile, whose initializer dereferences it; members are
  // initialized in declaration order.
  std::unique_ptr<VX_BlockVectorProfile> vector = blocks_of({3, 0, 2});
  VX_BlockSymmetricMatrixProfile profile{*vector};
};

// Block 1 has no unknowns, so neither its row nor its column stores a block. That leaves (0,0),
// (2,0) and (2,2), numbered 0, 1 and 2 in row order.
TEST(BlockSymmetricProfile, StoresTheLowerTriangleOfNonEmptyBlocks) {
  DomainBlocks d;
  VX_BlockSymmetricMatrixProfile& p = d.profile;
  EXPECT_EQ(rows_of(p), (Rows{{0}, {}, {0, 2}}));
  EXPECT_EQ(p.GetNumBlockRows(), 3);
  // Counts block rows, not stored blocks; both happen to be 3 here. The circuit profile further
  // down tells them apart, with 1 block row holding three stored blocks.
  EXPECT_EQ(p.NumBlocks(), 3);
  EXPECT_EQ(p.GetNumUnknowns(), 5);
  EXPECT_EQ(shifts_of(p), (std::vector<unsigned>{0, 3, 3, 5}));
  EXPECT_EQ(p.KindCode(), 1);
  EXPECT_EQ(p.AsBlockProfile(), &p);
  EXPECT_EQ(p.AsSymmetric(), &p);

  // The kind is 1 for a symmetric diagonal block and 0 for a general one. Where position is -1,
  // kind and rows are not looked at.
  struct Case {
    int i, j;
    int position;  // -1: not stored
    int kind;
    int rows;
  };
  // Asking for (0,2) must give the stored block (2,0): both cases name position 1 and 2 rows, the
  // rows of block 2, since the upper triangle is addressed by swapping the indices.
  const Case cases[] = {
      {0, 0, 0, 1, 3}, {2, 0, 1, 0, 2}, {0, 2, 1, 0, 2}, {2, 2, 2, 1, 2},
      {1, 1, -1, 0, 0}, {1, 0, -1, 0, 0}, {2, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block (" << c.i << "," << c.j << ")");
    VX_MatrixProfile* block = p.GetBlock(c.i, c.j);
    EXPECT_EQ(static_cast<const VX_BlockSymmetricMatrixProfile&>(p).GetBlock(c.i, c.j), block);
    if (c.position < 0) {
      EXPECT_EQ(block, nullptr);
      continue;
    }
    // An ASSERT rather than an EXPECT, because the following lines dereference the block.
    ASSERT_EQ(block, p.GetBlockProfile(c.position));
    EXPECT_EQ(block->KindCode(), c.kind);
    EXPECT_EQ(block->GetDimension(), c.rows);
    EXPECT_EQ(block->NumEntries(), 0u);
    // A new block already has row heads, so it reads as that many empty rows rather than as a
    // profile without rows.
    EXPECT_EQ(rows_of(*block), Rows(static_cast<size_t>(c.rows)));
  }

  auto none = blocks_of({});
  VX_BlockSymmetricMatrixProfile empty(*none);
  EXPECT_EQ(empty.GetDimension(), 0);
  EXPECT_EQ(empty.GetNumUnknowns(), 0);

  // Create is called alone, with no block sizes supplied, so the comparison of the last row shift
  // with the computed total has to stop the job.
  VX_BlockSymmetricMatrixProfile unshifted;
  unshifted.Create(2, 0);
  EXPECT_CHECK_FAILS(unshifted.GetNumUnknowns(),
                     check_failure("GetRowShift()[GetDimension()]==t", source));
  int rows = 0;
  int count = 0;
  // Block profiles refuse the overload that takes row and entry counts; records are read back
  // through the one-argument Read.
  EXPECT_CHECK_FAILS(p.Read(nullptr, rows, count), check_failure("false", source));
}

TEST(BlockSymmetricProfile, ConnectionListsFillEveryBlockAndTheStatisticsListThem) {
  DomainBlocks d;
  VX_PotentialConnection connection(5);
  couple(connection, {{1, 0}, {2, 1}, {3, 0}, {4, 2}, {4, 3}});
  // Each of the five rows gets its diagonal entry without being coupled to itself, so 5 couplings
  // and 5 diagonals make 10. Coupling (4,2) lands in block (2,0) as row 4 - 3 = 1, column 2, and
  // (4,3) in block (2,2) as row 1, column 0.
  EXPECT_EQ(d.profile.SetFromConnections(connection, 3), 10u);
  EXPECT_EQ(rows_of(*d.profile.GetBlock(0, 0)), (Rows{{0}, {0, 1}, {1, 2}}));
  EXPECT_EQ(rows_of(*d.profile.GetBlock(2, 0)), (Rows{{0}, {2}}));
  EXPECT_EQ(rows_of(*d.profile.GetBlock(2, 2)), (Rows{{0}, {0, 1}}));

  OutputFile out;
  d.profile.PrintStatistics(ffile_print_out, "Matrix Profile");
  d.profile.Print(ffile_print_out);
  // The total line shows 5 unknowns, not 3 + 2 + 2 = 7, because blocks (2,0) and (2,2) cover the
  // same two rows. The entries do add up: 5 + 2 + 3 = 10.
  EXPECT_EQ(out.Text(),
            "\n\n"
            "                      *****************  Matrix Profile    ***************** \n"
            "                         Number of unknowns       non_zero elements\n"
            "                          (0,0)            3                  5\n"
            "                          (2,0)            2                  2\n"
            "                          (2,2)            2                  3\n"
            "                          total            5                10\n" +
                std::string(97, '*') + "\n\n\n" +
                "   VX_BlockMatrixProfile row = 3, size = 3\n"
                "    ( 0 , 0 ) block\n"
                "   VX_MatrixProfile row = 3, size = 5\n"
                "     row-0   0\n     row-1   0  1\n     row-2   1  2\n"
                "    ( 2 , 0 ) block\n"
                "   VX_MatrixProfile row = 2, size = 2\n"
                "     row-0   0\n     row-1   2\n"
                "    ( 2 , 2 ) block\n"
                "   VX_MatrixProfile row = 2, size = 3\n"
                "     row-0   0\n     row-1   0  1\n");
}

TEST(BoundaryBlockProfile, OneBlockRowFilledAndReportedByFillBlockRow) {
  auto vector = blocks_of({3, 0, 2});
  struct Case {
    int k;
    std::vector<std::pair<int, int>> couplings;  // (sliding row, domain unknown)
    Rows pattern;
    std::vector<Rows> blocks;
    uint64_t added;
    const char* report;
  };
  // With no couplings the diagonal block still gains one entry for each of its two rows, hence 2.
  // The second case adds row 0 with unknown 1, and row 1 with unknowns 0 and 3; unknown 3 is local
  // 0 of block 2, so the total is 2 + 3 = 5. In the last case block 1 is empty: its row still
  // stores block column 0, but with no rows in it.
  const Case cases[] = {
      {2, {}, {{0, 2}}, {{{}, {}}, {{0}, {1}}}, 2,
       "       Number of added unknowns  = 2\n       Number of added non_zeros = 2\n"},
      {2, {{0, 1}, {1, 0}, {1, 3}}, {{0, 2}}, {{{1}, {0}}, {{0}, {0, 1}}}, 5,
       "       Number of added unknowns  = 2\n       Number of added non_zeros = 5\n"},
      {1, {}, {{0}}, {{}}, 0,
       "       Number of added unknowns  = 0\n       Number of added non_zeros = 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.k << ", " << c.couplings.size() << " couplings");
    VX_BoundaryBlockMatrixProfile p(c.k, *vector);
    EXPECT_EQ(rows_of(p), c.pattern);
    EXPECT_EQ(p.GetNumUnknowns(), vector->BlockSize(c.k));
    VX_PotentialConnection connection(vector->BlockSize(c.k));
    couple(connection, c.couplings);
    // Opened before FillBlockRow, which writes its report to ffile_print_out, and made anew for
    // each case so that the text holds one report only.
    OutputFile out;
    EXPECT_EQ(p.FillBlockRow(connection, 0), c.added);
    EXPECT_EQ(out.Text(), c.report);
    for (size_t k = 0; k < c.blocks.size(); ++k) EXPECT_EQ(rows_of(*p.GetBlockProfile(static_cast<int>(k))), c.blocks[k]);
  }

  // Addresses are not mirrored: the diagonal block is (0, 2), and (2, 0) is not stored.
  VX_BoundaryBlockMatrixProfile p(2, *vector);
  ASSERT_NE(p.GetBlock(0, 2), nullptr);
  EXPECT_EQ(p.GetBlock(0, 2)->KindCode(), 1);
  EXPECT_EQ(p.GetBlock(0, 2)->GetDimension(), 2);
  EXPECT_EQ(p.GetBlock(0, 0)->KindCode(), 0);
  // The single block row takes its height from block 2, so even block column 0 has 2 rows here,
  // where the domain profile has 3.
  EXPECT_EQ(p.GetBlock(0, 0)->GetDimension(), 2);
  EXPECT_EQ(p.GetBlock(2, 0), nullptr);
  // SetFromConnections fills only block column 1, which this row does not store.
  VX_PotentialConnection connection(2);
  EXPECT_EQ(p.SetFromConnections(connection, 0), 0u);
  EXPECT_EQ(p.GetBlock(0, 2)->NumEntries(), 0u);
}

// Three circuit rows against the blocks {3, 0, 2}: row 0 couples unknowns 1 and 4, row
// 1 nothing, row 2 unknown 0.
struct CircuitBlocks {
  std::unique_ptr<VX_BlockVectorProfile> field = blocks_of({3, 0, 2});
  std::unique_ptr<VX_BlockVectorProfile> row0 = listing(*field, {1, 4});
  std::unique_ptr<VX_BlockVectorProfile> row2 = listing(*field, {0});
  // A null entry is a circuit row without field couplings; it still counts as a row. The array
  // holds raw pointers, so row0 and row2 have to be declared before it, and it before profile.
  const VX_BlockVectorProfile* rows[3] = {row0.get(), nullptr, row2.get()};
  VX_BlockMatrixProfile profile{3, rows};
};

// Unlike the symmetric profile, the circuit row stores a block for the empty column 1 as well.
// Unknown 4 belongs to block 2, which starts at 3, so it appears there as local column 1.
TEST(CircuitBlockProfile, EveryBlockColumnGetsABlockAndAppendBlockAddsTheCircuitBlock) {
  CircuitBlocks c;
  VX_BlockMatrixProfile& p = c.profile;
  EXPECT_EQ(rows_of(p), (Rows{{0, 1, 2}}));
  EXPECT_EQ(p.KindCode(), 0);
  EXPECT_EQ(p.AsSymmetric(), nullptr);
  EXPECT_EQ(p.GetNumUnknowns(), 3);
  EXPECT_EQ(p.NumBlocks(), 1);
  EXPECT_EQ(rows_of(*p.GetBlock(0, 0)), (Rows{{1}, {}, {0}}));
  EXPECT_EQ(rows_of(*p.GetBlock(0, 1)), (Rows{{}, {}, {}}));
  EXPECT_EQ(rows_of(*p.GetBlock(0, 2)), (Rows{{1}, {}, {}}));
  EXPECT_EQ(p.GetBlock(1, 0), nullptr);

  // The circuit block stays valid after the caller deletes its own profile.
  auto circuit = std::make_unique<VX_SymmetricMatrixProfile>(3);
  VX_PotentialConnection connection(3);
  couple(connection, {{2, 0}});
  circuit->SetFromConnections(connection, 0);
  // Column 3 is the one after the three field blocks, and the new block also takes stored position
  // 3.
  p.AppendBlock(3, circuit.get());
  circuit.reset();
  EXPECT_EQ(rows_of(p), (Rows{{0, 1, 2, 3}}));
  ASSERT_EQ(p.GetBlock(0, 3), p.GetBlockProfile(3));
  EXPECT_EQ(p.GetBlock(0, 3)->KindCode(), 1);
  EXPECT_EQ(rows_of(*p.GetBlock(0, 3)), (Rows{{0}, {1}, {0, 2}}));

  // A single block can only be appended to a profile with one block row, and the domain profile
  // has three.
  DomainBlocks d;
  VX_SymmetricMatrixProfile square(3);
  EXPECT_CHECK_FAILS(d.profile.AppendBlock(3, &square), check_failure("Dimension()==1", source));
  // Two rows do not fit a block row of three. The expected text is a regular expression, hence the
  // escaped parentheses.
  VX_SymmetricMatrixProfile wrongSize(2);
  EXPECT_CHECK_FAILS(p.AppendBlock(4, &wrongSize), "Assertion failed: rowShift.Count\\(\\) == 2");
}

TEST(BlockProfileAppend, AppendedProfilesShareTheirBlocksUntilBothAreGone) {
  DomainBlocks d;
  auto c = std::make_unique<CircuitBlocks>();
  VX_MatrixProfile* shared = c->profile.GetBlockProfile(0);
  d.profile.AppendProfile(&c->profile);
  // The circuit's block row goes below the existing three with its column numbers unchanged, and
  // its 3 unknowns extend the shifts from 5 to 8.
  EXPECT_EQ(rows_of(d.profile), (Rows{{0}, {}, {0, 2}, {0, 1, 2}}));
  EXPECT_EQ(shifts_of(d.profile), (std::vector<unsigned>{0, 3, 3, 5, 8}));
  EXPECT_EQ(d.profile.GetNumUnknowns(), 8);
  EXPECT_EQ(d.profile.NumBlocks(), 4);
  EXPECT_EQ(d.profile.GetBlockProfile(3), shared);
  // The source profile goes away while the target still refers to its blocks. The next line would
  // read freed memory if appending did not share ownership.
  c.reset();
  EXPECT_EQ(rows_of(*d.profile.GetBlockProfile(3)), (Rows{{1}, {}, {0}}));

  VX_MatrixProfile plain(2);
  EXPECT_CHECK_FAILS(d.profile.AppendProfile(&plain), check_failure("p", source));
  EXPECT_CHECK_FAILS(d.profile.AppendProfile(&d.profile), check_failure("p != this", source));
}

TEST(BlockProfileAppend, AppendRowAddsOneScalarRowOfTheListedBlocks) {
  auto field = blocks_of({3, 3, 4});
  auto row = listing(*field, {1, 4, 5});
  // Drops block 0 altogether, whereas block 2 keeps a list with nothing in it. Just the dropped
  // block is absent from the appended row: the pattern is {1, 2}, and block column 2 has one empty
  // row.
  row->DeleteBlockProfile(0);
  VX_BlockSymmetricMatrixProfile p;
  // The full-form profile has no lists of unknowns, so appending it adds no row.
  p.AppendRow(field.get());
  EXPECT_EQ(p.GetDimension(), 0);
  p.AppendRow(row.get());
  EXPECT_EQ(rows_of(p), (Rows{{1, 2}}));
  EXPECT_EQ(shifts_of(p), (std::vector<unsigned>{0, 1}));
  EXPECT_EQ(p.GetNumUnknowns(), 1);
  EXPECT_EQ(rows_of(*p.GetBlockProfile(0)), (Rows{{1, 2}}));
  EXPECT_EQ(rows_of(*p.GetBlockProfile(1)), (Rows{{}}));
  EXPECT_CHECK_FAILS(p.AppendRow(nullptr), check_failure("p", source));
}

// A block record, then the marker 77.
void write_record(const VX_MatrixProfile& p, const std::string& name) {
  VX_BinaryFile out(name.c_str());
  out.Open("w");
  p.Write(&out);
  // Finding the marker right after Read or Skip proves that the call consumed exactly the bytes of
  // the record, neither more nor fewer.
  out.WriteInt(77);
  out.Close();
}

TEST(BlockProfileRecord, ReadRestoresPatternShiftsAndEachBlockClass) {
  vxtest::RunDirectory dir;
  const std::string saved = run_directory;
  run_directory = dir.Dir() + "/";

  DomainBlocks filled;
  VX_PotentialConnection connection(5);
  couple(connection, {{1, 0}, {3, 0}, {4, 3}});
  filled.profile.SetFromConnections(connection, 0);
  CircuitBlocks circuit;
  VX_SymmetricMatrixProfile circuitBlock(3);
  circuit.profile.AppendBlock(3, &circuitBlock);
  auto none = blocks_of({});
  VX_BlockSymmetricMatrixProfile noBlocks(*none);
  VX_BlockSymmetricMatrixProfile unbuilt;

  const std::pair<const char*, VX_MatrixProfile*> cases[] = {
      {"filled domain", &filled.profile},
      {"circuit", &circuit.profile},
      {"no blocks", &noBlocks},
      {"never built", &unbuilt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    VX_MatrixProfile& original = *c.second;
    write_record(original, "profile");
    VX_BinaryFile in("profile");
    in.Open("r");
    // The reader is a symmetric profile for each case, the circuit one included, so the classes of
    // the inner blocks must come from the kinds stored in the record.
    VX_BlockSymmetricMatrixProfile back;
    back.Read(&in);
    EXPECT_EQ(in.ReadInt(), 77);
    EXPECT_EQ(rows_of(back), rows_of(original));
    EXPECT_EQ(back.GetDimension(), original.GetDimension());
    EXPECT_EQ(back.NumBlocks(), original.GetDimension());
    // The two cases without block rows are judged by pattern and counts alone.
    if (original.GetDimension() > 0) {
      EXPECT_EQ(shifts_of(back), shifts_of(original));
    }
    for (int k = 0; k < original.ColumnCount(); ++k) {
      EXPECT_EQ(back.GetBlockProfile(k)->KindCode(), original.GetBlockProfile(k)->KindCode()) << k;
      EXPECT_EQ(back.GetBlockProfile(k)->GetDimension(), original.GetBlockProfile(k)->GetDimension()) << k;
      EXPECT_EQ(rows_of(*back.GetBlockProfile(k)), rows_of(*original.GetBlockProfile(k))) << k;
    }
    // Opening again starts at the beginning of the file, so Skip has to step over the same record
    // that was just read.
    in.Open("r");
    back.Skip(&in);
    EXPECT_EQ(in.ReadInt(), 77);
    in.Close();
  }
  run_directory = saved;
}

// A record built from 32-bit words and 64-bit row heads in the given order.
struct Record {
  std::string bytes;
  Record& Words(const std::vector<int32_t>& w) {
    // Appends the words in the machine's own byte order. Returning the record itself lets calls be
    // chained in the order of the file's fields.
    bytes.append(reinterpret_cast<const char*>(w.data()), w.size() * 4);
    return *this;
  }
  Record& Heads(const std::vector<uint64_t>& h) {
    bytes.append(reinterpret_cast<const char*>(h.data()), h.size() * 8);
    return *this;
  }
};

TEST(BlockProfileRecord, ARecordThatCannotBeRightStopsNamingTheFile) {
  // One block row of one stored symmetric block of 2 rows, as the sound record.
  const auto block = [](Record r, int32_t kind, int32_t rows) {
    // Kind, rows and entry count of the inner block. The lambda returns by value, so the record is
    // copied out before the parameter is gone.
    return r.Words({kind, rows, 0});
  };
  const auto head = [](int32_t rows, int32_t stored, std::vector<uint64_t> heads) {
    return Record().Words({rows, stored}).Heads(heads);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool skip;
    const char* reason;
  };
  // After the two counts and the 64-bit heads come the block columns, the shift count and the
  // shifts: {0, 2, 0, 2} is column 0 and two shifts, 0 and 2. The other cases each spoil one part
  // of the first record or cut it off. The huge counts must be held against the file's length.
  const Case cases[] = {
      {"sound record read", block(head(1, 1, {0, 1}).Words({0, 2, 0, 2}), 1, 2).bytes, false, nullptr},
      {"cut short", head(1, 1, {0, 1}).bytes, false, "the file is shorter than the record"},
      {"negative rows", head(-1, 0, {}).bytes, false, "negative block count"},
      {"huge stored count", head(1, 2147483647, {0, 0}).bytes, false,
       "the file is shorter than the record"},
      {"huge stored count skipped", head(1, 2147483647, {0, 0}).bytes, true,
       "the file is shorter than the record"},
      {"heads do not end at the stored count", head(1, 1, {0, 0}).Words({0, 2, 0, 2}).bytes, false,
       "the block row heads do not run from 0 to the stored blocks"},
      {"huge shift count", head(1, 1, {0, 1}).Words({0, 1000000}).bytes, false,
       "the file is shorter than the row shifts"},
      {"shift count differs", head(1, 1, {0, 1}).Words({0, 1, 0}).bytes, false,
       "the row shifts do not match the block rows"},
      {"descending shifts", head(1, 1, {0, 1}).Words({0, 2, 3, 1}).bytes, false, "the row shifts descend"},
      {"unknown block kind", block(head(1, 1, {0, 1}).Words({0, 2, 0, 2}), 7, 2).bytes, false,
       "a block profile of unknown kind"},
      {"block of other size", block(head(1, 1, {0, 1}).Words({0, 2, 0, 2}), 1, 3).bytes, false,
       "a block profile does not have its block row's rows"},
  };
  const std::string saved = run_directory;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    vxtest::RunDirectory dir;
    dir.Write("system_matrices", k.bytes);
    run_directory = dir.Dir() + "/";
    VX_BinaryFile in("system_matrices");
    in.Open("r");
    VX_BlockSymmetricMatrixProfile p;
    // The case without a reason runs Read directly and shows that the helpers build an acceptable
    // record, so the other cases fail because of the part they change.
    if (k.reason) {
      const std::string message =
          std::string("\\*\\*\\* Bad block matrix profile record in file system_matrices: ") + k.reason;
      EXPECT_STOP(
          {
            if (k.skip) {
              p.Skip(&in);
            } else {
              p.Read(&in);
            }
          },
          1, message);
    } else {
      p.Read(&in);
    }
  }
  run_directory = saved;
}

}  // namespace
