// The NASTRAN, HyperView, ABAQUS and PROSTAR post-file types, byte for byte. The
// expected punch and HyperView lines are built from the formats' printf layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "PostFileTestSupport.h"
#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N15E9.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/PYRAMID_N13E8.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/QUAD_N8E4.h"
#include "element/type/TETRA_N10E6.h"
#include "element/type/TETRA_N4E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "element/type/TRIANGLE_N6E3.h"
#include "io/VX_CardInput.h"
#include "postfile/types/VX_ABAQUS_PostFileType.h"
#include "postfile/types/VX_NASTRAN_PostFileType.h"
#include "postfile/types/VX_PROSTAR_PostFileType.h"

namespace {

using vxtest::CapturedStream;
using vxtest::PostFileCard;

// The attribute makes the compiler check the arguments against the layout, which is parameter 1,
// with the values from parameter 2 on. It stands on a separate declaration because GCC does not
// take it at this place in a definition.
std::string format(const char* layout, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* layout, ...) {
  // vsnprintf cuts the text at 399 characters and still terminates it, so a longer line would come
  // back shortened. The longest punch line built here has 87 characters and its line end.
  char line[400];
  va_list args;
  va_start(args, layout);
  std::vsnprintf(line, sizeof line, layout, args);
  va_end(args);
  return line;
}

// Line n (0-based) of a text.
std::string nth_line(const std::string& text, int n) {
  // Asking for a line past the end of a text that ends with a newline gives an empty string, so
  // the caller's comparison fails with a readable message.
  std::istringstream in(text);
  std::string line;
  for (int k = 0; k <= n; ++k) std::getline(in, line);
  return line;
}

// Node ids 101, 102 ... of an element in its own node order.
std::vector<int> local_ids(int count) {
  std::vector<int> ids;
  for (int k = 0; k < count; ++k) ids.push_back(101 + k);
  return ids;
}

// A marker is the element id in base 36, right-aligned in six columns: 1295 = 35 x 36 + 35 gives
// "ZZ" and 1296 = 36 x 36 gives "100". The largest 32-bit int, 2147483647, takes all six columns.
TEST(NastranPostFile, ContinuationMarkersAndSmallFieldReals) {
  const std::pair<long long, const char*> markers[] = {
      {0, "      "},    {1, "     1"},    {35, "     Z"},         {36, "    10"},
      {1295, "    ZZ"}, {1296, "   100"}, {2147483647, "ZIK0ZJ"}, {1000000 + 7, "  LFLZ"}};
  for (const auto& [id, expected] : markers) {
    char marker[8];
    VX_NASTRAN_PostFileType::ContinuationMarker(id, marker);
    EXPECT_STREQ(marker, expected) << id;
  }
  // "%8.5f" wherever it takes eight columns and keeps the value as closely as any form;
  // fewer decimals, or the exponent form without the letter, beyond. A small coordinate
  // keeps its significant digits.
  const std::pair<double, const char*> reals[] = {
      {0.5, " 0.50000"},       {-9.999994, "-9.99999"},    {99.999994, "99.99999"},
      {-9.999996, "-10.0000"}, {99.999996, "100.0000"},    {-10.0, "-10.0000"},
      {100.0, "100.0000"},     {-123.25, "-123.250"},      {1234567.0, "1.2346+6"},
      {123456.75, "123456.8"}, {-1234567.0, "-1.235+6"},   {12345678.0, "1.2346+7"},
      {-1.0e100, "-1.0+100"},  {1.0e-7, "1.0000-7"},       {-2.5e-6, "-2.500-6"},
      {0.0125, " 0.01250"},    {-0.000136667, "-1.367-4"}, {0.0123456, "1.2346-2"}};
  // Rounding decides the form: -9.999994 fits as "-9.99999", but -9.999996 rounds to "-10.00000",
  // nine columns, and loses a decimal. 0.0123456 would be 0.01235 in fixed form, so the closer
  // 1.2346-2 is taken, while 0.0125 is exact with five decimals and stays fixed. A three-digit
  // exponent costs mantissa digits, as in "-1.0+100".
  for (const auto& [value, expected] : reals) {
    char field[16];
    VX_NASTRAN_PostFileType::FormatSmallReal(value, field);
    EXPECT_STREQ(field, expected) << value;
  }
  // Read back as a small field, every value keeps four significant digits at least.
  for (double value : {-0.000136667, 3.3333333e-5, -7.7777777e-9, 0.031234567, 6.0221e23}) {
    // The buffer is wider than the eight-column field, so a field that is too long shows up in the
    // length check below.
    char field[16];
    VX_NASTRAN_PostFileType::FormatSmallReal(value, field);
    EXPECT_EQ(std::strlen(field), 8u) << field;
    // Half a unit of the fourth digit is at most 5e-4 of the value. -0.000136667 comes back as
    // -1.367e-4, off by 3.3e-8 where 6.8e-8 is allowed.
    EXPECT_NEAR(parse_fixed_field_real(field), value, 5e-4 * std::fabs(value)) << field;
  }
}

TEST(NastranPostFile, BulkDataCards) {
  CapturedStream out;
  FILE* s = out.Stream();
  // This one object writes both the small-field and the large-field cards below, so it has to look
  // up the width when it writes, not when it is made.
  VX_NASTRAN_PostFileType type(vxtest::test_post_file_card());
  {
    PostFileCard card(3, 0);
    // BEGIN BULK appears once, ahead of the first GRID. Ending the node block and beginning the
    // element block add no text in this format.
    type.BeginNodeBlock(s);
    const double a[3] = {0.25, -12.5, 150.0};
    type.WriteNode(s, 7, a);
    type.EndNodeBlock(s);
    type.BeginElementBlock(s);
    const std::vector<int> prism = local_ids(6);
    // Id 1295 is chosen for its marker ZZ. The property 3 goes into the second field; the 0.5 and
    // the last argument 7 leave no trace on the card.
    type.WriteSolidElement(s, 1295, PRISM_N6E9::Instance(), prism.data(), 3, 0.5, 7);
    const std::vector<int> brick = local_ids(20);
    type.WriteSolidElement(s, 7, HEXA_N20E12::Instance(), brick.data(), 4, 0.5, 7);
    const std::vector<int> tetra = local_ids(10);
    // Ten ids are passed, but the four-node type takes just the first four, so its card needs no
    // continuation.
    type.WriteSolidElement(s, 0, TETRA_N4E6::Instance(), tetra.data(), 2, 0.5, 7);
    // The mid-side nodes are reordered: 108, fourth among the element's own mid-side nodes, goes
    // second because it lies on edge 2-3. Six ids fit on the first line, the other four follow the
    // marker of id 36, "10".
    type.WriteSolidElement(s, 36, TETRA_N10E6::Instance(), tetra.data(), 2, 0.5, 7);
    type.WriteFacetElement(s, 1000001, TRIANGLE_N3E3::Instance(), tetra.data(), 10000);
    const int ends[2] = {31, 32};
    type.WriteLineElement(s, 9, ends, 6);
    // The same call ends an element block as well as a node block.
    type.EndNodeBlock(s);
  }
  {
    PostFileCard card(3, 1);
    // With the second card argument 1 the node takes the GRID* form: sixteen-column fields, two
    // coordinates on the first line and the third on the "*" line.
    const double b[3] = {1.0, -2.0, 1.0e-3};
    type.WriteNode(s, 8, b);
    type.WriteEndData(s);
  }
  // Fields are told apart by column, not by blanks: -12.5000 and 150.0000 each fill their eight
  // columns and touch.
  EXPECT_EQ(out.Text(),
            "BEGIN BULK\n"
            "GRID           7       0 0.25000-12.5000150.0000       0       0\n"
            // The prism ends its first line with the continuation, then a marker-only line.
            "CPENTA      1295       3     101     102     103     104     105     106+E    ZZ\n"
            "+E    ZZ\n"
            // Corners, then the mid-side nodes of the bottom face, the vertical edges and
            // the top face.
            "CHEXA          7       4     101     102     103     104     105     106+E     7\n"
            "+E     7     107     108     109     116     110     113     117     118+E     7\n"
            "+E     7     119     120     112     115     111     114\n"
            "CTETRA         0       2     101     102     103     104\n"
            // Mid-side nodes 1-2, 2-3, 3-1, 1-4, 2-4, 3-4.
            "CTETRA        36       2     101     102     103     104     105     108+E    10\n"
            "+E    10     106     107     110     109\n"
            "CTRIA3   1000001   10000     101     102     103\n"
            "CBAR           9       6      31      32\n"
            "GRID*                  8               0   1.0000000e+00  -2.0000000e+00\n"
            "*          1.0000000e-03               0\n"
            "ENDDATA\n");
}

// One result as the writers make it: title, element block, node block.
std::string write_result(VX_PostFileType& type, int kind, bool displacement) {
  CapturedStream out;
  FILE* s = out.Stream();
  // The counts match the blocks below: four values for an element, three for a node.
  type.BeginResult(4, 3);
  // This has to come before the first line is written, since punch_result gives the title line
  // number 1.
  type.ResetRecordCount();
  type.WriteStepTitle(s, 2, kind, 0.125);
  const double values[4] = {1.0, -2.0, 0.5, 4.0};
  type.BeginElementResults(s, 2, kind, 0.125, "ELEMENT - BX, BY, BZ, |B|", 4);
  // Four values do not fit the three columns of a punch line, so this record also exercises the
  // -CONT- line. HyperView puts all four on one line.
  type.WriteElementValues(s, 5, 4, values, 8);
  type.EndResultBlock(s);
  if (displacement) {
    // The kind is post_displacement whatever kind the caller passed, and WriteDisplacement takes
    // no count: it writes the first three of the four values.
    type.BeginDisplacementResults(s, 2, post_displacement, 0.125, "NODE - DX, DY, DZ", 3);
    type.WriteDisplacement(s, 6, values);
  } else {
    // The node result of a quantity has the kind right after its element result, as HyperView's
    // table shows: 3 is B-elem and 4 is B-node.
    type.BeginNodeResults(s, 2, kind + 1, 0.125, "NODE - BX, BY, BZ", 3);
    // The array holds a fourth value, 4.0, which must not reach the file because the count is 3.
    type.WriteNodeValues(s, 6, 3, values);
  }
  type.EndResultBlock(s);
  // For the formats compared through this helper the flush adds nothing: the expected texts end
  // with the node block's last line.
  type.FlushResult(s, 2, "BMAG", 20, 0, 0.125);
  return out.Text();
}

// The punch lines of write_result, numbered from 1.
std::string punch_result(const char* elementTitle, bool displacement) {
  // The label has 13 characters, the time 13 and the padding 46, which makes 72 columns; the
  // eight-column line number then ends at column 80.
  const std::string time = format("$TIME STEP = %13.5e%46s", 0.125, " ");
  // Each statement below raises the counter once, so a line added or removed in the middle
  // renumbers all lines after it.
  long line = 0;
  std::string text;
  // The padding is fixed at 32 blanks, so the number moves with the title: it starts after column
  // 72 for the 40-character ABAQUS title and after column 79 for the 47-character NASTRAN one.
  text += format("%s%32s%8ld\n", elementTitle, " ", ++line);
  text += format("%-72s%8ld\n", "$SUBTITLE = ELEMENT - BX, BY, BZ, |B|", ++line);
  text += format("$LABEL%66s%8ld\n", " ", ++line);
  // This label belongs to the flux density, so the function serves that kind alone; other labels
  // are checked one by one in the test below.
  text += format("%s%48s%8ld\n", "$MAGNETIC               ", " ", ++line);
  text += format("$REAL OUTPUT%60s%8ld\n", " ", ++line);
  text += format("$SUBCASE ID = 1%57s%8ld\n", " ", ++line);
  text += format("$ELEMENT TYPE = %d%55s%8ld\n", 0, " ", ++line);
  text += format("%s%8ld\n", time.c_str(), ++line);
  // A count of 4: the fourth value and two zeros on the -CONT- line.
  text += format("%12d%12s%16.5e%16.5e%16.5e%8ld\n", 5, "G", 1.0, -2.0, 0.5, ++line);
  text += format("-CONT-                  %16.5e%16.5e%16.5e%8ld\n", 4.0, 0.0, 0.0, ++line);
  if (displacement) {
    text += format("%-72s%8ld\n", "$TITLE NODE - DX, DY, DZ", ++line);
    text += format("$SUBTITLE%63s%8ld\n", " ", ++line);
    text += format("$LABEL%63s%8ld\n", " ", ++line);
    text += format("$REAL OUTPUT%60s%8ld\n", " ", ++line);
    text += format("$SUBCASE ID = 1%57s%8ld\n", " ", ++line);
    text += format("$DISPLACEMENT           %48s%8ld\n", " ", ++line);
  } else {
    text += format("$TITLE = MAGNETIC ANALYSIS BY VORIXFIELD%32s%8ld\n", " ", ++line);
    text += format("%-72s%8ld\n", "$SUBTITLE = NODE - BX, BY, BZ", ++line);
    // The paddings differ from those of the element block: 63 blanks here against 66 there, and
    // none after the label on the next line. The comparison is byte for byte, so the two headers
    // cannot share their lines.
    text += format("$LABEL%63s%8ld\n", " ", ++line);
    text += format("%s%8ld\n", "$MAGNETIC               ", ++line);
    text += format("$REAL OUTPUT%60s%8ld\n", " ", ++line);
    text += format("$SUBCASE ID = 1%57s%8ld\n", " ", ++line);
    text += format("%s%8ld\n", time.c_str(), ++line);
  }
  text += format("%12d%12s%16.5e%16.5e%16.5e%8ld\n", 6, "G", 1.0, -2.0, 0.5, ++line);
  // A count of 3 still gets its continuation line, filled with three zeros.
  text += format("-CONT-                  %16.5e%16.5e%16.5e%8ld\n", 0.0, 0.0, 0.0, ++line);
  return text;
}

// The line counter runs through every header and value line of a result and restarts
// with the next; NASTRAN and ABAQUS differ only in the element block's title.
TEST(NastranPostFile, PunchResultsNumberTheirLines) {
  PostFileCard card(3, 0);
  VX_NASTRAN_PostFileType nastran(vxtest::test_post_file_card());
  VX_ABAQUS_PostFileType abaqus(vxtest::test_post_file_card());
  const char* nastranTitle = "$TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD";
  const char* abaqusTitle = "$TITLE = MAGNETIC ANALYSIS BY VORIXFIELD";
  // The second round reuses the same two objects, so a line number or other state left over from
  // the first would show. ABAQUS writes the node block in round 0 and the displacement block in
  // round 1.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(write_result(nastran, post_flux_density_element, false),
              punch_result(nastranTitle, false));
    EXPECT_EQ(write_result(abaqus, post_flux_density_element, round == 1),
              punch_result(abaqusTitle, round == 1));
  }
  EXPECT_EQ(write_result(nastran, post_flux_density_element, true),
            punch_result(nastranTitle, true));
  // The labels of the kinds: 24 columns, none for 15 and 16, "$" for any other.
  const std::pair<int, const char*> labels[] = {
      {1, "$CURRENT                "},  {5, "$MAGNETIZATION          "},
      {6, "$LORENTZ FORCE          "},  {8, "$NODAL FORCE            "},
      {11, "$SURFACE CURRENT        "}, {13, "$HEAT                   "},
      {14, "$SURFACE HEAT           "}, {15, ""},
      {17, "$ELECTRIC               "}, {19, "$IRON_LOSS              "},
      {23, "$                       "}};
  for (const auto& [kind, label] : labels) {
    const std::string text = write_result(nastran, kind, false);
    // The label is the fourth line of the element block. Its 48 blanks do not depend on the
    // label's length, so kinds without a label give 48 blanks and the number.
    EXPECT_EQ(nth_line(text, 3), format("%s%48s%8d", label, " ", 4)) << kind;
  }
}

