/*
 * Compares the text of the FEMAP post-file type with expected blocks, for meshes and for results.
 * Values arrive record by record but appear vector by vector, one component of all records at a
 * time, so a result is begun, filled and then flushed before its vectors can be checked. The
 * helpers set_block and vector_head build the fixed parts of the expected text, and the tests add
 * the value lines. The last test repeats this with results large enough to spill over the blocks
 * of the value stores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PostFileTestSupport.h"
#include "element/type/HEXA_N20E12.h"
#include "element/type/TETRA_N4E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "postfile/types/VX_FEMAP_PostFileType.h"

namespace {

using vxtest::CapturedStream;
using vxtest::PostFileCard;

// These four lines close the expected record of each element, whatever its type.
const std::string trailer = "0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";

TEST(FemapPostFile, MeshBlocks) {
  PostFileCard card(5, 0);
  CapturedStream out;
  VX_FEMAP_PostFileType type(vxtest::test_post_file_card());
  FILE* s = out.Stream();
  type.WriteHeader(s);
  type.BeginNodeBlock(s);
  const double origin[3] = {0.0, 0.0, 0.0};
  type.WriteNode(s, 5, origin);
  type.EndNodeBlock(s);
  type.BeginElementBlock(s);
  const int tetra[4] = {11, 12, 13, 14};
  type.WriteSolidElement(s, 1, TETRA_N4E6::Instance(), tetra, 3, 0.5, 7);
  int brick[20];
  // Consecutive ids make the reordering visible: in the expected text the tenth slot holds 116, so
  // it takes the brick's sixteenth node.
  for (int k = 0; k < 20; ++k) brick[k] = 101 + k;
  type.WriteSolidElement(s, 2, HEXA_N20E12::Instance(), brick, 4, 0.5, 14);
  const int facet[3] = {21, 22, 23};
  type.WriteFacetElement(s, 3, TRIANGLE_N3E3::Instance(), facet, 5);
  const int ends[2] = {31, 32};
  type.WriteLineElement(s, 4, ends, 6);
  type.EndNodeBlock(s);
  // In the element records the last argument of WriteSolidElement comes second and the property
  // third. The tetrahedron's fourth node goes to the fifth slot, with a 0 before it, and unused
  // slots are 0 too.
  EXPECT_EQ(out.Text(),
            "   -1\n   100\n<NULL>\n4.41,\n   -1\n"
            "   -1\n   403\n"
            "5,0,0,1,46,0,0,0,0,0,0,  0.00000e+00,  0.00000e+00,  0.00000e+00,\n"
            "   -1\n"
            "   -1\n   404\n"
            "1,7,3,25,6,1,0,0,\n11,12,13,0,14,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                trailer +
                "2,14,4,26,12,1,0,0,\n101,102,103,104,105,106,107,108,109,116,\n"
                "110,113,117,118,119,120,112,115,111,114,\n" +
                trailer + "3,124,5,17,2,1,0,0,\n21,22,23,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                trailer + "4,124,6,1,0,1,0,0,\n31,32,0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                trailer + "   -1\n");
}

// One result of a step: the output set, the end lines of the result blocks the writer
// ends, then the vectors.
std::string write_result(VX_FEMAP_PostFileType& type, int elementComponents, int nodeComponents,
                         const char* name, int set, int flag, bool displacement = false) {
  CapturedStream out;
  FILE* s = out.Stream();
  // The component counts are announced before any value is written; a count of 0 means that this
  // kind of entity has no values in the result.
  type.BeginResult(elementComponents, nodeComponents);
  type.WriteStepTitle(s, 3, 1, 0.25);
  // The first three values have the magnitude sqrt(1 + 4 + 4) = 3, which the magnitude checks rely
  // on.
  const double values[6] = {1.0, -2.0, 2.0, 4.0, 0.5, 8.0};
  if (elementComponents > 0) {
    type.WriteElementValues(s, 7, elementComponents, values, 4);
    // Starting one value later gives element 9 other components than element 7. With five
    // components this reads up to values[5], the last entry.
    type.WriteElementValues(s, 9, elementComponents, values + 1, 4);
    type.EndResultBlock(s);
  }
  if (nodeComponents > 0) {
    if (displacement) {
      type.WriteDisplacement(s, 2, values);
    } else {
      type.WriteNodeValues(s, 2, nodeComponents, values);
    }
    type.EndResultBlock(s);
  }
  // The vectors can be written only now, since each one needs its component from all the records.
  type.FlushResult(s, 3, name, set, flag, 0.25);
  return out.Text();
}

const std::string set_block =
    "   -1\n   450\n3,\nSTEP:3 Time: 2.50000e-01\n0,3,\n 2.50000e-01,\n1,\n<NULL>\n   -1\n";

std::string vector_head(int id, const std::string& title, int entity, const char* components,
                        const char* flags) {
  // The leading 3 is the step used throughout these tests. The entity is 8 for element vectors and
  // 7 for node vectors, and components is the line of vector ids that this one is made of.
  return "3, " + std::to_string(id) + ",1,\n" + title + "\n0.,-1.,0.,\n" + components +
         "0,0,0,0,0,0,0,0,0,0,\n0,0,3," + std::to_string(entity) + ",\n" + flags;
}

TEST(FemapPostFile, CurrentResultWritesFiveElementAndNodeVectors) {
  PostFileCard card(5, 0);
  VX_FEMAP_PostFileType type(vxtest::test_post_file_card());
  const std::string text = write_result(type, 5, 5, "CURR", 10, 0);
  // The two indented -1 lines come from the two EndResultBlock calls and so stand ahead of the
  // block that holds the vectors.
  std::string expected = set_block + "          -1\n          -1\n   -1\n   451\n";
  const double values[6] = {1.0, -2.0, 2.0, 4.0, 0.5, 8.0};
  for (int i = 0; i < 5; ++i) {
    // Element vectors are numbered 60000 above the node vectors, which keeps the ids apart: set 10
    // gives 60011 to 60015 here and 11 to 15 below.
    const int id = 10 + i + 60001;
    // Each vector takes one component from both records: for i = 1 element 7 has -2 and element 9
    // has 2.
    char lines[120];
    std::snprintf(lines, sizeof lines, "7, %13.5e,\n9, %13.5e,\n-1,0.,\n", values[i],
                  values[i + 1]);
    expected += vector_head(id, "CURR-elem-" + std::to_string(i + 1), 8,
                            (std::to_string(id) + ",0,0,0,0,0,0,0,0,0,\n").c_str(), "0,1,1,\n") +
                lines;
  }
  for (int i = 0; i < 5; ++i) {
    const int id = 10 + i + 1;
    char lines[80];
    std::snprintf(lines, sizeof lines, "2, %13.5e,\n-1,0.,\n", values[i]);
    expected += vector_head(id, "CURR-node-" + std::to_string(i + 1), 7,
                            (std::to_string(id) + ",0,0,0,0,0,0,0,0,0,\n").c_str(), "0,1,1,\n") +
                lines;
  }
  EXPECT_EQ(text, expected + "   -1\n");
  // A flush leaves no stores behind, so the type can begin another result.
  EXPECT_EQ(type.elementStore, nullptr);
  EXPECT_EQ(type.nodeStore, nullptr);
}

TEST(FemapPostFile, MagnitudeAndDisplacementVectors) {
  // One type serves all three cards below, so the number format has to follow the card in force
  // when a result is written, not the one at construction.
  VX_FEMAP_PostFileType type(vxtest::test_post_file_card());
  {
    // A three-component node result gains the magnitude as vector s + 4; WIDE 1.
    PostFileCard card(5, 1);
    const std::string text = write_result(type, 0, 3, "BMAG", 20, 0);
    // The id is 20 + 4 = 24, and the value 3 is printed with eight decimals because of WIDE 1.
    EXPECT_NE(text.find(vector_head(24, "BMAG-node-4", 7, "24,0,0,0,0,0,0,0,0,0,\n", "0,1,1,\n") +
                        "2,   3.00000000e+00,\n-1,0.,\n"),
              std::string::npos)
        << text;
    // With no element components, no element vector may appear, not even an empty one.
    EXPECT_EQ(text.find("elem"), std::string::npos);
  }
  {
    // The displacement: node vectors 101 to 104, the fourth naming the other three.
    PostFileCard card(5, 0);
    const std::string text = write_result(type, 0, 3, "DISP", 100, 1, true);
    for (int id : {101, 102, 103}) {
      EXPECT_NE(text.find("3, " + std::to_string(id) + ",1,\nDISP-node-"), std::string::npos);
    }
    // Unlike the plain magnitude above, this vector lists 101, 102 and 103 as its components
    // instead of its own id, and its flag line starts with 1.
    EXPECT_NE(
        text.find(vector_head(104, "DISP-node-4", 7, "101,102,103,0,0,0,0,0,0,0,\n", "1,1,1,\n") +
                  "2,   3.00000e+00,\n-1,0.,\n"),
        std::string::npos)
        << text;
  }
  {
    // A result whose stores stay empty writes no vector.
    PostFileCard card(5, 0);
    CapturedStream out;
    // Components are announced but no values follow, and the next result announces none at all.
    // Both must give the same empty block.
    type.BeginResult(3, 3);
    type.FlushResult(out.Stream(), 1, "ELEC", 30, 0, 0.0);
    type.BeginResult(0, 0);
    type.FlushResult(out.Stream(), 1, "ELEC", 30, 0, 0.0);
    EXPECT_EQ(out.Text(), "   -1\n   451\n   -1\n   -1\n   451\n   -1\n");
  }
}

// A result larger than the value stores' blocks, at both value widths: every value line
// is printf's "%d, %*.*e,", the magnitude of the node vectors included.
TEST(FemapPostFile, LargeResultsMatchPrintfLineByLine) {
  constexpr int count = 60000;
  const vxtest::ResultRecords element = vxtest::large_result(count, 2);
  const vxtest::ResultRecords node = vxtest::large_result(count, 3);
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    PostFileCard card(5, wide);
    VX_FEMAP_PostFileType type(vxtest::test_post_file_card());
    CapturedStream out;
    FILE* s = out.Stream();
    type.BeginResult(2, 3);
    type.WriteStepTitle(s, 3, 1, 0.25);
    for (int r = 0; r < count; ++r) {
      // The values lie record after record, so record r starts at 2 * r for elements and at 3 * r
      // for nodes.
      type.WriteElementValues(s, element.ids[r], 2, &element.values[2 * r], 8);
    }
    type.EndResultBlock(s);
    for (int r = 0; r < count; ++r) type.WriteNodeValues(s, node.ids[r], 3, &node.values[3 * r]);
    type.EndResultBlock(s);
    type.FlushResult(s, 3, "BMAG", 20, 0, 0.25);

    // WIDE 0 prints as %13.5e and WIDE 1 as %16.8e.
    const int width = wide == 0 ? 13 : 16;
    const int precision = wide == 0 ? 5 : 8;
    std::string expected = set_block + "          -1\n          -1\n   -1\n   451\n";
    char line[80];
    const auto add_vector = [&](int id, const std::string& title, int entity,
                                const vxtest::ResultRecords& records, int i) {
      expected += vector_head(id, title, entity,
                              (std::to_string(id) + ",0,0,0,0,0,0,0,0,0,\n").c_str(), "0,1,1,\n");
      for (int r = 0; r < count; ++r) {
        // Comparing printed text also covers the NaN values, which would not compare equal as
        // numbers.
        std::snprintf(line, sizeof line, "%d, %*.*e,\n", records.ids[r], width, precision,
                      records.Written(r, i));
        expected += line;
      }
      expected += "-1,0.,\n";
    };
    for (int i = 0; i < 2; ++i) {
      add_vector(20 + i + 60001, "BMAG-elem-" + std::to_string(i + 1), 8, element, i);
    }
    // Three components give four node vectors: for i = 3 Written returns the magnitude. The
    // element result has two components and gains no such vector.
    for (int i = 0; i < 4; ++i) {
      add_vector(20 + i + 1, "BMAG-node-" + std::to_string(i + 1), 7, node, i);
    }
    const std::string text = out.Text();
    // The 6 is the length of the closing line, three spaces, "-1" and the newline. Checking the
    // size first stops the test early when lines are missing or extra.
    ASSERT_EQ(text.size(), expected.size() + 6);
    // The texts run to megabytes, with six vectors of 60000 lines, and EXPECT_TRUE reports a
    // mismatch without printing both of them.
    EXPECT_TRUE(text == expected + "   -1\n");
  }
}

}  // namespace
