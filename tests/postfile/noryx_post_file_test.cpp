/*
 * Checks the text of the Noryx post-file type by writing small blocks into a captured stream and
 * comparing them with literal lines. A test sets the card's code and width, makes the type, and
 * then runs a block in the order begin, records, end. Geometry blocks close with a -1 line, result
 * blocks without one. The result type carries state within a block: zero records are held until a
 * non-zero one or the block's end decides whether they are written, so the end call is part of the
 * output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "PostFileTestSupport.h"
#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/QUAD_N8E4.h"
#include "mesh/io/VX_NoryxText.h"
#include "postfile/types/VX_NORYX_PostFileType.h"

namespace {

using vxtest::CapturedStream;
using vxtest::PostFileCard;

std::string ids_text(const char* format, const int* ids, int count) {
  std::string text;
  // Fifteen characters and the terminator fit, enough for the widest field used here, "%12d".
  char field[16];
  for (int k = 0; k < count; ++k) {
    std::snprintf(field, sizeof field, format, ids[k]);
    text += field;
  }
  return text;
}

TEST(NoryxPostFile, NodeBlockInEveryPrecision) {
  struct Case {
    int wide;
    const char* text;
  };
  const Case cases[] = {
      {0,
       "GRID    (I8,3E14.5)\n"
       "       5   1.50000e+00  -2.00000e+00   0.00000e+00\n"
       "          -1\n"},
      {1,
       "GRID    (I8,3E17.8)\n"
       "       5   1.50000000e+00  -2.00000000e+00   0.00000000e+00\n"
       "          -1\n"},
      {2,
       "GRID    (I12,3E24.15)\n"
       "           5   1.500000000000000e+00  -2.000000000000000e+00   0.000000000000000e+00\n"
       "          -1\n"},
  };
  for (const Case& c : cases) {
    // The card is set anew for each case and before the type is made. The width changes the header
    // and the node line; the closing -1 keeps its twelve columns in all three.
    PostFileCard card(2, c.wide);
    CapturedStream out;
    VX_NORYX_PostFileType type(vxtest::test_post_file_card());
    const double xyz[3] = {1.5, -2.0, 0.0};
    type.BeginNodeBlock(out.Stream());
    type.WriteNode(out.Stream(), 5, xyz);
    type.EndNodeBlock(out.Stream());
    EXPECT_EQ(out.Text(), c.text) << "WIDE " << c.wide;
  }
}

// Code 15 at WIDE 0: one line of 8 + 8 + 8 + 12 + 20 x 8 = 196 characters with the
// node ids in the Noryx order of the 20-node hexahedron.
TEST(NoryxPostFile, TwentyNodeHexahedronOfCode15IsOneLine) {
  PostFileCard card(15, 0);
  const VX_SolidElementType* hexa = HEXA_N20E12::Instance();
  int nodes[20];
  for (int k = 0; k < 20; ++k) nodes[k] = 101 + k;
  int fileOrder[20];
  // NoryxOrder counts nodes from 1 and the ids start at 101, so adding 100 gives the id of the
  // node it names.
  for (int k = 0; k < 20; ++k) fileOrder[k] = 100 + hexa->NoryxOrder()[k];
  CapturedStream out;
  VX_NORYX_PostFileType type(vxtest::test_post_file_card());
  type.BeginElementBlock(out.Stream());
  // The 2.5 fills the twelve columns that the header's 12X tells a reader to skip. The last
  // argument, 99, does not appear in the record.
  type.WriteSolidElement(out.Stream(), 7, hexa, nodes, 3, 2.5, 99);
  type.EndNodeBlock(out.Stream());
  const std::string line =
      "       7     320       3 2.50000e+00" + ids_text("%8d", fileOrder, 20) + "\n";
  // This checks the expected line itself: 196 characters and the line end.
  EXPECT_EQ(line.size(), 197u);
  EXPECT_EQ(out.Text(), "CONC    (3I8,12X,20I8)\n" + line + "          -1\n");
}

// Without code 15 element records break after the 5th, the 13th and the last node id;
// WIDE 2 widens every field to twelve columns, facets included.
TEST(NoryxPostFile, MultiLineElementRecords) {
  int nodes[20];
  for (int k = 0; k < 20; ++k) nodes[k] = 11 + k;
  {
    PostFileCard card(2, 0);
    CapturedStream out;
    VX_NORYX_PostFileType type(vxtest::test_post_file_card());
    const VX_SolidElementType* hexa = HEXA_N8E12::Instance();
    int order[8];
    for (int k = 0; k < 8; ++k) order[k] = 10 + hexa->NoryxOrder()[k];
    type.BeginElementBlock(out.Stream());
    // Eight nodes break once, into five and three. Without code 15 the record has no column for
    // the 1.0.
    type.WriteSolidElement(out.Stream(), 4, hexa, nodes, 2, 1.0, 7);
    const int line[2] = {3, 9};
    // A line element stays on one line: id, code 102, property and the two ends.
    type.WriteLineElement(out.Stream(), 8, line, 6);
    type.EndNodeBlock(out.Stream());
    EXPECT_EQ(out.Text(),
              "CONC    (8I8)\n"
              "       4     308       2" +
                  ids_text("%8d", order, 5) + "\n" + ids_text("%8d", order + 5, 3) +
                  "\n"
                  "       8     102       6       3       9\n"
                  "          -1\n");
  }
  {
    PostFileCard card(15, 2);
    CapturedStream out;
    VX_NORYX_PostFileType type(vxtest::test_post_file_card());
    const VX_FacetElementType* quad = QUAD_N8E4::Instance();
    int order[8];
    for (int k = 0; k < 8; ++k) order[k] = 10 + quad->NoryxOrder()[k];
    type.BeginElementBlock(out.Stream());
    // Code 15 joins the lines of solids, not of facets: this record still breaks after the fifth
    // id, although the header is the one of code 15.
    type.WriteFacetElement(out.Stream(), 12, quad, nodes, 5);
    type.EndNodeBlock(out.Stream());
    EXPECT_EQ(out.Text(),
              "CONC    (3I12,12X,20I12)\n"
              "          12         208           5" +
                  ids_text("%12d", order, 5) + "\n" + ids_text("%12d", order + 5, 3) +
                  "\n          -1\n");
  }
}

// A result: the two STEP lines, the EVAL block and the STRE block, with no line for an
// entity whose values all equal zero (-0.0 included) and a line for one with a NaN.
TEST(NoryxPostFile, ResultBlocksSkipZeroLinesAndKeepNaN) {
  PostFileCard card(2, 0);
  CapturedStream out;
  VX_NORYX_PostFileType type(vxtest::test_post_file_card());
  FILE* s = out.Stream();
  const double zeros[4] = {0.0, -0.0, 0.0, -0.0};
  // NaN compares unequal to zero, so this record counts as non-zero and its line is kept.
  const double withNaN[4] = {0.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
  // The last value is the magnitude of the first three: the root of 1 + 4 + 0.25 = 5.25 is
  // 2.29129.
  const double values[4] = {1.0, -2.0, 0.5, 2.29128784747792};
  type.BeginResult(4, 4);
  type.ResetRecordCount();
  type.WriteStepTitle(s, 3, 3, 0.25);
  type.BeginElementResults(s, 3, 3, 0.25, "ELEMENT - BX, BY, BZ, |B|", 4);
  type.WriteElementValues(s, 1, 4, zeros, 8);
  type.WriteElementValues(s, 2, 4, withNaN, 8);
  type.WriteElementValues(s, 3, 4, values, 8);
  type.EndResultBlock(s);
  type.BeginNodeResults(s, 3, 4, 0.25, "NODE - BX, BY, BZ, |B|", 4);
  type.WriteNodeValues(s, 17, 4, values);
  type.WriteNodeValues(s, 18, 4, zeros);
  type.EndResultBlock(s);
  type.FlushResult(s, 3, "BMAG", 1, 0, 0.25);
  EXPECT_EQ(out.Text(),
            "STEP    (2I5,E12.0)\n"
            "    3    1   2.500e-01\n"
            "EVAL   3(I8,6E14.0)\n"
            "       2   0.00000e+00           nan   0.00000e+00   0.00000e+00\n"
            "       3   1.00000e+00  -2.00000e+00   5.00000e-01   2.29129e+00\n"
            "STRE   3(I8,6E14.0)\n"
            "      17   1.00000e+00  -2.00000e+00   5.00000e-01   2.29129e+00\n");
}

// A block none of whose records is non-zero is written in full when it ends, in the order
// of its records and with their signs; the next block leaves its zero lines out again.
TEST(NoryxPostFile, ABlockOfOnlyZeroRecordsIsWrittenInFull) {
  PostFileCard card(2, 0);
  CapturedStream out;
  VX_NORYX_PostFileType type(vxtest::test_post_file_card());
  FILE* s = out.Stream();
  const double zeros[4] = {0.0, -0.0, 0.0, 0.0};
  const double values[4] = {0.0, 0.0, 2.0, 2.0};
  // The number in the block header is the step, 1 here, not the kind 3.
  type.BeginElementResults(s, 1, 3, 0.0, "ELEMENT - BX, BY, BZ, |B|", 4);
  type.WriteElementValues(s, 7, 4, zeros, 8);
  type.WriteElementValues(s, 5, 4, zeros, 8);
  // Nothing but zero records has come so far, so both are still held back. The end of the block
  // writes them as they came, 7 before 5.
  EXPECT_TRUE(type.BlockIsZero());
  type.EndResultBlock(s);
  type.BeginNodeResults(s, 1, 4, 0.0, "NODE - BX, BY, BZ, |B|", 4);
  type.WriteNodeValues(s, 1, 4, zeros);
  type.WriteNodeValues(s, 2, 4, values);
  // Record 2 has made the block non-zero, so this zero record is dropped, and so is record 1,
  // which came before it.
  type.WriteNodeValues(s, 3, 4, zeros);
  EXPECT_FALSE(type.BlockIsZero());
  type.EndResultBlock(s);
  EXPECT_EQ(out.Text(),
            "EVAL   1(I8,6E14.0)\n"
            "       7   0.00000e+00  -0.00000e+00   0.00000e+00   0.00000e+00\n"
            "       5   0.00000e+00  -0.00000e+00   0.00000e+00   0.00000e+00\n"
            "STRE   1(I8,6E14.0)\n"
            "       2   0.00000e+00   0.00000e+00   2.00000e+00   2.00000e+00\n");
}

// WIDE 2: the displacement lines take the twelve-column id and 23-column numbers under
// the unchanged "(I8,3E17.0)" header; value lines keep the eight-column id.
TEST(NoryxPostFile, WideTwoDisplacementAndValueLines) {
  PostFileCard card(2, 2);
  CapturedStream out;
  VX_NORYX_PostFileType type(vxtest::test_post_file_card());
  FILE* s = out.Stream();
  const double d[3] = {1e-3, 0.0, -2.5};
  type.WriteStepTitle(s, 12, 10, 1.5);
  type.BeginDisplacementResults(s, 12, 10, 1.5, "NODE - DX, DY, DZ", 3);
  type.WriteDisplacement(s, 40, d);
  type.EndResultBlock(s);
  // The step goes into the header as 12, and the values take 17 columns with eight decimals, fewer
  // than the displacements above.
  type.BeginElementResults(s, 12, 13, 1.5, "ELEMENT - Q", 1);
  const double q = 3.0;
  type.WriteElementValues(s, 9, 1, &q, 4);
  type.EndResultBlock(s);
  EXPECT_EQ(out.Text(),
            "STEP    (2I5,E18.0)\n"
            "   12    1   1.500000000e+00\n"
            "DISP    (I8,3E17.0)\n"
            "          40   1.000000000000000e-03   0.000000000000000e+00  -2.500000000000000e+00\n"
            "EVAL  12(I8,6E17.0)\n"
            "       9   3.00000000e+00\n");
}

// The converters' record writer: the node ids as given, broken after the 5th and 13th.
TEST(NoryxPostFile, ElementRecordOfTheConverters) {
  PostFileCard card(2, 0);
  CapturedStream out;
  int ids[15];
  for (int k = 0; k < 15; ++k) ids[k] = k + 1;
  // The writer does not reorder: ids 1 to 15 come out in sequence, on lines of five, eight and
  // two.
  VX_NoryxText::WriteElementRecord(out.Stream(), vxtest::test_noryx_layout(), 3, 315, ids, 4);
  // WriteElementRecord writes the record alone; the closing -1 line comes from a temporary
  // post-file type.
  VX_NORYX_PostFileType(vxtest::test_post_file_card()).EndNodeBlock(out.Stream());
  EXPECT_EQ(out.Text(), "       3     315       4" + ids_text("%8d", ids, 5) + "\n" +
                            ids_text("%8d", ids + 5, 8) + "\n" + ids_text("%8d", ids + 13, 2) +
                            "\n          -1\n");
}

}  // namespace