TEST(HyperviewPostFile, HeaderResultTypesAndValueLines) {
  VX_HYPERVIEW_PostFileType type(vxtest::test_post_file_card());
  {
    CapturedStream out;
    type.WriteSingleFileHeader(out.Stream());
    type.WriteEndData(out.Stream());
    EXPECT_EQ(out.Text(),
              "ALTAIR ASCII FILE\n$TITLE   = $TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD\n"
              "$SUBCASE = 1\tSubcase 1\n");
  }
  // The index is the result kind. Kinds 13 and 14 share their line, and 15 and 16 give an empty
  // string without even a line end, unlike kind 0.
  const char* lines[20] = {
      "$RESULT_TYPE = \n",
      "$RESULT_TYPE = J-elem(v), J-elem-abs(s), Q-elem(s)\n",
      "$RESULT_TYPE = J-node(v), J-node-abs(s), Q-node(s)\n",
      "$RESULT_TYPE = B-elem(v), B-elem-abs(s)\n",
      "$RESULT_TYPE = B-node(v), B-node-abs(s), FLUX(s)\n",
      "$RESULT_TYPE = M-elem(v), M-elem-abs(s)\n",
      "$RESULT_TYPE = JXB_F-elem(v), JXB_F-elem-abs(s)\n",
      "$RESULT_TYPE = JXB_F-node(v), JXB_F-node-abs(s)\n",
      "$RESULT_TYPE = NODAL_F-elem(v), NODAL_F-elem-abs(s)\n",
      "$RESULT_TYPE = NODAL_F-node(v), NODAL_F-node-abs(s)\n",
      "$RESULT_TYPE = DISP(v)(Anim Source)\n",
      "$RESULT_TYPE = J-elem(v), J-elem-abs(s)\n",
      "$RESULT_TYPE = J-node(v), J-node-abs(s)\n",
      "$RESULT_TYPE = Q-elem(s), Q*V-elem-abs(s)\n",
      "$RESULT_TYPE = Q-elem(s), Q*V-elem-abs(s)\n",
      "",
      "",
      "$RESULT_TYPE = E-elem(v), E-elem-abs(s)\n",
      "$RESULT_TYPE = E-node(v), E-node-abs(s), PHI(s)\n",
      "$RESULT_TYPE = Q_J-elem(s), Q_H-elem(s), Q_J-elem-dens(s), Q_H-elem-dens(s)\n"};
  for (int kind = 0; kind < 20; ++kind) {
    EXPECT_STREQ(VX_HYPERVIEW_PostFileType::ResultTypeLine(kind), lines[kind]) << kind;
  }
  // The first kind past the table falls back to the line of kind 0.
  EXPECT_STREQ(VX_HYPERVIEW_PostFileType::ResultTypeLine(20), lines[0]);
  {
    PostFileCard card(8, 0);
    // The time is repeated in each block, and the second block takes the displacement line, entry
    // 10, rather than entry 2 of the following kind.
    EXPECT_EQ(write_result(type, post_current_element, true),
              "$BINDING = ELEMENT\n$COLUMN_INFO = ENTITY_ID\n" + std::string(lines[1]) +
                  format("$TIME = %12.3e\n", 0.125) +
                  format("%8d %14.5e%14.5e%14.5e%14.5e\n", 5, 1.0, -2.0, 0.5, 4.0) +
                  "$BINDING = NODE\n$COLUMN_INFO = ENTITY_ID\n" + lines[10] +
                  format("$TIME = %12.3e\n", 0.125) +
                  format("%8d %14.5e%14.5e%14.5e\n", 6, 1.0, -2.0, 0.5));
  }
  {
    // The same type object now writes eight decimals in the values and nine in the time, as the
    // new card asks.
    PostFileCard card(8, 1);
    EXPECT_EQ(write_result(type, post_flux_density_element, false),
              "$BINDING = ELEMENT\n$COLUMN_INFO = ENTITY_ID\n" + std::string(lines[3]) +
                  format("$TIME = %18.9e\n", 0.125) +
                  format("%8d %17.8e%17.8e%17.8e%17.8e\n", 5, 1.0, -2.0, 0.5, 4.0) +
                  "$BINDING = NODE\n$COLUMN_INFO = ENTITY_ID\n" + lines[4] +
                  format("$TIME = %18.9e\n", 0.125) +
                  format("%8d %17.8e%17.8e%17.8e\n", 6, 1.0, -2.0, 0.5));
    // A line with no values is written.
    CapturedStream out;
    // With a count of 0 the null pointer is not read; the id and the blank after it remain.
    type.WriteNodeValues(out.Stream(), 12, 0, nullptr);
    type.EndResultBlock(out.Stream());
    EXPECT_EQ(out.Text(), "      12 \n");
  }
}

