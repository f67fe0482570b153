// The I-DEAS, Pelto and Mirvo post-file types, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "PostFileTestSupport.h"
#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/TETRA_N10E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "postfile/types/VX_IDEAS_PostFileType.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "postfile/types/VX_PELTO_PostFileType.h"
#include "support/JobStop.h"

namespace {

using vxtest::CapturedStream;
using vxtest::PostFileCard;

// Node ids 101, 102 ... of an element in its own node order.
std::vector<int> local_ids(int count) {
  // An id minus 101 is the node's position in the element's own order, so a reordered id in an
  // expected text shows where it came from: 116 is position 15.
  std::vector<int> ids;
  for (int k = 0; k < count; ++k) ids.push_back(101 + k);
  return ids;
}

// The ids of a 20-node hexahedron with local_ids in the Noryx (= I-DEAS, Pelto) order.
const char* const kBrickNoryx[20] = {"101", "109", "102", "116", "103", "110", "104",
                                     "113", "117", "118", "119", "120", "105", "112",
                                     "106", "115", "107", "111", "108", "114"};

// Gives the ids at positions from to to - 1, each right-justified in width columns. The blanks are
// counted as an unsigned size, so width must be at least the three characters of an id; a smaller
// one would wrap to a huge count.
std::string fields(int width, int from, int to) {
  std::string text;
  for (int k = from; k < to; ++k) {
    text += std::string(static_cast<size_t>(width) - std::string(kBrickNoryx[k]).size(), ' ') +
            kBrickNoryx[k];
  }
  return text;
}

// A geometry file: each dataset framed by two delimiters; a 20-node element on lines of
// 8, 8 and 4 ids; a line element with its orientation line; the parabolic tetrahedron
// with descriptor 118.
TEST(IdeasPostFile, DatasetsOfAGeometryFile) {
  CapturedStream out;
  FILE* s = out.Stream();
  VX_IDEAS_PostFileType type(vxtest::test_post_file_card());
  type.BeginNodeBlock(s);
  // The three values cover a fraction, a negative number with a larger exponent, and 1/3, which
  // shows the rounding to twelve decimals.
  const double xyz[3] = {0.5, -150.0, 1.0 / 3.0};
  type.WriteNode(s, 7, xyz);
  type.EndNodeBlock(s);
  type.BeginElementBlock(s);
  // The smaller elements below share this array and take only its leading ids: the ten-node
  // tetrahedron 101 to 110, the triangle 101 to 103.
  const std::vector<int> ids = local_ids(20);
  // The 4 after the ids comes out twice in the head line, as do the 5, 6 and 8 of the elements
  // below.
  type.WriteSolidElement(s, 1, HEXA_N20E12::Instance(), ids.data(), 4, 0.0, 7);
  type.WriteSolidElement(s, 2, TETRA_N10E6::Instance(), ids.data(), 5, 0.0, 7);
  type.WriteFacetElement(s, 3, TRIANGLE_N3E3::Instance(), ids.data(), 6);
  const int ends[2] = {31, 32};
  type.WriteLineElement(s, 4, ends, 8);
  // The element block is closed by the same call as the node block; in this format both end with
  // the delimiter line.
  type.EndNodeBlock(s);
  EXPECT_EQ(out.Text(),
            "    -1\n  2411\n"
            "         7         0         0        15\n"
            "       5.000000000000e-01      -1.500000000000e+02       3.333333333333e-01\n"
            "    -1\n"
            "    -1\n  2412\n"
            "         1       116         4         4        15        20\n" +
                fields(10, 0, 8) + "\n" + fields(10, 8, 16) + "\n" + fields(10, 16, 20) +
                "\n"
                "         2       118         5         5        15        10\n"
                // Corner, mid-side 1-2, corner, mid 2-3, corner, mid 3-1, mids to corner 4.
                "       101       105       102       108       103       106       107"
                "       110\n"
                "       109       104\n"
                "         3        91         6         6        15         3\n"
                "       101       102       103\n"
                "         4        11         8         8        15         2\n"
                "         0\n"
                "        31        32\n"
                "    -1\n");
}

// A record whose values are all zero is skipped as a whole. In a record that is written the zeros
// stay, and fewer than six values are filled up to six with 0.0.
TEST(IdeasPostFile, ValueRecordsLeaveOutZeros) {
  CapturedStream out;
  FILE* s = out.Stream();
  VX_IDEAS_PostFileType type(vxtest::test_post_file_card());
  const double zero[3] = {0.0, 0.0, 0.0};
  // Entity 1 must leave no trace: the expected text begins with entity 2.
  type.WriteDisplacement(s, 1, zero);
  const double x[3] = {1.0, 0.0, 0.0};
  type.WriteDisplacement(s, 2, x);
  type.EndResultBlock(s);
  const double two[2] = {0.5, -2.0};
  type.WriteElementValues(s, 3, 2, two, 8);
  // NaN counts as a value to write. The zero in front of it makes the record depend on the second
  // value, so a test for zeros that looked at the first value alone would lose it.
  const double nan[2] = {0.0, std::numeric_limits<double>::quiet_NaN()};
  type.WriteElementValues(s, 4, 2, nan, 8);
  // More than six values are not cut: all seven stand on one line, while the head line keeps its
  // 6.
  const double seven[7] = {1, 2, 3, 4, 5, 6, 7};
  type.WriteNodeValues(s, 5, 7, seven);
  type.EndResultBlock(s);
  const std::string z = "  0.00000e+00";
  EXPECT_EQ(out.Text(),
            "         2         6\n  1.00000e+00" + z + z + z + z + z + "\n    -1\n" +
                "         3         6\n  5.00000e-01 -2.00000e+00" + z + z + z + z + "\n" +
                "         4         6\n" + z + "          nan" + z + z + z + z + "\n" +
                "         5         6\n  1.00000e+00  2.00000e+00  3.00000e+00  4.00000e+00"
                "  5.00000e+00  6.00000e+00  7.00000e+00\n    -1\n");
}

// Swaps the global clock function for a fixed one, so the date and time in the Pelto header can be
// compared as text. The original pointer is put back after each test, since other tests in the
// process share it.
class PeltoPostFile : public ::testing::Test {
 protected:
  // std::tm counts years from 1900 and months from 0, so 125 and 2 stand for March 2025 and the
  // header reads 2025/03/05, 14:07:09.
  static std::tm Fixed() {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
  }
  void SetUp() override { pelto_clock = &Fixed; }
  void TearDown() override { pelto_clock = saved; }

