/*
 * Tests the lists of signed unknowns exchanged between domains, from the byte layout of one record
 * up to whole collections of profiles. Vector lists, which name unknowns with a sign, are the
 * input; matrix lists are derived from them by pairing their unknowns and looking up the stored
 * matrix entry of each pair. The helpers build lists and small symmetric profiles, and turn lists
 * back into plain pairs so that they compare with readable expectations. Process rank, run
 * directory and check stream are globals, so the scopes that change them put them back when a test
 * ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_DomainIndex.h"
#include "support/JobStop.h"
#include "support/SlabLaplace.h"
#include "support/TestSupport.h"

namespace {

using Entry = std::pair<int, bool>;

// Returns a raw pointer because the tests use it in two ways: wrapped in a unique_ptr when the
// list stands alone, or appended to a profile's lists.
VX_PutGetVectorProfile* make_list(int from, int to, const std::vector<Entry>& entries) {
  auto* list = new VX_PutGetVectorProfile();
  list->fromDomain = from;
  list->toDomain = to;
  for (const Entry& e : entries) list->Append(signed_index(e.first, e.second));
  return list;
}

// Reduces each record to index and sign; any non-zero positive counts as true, so the comparison
// does not depend on its stored value.
std::vector<Entry> entries_of(const VX_PutGetIndices<SIGNED_INDEX>& list) {
  std::vector<Entry> entries;
  for (int k = 0; k < list.Count(); ++k) entries.emplace_back(list[k].index, list[k].positive != 0);
  return entries;
}

// Sets the process rank for one test and puts it back.
struct RankScope {
  explicit RankScope(int rank) : saved(process_rank) { process_rank = rank; }
  ~RankScope() { process_rank = saved; }
  int saved;
};

// A text run file and "check" in a fresh run directory.
struct PrintFiles {
  // Declared first so that it is destroyed last, after the destructor body has closed both files
  // inside the directory.
  vxtest::RunDirectory dir;
  std::unique_ptr<VX_TextFile> file;
  // The two saved values are taken by member initialisers, which run before the constructor body
  // overwrites the globals.
  std::string savedDirectory = run_directory;
  FILE* savedCheck = check_stream;
  FILE* check = nullptr;
  PrintFiles() {
    // Must be set before the text file is opened, since the file is given by its bare name and
    // Text() reads it back from this directory.
    run_directory = dir.Dir() + "/";
    file = std::make_unique<VX_TextFile>("print");
    file->Open("w");
    check = std::fopen(dir.File("check").c_str(), "w");
    check_stream = check;
  }
  ~PrintFiles() {
    file.reset();
    std::fclose(check);
    check_stream = savedCheck;
    run_directory = savedDirectory;
  }
  std::string Text() {
    // Printed text may still sit in the stream's buffer, so it is flushed before the file is read
    // through its path.
    std::fflush(file->Stream());
    return dir.Read("print");
  }
  std::string Check() {
    std::fflush(check);
    return dir.Read("check");
  }
};

// A symmetric profile of n unknowns holding the diagonal and the given couplings.
std::unique_ptr<VX_SymmetricMatrixProfile> symmetric_profile(int n, const std::vector<std::pair<int, int>>& pairs) {
  auto profile = std::make_unique<VX_SymmetricMatrixProfile>(n);
  VX_PotentialConnection connection(n);
  // The connection takes a zero-based row and a one-based column, larger unknown first: the pair
  // {2, 5} becomes Add(5, 3).
  for (const auto& p : pairs) connection.Add(std::max(p.first, p.second), std::min(p.first, p.second) + 1);
  profile->SetFromConnections(connection, 0);
  return profile;
}

// The matrix list by its definition: every pair b <= a through the profile's lookup.
std::vector<Entry> reference_matrix_list(const VX_MatrixProfile& profile,
                                         const VX_PutGetIndices<SIGNED_INDEX>& list) {
  // Serves as the slow but plain reference for Make, including the order of the entries: a runs
  // over the list and b from 0 up to a. An unknown listed twice is not merged, so its diagonal
  // entry appears three times, for the pairs (0, 0), (1, 0) and (1, 1).
  std::vector<Entry> entries;
  for (int a = 0; a < list.Count(); ++a) {
    for (int b = 0; b <= a; ++b) {
      const int k = profile.Address(list[a].index, list[b].index, false);
      // A result of -1 means the profile stores no such entry, and the pair is skipped. The sign
      // is the product of both signs, so two negative unknowns give a positive entry.
      if (k != -1) entries.emplace_back(k, (list[a].positive != 0) == (list[b].positive != 0));
    }
  }
  return entries;
}

TEST(SignedIndex, IsEightBytesWithZeroedPaddingInRecordsAndLists) {
  const SIGNED_INDEX record = signed_index(0x01020304, false);
  // The index bytes appear in little-endian order, followed by the sign and its padding. Comparing
  // raw memory also catches padding that was left unset, which a comparison by member would miss.
  const unsigned char expected[8] = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&record, expected, 8), 0);
  SIGNED_INDEX plain;
  const unsigned char zero[8] = {};
  EXPECT_EQ(std::memcmp(&plain, zero, 8), 0);

  VX_PutGetVectorProfile list;
  EXPECT_EQ(list.fromDomain, -1);
  EXPECT_EQ(list.toDomain, -1);
  list.Append(signed_index(7, true));
  // Only the index is set here, so the zero sign and padding expected in the second record must
  // come from AppendNew itself.
  list.AppendNew().index = 9;
  const unsigned char stored[16] = {7, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(list.Array(), stored, 16), 0);
}

// The new list takes neither the derived type nor the domains of its source: the source has
// fromDomain 3, the instance -1. Room for five records is 40 bytes, and a capacity of zero or
// below gives no array at all.
TEST(SignedIndex, NewInstanceGivesAnEmptyPlainListWithZeroedRoom) {
  VX_PutGetMatrixProfile source;
  source.fromDomain = 3;
  std::unique_ptr<VX_PutGetIndices<SIGNED_INDEX>> five(source.NewInstance(5));
  EXPECT_EQ(typeid(*five), typeid(VX_PutGetIndices<SIGNED_INDEX>));
  EXPECT_EQ(five->Count(), 0);
  EXPECT_EQ(five->Capacity(), 5);
  EXPECT_EQ(five->fromDomain, -1);
  EXPECT_EQ(five->toDomain, -1);
  const std::vector<unsigned char> zeros(40, 0);
  EXPECT_EQ(std::memcmp(five->Array(), zeros.data(), 40), 0);
  for (int capacity : {0, -2}) {
    std::unique_ptr<VX_PutGetIndices<SIGNED_INDEX>> none(source.NewInstance(capacity));
    EXPECT_EQ(none->Array(), nullptr);
    EXPECT_EQ(none->Capacity(), 0);
  }
  VX_PutGetIndices<int> numbers;
  std::unique_ptr<VX_PutGetIndices<int>> copy(numbers.NewInstance(2));
  EXPECT_EQ(copy->Capacity(), 2);
}

TEST(PutGetPrint, ListsPrintTheirDomainsAndElements) {
  PrintFiles files;
  VX_PutGetIndices<int> numbers;
  numbers.Print(files.file.get());
  numbers.fromDomain = 1;
  numbers.toDomain = 2;
  numbers.Append(11);
  numbers.Append(4);
  numbers.Print(files.file.get());
  std::unique_ptr<VX_PutGetVectorProfile> signedList(make_list(0, 3, {{5, true}, {8, false}}));
  signedList->Print(files.file.get());
  VX_PutGetVectorProfile empty;
  empty.Print(files.file.get());
  EXPECT_EQ(files.Text(),
            " domain from -1  to -1  count=0   \n"
            " domain from 1  to 2  count=2   \n"
            "  0  11 \n"
            "  1  4 \n"
            " domain from 0  to 3  count=2   \n"
            "  0  5   (1)\n"
            "  1  8   (0)\n"
            " domain from -1  to -1  count=0   \n");
  // Only the two signed lists leave a line with their count in the check stream; the two prints of
  // the integer list add nothing there.
  EXPECT_EQ(files.Check(), "VX_PutGetIndices<SIGNED_INDEX>:: n=2\nVX_PutGetIndices<SIGNED_INDEX>:: n=0\n");
}

TEST(PutGetPrint, BlockProfilesAndProfileListsPrintPerDomain) {
  RankScope rank(1);
  PrintFiles files;
  auto* vector = new VX_BlockVectorPutGetProfile(3, 4);
  // Lists are grouped by domain, and only domain 1 gets any. The second list has no entries but
  // still counts, hence NumColumn = 2 in the text.
  vector->GetLists(1).Append(make_list(1, 0, {{2, true}}));
  vector->GetLists(1).Append(make_list(1, 2, {}));
  VX_VectorPutGetProfiles vectors;
  ASSERT_TRUE(vectors.AddProfile(vector));
  auto* dependence = new VX_VariableDependence(4, 3);
  auto* flags = new VX_DomainIndex(1, 3);
  // Only the first flag is cleared; the other two print as 1, the value they have from
  // construction.
  flags->flags[0] = 0;
  dependence->SetDomainIndex(1, flags);
  vectors.AddVariableDependence(dependence);
  vectors.Print(files.file.get());
  EXPECT_EQ(files.Text(),
            "VX_BlockVectorPutGetProfile  Row = 4\n"
            " domain = 0, NumColumn = 0\n"
            " domain = 1, NumColumn = 2\n"
            " domain from 1  to 0  count=1   \n"
            "  0  2   (1)\n"
            " domain from 1  to 2  count=0   \n"
            " domain = 2, NumColumn = 0\n"
            " VX_VariableDependence  Block 4\n"
            "  Domain 1\n"
            "  0     0\n"
            "  1     1\n"
            "  2     1\n");

  // A second set of files is opened while the first is alive. It saves the first one's directory
  // and stream, and destruction in reverse order restores them step by step.
  PrintFiles more;
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock(3);
  VX_BlockSymmetricMatrixProfile own(blocks);
  VX_PotentialConnection connection(3);
  // Couples unknown 2 with unknown 0. The block then stores four entries, three diagonals and this
  // coupling, and the diagonal of unknown 2 is the last at address 3, the index printed below for
  // the vector entry 2.
  connection.Add(2, 1);
  own.SetFromConnections(connection, 0);
  VX_MatrixPutGetProfiles matrices;
  // The matrix profile requires its column block to equal the vector profile's row block, so block
  // 4 has to become 0 before the next line.
  vector->SetRowBlockNo(0);
  ASSERT_TRUE(matrices.AddProfile(new VX_BlockMatrixPutGetProfile(3, 0, 0, &own, vector)));
  matrices.Print(more.file.get());
  EXPECT_EQ(more.Text(),
            "VX_BlockMatrixPutGetProfile  Row=0  Column=0   \n"
            " domain = 0, NumColumn = 0\n"
            " domain = 1, NumColumn = 2\n"
            " domain from 1  to 0  count=1   \n"
            "  0  3   (1)\n"
            " domain from 1  to 2  count=0   \n"
            " domain = 2, NumColumn = 0\n");
}

// Duplicates are found by index alone. The first occurrence keeps its place and sign, so {4,
// true}, {7, false}, {4, false} loses its last entry although the signs differ.
TEST(PutGetProfiles, RemoveDuplicatesKeepsFirstOccurrencesInOrder) {
  struct Case {
    std::vector<Entry> list;
    std::vector<Entry> expected;
  };
  const std::vector<Case> cases = {
      {{{4, true}, {7, false}, {4, false}}, {{4, true}, {7, false}}},
      {{{3, false}, {3, true}, {3, true}}, {{3, false}}},
      {{{9, true}, {1, true}, {5, false}, {1, false}, {9, false}, {0, true}},
       {{9, true}, {1, true}, {5, false}, {0, true}}},
      {{}, {}},
  };
  VX_VectorPutGetProfiles vectors;
  auto* profile = new VX_BlockVectorPutGetProfile(2, 0);
  for (const Case& c : cases) profile->GetLists(0).Append(make_list(0, 1, c.list));
  // An empty slot among the lists must be passed over by the removal.
  profile->GetLists(0).Append(nullptr);
  ASSERT_TRUE(vectors.AddProfile(profile));
  vectors.RemoveDuplicatePutGetIndices();
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(entries_of(*profile->GetLists(0)[static_cast<int>(k)]), cases[k].expected) << k;
  }
}

TEST(PutGetProfiles, MatrixListOfThePartsExampleWithAndWithoutTheCoupling) {
  // The two unknowns give the pairs (2, 2), (5, 2) and (5, 5). Their signs multiply to plus, minus
  // and plus, and the middle pair is listed only if the profile couples 2 and 5.
  std::unique_ptr<VX_PutGetVectorProfile> vector(make_list(1, 0, {{2, true}, {5, false}}));
  const auto coupled = symmetric_profile(6, {{2, 5}, {0, 5}});
  VX_PutGetMatrixProfile list;
  list.Make(*coupled, *vector);
  EXPECT_EQ(list.fromDomain, 1);
  EXPECT_EQ(entries_of(list), (std::vector<Entry>{{coupled->Address(2, 2, true), true},
                                                  {coupled->Address(5, 2, true), false},
                                                  {coupled->Address(5, 5, true), true}}));
  const auto apart = symmetric_profile(6, {{0, 5}});
  // The same list object is filled again: Make replaces the former entries, and with an empty
  // vector list it ends without an array.
  list.Make(*apart, *vector);
  EXPECT_EQ(entries_of(list), (std::vector<Entry>{{apart->Address(2, 2, true), true},
                                                  {apart->Address(5, 5, true), true}}));
  VX_PutGetVectorProfile empty;
  list.Make(*apart, empty);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Array(), nullptr);
}

TEST(PutGetProfiles, MatrixListAgreesWithThePairwiseDefinition) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 30;
    std::vector<std::pair<int, int>> pairs;
    for (int p = 0; p < 60; ++p) pairs.emplace_back(random() % n, random() % n);
    // A pair of equal unknowns is no coupling, and the profile holds its diagonal anyway.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [](const auto& p) { return p.first == p.second; }),
                pairs.end());
    const auto profile = symmetric_profile(n, pairs);
    // Repeated unknowns and unknowns beyond the profile included.
    std::vector<Entry> entries;
    // Indices run from 0 to 32 while the profile ends at 29, so a lookup beyond it must give -1 in
    // both ways of building the list.
    for (int k = 0; k < 25; ++k) entries.emplace_back(random() % (n + 3), random() % 2 == 0);
    std::unique_ptr<VX_PutGetVectorProfile> vector(make_list(0, 1, entries));
    VX_PutGetMatrixProfile list;
    list.Make(*profile, *vector);
    EXPECT_EQ(entries_of(list), reference_matrix_list(*profile, *vector)) << trial;
  }
}

TEST(PutGetProfiles, BlockMatrixProfileMakesOneListPerVectorList) {
  RankScope rank(1);
  // Domain 1 is the middle one of three slabs, so it shares a plane with each neighbour and has
  // two vector lists.
  const vxtest::SlabLaplace slab(4, 3, 1);
  VX_BlockMatrixPutGetProfile matrix(3, 0, 0, slab.matrixProfile.get(), slab.putGet.get());
  EXPECT_EQ(matrix.RowBlockNo(), 0);
  EXPECT_EQ(matrix.ColumnBlockNo(), 0);
  const VX_MatrixProfile* block = slab.matrixProfile->GetBlock(0, 0);
  ASSERT_EQ(matrix.GetLists(1).Count(), 2);
  EXPECT_EQ(matrix.GetLists(0).Count(), 0);
  for (int k = 0; k < 2; ++k) {
    const VX_PutGetIndices<SIGNED_INDEX>& vectorList = *slab.putGet->GetLists(1)[k];
    const VX_PutGetIndices<SIGNED_INDEX>& list = *matrix.GetLists(1)[k];
    EXPECT_EQ(list.fromDomain, 1);
    EXPECT_EQ(list.toDomain, vectorList.toDomain);
    // A plane of 4 x 4 nodes: 16 diagonals and 24 in-plane couplings.
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(entries_of(list), reference_matrix_list(*block, vectorList));
  }
  // Without the block in the own profile no list is made.
  VX_BlockMatrixPutGetProfile none(3, 0, 0, nullptr, slab.putGet.get());
  EXPECT_EQ(none.GetLists(1).Count(), 0);
  EXPECT_FALSE(none.HasLists());
  // Column block 2 does not match the vector profile's row block 0, which the constructor refuses.
  EXPECT_CHECK_FAILS(VX_BlockMatrixPutGetProfile(3, 1, 2, slab.matrixProfile.get(), slab.putGet.get()),
                     "columnBlockNo==vectorPutGetProfile->RowBlockNo\\(\\)");
}

TEST(PutGetProfiles, ProfilesWithoutListsStayWithTheirHolder) {
  VX_VectorPutGetProfiles vectors;
  // Can live on the stack because AddProfile refuses it and leaves it with the caller. A null slot
  // does not count as a list, whereas the empty list made further down does.
  VX_BlockVectorPutGetProfile bare(2, 0);
  bare.GetLists(0).Append(nullptr);
  EXPECT_FALSE(vectors.AddProfile(&bare));
  EXPECT_EQ(vectors.Count(), 0);
  auto* listed = new VX_BlockVectorPutGetProfile(2, 0);
  listed->GetLists(1).Append(make_list(1, 0, {}));
  EXPECT_TRUE(vectors.AddProfile(listed));
  EXPECT_EQ(vectors.Count(), 1);
}

TEST(PutGetProfiles, SourceProfilesMoveUpByTheBlockOffset) {
  RankScope rank(0);
  VX_VectorPutGetProfiles global;
  global.AddVariableDependence(new VX_VariableDependence(0, 2));
  VX_VectorPutGetProfiles source;
  auto* listed = new VX_BlockVectorPutGetProfile(2, 0);
  listed->GetLists(0).Append(make_list(0, 1, {{1, true}}));
  source.Append(listed);
  auto* bare = new VX_BlockVectorPutGetProfile(2, 1);
  // Append takes a profile without lists, which AddProfile would refuse; this puts one into the
  // source set.
  source.Append(bare);
  source.AddVariableDependence(new VX_VariableDependence(1, 2));

  // The offset 2 is added to both row blocks, 0 to 2 and 1 to 3. Only the profile with lists
  // changes holder, leaving a null slot behind, while the dependence moves over with its block
  // raised from 1 to 3.
  global.AddSourceProfiles(2, source);
  ASSERT_EQ(global.Count(), 1);
  EXPECT_EQ(global[0], listed);
  EXPECT_EQ(listed->RowBlockNo(), 2);
  EXPECT_EQ(source[0], nullptr);
  EXPECT_EQ(source[1], bare);
  EXPECT_EQ(bare->RowBlockNo(), 3);
  ASSERT_EQ(global.Dependences()->Count(), 2);
  EXPECT_EQ((*global.Dependences())[1]->Block(), 3);
  EXPECT_EQ(source.Dependences()->Count(), 0);

  VX_MatrixPutGetProfiles matrices;
  VX_MatrixPutGetProfiles sourceMatrices;
  // Column block 2 matches the row block that the vector profile has after its move. Without an
  // own profile no lists are made, so one is appended by hand to have the matrix profile taken
  // over.
  auto* matrix = new VX_BlockMatrixPutGetProfile(2, 1, 2, nullptr, listed);
  matrix->GetLists(0).Append(make_list(0, 1, {{0, true}}));
  sourceMatrices.Append(matrix);
  // Only the row block is raised, from 1 to 3; the column block stays 2.
  matrices.AddSourceProfiles(2, sourceMatrices);
  ASSERT_EQ(matrices.Count(), 1);
  EXPECT_EQ(matrix->RowBlockNo(), 3);
  EXPECT_EQ(matrix->ColumnBlockNo(), 2);

  VX_DomainVectorProfile globalBlocks(2);
  auto* own = new VX_BlockVectorProfile();
  own->AppendBlock(5);
  own->AppendBlock(2);
  globalBlocks.SetOwnProfile(own);
  VX_DomainVectorProfile sourceBlocks(2);
  auto* added = new VX_BlockVectorProfile();
  added->AppendBlock(3);
  added->AppendBlock(1);
  sourceBlocks.SetOwnProfile(added);
  // The source's blocks follow the existing ones in the own profile: sizes 5, 2, 3 and 1 give the
  // shifts 0, 5, 7, 10 and 11.
  append_source_blocks(globalBlocks, sourceBlocks);
  EXPECT_EQ(own->NumBlocks(), 4);
  EXPECT_EQ(own->Shifts()[3], 10u);
  EXPECT_EQ(own->Shifts()[4], 11u);
}

}  // namespace