// A set header whenever the element code changes (not the property); C3D20 records
// with the id and 15 node ids on the first line; facets and lines keep their own
// remembered code and property.
TEST(AbaqusPostFile, KeywordsAndElementRecords) {
  CapturedStream out;
  FILE* s = out.Stream();
  VX_ABAQUS_PostFileType type(vxtest::test_post_file_card());
  PostFileCard card(7, 0);
  type.WriteHeader(s);
  type.BeginNodeBlock(s);
  const double a[3] = {0.25, -12.5, 150.0};
  type.WriteNode(s, 7, a);
  type.EndNodeBlock(s);
  type.BeginElementBlock(s);
  const std::vector<int> ids = local_ids(20);
  type.WriteSolidElement(s, 1, HEXA_N8E12::Instance(), ids.data(), 1, 0.0, 7);
  // Property 2 starts no new set: the element type is still C3D8, so this record stays under
  // ELSET=P1.
  type.WriteSolidElement(s, 2, HEXA_N8E12::Instance(), ids.data(), 2, 0.0, 7);
  type.WriteSolidElement(s, 3, TETRA_N4E6::Instance(), ids.data(), 2, 0.0, 7);
  // Just the last element code is remembered, so coming back to C3D8 after a tetrahedron writes
  // the header again, now with P3.
  type.WriteSolidElement(s, 4, HEXA_N8E12::Instance(), ids.data(), 3, 0.0, 7);
  // The order differs from NASTRAN's CHEXA: here the top-face nodes 112, 115, 111, 114 precede
  // those of the vertical edges, 117 to 120.
  type.WriteSolidElement(s, 5, HEXA_N20E12::Instance(), ids.data(), 3, 0.0, 7);
  type.WriteSolidElement(s, 6, TETRA_N10E6::Instance(), ids.data(), 3, 0.0, 7);
  type.WriteFacetElement(s, 7, TRIANGLE_N3E3::Instance(), ids.data(), 10000);
  // Like the solids, a facet of unchanged type stays in the current set, P10000, although its
  // property is 10001.
  type.WriteFacetElement(s, 8, TRIANGLE_N3E3::Instance(), ids.data(), 10001);
  const int ends[2] = {31, 32};
  type.WriteLineElement(s, 9, ends, 6);
  type.WriteLineElement(s, 10, ends, 6);
  // For line elements a change of property does start a new set: the type is B31 as before, yet
  // ELSET=P0 gets its header.
  type.WriteLineElement(s, 11, ends, 0);
  type.EndNodeBlock(s);
  {
    PostFileCard wide(7, 1);
    // Without BeginNodeBlock the node line comes with no *NODE keyword before it.
    type.WriteNode(s, 8, a);
    type.EndNodeBlock(s);
  }
  EXPECT_EQ(out.Text(),
            "**\n*NODE, NSET=GLOBAL\n"
            "       7,  2.50000e-01, -1.25000e+01,  1.50000e+02\n"
            "*ELEMENT, TYPE=C3D8, ELSET=P1\n"
            "       1,     101,     102,     103,     104,     105,     106,     107,     108\n"
            "       2,     101,     102,     103,     104,     105,     106,     107,     108\n"
            "*ELEMENT, TYPE=C3D4, ELSET=P2\n"
            "       3,     101,     102,     103,     104\n"
            "*ELEMENT, TYPE=C3D8, ELSET=P3\n"
            "       4,     101,     102,     103,     104,     105,     106,     107,     108\n"
            "*ELEMENT, TYPE=C3D20, ELSET=P3\n"
            "       5,     101,     102,     103,     104,     105,     106,     107,     108,"
            "     109,     116,     110,     113,     112,     115,     111,\n"
            "     114,     117,     118,     119,     120\n"
            "*ELEMENT, TYPE=C3D10, ELSET=P3\n"
            "       6,     101,     102,     103,     104,     105,     108,     106,     107,"
            "     110,     109\n"
            "*ELEMENT, TYPE=S3R, ELSET=P10000\n"
            "       7,     101,     102,     103\n"
            "       8,     101,     102,     103\n"
            "*ELEMENT, TYPE=B31, ELSET=P6\n"
            "       9,      31,      32\n"
            "      10,      31,      32\n"
            "*ELEMENT, TYPE=B31, ELSET=P0\n"
            "      11,      31,      32\n"
            "       8,  2.50000000e-01, -1.25000000e+01,  1.50000000e+02\n");
}

