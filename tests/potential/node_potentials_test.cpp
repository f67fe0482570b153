/*
 * Exercises node potentials on a 2 x 2 x 2 box of hexahedra: the numbering of unknowns, the matrix
 * profile built from them, renumbering, the separation of interface unknowns, periodic ties,
 * printing and storing. A small subclass gives every node an unknown, so the expected positions
 * follow from the element order alone. Create must come before Renumber and
 * OrderInterfaceVariables, since both rearrange positions that it assigned. Tests compare
 * snapshots of all positions taken before and after such a step. Periodic flags and the global
 * boundary conditions are set before Create, which applies them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PeriodicConditions.h"
#include "basic/VX_Process.h"
#include "element/VX_ElementRef.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockPutGetProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_NodePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Node potentials that give every node of every solid an unknown.
class AllNodePotentials : public VX_NodePotentials {
 public:
  explicit AllNodePotentials(VX_Mesh* m) : VX_NodePotentials(m) {
    ownerName = magnetic_variable_name;
  }
  // Shared nodes come up once per element, 64 calls for the 27 nodes of the box, so SetNodeUnknown
  // has to leave a node alone that already has its unknown. The result is the running total, not
  // the number added for this element.
  int CreateElementPotentials(const VX_SolidRef& element) override {
    const int nodes = element_type_table.Solid(element.Element().typeIndex).nodes;
    for (int k = 0; k < nodes; ++k) SetNodeUnknown(element.NodeIndex(k), -1);
    return numVariables;
  }
};

using vxtest::OnePeriodicCondition;

class PutGetProfile : public VX_BlockPutGetProfile {
 public:
  using VX_BlockPutGetProfile::VX_BlockPutGetProfile;
  void Print(VX_TextFile*) const override {}
};

class NodePotentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    box.nx = box.ny = box.nz = 2;
    box.Fill(&mesh);
  }
  void TearDown() override { potential_boundary_conditions = nullptr; }

  int Position(VX_MeshPotentials& p, int node) {
    int count = 0;
    const VARIABLE* v = p.NodePotential(node).Variables(count);
    return v ? v[0].position : -1;
  }
  // The result is indexed by node, so two snapshots can be compared node by node; -1 stands for a
  // node without variables.
  std::vector<int> Positions(VX_MeshPotentials& p) {
    std::vector<int> positions;
    for (int i = 0; i < mesh.nodes->Count(); ++i) positions.push_back(Position(p, i));
    return positions;
  }

  vxtest::BoxMesh box;
  VX_Mesh mesh{0};
};

TEST_F(NodePotentialsTest, BoxUnknownsAreNumberedByFirstVisitAndCoupledByElements) {
  AllNodePotentials p(&mesh);
  p.Create();
  ASSERT_EQ(p.numVariables, 27);
  ASSERT_EQ(p.VectorProfile()->NumBlocks(), 1);
  EXPECT_EQ(p.VectorProfile()->BlockSize(0), 27);

  std::vector<int> expected(27, -1);
  int next = 0;
  // Works out the numbering independently: elements in order, their local nodes in order, and the
  // next free number for each node not met before.
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    const VX_SolidRef ref(e, &mesh);
    for (int k = 0; k < 8; ++k) {
      if (expected[static_cast<size_t>(ref.NodeIndex(k))] == -1) {
        expected[static_cast<size_t>(ref.NodeIndex(k))] = next++;
      }
    }
  }
  EXPECT_EQ(Positions(p), expected);

  // Nodes (i, j, k) and (i', j', k') share a hexahedron when no index differs by more
  // than 1: (7^3 - 27) / 2 pairs on the 3 x 3 x 3 grid.
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = p.MakeMatrixProfile();
  ASSERT_TRUE(profile);
  const VX_MatrixProfile* block = profile->GetBlock(0, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->GetDimension(), 27);
  EXPECT_EQ(block->NumEntries() - 27, 158u);
}

// Even without solids, Create leaves one block, of size 0. There is no matrix profile for it, and
// Renumber has to return without changing anything.
TEST_F(NodePotentialsTest, AMeshWithoutSolidsHasOneEmptyBlockAndRenumbersNothing) {
  VX_Mesh empty(0);
  AllNodePotentials p(&empty);
  p.Create();
  EXPECT_EQ(p.numVariables, 0);
  ASSERT_EQ(p.VectorProfile()->NumBlocks(), 1);
  EXPECT_EQ(p.VectorProfile()->BlockSize(0), 0);
  EXPECT_FALSE(p.MakeMatrixProfile());
  p.Renumber();
  EXPECT_EQ(p.numVariables, 0);
}

// Renumber needs the vector profile, which is absent until Create has run. The backslashes are
// there because the expected text is a regular expression.
TEST_F(NodePotentialsTest, RenumberBeforeCreateFailsItsCheck) {
  AllNodePotentials p(&mesh);
  EXPECT_CHECK_FAILS(p.Renumber(), "VectorProfile\\(\\)");
}

TEST_F(NodePotentialsTest, RenumberPermutesTheUnknownsAndNarrowsTheProfile) {
  AllNodePotentials p(&mesh);
  p.Create();
  const std::vector<int> created = Positions(p);
  p.Renumber();
  const std::vector<int> renumbered = Positions(p);
  EXPECT_NE(renumbered, created);
  std::vector<int> sorted = renumbered;
  // Sorted positions that equal 0 to 26 prove a permutation: no position is lost and none is used
  // twice.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 27; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
  EXPECT_EQ(p.VectorProfile()->BlockSize(0), 27);
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = p.MakeMatrixProfile();
  // Relabelling the unknowns cannot change which pairs share an element, so the count stays at
  // 158.
  EXPECT_EQ(profile->GetBlock(0, 0)->NumEntries() - 27, 158u);
}

// The 9 nodes on the shared face go to block 1 and the 18 others to block 0, so interface
// positions run from 18 to 26.
TEST_F(NodePotentialsTest, InterfaceUnknownsFollowTheInteriorOnesAndOnlyTheInteriorIsRenumbered) {
  AllNodePotentials p(&mesh);
  p.Create();
  const std::vector<int> created = Positions(p);

  // The face x = 2 is shared with domain 1.
  std::vector<int> faceNodes;
  for (int k = 0; k <= 2; ++k) {
    for (int j = 0; j <= 2; ++j) faceNodes.push_back(box.NodeId(2, j, k) - 1);
  }
  VX_MeshSet meshSet(2);
  PutGetProfile profile(2);
  auto* list = new VX_PutGetIndices<SIGNED_INDEX>();
  list->fromDomain = 0;
  list->toDomain = 1;
  // Entries are appended in the order of faceNodes, so entry k belongs to faceNodes[k]; the
  // comparison after the ordering relies on this.
  for (int node : faceNodes) list->Append(signed_index(created[static_cast<size_t>(node)], true));
  profile.GetLists(0).Append(list);

  p.OrderInterfaceVariables(&meshSet, profile);
  ASSERT_EQ(p.VectorProfile()->NumBlocks(), 2);
  EXPECT_EQ(p.VectorProfile()->BlockSize(0), 18);
  EXPECT_EQ(p.VectorProfile()->BlockSize(1), 9);
  const std::vector<int> ordered = Positions(p);
  for (int i = 0; i < 27; ++i) {
    const bool shared = std::count(faceNodes.begin(), faceNodes.end(), i) > 0;
    EXPECT_EQ(ordered[static_cast<size_t>(i)] >= 18, shared) << "node " << i;
  }
  // OrderInterfaceVariables also rewrites the list: its indices now count from the start of block
  // 1, so position 20 appears as 20 - 18 = 2.
  for (int k = 0; k < list->Count(); ++k) {
    EXPECT_EQ((*list)[k].index,
              ordered[static_cast<size_t>(faceNodes[static_cast<size_t>(k)])] - 18);
  }
  // Interior unknowns keep their order of first appearance.
  for (int a = 0; a < 27; ++a) {
    for (int b = 0; b < 27; ++b) {
      if (ordered[a] < 18 && ordered[b] < 18) {
        EXPECT_EQ(created[a] < created[b], ordered[a] < ordered[b]);
      }
    }
  }

  // From here on unknowns may move only within block 0. Moving an interface position would make
  // the indices just stored in the list outdated.
  p.Renumber();
  const std::vector<int> renumbered = Positions(p);
  for (int i = 0; i < 27; ++i) {
    if (ordered[static_cast<size_t>(i)] >= 18) {
      EXPECT_EQ(renumbered[static_cast<size_t>(i)], ordered[static_cast<size_t>(i)]);
    } else {
      EXPECT_LT(renumbered[static_cast<size_t>(i)], 18);
    }
  }
}

// Every stored block of a block profile as its row heads and columns.
std::vector<std::vector<unsigned long long>> blocks_of(VX_BlockSymmetricMatrixProfile& p) {
  std::vector<std::vector<unsigned long long>> blocks;
  for (int i = 0; i < p.NumBlocks(); ++i) {
    // The matrix is symmetric, so only blocks on and below the diagonal are visited, and absent
    // ones are skipped. Each block adds two vectors; the first has one row head more than the
    // block has rows.
    for (int j = 0; j <= i; ++j) {
      const VX_MatrixProfile* b = p.GetBlock(i, j);
      if (!b) continue;
      blocks.emplace_back(b->RowHeadData(), b->RowHeadData() + b->GetDimension() + 1);
      blocks.emplace_back(b->ColumnData(), b->ColumnData() + b->ColumnCount());
    }
  }
  return blocks;
}

// Renumber carries the profile it orders by into the new numbering: what the next
// MakeMatrixProfile hands over equals a profile built afresh from the renumbered
// unknowns, with and without a block of interface unknowns.
TEST_F(NodePotentialsTest, TheProfileKeptByRenumberEqualsOneBuiltAfterIt) {
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "interface block" : "one block");
    AllNodePotentials p(&mesh);
    p.Create();
    VX_MeshSet meshSet(2);
    PutGetProfile profile(2);
    if (shared) {
      auto* list = new VX_PutGetIndices<SIGNED_INDEX>();
      list->fromDomain = 0;
      list->toDomain = 1;
      for (int k = 0; k <= 2; ++k) {
        for (int j = 0; j <= 2; ++j) {
          list->Append(signed_index(Position(p, box.NodeId(2, j, k) - 1), true));
        }
      }
      profile.GetLists(0).Append(list);
      p.OrderInterfaceVariables(&meshSet, profile);
      ASSERT_EQ(p.VectorProfile()->NumBlocks(), 2);
    }
    const std::vector<int> before = Positions(p);
    p.Renumber();
    // Had Renumber changed nothing, a profile still in the old numbering would pass the comparison
    // below, so a real change is required first.
    ASSERT_NE(Positions(p), before);
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> kept = p.MakeMatrixProfile();
    // The first call gives away the kept profile, so this one has to build its own.
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> built = p.MakeMatrixProfile();
    ASSERT_TRUE(kept && built);
    EXPECT_NE(kept.get(), built.get());
    EXPECT_EQ(kept->NumBlocks(), shared ? 2 : 1);
    EXPECT_EQ(blocks_of(*kept), blocks_of(*built));
  }
}

// A change of numbering after Renumber drops the kept profile.
TEST_F(NodePotentialsTest, PermutingAfterRenumberBuildsTheProfileAgain) {
  AllNodePotentials p(&mesh);
  p.Create();
  p.Renumber();
  std::vector<int> reversed(27);
  // Position 0 goes to 26 and 26 to 0. This map is its own inverse, so it means the same read from
  // old to new or from new to old. It makes the profile kept by Renumber outdated, and comparing
  // the next two profiles checks that the first was built anew.
  for (int i = 0; i < 27; ++i) reversed[static_cast<size_t>(i)] = 26 - i;
  p.PermutePositions(reversed.data());
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> first = p.MakeMatrixProfile();
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> second = p.MakeMatrixProfile();
  EXPECT_EQ(blocks_of(*first), blocks_of(*second));
}

struct TieCase {
  uint16_t state;
  double coefficient;
};

class PeriodicTie : public NodePotentialsTest, public ::testing::WithParamInterface<TieCase> {};

TEST_P(PeriodicTie, TheImageNodeSharesItsPartnersUnknown) {
  // Node (0, 0, 0) is the image of node (2, 0, 0).
  VX_Node& image = (*mesh.nodes)[0];
  VX_Node& partner = (*mesh.nodes)[2];
  image.linkFlags |= VX_Node::OnPeriodic;
  partner.linkFlags |= VX_Node::OnPeriodic;
  image.relatedNode = &partner;
  image.relationSign = 0;
  image.state = GetParam().state;
  OnePeriodicCondition conditions;
  potential_boundary_conditions = &conditions;

  AllNodePotentials p(&mesh);
  p.Create();
  // The image has given up its own unknown, so 26 of 27 remain, and its reference leads to the
  // partner's position with the sign of the tie.
  EXPECT_EQ(p.numVariables, 26);
  int count = 0;
  const VARIABLE* v = p.NodePotential(0).Variables(count);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(v[0].position, Position(p, 2));
  EXPECT_EQ(v[0].name, magnetic_variable_name);
  EXPECT_EQ(v[0].coefficient, GetParam().coefficient);
  EXPECT_FALSE(conditions.lists.nodes);
  EXPECT_FALSE(conditions.lists.nodeIndices);
}

INSTANTIATE_TEST_SUITE_P(Ties, PeriodicTie, ::testing::Values(TieCase{1, -1.0}, TieCase{3, 1.0}));

// The image loses its own unknown even though no partner can replace it.
TEST_F(NodePotentialsTest, AnImageWithoutListedPartnerKeepsNoPotential) {
  VX_Node& image = (*mesh.nodes)[0];
  image.linkFlags |= VX_Node::OnPeriodic;
  image.relatedNode = &(*mesh.nodes)[2];  // not periodic, so not listed
  image.relationSign = 0;
  OnePeriodicCondition conditions;
  potential_boundary_conditions = &conditions;
  AllNodePotentials p(&mesh);
  p.Create();
  EXPECT_EQ(p.numVariables, 26);
  EXPECT_EQ(Position(p, 0), -1);
}

class NodePotentialsFile : public NodePotentialsTest {
 protected:
  void SetUp() override {
    NodePotentialsTest::SetUp();
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override {
    run_directory.clear();
    NodePotentialsTest::TearDown();
  }
  vxtest::RunDirectory dir;
};

TEST_F(NodePotentialsFile, PrintListsEveryNodeWithItsVariablesAndMarks) {
  VX_Node& image = (*mesh.nodes)[0];
  VX_Node& partner = (*mesh.nodes)[2];
  image.linkFlags |= VX_Node::OnPeriodic;
  partner.linkFlags |= VX_Node::OnPeriodic;
  image.relatedNode = &partner;
  image.relationSign = 0;
  image.state = 1;
  OnePeriodicCondition conditions;
  potential_boundary_conditions = &conditions;
  AllNodePotentials p(&mesh);
  p.Create();
  {
    VX_TextFile file("output");
    file.Open("w");
    p.Print(&file);
    file.Close();
  }
  const std::string text = dir.Read("output");
  const std::string stars(97, '*');
  const std::string head =
      stars + "\n*                              Node potentials" + std::string(50, ' ') + "*\n" +
      stars + "\n\n  Mesh No.1\n" +
      "      No.              name         position    coefficient  independent\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The position is right-aligned in six columns, so the padding is 6 minus its number of digits.
  // Image and partner show the same position and differ in the sign and the star.
  const std::string p2 = std::to_string(Position(p, 2));
  EXPECT_NE(text.find("       1:    1      " + std::string(6 - p2.size(), ' ') + p2 +
                      "   -1.0      * \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("       3:    1      " + std::string(6 - p2.size(), ' ') + p2 +
                      "    1.0        \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("       5:    1         "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 4), " \n\n\n");
  // Each node line holds one colon and the head none, so the colons count the 27 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), ':'), 27);
}

// Create is not called here, so there is nothing to list, and even the head is left out.
TEST_F(NodePotentialsFile, PrintWithoutUnknownsWritesNothing) {
  AllNodePotentials p(&mesh);
  VX_TextFile file("output");
  file.Open("w");
  p.Print(&file, 0);
  file.Close();
  EXPECT_EQ(dir.Read("output"), "");
}

TEST_F(NodePotentialsFile, WriteThenReadGivesTheSameTablesAndSkipEndsAtTheBlockEnd) {
  AllNodePotentials p(&mesh);
  p.Create();
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    p.Write(&file);
    // A marker behind the block: reading 4711 back shows that Read and Skip each consumed exactly
    // what Write produced.
    file.WriteInt(4711);
    file.Close();
  }
  AllNodePotentials copy(&mesh);
  VX_BinaryFile file("potentials");
  file.Open("r");
  copy.Read(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  EXPECT_EQ(Positions(copy), Positions(p));
  for (int i = 0; i < 27; ++i) EXPECT_EQ(copy.node_index_table[i], p.node_index_table[i]);
  file.Open("r");
  p.Skip(&file);
  EXPECT_EQ(file.ReadInt(), 4711);
  file.Close();
}

// The object can be built and asked for a potential, which has index -1 at this stage, but Create
// ends in a failing check instead of numbering anything.
TEST_F(NodePotentialsTest, PhiPotentialsDoNotCreateElementUnknowns) {
  std::unique_ptr<VX_MeshPotentials> phi(new_Phi_potentials(&mesh));
  EXPECT_EQ(phi->ownerName, magnetic_variable_name);
  EXPECT_EQ(phi->NodePotential(5).index, -1);
  EXPECT_CHECK_FAILS(phi->Create(), "false");
}

}  // namespace