  // Initialised while the fixture is constructed, which gtest does before SetUp, so it holds the
  // original clock and not Fixed.
  std::tm (*saved)() = pelto_clock;
  // Also constructed before SetUp replaces the clock; the fixed time can reach the header only
  // because the clock is asked when the header is written.
  VX_PELTO_PostFileType type{vxtest::test_post_file_card()};
};

TEST_F(PeltoPostFile, HeaderAndElementBlock) {
  CapturedStream out;
  FILE* s = out.Stream();
  type.WriteHeader(s);
  type.BeginNodeBlock(s);
  const double xyz[3] = {1.0, 2.0, 3.0};
  type.WriteNode(s, 1, xyz);
  type.EndNodeBlock(s);
  type.BeginElementBlock(s);
  const std::vector<int> ids = local_ids(20);
  // Twenty ids break into lines of 6, 9 and 5: the four head fields take the room on the first
  // line, and the later lines are indented by eight blanks.
  type.WriteSolidElement(s, 9, HEXA_N20E12::Instance(), ids.data(), 4, 0.0, 7);
  // Eight ids also need a second line, because only six fit behind the head fields.
  type.WriteSolidElement(s, 10, HEXA_N8E12::Instance(), ids.data(), 4, 0.0, 7);
  type.WriteFacetElement(s, 11, TRIANGLE_N3E3::Instance(), ids.data(), 6);
  const int ends[2] = {31, 32};
  type.WriteLineElement(s, 12, ends, 8);
  type.EndNodeBlock(s);
  EXPECT_EQ(out.Text(),
            " 1\nVERSION  1. 0. 0DATE2025/03/05TIME14:07:09\n 2\n ***** CALCULATION DATA *****\n"
            " 3\n MAGNETIC ANALYSIS\n12\n-1\n13\n"
            "         9   320       4       4" +
                fields(8, 0, 6) + "\n        " + fields(8, 6, 15) + "\n        " +
                fields(8, 15, 20) +
                "\n"
                "        10   308       4       4     101     102     103     104     105     106"
                "\n             107     108\n"
                "        11   203       6       6     101     102     103\n"
                "        12   102       8       8      31      32\n"
                "-1\n");
}

// Three values per entity: the current keeps JX, JY and JZ, the Joule heat's two
// values get a 0.0; zero lines are written.
TEST_F(PeltoPostFile, ResultBlocksHoldThreeValues) {
  CapturedStream out;
  FILE* s = out.Stream();
  type.WriteStepTitle(s, 1, 1, 0.5);
  type.BeginElementResults(s, 1, 1, 0.5, "ELEMENT - JX, JY, JZ, |J|, Q", 5);
  // The fourth and fifth values, 4.0 and 5.0, must not appear in the block, although the title
  // still names all five components.
  const double current[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
  // The last argument, 8, comes out as code 308, the code the eight-node hexahedron has in the
  // element block.
  type.WriteElementValues(s, 7, 5, current, 8);
  type.EndResultBlock(s);
  type.BeginNodeResults(s, 1, 13, 0.5, "HEAT", 2);
  const double heat[2] = {0.25, 0.0};
  type.WriteNodeValues(s, 3, 2, heat);
  const double zero[2] = {0.0, 0.0};
  // Unlike the I-DEAS type, a record of zeros keeps its line here.
  type.WriteNodeValues(s, 4, 2, zero);
  // Writes nothing in this format: the expected block has a single line for node 4, the zeros of
  // the call before.
  type.WriteDisplacement(s, 4, current);
  type.EndResultBlock(s);
  EXPECT_EQ(out.Text(),
            "95       1 ELEMENT - JX, JY, JZ, |J|, Q\n         1     4\n    5.00000e-01\n"
            "         7   308              1.00000e+00  2.00000e+00  3.00000e+00\n-1\n"
            "93      13 HEAT\n         1     4\n    5.00000e-01\n"
            "         3       2.50000e-01  0.00000e+00  0.00000e+00\n"
            "         4       0.00000e+00  0.00000e+00  0.00000e+00\n-1\n");
}

// Mirvo: values three to a line and an empty line per component.
std::string write_mirvo_result(VX_MIRVO_PostFileType& type, int elementComponents,
                               int nodeComponents, const char* name, int records) {
  // Runs one result through the order of calls the type needs: begin, records, end of block,
  // flush. Records arrive entity by entity but the file is ordered by component, so the values are
  // held in the stores until FlushResult writes them.
  CapturedStream out;
  FILE* s = out.Stream();
  type.BeginResult(elementComponents, nodeComponents);
  type.ResetRecordCount();
  type.WriteStepTitle(s, 1, 1, 0.5);
  std::vector<double> values;
  // The values are 1, 2, -2, 4, 5. The first three have the exact magnitude sqrt(1 + 4 + 4) = 3,
  // so the disp-sqr line needs no tolerance.
  for (int k = 0; k < 5; ++k) values.push_back(k == 2 ? -2.0 : k + 1.0);
  for (int r = 0; r < records; ++r) {
    if (elementComponents) type.WriteElementValues(s, r + 1, elementComponents, values.data(), 8);
  }
  type.EndResultBlock(s);
  for (int r = 0; r < records; ++r) {
    // Node ids start at 11 and element ids at 1, so the text tells which store a record came from.
    // Only a count of 3 writes node records.
    if (nodeComponents == 3) type.WriteDisplacement(s, r + 11, values.data());
  }
  type.EndResultBlock(s);
  // The comparison with 3 passes the flag for a displacement. With it the headings carry 10,
  // without it 11.
  type.FlushResult(s, 1, name, 100, nodeComponents == 3, 0.5);
  return out.Text();
}

TEST(MirvoPostFile, ComponentsOfAResult) {
  // One object serves all the results below, at both value widths. It is constructed before either
  // card, so the width has to be taken from the card in force at writing.
  VX_MIRVO_PostFileType type(vxtest::test_post_file_card());
  {
    PostFileCard card(6, 0);
    // Seven records of a two-value result: lines of 3, 3 and 1 entries, an empty line.
    const std::string entries = "       1  1.00000e+00       2  1.00000e+00       3  1.00000e+00\n"
                                "       4  1.00000e+00       5  1.00000e+00       6  1.00000e+00\n"
                                "       7  1.00000e+00\n\n";
    const std::string second = "       1  2.00000e+00       2  2.00000e+00       3  2.00000e+00\n"
                               "       4  2.00000e+00       5  2.00000e+00       6  2.00000e+00\n"
                               "       7  2.00000e+00\n\n";
    EXPECT_EQ(write_mirvo_result(type, 2, 0, "HEAT", 7),
              "HEAT-DEN        11  0.00000e+00\n" + entries + "HEAT-VOL        11  0.00000e+00\n" +
                  second);
    // The flush leaves no store behind, so the next result cannot pick up values of this one.
    EXPECT_EQ(type.elementStore, nullptr);
    EXPECT_EQ(type.nodeStore, nullptr);
    // The displacement: three components and their magnitude, headed with 10.
    EXPECT_EQ(write_mirvo_result(type, 0, 3, "DISP", 1),
              "disp-x          10  0.00000e+00\n      11  1.00000e+00\n\n"
              "disp-y          10  0.00000e+00\n      11  2.00000e+00\n\n"
              "disp-z          10  0.00000e+00\n      11 -2.00000e+00\n\n"
              "disp-sqr        10  0.00000e+00\n      11  3.00000e+00\n\n");
  }
  {
    // With 1 as second argument the values have eight decimals in 16 columns, instead of five
    // decimals in 13.
    PostFileCard card(6, 1);
    EXPECT_EQ(write_mirvo_result(type, 1, 0, "BMAG", 1),
              "B-X             11  0.00000e+00\n       1  1.00000000e+00\n\n");
  }
  // A result with no labels, or more components than its labels, stops naming it.
  EXPECT_STOP(write_mirvo_result(type, 2, 0, "TORQUE", 1), 1,
              "^\\*\\*\\*\\* Mirvo post file: no component labels for result TORQUE\\. Job "
              "stops\\. \\*\\*\\*\\*\n$");
  // The message says 4 for three values because a three-component result gains its magnitude as a
  // further component, as the displacement above does.
  EXPECT_STOP(write_mirvo_result(type, 3, 0, "HEAT", 1), 1,
              "Mirvo post file: result HEAT has 4 components, but labels for 2 only");
  // Empty stores write nothing, whatever the name.
  EXPECT_EQ(write_mirvo_result(type, 2, 0, "TORQUE", 0), "");
}

// A result larger than the value stores' blocks, at both value widths: each component
// is printf's "%8d%*.*e" per record, three to a line, the magnitude of the
// displacement included.
TEST(MirvoPostFile, LargeResultsMatchPrintfRecordByRecord) {
  // 60001 is 3 * 20000 + 1, so the last line of each component holds a single entry and the short
  // last line is covered too.
  constexpr int count = 60001;
  const vxtest::ResultRecords element = vxtest::large_result(count, 5);
  const vxtest::ResultRecords node = vxtest::large_result(count, 3);
  for (int wide : {0, 1}) {
    SCOPED_TRACE(wide);
    PostFileCard card(6, wide);
    VX_MIRVO_PostFileType type(vxtest::test_post_file_card());
    CapturedStream out;
    FILE* s = out.Stream();
    const int width = wide == 0 ? 13 : 16;
    const int precision = wide == 0 ? 5 : 8;
    std::string expected;
    char field[64];
    // Builds the expected text of component i: a heading of label and code, the entries, then an
    // empty line. It reads count, width, precision and expected by reference, so it follows the
    // width of the current turn of the loop.
    const auto add_component = [&](const char* label, const char* code,
                                   const vxtest::ResultRecords& records, int i) {
      expected += std::string(label) + code + "  0.00000e+00\n";
      for (int r = 0; r < count; ++r) {
        // The two stars take width and precision from the arguments, which must be ints. An entry
        // of 8 + 16 columns fits well within the 64 characters of field.
        std::snprintf(field, sizeof field, "%8d%*.*e", records.ids[r], width, precision,
                      records.Written(r, i));
        expected += field;
        // The second condition ends a short last line. Joined by "or", the two give one line end,
        // not two, when the count is a multiple of three.
        if (r % 3 == 2 || r + 1 == count) expected += '\n';
      }
      expected += '\n';
    };

    type.BeginResult(5, 0);
    for (int r = 0; r < count; ++r) {
      // The values lie flat, five to a record, so record r begins at 5 * r; the displacement below
      // uses 3 * r in the same way.
      type.WriteElementValues(s, element.ids[r], 5, &element.values[5 * r], 8);
    }
    type.EndResultBlock(s);
    type.FlushResult(s, 1, "CURR", 10, 0, 0.5);
    const char* const current[5] = {"J-X     ", "J-Y     ", "J-Z     ", "J-SQR   ", "Q       "};
    for (int i = 0; i < 5; ++i) add_component(current[i], "        11", element, i);

    // Starts on the same object once the element result is flushed, so the stores are also tested
    // when used again after a large result.
    type.BeginResult(0, 3);
    for (int r = 0; r < count; ++r) type.WriteDisplacement(s, node.ids[r], &node.values[3 * r]);
    type.EndResultBlock(s);
    type.FlushResult(s, 1, "DISP", 100, 1, 0.5);
    const char* const disp[4] = {"disp-x  ", "disp-y  ", "disp-z  ", "disp-sqr"};
    // Four components come from three stored values; index 3 is the magnitude.
    for (int i = 0; i < 4; ++i) add_component(disp[i], "        10", node, i);

    const std::string text = out.Text();
    // Ends the test on a difference in length, before the contents are compared.
    ASSERT_EQ(text.size(), expected.size());
    // Compared as a bool because EXPECT_EQ would print both strings on a failure, and at the
    // narrow width each has more than 9 * 60001 * 21, about 11.3 million, characters.
    EXPECT_TRUE(text == expected);
  }
}

TEST(MirvoPostFile, StepLinesAndElements) {
  PostFileCard card(6, 0);
  const std::string line1 = "       1  5.00000e-01       0       2  0.00000e+00\n";
  const std::string line2 = "       2  1.00000e+00       0       2  0.00000e+00\n";
  for (bool coilForce : {false, true}) {
    SCOPED_TRACE(coilForce);
    VX_MIRVO_PostFileType type(vxtest::test_post_file_card());
    type.coilForce = coilForce;
    CapturedStream out;
    type.BeginStep(out.Stream(), 1, 0.5);
    type.EndStep(out.Stream());
    type.BeginStep(out.Stream(), 2, 1.0);
    type.EndStep(out.Stream());
    // The text stops at the last "!", so the line end belongs to the start of the following step,
    // not to EndStep. With coilForce set it is left out and the next step line follows the "!"
    // directly.
    EXPECT_EQ(out.Text(), line1 + "!" + (coilForce ? "" : "\n") + line2 + "!");
  }
  CapturedStream out;
  FILE* s = out.Stream();
  VX_MIRVO_PostFileType type(vxtest::test_post_file_card());
  type.WriteHeader(s);
  const std::vector<int> ids = local_ids(20);
  // The codes are ten times those of the Pelto file, 3200 for 320, and the ids stand nine to a
  // line: 9, 9 and 2.
  type.WriteSolidElement(s, 9, HEXA_N20E12::Instance(), ids.data(), 4, 0.0, 124);
  type.WriteFacetElement(s, 10, TRIANGLE_N3E3::Instance(), ids.data(), 6);
  const int ends[2] = {31, 32};
  type.WriteLineElement(s, 11, ends, 8);
  // Adds nothing in this format; the second header follows the line element's ids directly.
  type.EndNodeBlock(s);
  {
    // Only the card changes, not the type object, and the header's last word turns from EXPA to
    // EX8D. The 15 characters of the title, 61 blanks and this word fill 80 columns.
    PostFileCard wide(6, 1);
    type.WriteHeader(s);
  }
  EXPECT_EQ(out.Text(),
            "FLX3D-QN OUTPUT" + std::string(61, ' ') +
                "EXPA\n"
                "       9    3200       4\n"
                // The Mirvo order: top corners, bottom corners, then the mid-side nodes.
                "     105     106     107     108     101     102     103     104     112\n"
                "     115     111     114     109     116     110     113     117     118\n"
                "     119     120\n"
                "      10    2030       6\n     101     102     103\n"
                "      11    1020       8\n      31      32\n"
                "FLX3D-QN OUTPUT" +
                std::string(61, ' ') + "EX8D\n");
}

}  // namespace