// Every element kind gets its own name in both formats: the NASTRAN card and the ABAQUS
// element type; pyramids go out as the wedges of their order.
TEST(ForeignElementNames, EveryElementKindIsNamed) {
  PostFileCard card(3, 0);
  struct Case {
    // In each case exactly one of the two element pointers is set, and it decides which write call
    // is made.
    const VX_SolidElementType* solid;
    const VX_FacetElementType* facet;
    const char* card;
    const char* abaqus;
  };
  const Case cases[] = {
      {nullptr, TRIANGLE_N3E3::Instance(), "CTRIA3", "S3R"},
      {nullptr, QUAD_N4E4::Instance(), "CQUAD4", "S4"},
      {nullptr, TRIANGLE_N6E3::Instance(), "CTRIA6", "STRI65"},
      {nullptr, QUAD_N8E4::Instance(), "CQUAD8", "S8R"},
      {TETRA_N4E6::Instance(), nullptr, "CTETRA", "C3D4"},
      {PRISM_N6E9::Instance(), nullptr, "CPENTA", "C3D6"},
      {PYRAMID_N5E8::Instance(), nullptr, "CPENTA", "C3D6"},
      {HEXA_N8E12::Instance(), nullptr, "CHEXA", "C3D8"},
      {TETRA_N10E6::Instance(), nullptr, "CTETRA", "C3D10"},
      {PRISM_N15E9::Instance(), nullptr, "CPENTA", "C3D15"},
      {PYRAMID_N13E8::Instance(), nullptr, "CPENTA", "C3D15"},
      {HEXA_N20E12::Instance(), nullptr, "CHEXA", "C3D20"},
  };
  const std::vector<int> ids = local_ids(20);
  for (const Case& c : cases) {
    // The first line of the element's record in a fresh file of the type.
    const auto first_line = [&c, &ids](VX_PostFileType&& type) {
      // Each call gets a new type object because the ABAQUS type remembers the last element code.
      // A shared one would write no header for the pyramid after the prism, both being C3D6, and
      // the first line would be the record.
      CapturedStream out;
      if (c.solid) type.WriteSolidElement(out.Stream(), 1, c.solid, ids.data(), 2, 0.0, 7);
      if (c.facet) type.WriteFacetElement(out.Stream(), 1, c.facet, ids.data(), 2);
      type.EndNodeBlock(out.Stream());
      return nth_line(out.Text(), 0);
    };
    // The card name is compared together with its padding to eight columns, so a longer name with
    // the right beginning fails too.
    EXPECT_EQ(first_line(VX_NASTRAN_PostFileType(vxtest::test_post_file_card())).substr(0, 8),
              format("%-8s", c.card));
    EXPECT_EQ(first_line(VX_ABAQUS_PostFileType(vxtest::test_post_file_card())),
              format("*ELEMENT, TYPE=%s, ELSET=P2", c.abaqus));
  }
}

