/*
 * Checks two kinds of output: the binary records that hold a potential's variables, and the text
 * listings of edge values, node values and solid elements. The record tests write references to a
 * file in the run directory, then read or skip them and compare file offsets, and also cut the
 * file short. The print tests bind a vector of values to a small box field and compare the
 * captured text character by character. The element list tests swap in a global text file and post
 * file card for their duration, so setup and teardown must stay paired.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PostFileTestSupport.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_PotentialOutput.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxPostField.h"
#include "support/InRunDirectory.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Potentials with one potential per entry of `counts`: potential p has counts[p]
// variables {position 10 p + i, name i + 1, coefficient 0.5 + i}.
class CountedPotentials : public VX_PotentialTables {
 public:
  explicit CountedPotentials(const std::vector<int>& counts) {
    potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    for (size_t p = 0; p < counts.size(); ++p) {
      // The variable count is taken before this potential's variables are appended, so it is the
      // index of the first of them. Counts {3, 0, 1} give first indices 0, -1 and 3.
      potentials->Append(
          POTENTIAL{static_cast<uint16_t>(counts[p]), 0, counts[p] ? variables->Count() : -1});
      for (int i = 0; i < counts[p]; ++i) {
        variables->Append(VARIABLE{static_cast<int32_t>(10 * p) + i, i + 1, 0.5 + i});
      }
    }
  }
};

using PotentialRecordsTest = vxtest::InRunDirectory;

// The record sizes of the references, every record read back field for field, and a
// skip over each.
TEST_F(PotentialRecordsTest, RecordsTakeFourPlusSixteenBytesPerVariableAndReadBack) {
  CountedPotentials owner({3, 0, 1});
  // Becomes potential 3. Its record must be as short as an empty one, although the stored count is
  // 2.
  owner.potentials->Append(POTENTIAL{2, 0, -1});  // a count without a first variable
  struct Case {
    const char* name;
    VX_PotentialRef ref;
    int bytes;
  };
  // Sizes follow 4 + 16 n: three variables take 52 bytes, one takes 20, and each way of having no
  // variables leaves the bare 4.
  const Case cases[] = {
      {"three variables", {0, &owner}, 52}, {"index -1", {-1, &owner}, 4},
      {"no owner", {0, nullptr}, 4},        {"count 0", {1, &owner}, 4},
      {"first index -1", {3, &owner}, 4},   {"one variable", {2, &owner}, 20},
  };
  VX_BinaryFile file("records");
  file.Open("w");
  for (const Case& c : cases) write_potential_variables(file, c.ref);
  file.Close();
  file.Open("r");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long long start = ftello(file.Stream());
    std::vector<VARIABLE> read;
    const int count = read_potential_variables(file, read);
    EXPECT_EQ(ftello(file.Stream()) - start, c.bytes);
    int n = 0;
    const VARIABLE* v = c.ref.Variables(n);
    // A record without variables is reported as -1, not 0.
    EXPECT_EQ(count, n == 0 ? -1 : n);
    // Has to abort the test on a mismatch, because the loop below indexes read up to n.
    ASSERT_EQ(static_cast<int>(read.size()), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(read[i].position, v[i].position);
      EXPECT_EQ(read[i].name, v[i].name);
      EXPECT_EQ(read[i].coefficient, v[i].coefficient);
    }
  }
  // Reading starts over at the first record; the skips must meet the sizes in the order of cases.
  file.Open("r");
  for (const Case& c : cases) {
    const long long start = ftello(file.Stream());
    EXPECT_EQ(skip_potential_variables(file), 0);
    EXPECT_EQ(ftello(file.Stream()) - start, c.bytes) << c.name;
  }
}

TEST_F(PotentialRecordsTest, AShortFileStopsNamingItAndTheRecord) {
  CountedPotentials owner({3});
  VX_BinaryFile file("records");
  file.Open("w");
  write_potential_variables(file, {0, &owner});
  file.Close();
  const std::string whole = dir.Read("records");
  // Leaves 44 of the 52 bytes: the count and two whole variables still fit, and the third is cut.
  dir.Write("records", whole.substr(0, whole.size() - 8));
  file.Open("r");
  std::vector<VARIABLE> read;
  // Byte 0 is where the record starts, not where the data run out.
  EXPECT_STOP(read_potential_variables(file, read), 1,
              "File records ends inside the potential record at byte 0");
  file.Open("r");
  EXPECT_STOP(skip_potential_variables(file), 1, "File records ends inside");
  // Two bytes cut into the leading four, so even the count is incomplete.
  dir.Write("records", whole.substr(0, 2));
  file.Close();
  file.Open("r");
  EXPECT_STOP(read_potential_variables(file, read), 1, "ends inside the potential record");
}

// Edge potentials of their own: edge e has the one variable {e, 1.0}.
class EdgeByEdge : public VX_MeshPotentials {
 public:
  explicit EdgeByEdge(int edges) {
    potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    for (int e = 0; e < edges; ++e) {
      potentials->Append(POTENTIAL{1, 0, e});
      variables->Append(VARIABLE{e, 0, 1.0});
    }
  }
  VX_PotentialRef EdgePotential(int edge) override { return {edge, this}; }
  // Nodes use the same list as edges, so node k also reads variable k. This works because the 12
  // nodes are fewer than the 20 potentials.
  VX_PotentialRef NodePotential(int node) override { return {node, this}; }
};

// A box of 2 x 1 x 1 hexahedra (20 edges, 12 nodes) whose solution gives edge e (and
// node k) the value values[e] (values[k]).
class PotentialPrintTest : public ::testing::Test {
 protected:
  // Binds by pointer, so a test can change values afterwards and the next print shows it.
  void SetUp() override { box.Bind(&edges, &values); }
  std::string Print(void (*print)(FILE*, const VX_MeshSet&, const VX_PostField&)) {
    return vxtest::printed([&](FILE* out) { print(out, box.meshSet, *box.field); });
  }
  // Builds the expected text of one column; Entry(2, 0.25) gives 2 right-aligned in four places
  // and 2.5000e-01 in eleven.
  static std::string Entry(int number, double value) {
    char text[64];
    std::snprintf(text, sizeof text, " %4d: %11.4e ", number, value);
    return text;
  }

  vxtest::BoxPostField box{2};
  EdgeByEdge edges{20};
  // Must start at zero: the first edge print expects no entries before a value is set.
  VX_DenseVector<double> values{20};
};

const char* const a_head =
    "***    A ( Line integral of magnetic vector potential along edges )  (Tm)       "
    "************\n"
    "   No.      A         No.      A         No.      A         No.      A         No.      "
    "A         \n";

// Zeros are left out, five entries a line, the sixth on a new line, NaN written; three
// line feeds end the print, also an empty one.
TEST_F(PotentialPrintTest, EdgeValuesFiveALineWithoutZeros) {
  EXPECT_EQ(Print(&print_A_on_edges), std::string(a_head) + "\n\n\n");
  // Gaps between the chosen edges show that the printed number is the edge index plus one, not a
  // running count: edge 3 appears as 4 with 0.75.
  for (int e : {1, 3, 5, 7, 9}) values.At(e) = 0.25 * e;
  std::string five;
  for (int e : {1, 3, 5, 7, 9}) five += Entry(e + 1, 0.25 * e);
  // A full line of five gets no line break of its own; the break comes only with a sixth entry, as
  // the next print shows.
  EXPECT_EQ(Print(&print_A_on_edges), a_head + five + "\n\n\n");
  values.At(19) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Print(&print_A_on_edges), a_head + five + "\n" + Entry(20, values.At(19)) + "\n\n\n");
  // Checks the literal text, since Entry would format NaN the same way as the print.
  EXPECT_NE(Print(&print_A_on_edges).find("20:         nan"), std::string::npos);
}

TEST_F(PotentialPrintTest, NodeValuesByNodeId) {
  values.At(0) = -1.5;
  values.At(11) = 2.0;
  // Nodes are numbered by their stored id, unlike edges, which use index plus one.
  const VX_NodeArray& nodes = *box.meshSet.OwnMesh()->nodes;
  EXPECT_EQ(
      Print(&print_V_at_nodes),
      "***    V (  Electric scalar potential at nodes    )  (Volt)     "
      "*********************************\n"
      "   No.      V         No.      V         No.      V         No.      V         No.      "
      "V         \n" +
          Entry(nodes[0].id, -1.5) + Entry(nodes[11].id, 2.0) + "\n\n\n");
}

// The element list of a box of 2 x 1 x 1 hexahedra of unit volume whose second element
// has its centre moved to (0.3, 0, 0), and a third box element at the origin with no
// volume.
class ElementListTest : public vxtest::InRunDirectory {
 protected:
  void SetUp() override {
    InRunDirectory::SetUp();
    // The global pointer is kept here and put back in TearDown, after the file made for the test
    // is deleted.
    saved = ffile_elem;
    ffile_elem = new VX_TextFile("elem");
    savedOut = vxtest::test_post_file_card();
    vxtest::record_element_types();
    vxtest::BoxMesh box;
    // Three cells, one for each case: untouched, zero volume with a centre off the origin, and
    // zero volume at the origin.
    box.nx = 3;
    box.property = 7;
    box.Fill(meshSet.OwnMesh());
    VX_SolidElementArray& solids = *meshSet.OwnMesh()->solids;
    for (int e = 0; e < solids.Count(); ++e) solids[e].volume = 1.0;
  }
  void TearDown() override {
    delete ffile_elem;
    ffile_elem = saved;
    vxtest::test_post_file_card() = savedOut;
    InRunDirectory::TearDown();
  }
  VX_MeshSet meshSet{1};
  VX_TextFile* saved = nullptr;
  PostFileOut savedOut{};
};

TEST_F(ElementListTest, BothLayoutsListEveryElementWithAVolumeOrACentre) {
  VX_Mesh& mesh = *meshSet.OwnMesh();
  ASSERT_EQ(mesh.solids->centres, nullptr);
  vxtest::test_post_file_card().wide = 0;
  // Run first to have the centres created, so that they can be overwritten below.
  output_elem_file(&meshSet, 2, vxtest::test_post_file_card());
  ASSERT_NE(mesh.solids->centres, nullptr) << "centres made where there were none";
  const VX_3dPoint c0 = (*mesh.solids->centres)[0];
  (*mesh.solids->centres)[1] = {0.3, 0.0, 0.0};
  (*mesh.solids)[1].volume = 0.0;
  (*mesh.solids->centres)[2] = {0.0, 0.0, 0.0};
  (*mesh.solids)[2].volume = 0.0;
  // Must keep the edited centres rather than recompute them, and must replace the earlier listing,
  // as the expected text has a single header.
  output_elem_file(&meshSet, 2, vxtest::test_post_file_card());
  char line[160];
  std::string expected = "      No   Prop.No  Volume(m**3)    X(m)         Y(m)        Z(m)\n";
  const int ids[2] = {(*mesh.solids)[0].id, (*mesh.solids)[1].id};
  std::snprintf(line, sizeof line, "%8d %8d%14.5e%14.5e%14.5e%14.5e\n", ids[0], 7, 1.0, c0.x, c0.y,
                c0.z);
  expected += line;
  // Zero volume alone does not drop an element: this one is listed for its centre at x = 0.3,
  // while the third has neither and is absent.
  std::snprintf(line, sizeof line, "%8d %8d%14.5e%14.5e%14.5e%14.5e\n", ids[1], 7, 0.0, 0.3, 0.0,
                0.0);
  expected += line;
  EXPECT_EQ(dir.Read("elem"), expected);

  vxtest::test_post_file_card().wide = 1;
  output_elem_file(&meshSet, 1, vxtest::test_post_file_card());
  const std::string noryx = dir.Read("elem");
  EXPECT_EQ(noryx.rfind("      No  Volume(m**3)    X(m)         Y(m)        Z(m)\n", 0), 0u);
  // One header and two elements make three line feeds, so the third element is left out of this
  // layout too.
  EXPECT_EQ(vxtest::count_of(noryx, "\n"), 3) << noryx;
  EXPECT_NE(noryx.find(std::to_string(ids[1])), std::string::npos);
}

}  // namespace