// Nodes, the step title, node results and displacements leave no text in this format; the calls
// are made to prove that.
TEST(ProstarPostFile, ElementTablesOnly) {
  CapturedStream out;
  FILE* s = out.Stream();
  VX_PROSTAR_PostFileType type(vxtest::test_post_file_card());
  PostFileCard card(11, 0);
  type.BeginNodeBlock(s);
  const double xyz[3] = {1.0, 2.0, 3.0};
  type.WriteNode(s, 1, xyz);
  type.WriteStepTitle(s, 1, 3, 0.5);
  // The START line takes the time, the count and the title from this call; the step and the kind
  // do not appear.
  type.BeginElementResults(s, 1, 3, 0.5, "ELEMENT - BX, BY, BZ, |B|", 2);
  const double values[2] = {0.5, 1.0e-12};
  type.WriteElementValues(s, 42, 2, values, 8);
  // The count rules, not the pointer: with 0 the line holds the id and a blank although values are
  // passed.
  type.WriteElementValues(s, 43, 0, values, 8);
  type.EndResultBlock(s);
  type.BeginNodeResults(s, 1, 4, 0.5, "NODE - BX, BY, BZ, |B|", 2);
  type.WriteNodeValues(s, 1, 2, values);
  type.WriteDisplacement(s, 1, xyz);
  type.FlushResult(s, 1, "BMAG", 20, 0, 0.5);
  // 0.5 in fixed and 1e-12 in exponent notation, each 16 columns and a blank.
  EXPECT_EQ(out.Text(), "START " + std::string(13, ' ') + "0.5    2 ELEMENT - BX, BY, BZ, |B|\n" +
                            "       42 " + std::string(13, ' ') + "0.5 " + std::string(11, ' ') +
                            "1E-12 \n       43 \n");
}

}  // namespace
