/*
 * Checks the conversion of I-DEAS, NASTRAN, ABAQUS, Mirvo, Pelto and FEMAP mesh files into the
 * native GRID/CONC text. The tests build small column-exact inputs with the text helpers, hand
 * them to a converter directly or through the driver, and compare the native text, the returned
 * status and line, the warnings in the check stream, or the job stop that is thrown. A recording
 * converter takes the real one's place where the driver itself is tested. The recorder's data and
 * check_stream are global, so the fixture clears them around a test. Several tests go on to the
 * native reader, which shows that ids, node order and the reported line numbers hold from end to
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PostMeshFixture.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "postfile/mesh/VX_FemapMeshWriter.h"
#include "postfile/types/VX_FEMAP_PostFileType.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

namespace {

// What the recording converter was handed, and the failure it reports.
struct ConverterCall {
  std::string input;
  std::string output;
  // Lets a test tell that the driver ran the converter once for a file, or, where the count stays
  // 0, that the mesh loading went past the driver altogether.
  int calls = 0;
  // This and the line below are set by a test before the conversion and handed back by the
  // recorder, while the members above are filled by it. The defaults 0 and "" stand for a
  // conversion that succeeds. The line is held as a bare pointer, so it has to outlive the call;
  // the tests give it string literals.
  int status = 0;
  const char* line = "";
};
// Global because a converter is a plain function pointer that can carry no state of its own. SetUp
// replaces it with a fresh value, so a status or a count set by one test does not reach the next.
ConverterCall recorded;

// Writes the output as a converter does (a relative name is a run file), so that the
// driver has a file to put in place.
void record_conversion(const char* input, const char* output, int* status, char* line,
                       const VX_NoryxLayout&, VX_ConvertedMeshOrigin&) {
  ++recorded.calls;
  recorded.input = input;
  recorded.output = output;
  // A name that begins with "/" is taken as it is, and any other is put behind run_directory
  // without a separator, so run_directory has to end with one. The output "COIL_geom.partial" thus
  // lands in the run directory, and an output that already carries the full path is not given the
  // directory twice.
  const std::string path = output[0] == '/' ? output : run_directory + output;
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs("converted\n", file);
    std::fclose(file);
  }
  *status = recorded.status;
  // The bound is the length of the line buffer that a converter is given, the same 108 characters
  // as the fixture's own buffer. A longer text would be cut and still be terminated.
  std::snprintf(line, 108, "%s", recorded.line);
}

class MeshConversionTest : public vxtest::PostMeshFixture {
 protected:
  void SetUp() override {
    PostMeshFixture::SetUp();
    // The reset comes at the start of a test and not at its end, so it holds even when the test
    // before it was left early by a failed assertion.
    recorded = ConverterCall();
  }
  void TearDown() override {
    // The tests point check_stream at a CapturedStream that is local to the test body and is
    // already destroyed when TearDown runs. The pointer has to be cleared before the base class
    // tears down, or output written from there would go to a dead stream.
    check_stream = nullptr;
    PostMeshFixture::TearDown();
  }
  // Chooses the format of the code and puts the recorder in place of its converter.
  void Record(int code) {
    // The code has to stand in both places: the settings are what the mesh loading looks at, and
    // the conversion record is what the driver works from. The recorder is put in last because
    // set_mesh_conversion fills the record for the format, its converter included, and would
    // overwrite it.
    settings.inputMeshFile = code;
    set_mesh_conversion(conversion, code, 0);
    conversion.converter = &record_conversion;
  }
  // Converts the text as the file "in" into "out" and returns the native text.
  std::string Convert(MeshConverter converter, const std::string& text) {
    dir.Write("in", text);
    // Preset to a value that no test expects, so that a converter which returns without setting
    // its status fails the comparison with 0 or 1 instead of passing on what an earlier call left.
    // The line is emptied for the same reason.
    status = -1;
    line[0] = '\0';
    // Calls the converter without the driver, so the output goes straight to "out" with no pending
    // file in between, and messages name the input plainly as "in". When the converter stops the
    // job the exception passes through here and the native text is not read.
    converter("in", "out", &status, line, vxtest::test_noryx_layout(), origin);
    return dir.Read("out");
  }

  MeshConversionRecord conversion;
  VX_MeshSettings settings;
  // Where the records of the converted files come from.
  VX_ConvertedMeshOrigin origin;
  int status = -1;
  // Receives the input line that a failed conversion hands back. Its length has to stay the same
  // as the bound the recorder writes with. Many tests also stream it into their failure message,
  // which shows the offending line when a status is not the expected one.
  char line[108] = "";
};

// The names the driver hands over: extension and run directory by the code, the base
// names of the mesh files as the mesh loading forms them ("@" stands for the run
// directory). The converter writes a pending file beside the native one (".partial"),
// which the driver puts in the native file's place.
TEST_F(MeshConversionTest, DriverHandsTheConverterTheNamesOfItsFormat) {
  struct Case {
    int code;
    // The native file's name without an extension, as the mesh loading forms it. The driver
    // derives both other names from it: the input by adding the extension of the format, the
    // output by adding ".partial".
    std::string base;
    std::string input;
    std::string output;
  };
  // The codes 4 and 6 get the run directory in front of both names, while 7, 3 and 1 get relative
  // ones. Two of the base names come from mesh_file_name, so its suffix is covered as well:
  // "rotor_mesh" with code 3 and true becomes "rotor_mesh2D3", whose input is then
  // "rotor_mesh2D3.nas".
  const Case cases[] = {
      {7, "COIL_geom", "COIL_geom.inp", "COIL_geom.partial"},
      {4, "pre_geom", "@pre_geom.pto", "@pre_geom.partial"},
      {6, "pre_geom", "@pre_geom.mvo", "@pre_geom.partial"},
      {3, mesh_file_name("rotor_mesh", 3, true), "rotor_mesh2D3.nas", "rotor_mesh2D3.partial"},
      {1, mesh_file_name("pre_geom", 1, false), "pre_geom.ids", "pre_geom.partial"},
  };
  // The run directory is known at run time, so the table marks its place and this puts it in. For
  // "@pre_geom.pto" the first character is replaced and "pre_geom.pto" stays behind the directory;
  // a name without the mark comes back unchanged.
  const auto named = [](std::string text) {
    if (text[0] == '@') text.replace(0, 1, run_directory);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Record(c.code);
    // A native file of that name is there beforehand, so the test also shows that the driver
    // replaces an existing file and does not stop at it or add to it.
    dir.Write(c.base, "the user's mesh\n");
    // The recorder outlives one turn of the loop, so its count is set back for each case;
    // otherwise the second case would already see 2 calls.
    recorded.calls = 0;
    convert_mesh_file(conversion, c.base.c_str(), origin);
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.input, named(c.input));
    EXPECT_EQ(recorded.output, named(c.output));
    // The content has to be the recorder's text, which proves that the pending file took the place
    // of the earlier mesh. The check after it shows that the pending file was moved and not
    // copied.
    EXPECT_EQ(dir.Read(c.base), "converted\n");
    EXPECT_FALSE(dir.Exists(c.base + ".partial"));
  }
}

// Without a converter: nothing to convert for the box division (0) and the native
// format (2).
TEST_F(MeshConversionTest, DriverWithoutConverterConvertsNothing) {
  for (int code : {0, 2}) {
    settings.inputMeshFile = code;
    // A fresh record per code makes sure that nothing chosen for the code before it is still there
    // when set_mesh_conversion leaves a code without a converter.
    conversion = MeshConversionRecord();
    set_mesh_conversion(conversion, code, 0);
    convert_mesh_file(conversion, "B_integ_mesh", origin);
    EXPECT_FALSE(dir.Exists("B_integ_mesh"));
  }
}

// A failed conversion names the file and the line in "stderr" and stops with code 1,
// leaving the native file of that name as it was and nothing of the conversion.
TEST_F(MeshConversionTest, DriverReportsAFailedConversion) {
  Record(7);
  recorded.status = 1;
  // The recorder copies this text into the driver's line buffer, and the driver prints it after
  // "** CARD **". The blanks inside it are kept, which is why the pattern below has five of them
  // between M2 and 9.
  recorded.line = "+M2     9";
  dir.Write("COIL_geom", "the user's mesh\n");
  // The first number is the exit code of the stop and the text after it a regular expression,
  // hence the escaped asterisks and plus sign. Anchors at both ends make it the whole message, so
  // an additional line would fail the test too.
  EXPECT_STOP(convert_mesh_file(conversion, "COIL_geom", origin), 1,
              "^\\*\\*\\*\\* Error in File COIL_geom near data \\*\\*\\*\\*\n"
              "\\*\\* CARD \\*\\* \\+M2     9\n$");
  // The recorder did write its output before it reported the failure. The earlier mesh survives
  // because that output went to the pending file, which the driver removes instead of moving it
  // into place.
  EXPECT_EQ(dir.Read("COIL_geom"), "the user's mesh\n");
  EXPECT_FALSE(dir.Exists("COIL_geom.partial"));
}

// INPUT_MESH_FILE 2 reads the native file as it is, without the driver.
TEST_F(MeshConversionTest, NativeMeshFilesAreNotConverted) {
  settings.inputMeshFile = 2;
  // set_mesh_conversion is left out here and the recorder is planted by hand, so any call of the
  // converter would show up in the count checked at the end.
  conversion.converter = &record_conversion;
  // Four nodes and one element in the native form: a node block closed by -1, then an entry with
  // element id 1, type 304, property 1 and its four node ids, closed by -1 again. The blanks and
  // line breaks are free, with no fixed columns needed.
  dir.Write("pre_geom",
            "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n      -1\nCONC\n1 304 1 1 2 3 4\n"
            "      -1\n");
  vxtest::FakeMeshPreprocessing input;
  const std::unique_ptr<VX_Mesh> mesh = make_domain_mesh(0, input, nullptr, settings, conversion,
                                                           VX_DeformationInput{});
  EXPECT_EQ(mesh->solids->Count(), 1);
  EXPECT_EQ(recorded.calls, 0);
}

// Column-exact lines of the universal file.
std::string ideas_node15(int id, const char* x, const char* y, const char* z) {
  // Makes a node record of dataset 15: four whole numbers of 10 columns, then three coordinates of
  // 13, which is 79 columns and fits the buffer. The coordinates come in as text and not as
  // numbers, so that a test can give forms that printf does not write, such as "1.50000D+00" with
  // a D exponent.
  char line[100];
  std::snprintf(line, sizeof line, "%10d%10d%10d%10d%13s%13s%13s\n", id, 0, 0, 1, x, y, z);
  return line;
}
std::string ideas_record(int id, int descriptor, int property, int nodes) {
  // Makes the first line of an element record, six numbers of 10 columns each. The FE descriptor
  // stands in columns 11-20, the material that becomes the property in columns 31-40, and the node
  // count in columns 51-60; the error tests quote these columns. The constants 1 and 7 fill fields
  // that do not show in the native text.
  char line[100];
  std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d\n", id, descriptor, 1, property, 7,
                nodes);
  return line;
}
std::string ideas_ids(std::initializer_list<int> ids) {
  std::string text;
  int k = 0;
  for (int id : ids) {
    char field[16];
    std::snprintf(field, sizeof field, "%10d", id);
    text += field;
    // Eight ids fill a line of 80 columns, so 20 ids come out as lines of 8, 8 and 4. The check
    // after the loop closes a line that is partly filled; for exactly 8 or 16 ids it adds nothing,
    // since an additional empty line would be read as part of the dataset.
    if (++k % 8 == 0) text += "\n";
  }
  if (k % 8 != 0) text += "\n";
  return text;
}
// The same line opens and closes a dataset, so where one dataset follows another the tests write
// it twice in a row.
const std::string delimiter = "    -1\n";
// The coordinates of an I-DEAS node at the origin, in their three fields of 25 columns.
const std::string ideasOrigin =
    std::string(22, ' ') + "0.0" + std::string(22, ' ') + "0.0" + std::string(22, ' ') + "0.0\n";


// Writes the node line that the I-DEAS, NASTRAN and ABAQUS conversions give. The blank before each
// number together with its 13 columns makes the 14 columns that the header "(I8,3E14.5)"
// announces.
std::string node_line(int id, double x, double y, double z) {
  char line[80];
  std::snprintf(line, sizeof line, "%8d %13.5e %13.5e %13.5e\n", id, x, y, z);
  return line;
}

TEST_F(MeshConversionTest, IdeasDatasets) {
  // Nodes come from two kinds of dataset in one file: 1 and 2 from dataset 15 with its short
  // fields, 3 from dataset 2411 with a line of its own for the coordinates. The units dataset 164
  // in front has to be passed over. Both D and E exponents occur, so 1.50000D+00 has to arrive as
  // 1.5.
  const std::string nodes = delimiter + "   164\n" + "Meter (newton)\n" + delimiter + delimiter +
                            "    15\n" + ideas_node15(1, "0.0", "1.50000D+00", "2.5E-1") +
                            ideas_node15(2, "1.0", "0.0", "0.0") + delimiter + delimiter +
                            "  2411\n" + "         3         1         1        11\n" +
                            "   0.0000000000000000D+00   2.0000000000000000D+00"
                            "  -1.2500000000000000E+00\n" +
                            delimiter;
  // The three nodes share one GRID block although they come from two datasets. Its -1 line and the
  // CONC header follow at once, so each case below has to supply its element records alone.
  const std::string expectedNodes = "GRID    (I8,3E14.5)\n" + node_line(1, 0.0, 1.5, 0.25) +
                                    node_line(2, 1.0, 0.0, 0.0) + node_line(3, 0.0, 2.0, -1.25) +
                                    "          -1\nCONC    (8I8)\n";
  struct Case {
    const char* what;
    std::string elements;
    std::string records;
  };
  // The descriptors become native types: 21 gives 102, 116 gives 320, 118 gives 310, 113 gives
  // 315, 92 gives 206 and 111 gives 304. A native record has at most 8 numbers to a line, and the
  // first line spends three of them on id, type and property. The 20 ids of the brick are
  // therefore split 5, 8 and 7, where the input had 8, 8 and 4.
  const Case cases[] = {
      {"a beam with its orientation line",
       "  2412\n" + ideas_record(4, 21, 3, 2) + "         0         1         1\n" +
           ideas_ids({1, 2}) + delimiter,
       "       4     102       3       1       2\n"},
      {"a parabolic brick over 8, 8 and 4 ids",
       "  2412\n" + ideas_record(5, 116, 2, 20) +
           ideas_ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}) +
           delimiter,
       "       5     320       2       1       2       3       4       5\n"
       "       6       7       8       9      10      11      12      13\n"
       "      14      15      16      17      18      19      20\n"},
      {"parabolic tetrahedron, wedge and triangle",
       "  2412\n" + ideas_record(6, 118, 1, 10) + ideas_ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) +
           ideas_record(7, 113, 1, 15) +
           ideas_ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) +
           ideas_record(8, 92, 1, 6) + ideas_ids({1, 2, 3, 4, 5, 6}) + delimiter,
       "       6     310       1       1       2       3       4       5\n"
       "       6       7       8       9      10\n"
       "       7     315       1       1       2       3       4       5\n"
       "       6       7       8       9      10      11      12      13\n"
       "      14      15\n"
       "       8     206       1       1       2       3       4       5\n"
       "       6\n"},
      {"a dataset 780 record shorter than 50 characters, then groups passed over",
       "   780\n         9       111\n" + ideas_ids({1, 2, 3, 1}) + delimiter + delimiter +
           "  2467\n         1         0         0         0         0         0         0"
           "         2\nGROUP\n         8         9         0         0\n" +
           delimiter,
       "       9     304       0       1       2       3       1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The node text ends with the delimiter that closes its last dataset, so one more is put in to
    // open the element dataset of the case.
    const std::string text = Convert(&convert_ideas_mesh, nodes + delimiter + c.elements);
    EXPECT_EQ(status, 0) << line;
    EXPECT_EQ(text, expectedNodes + c.records + "          -1\n");
  }
}

// Records that cannot be read stop the job naming the file, the line of the record and
// the fault.
TEST_F(MeshConversionTest, IdeasRecordsThatCannotBeRead) {
  const std::string head = delimiter +
                           "  2411\n         1         1         1        11\n" +
                           ideasOrigin +
                           delimiter + delimiter + "  2412\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"an unknown descriptor", head + ideas_record(3, 119, 1, 4) + ideas_ids({1, 1, 1, 1}),
       "^Error in line 8 of mesh file in: element 3 has the FE descriptor 119, which the "
       "conversion does not take \\(it takes 11 21 91 92 94 95 111 112 113 115 116 118 "
       "161\\)\\.\n Job stops\\.\n$"},
      {"a 27-node brick written as 115",
       head + ideas_record(1, 111, 1, 4) + ideas_ids({1, 1, 1, 1}) + ideas_record(4, 115, 1, 27) +
           ideas_ids({1, 1, 1, 1, 1, 1, 1, 1}),
       "^Error in line 10 of mesh file in: element 4 has the FE descriptor 115, whose elements "
       "have 8 nodes, but its record gives the node count 27 \\(columns 51-60\\)\\."},
      {"a record cut off by the end of the file", head + ideas_record(5, 111, 1, 4),
       "^Error in line 8 of mesh file in: the file ends inside the record of element 5, "
       "before all its lines\\."},
      {"a node record cut off by the end of the file",
       delimiter + "  2411\n         1         1         1        11\n",
       "^Error in line 3 of mesh file in: the file ends inside the record of node 1"},
      {"one node id too many", head + ideas_record(3, 111, 1, 4) + ideas_ids({1, 1, 1, 1, 1}),
       "^Error in line 9 of mesh file in: element 3 has the FE descriptor 111, which takes 4 "
       "node ids \\(4 on this line\\), but the line gives 5\\.\n Job stops\\.\n$"},
      {"the last line of a parabolic brick one id short",
       head + ideas_record(3, 116, 1, 20) +
           ideas_ids({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}) + ideas_ids({1, 1, 1}),
       "^Error in line 11 of mesh file in: element 3 has the FE descriptor 116, which takes 20 "
       "node ids \\(4 on this line\\), but the line gives 3\\."},
      {"a node id with a letter",
       head + ideas_record(3, 111, 1, 4) + "         1         1       12x         1\n",
       "^Error in line 9 of mesh file in: the node id 3 of element 3 in columns 21-30 is "
       "\"12x\", which is no whole number\\.\n Job stops\\.\n$"},
      {"a node id of zero", head + ideas_record(3, 111, 1, 4) + ideas_ids({1, 0, 1, 1}),
       "^Error in line 9 of mesh file in: the node id 2 of element 3 in columns 11-20 is 0, "
       "which is no node id: node ids are whole numbers from 1\\."},
      {"an element id with a fraction",
       head + "       1.5       111         1         1         7         4\n" +
           ideas_ids({1, 1, 1, 1}),
       "^Error in line 8 of mesh file in: the element id in columns 1-10 is \"1.5\", which is "
       "no whole number\\."},
      {"a material with a letter",
       head + "         3       111         1        2x         7         4\n" +
           ideas_ids({1, 1, 1, 1}),
       "^Error in line 8 of mesh file in: the material of element 3 in columns 31-40 is \"2x\""},
      {"a coordinate with letters after its exponent",
       delimiter + "  2411\n         1         1         1        11\n" +
           "   1.50000000000000D-02xx" + ideasOrigin.substr(25),
       "^Error in line 4 of mesh file in: the x coordinate of node 1 in columns 1-25 is "
       "\"1.50000000000000D-02xx\", which is no number\\."},
      {"a node id with a letter in a node record",
       delimiter + "  2411\n        1x         1         1        11\n" + ideasOrigin,
       "^Error in line 3 of mesh file in: the node id in columns 1-10 is \"1x\", which is no "
       "whole number\\."},
      // Ten columns hold ids that no int holds, and negative ids whose first six columns
      // read as the dataset's closing delimiter "    -1".
      {"an element id from -10000 to -19999",
       head + ideas_record(-13070, 111, 1, 4) + ideas_ids({1, 1, 1, 1}) + delimiter,
       "^Error in line 8 of mesh file in: the element id in columns 1-10 is -13070, which is no "
       "element id: element ids are whole numbers from 1\\.\n Job stops\\.\n$"},
      {"an element id of zero", head + ideas_record(0, 111, 1, 4) + ideas_ids({1, 1, 1, 1}),
       "^Error in line 8 of mesh file in: the element id in columns 1-10 is 0, which is no "
       "element id"},
      {"a node id of zero in a node record",
       delimiter + "  2411\n         0         1         1        11\n" + ideasOrigin,
       "^Error in line 3 of mesh file in: the node id in columns 1-10 is 0, which is no node id: "
       "node ids are whole numbers from 1\\."},
      {"a node id of 2^32 + 105 in a node record",
       delimiter + "  2411\n4294967401         1         1        11\n" + ideasOrigin,
       "^Error in line 3 of mesh file in: the node id in columns 1-10 is 4294967401, above the "
       "largest id this program reads, 2147483647\\.\n Job stops\\.\n$"},
      {"a node id of 2^31 in an element record",
       head + ideas_record(3, 111, 1, 4) + "         12147483648         1         1\n",
       "^Error in line 9 of mesh file in: the node id 2 of element 3 in columns 11-20 is "
       "2147483648, above the largest id this program reads, 2147483647\\."},
      {"a material beyond the int range",
       head + "         3       111         19999999999         7         4\n" +
           ideas_ids({1, 1, 1, 1}),
       "^Error in line 8 of mesh file in: the material of element 3 in columns 31-40 is "
       "9999999999, above the largest whole number this program reads, 2147483647\\."},
      {"a last record cut inside its last id",
       head + ideas_record(3, 111, 1, 4) + "         1         1         1         1",
       "^Error in line 9 of mesh file in: the file ends with this line, without the delimiter "
       "\"    -1\" that closes a dataset; the last record read is\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The patterns that end in "$" fix the whole message, the others its beginning. The output is
    // not looked at, because the stop leaves Convert before the native text is read.
    EXPECT_STOP(Convert(&convert_ideas_mesh, c.text), 1, c.message);
  }
}

// gmsh writes no material: the elements keep property 0, and "check" says so once.
TEST_F(MeshConversionTest, IdeasEmptyMaterialColumnIsReportedOnce) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  // The file has no node dataset, and the elements still convert: this conversion does not check
  // that the nodes an element names are given. The property argument 0 puts a 0 into the material
  // column of both records.
  const std::string text =
      Convert(&convert_ideas_mesh, delimiter + "  2412\n" + ideas_record(1, 111, 0, 4) +
                                       ideas_ids({1, 2, 3, 4}) + ideas_record(2, 111, 0, 4) +
                                       ideas_ids({1, 2, 3, 4}) + delimiter);
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("       2     304       0       1       2       3       4\n"),
            std::string::npos);
  // The exact comparison shows that two elements make one warning with a count, and that nothing
  // else is written to the stream.
  EXPECT_EQ(check.Text(),
            "**** Warning: the material column of dataset 2412 is 0 for 2 elements of in: they "
            "keep property 0. ****\n");
}

// A fixed-field card line: the name in columns 1-8, the data fields right-aligned in
// fields of `width` columns from column 9, the continuation mark from column 73.
std::string bulk_line(const std::vector<std::string>& fields, const std::string& mark = "",
                      int width = 8) {
  // The name is padded to 8 columns and each field is set to the right in its width, so data field
  // k of a small-field card ends in column 8 + 8k. printf does not cut a text that is wider than
  // its field; such a text would move the fields after it.
  char text[160];
  int n = std::snprintf(text, sizeof text, "%-8s", fields[0].c_str());
  for (size_t k = 1; k < fields.size(); ++k)
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%*s", width,
                       fields[k].c_str());
  // Pads from the columns written so far up to 72, so that the sign of the mark stands in column
  // 73 and its name in columns 74-80. This works for at most 64 columns of data, that is 8 small
  // or 4 large fields. With more, the width would be negative, which printf takes as padding on
  // the other side, and the mark would stand too far right.
  if (!mark.empty())
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%*s%s", 72 - n, "",
                  mark.c_str());
  return std::string(text) + "\n";
}

TEST_F(MeshConversionTest, NastranCards) {
  struct Case {
    const char* what;
    std::string bulk;
    std::string native;
  };
  // Six of the eight grid ids fit on the first line after the element id and the property; the
  // others follow on the line that repeats the mark.
  const std::string hexa = bulk_line({"CHEXA", "10", "2", "1", "2", "3", "4", "5", "6"}, "+H1") +
                           bulk_line({"+H1", "7", "8"});
  // A native block goes on as long as the same kind of card follows, so GRID, CHEXA, GRID gives
  // three blocks, each with its own header and -1. The 20-node brick is reordered: corners
  // alternate with the mid-side nodes of their face (1 9 2 10 3 11 4 12), then come the four nodes
  // between the faces (13 to 16), then the other face. A CONM2 has no property field in its card,
  // and its grid id is written as the property as well.
  const Case cases[] = {
      {"GRID, CHEXA, GRID: three blocks; lower case, blank lines and other cards passed over",
       "$ comment\nBEGIN BULK\n" + bulk_line({"grid", "1", "", "0.0", "0.0", "0.0"}) + "\n" + hexa +
           bulk_line({"PSOLID", "2", "1"}) + "   \n" +
           bulk_line({"GRID", "2", "2", "1.0", "2.0", "3.0"}),
       "GRID    (I8,3E14.5)\n" + node_line(1, 0, 0, 0) +
           "          -1\nCONC    (8I8)\n"
           "      10     308       2       1       2       3       4       5\n"
           "       6       7       8\n"
           "          -1\nGRID    (I8,3E14.5)\n" +
           node_line(2, 1, 2, 3) + "          -1\n"},
      {"a 20-node CHEXA over three lines, in native order",
       bulk_line({"CHEXA", "11", "3", "1", "2", "3", "4", "5", "6"}, "+H1") +
           bulk_line({"+H1", "7", "8", "9", "10", "11", "12", "13", "14"}, "+H2") +
           bulk_line({"+H2", "15", "16", "17", "18", "19", "20"}),
       "CONC    (8I8)\n"
       "      11     320       3       1       9       2      10       3\n"
       "      11       4      12      13      14      15      16       5\n"
       "      17       6      18       7      19       8      20\n"
       "          -1\n"},
      {"a CHEXA without mark continued on a line with a blank first field, as gmsh writes it",
       bulk_line({"CHEXA", "12", "1", "1", "2", "3", "4", "5", "6"}) + bulk_line({"", "7", "8"}),
       "CONC    (8I8)\n"
       "      12     308       1       1       2       3       4       5\n"
       "       6       7       8\n"
       "          -1\n"},
      {"GRID* continued by + (small fields) and by * (large fields), without a mark by any",
       bulk_line({"GRID*", "5", "0", "1.5", "-2.5"}, "+G5", 16) + bulk_line({"+G5", "0.25"}) +
           bulk_line({"GRID*", "6", "0", "1.5D+0", "-.25E+1"}, "*G6", 16) +
           bulk_line({"*G6", "3.25"}, "", 16) +
           bulk_line({"GRID*", "7", "0", "1.5", "-25.-1"}, "", 16) +
           bulk_line({"*", "1.25-1"}, "", 16),
       "GRID    (I8,3E14.5)\n" + node_line(5, 1.5, -2.5, 0.25) + node_line(6, 1.5, -2.5, 3.25) +
           node_line(7, 1.5, -2.5, 0.125) + "          -1\n"},
      {"CPENTA, CTETRA, CQUAD4, CQUAD8, CTRIA3, CBAR, CBEAM, CMASS1 and CONM2",
       bulk_line({"CPENTA", "1", "4", "1", "2", "3", "4", "5", "6"}) +
           bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4"}) +
           bulk_line({"CQUAD4", "3", "5", "1", "2", "3", "4"}) +
           bulk_line({"CQUAD8", "4", "5", "1", "2", "3", "4", "5", "6"}) +
           bulk_line({"+", "7", "8"}) + bulk_line({"CTRIA3", "5", "5", "1", "2", "3"}) +
           bulk_line({"CBAR", "6", "7", "1", "2"}) + bulk_line({"CBEAM", "7", "7", "2", "3"}) +
           bulk_line({"CMASS1", "8", "9", "12"}) + bulk_line({"CONM2", "9", "13"}),
       "CONC    (8I8)\n"
       "       1     306       4       1       2       3       4       5\n"
       "       6\n"
       "       2     304       4       1       2       3       4\n"
       "       3     204       5       1       2       3       4\n"
       "       4     208       5       1       5       2       6       3\n"
       "       7       4       8\n"
       "       5     203       5       1       2       3\n"
       "       6     102       7       1       2\n"
       "       7     102       7       2       3\n"
       "       8     101       9      12\n"
       "       9     101      13      13\n"
       "          -1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole native text is compared, so a missing -1 line or a block split in the wrong place
    // fails as well as a wrong number. ENDDATA is added to each case because a file without it
    // stops the conversion.
    EXPECT_EQ(Convert(&convert_nastran_mesh, c.bulk + "ENDDATA\n"), c.native);
    EXPECT_EQ(status, 0) << line;
  }
}

// CP 1 is cylindrical (R, theta in degrees); any other CP keeps the numbers.
TEST_F(MeshConversionTest, NastranCylindricalGrid) {
  // Both grids hold the same numbers and differ in the coordinate system alone. In system 1,
  // radius 2 at 90 degrees gives x = 2 cos 90 = 0 and y = 2 sin 90 = 2, with z kept. In system 2
  // the numbers 2, 90 and 3 pass through unchanged.
  const std::string text =
      Convert(&convert_nastran_mesh, bulk_line({"GRID", "1", "1", "2.0", "90.0", "3.0"}) +
                                         bulk_line({"GRID", "2", "2", "2.0", "90.0", "3.0"}) +
                                         "ENDDATA\n");
  std::istringstream in(text);
  std::string header;
  // Takes the GRID header off the stream, since the numbers read next begin on the line after it.
  std::getline(in, header);
  int id = 0;
  // x starts at 1 because the value expected for it is 0: if nothing were read it would keep the 1
  // and the comparison would fail.
  double x = 1, y = 0, z = 0;
  in >> id >> x >> y >> z;
  EXPECT_EQ(id, 1);
  // x is compared with a tolerance because the cosine of 90 degrees in floating point is not
  // exactly zero but about 6e-17. The other two are exact at the digits written.
  EXPECT_NEAR(x, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(y, 2.0);
  EXPECT_DOUBLE_EQ(z, 3.0);
  in >> id >> x >> y >> z;
  EXPECT_EQ(id, 2);
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_DOUBLE_EQ(y, 90.0);
}

// Cards that would be lost or misread stop the conversion naming their line and why. A
// continuation that does not come as the card says keeps the two lines that a failed
// conversion has always written (the base name and the line read last) before that.
TEST_F(MeshConversionTest, NastranCardsThatCannotBeRead) {
  const std::string grid = bulk_line({"GRID", "1", "", "0.0", "0.0", "0.0"});
  const std::string hexa = bulk_line({"CHEXA", "10", "2", "1", "2", "3", "4", "5", "6"}, "+H1");
  const std::string gridLarge = bulk_line({"GRID*", "5", "0", "1.5", "-2.5"}, "+G5", 16);
  // Cut inside its last grid id, 14.
  const std::string cut = bulk_line({"CTETRA", "2", "4", "1", "2", "3", "14"}).substr(0, 55);
  const std::string tetra = bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4"});
  // Gives the part common to the continuation faults: the two lines with the base name and the
  // line read last, then the start of the sentence that each case completes with a line number.
  // Where the file ends instead of going on, the line read last is the GRID* card itself.
  const auto broken = [](const std::string& card) {
    return "**** Error in File in near data ****\n** CARD ** " + card + "\nError in line ";
  };
  struct Case {
    const char* what;
    std::string bulk;
    std::string message;
  };
  const Case cases[] = {
      {"a continuation with another mark", grid + hexa + bulk_line({"+H2", "7", "8"}),
       broken("+H2            7       8") +
           "2 of mesh file in: the CHEXA card of element 10 goes on to a continuation line "
           "marked \"H1\" (columns 74-80), but the next line, 3, gives \"H2\" in columns 2-8."},
      {"a continuation without its mark", grid + hexa + bulk_line({"", "7", "8"}),
       broken("               7       8") +
           "2 of mesh file in: the CHEXA card of element 10 goes on to a continuation line "
           "marked \"H1\" (columns 74-80), but the next line, 3, has no mark in columns 2-8."},
      {"a second continuation with another mark",
       grid + hexa + bulk_line({"+H1", "7", "8", "9", "10", "11", "12", "13", "14"}, "+H2") +
           bulk_line({"+H3", "15", "16", "17", "18", "19", "20"}),
       broken(bulk_line({"+H3", "15", "16", "17", "18", "19", "20"}).substr(0, 56)) +
           "3 of mesh file in: the CHEXA card of element 10 goes on to a continuation line "
           "marked \"H2\" (columns 74-80), but the next line, 4, gives \"H3\" in columns 2-8."},
      {"a continuation that does not begin with + or *",
       grid + gridLarge + bulk_line({"-G5", "0.25"}),
       broken("-G5         0.25") +
           "2 of mesh file in: the GRID* card of grid 5 goes on to a continuation line marked "
           "\"G5\" (columns 74-80), but the next line, 3, begins with \"-G5\", where a "
           "continuation line begins with \"+\" or \"*\"."},
      {"a GRID* followed by a blank line", grid + gridLarge + "   \n",
       broken("   ") +
           "2 of mesh file in: the GRID* card of grid 5 goes on to a continuation line marked "
           "\"G5\" (columns 74-80), but the next line, 3, is blank."},
      {"a GRID* at the end of the file", grid + gridLarge,
       broken(gridLarge.substr(0, gridLarge.size() - 1)) +
           "2 of mesh file in: the GRID* card of grid 5 goes on to a continuation line marked "
           "\"G5\" (columns 74-80), but the file ends."},
      {"a free-field element card", grid + "CTETRA,2,4,1,2,3,4\n",
       "Error in line 2 of mesh file in: the CTETRA card is in free-field form (fields separated "
       "by commas), which is not read: cards are read in fixed fields of 8 or 16 columns."},
      {"a free-field GRID* after other free-field cards",
       "PSOLID,1,1\nCROD,5,1,1,2\ngrid*,2,,1.0,2.0\n",
       "Error in line 3 of mesh file in: the grid* card is in free-field form (fields separated "
       "by commas), which is not read: cards are read in fixed fields of 8 or 16 columns."},
      {"a file cut inside its last record", grid + cut,
       "Error in line 2 of mesh file in: the file ends without ENDDATA; the last record read "
       "is\n" +
           cut},
      {"a file without ENDDATA that ends in blank lines", grid + tetra + "\n  \n",
       "Error in line 2 of mesh file in: the file ends without ENDDATA; the last record read "
       "is\n" +
           tetra.substr(0, tetra.size() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stop is caught by hand so that the message can be compared as plain text. As a pattern
    // it would need escapes for its many plus signs, asterisks and brackets. Reaching the line
    // after Convert means that no stop came, which is recorded as a failure.
    try {
      Convert(&convert_nastran_mesh, c.bulk);
      ADD_FAILURE() << "no stop";
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1);
      EXPECT_EQ(stop.what(), c.message + "\n Job stops.\n");
    }
  }
  // A coordinate system stops with the reason, in small fields and in free-field form.
  for (const std::string& cord :
       {bulk_line({"CORD2C", "1", "0", "0.0", "0.0", "0.0"}), std::string("CORD1R,2,1,2,3\n")}) {
    SCOPED_TRACE(cord);
    EXPECT_STOP(Convert(&convert_nastran_mesh, grid + cord), 1,
                "^Error in line 2 of mesh file in: the coordinate system card CORD[0-9A-Z]+ is not "
                "read, and the grid points given in its system would stand elsewhere\\.\n Job "
                "stops\\.\n$");
  }
}

// An element card gives the grid ids of its type, a solid's card its corners or its
// corners and mid-side points over the lines that continue it, each a whole number from
// 1; a shell's card goes on with reals. Another count, a field that is no id (no whole
// number, or one below 1) where an id stands, or a blank field before a grid id stops
// naming the card's line (or the field's) and the counts or the field.
TEST_F(MeshConversionTest, NastranCardsGiveTheGridIdsOfTheirType) {
  const std::string grid = bulk_line({"GRID", "1", "", "0.0", "0.0", "0.0"});
  const std::string hexa = bulk_line({"CHEXA", "10", "2", "1", "2", "3", "4", "5", "6"}, "+H1");
  struct Case {
    const char* what;
    std::string cards;
    // One member serves both outcomes, and the loop tells them apart by the beginning: a native
    // record starts with blanks, the text of a stop with the number of the line.
    std::string message;  // the stop; for a file that converts, its element record
  };
  // Data field k of a small-field line stands in columns 8k + 1 to 8k + 8, and the grid ids of a
  // solid begin with field 3. Its third grid id is thus field 5, columns 41-48, and its fifth is
  // field 7, columns 57-64. With fields of 16 columns the second field of a line is in columns
  // 25-40. A CTETRA with all its ten ids is written as type 304 with its corners, where the
  // 20-node CHEXA keeps its nodes.
  const Case cases[] = {
      {"a ten-node CTETRA over two lines",
       bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4", "5", "6"}, "+T") +
           bulk_line({"+T", "7", "8", "9", "10"}),
       "       2     304       4       1       2       3       4\n"},
      {"a CTETRA with blank fields after its ids, as gmsh writes it",
       "CTETRA  2       4       1       2       3       4               \n",
       "       2     304       4       1       2       3       4\n"},
      {"a CQUAD4 with THETA and ZOFFS",
       bulk_line({"CQUAD4", "3", "5", "1", "2", "3", "4", "0.5", "1.0"}),
       "       3     204       5       1       2       3       4\n"},
      {"a CBAR with its orientation", bulk_line({"CBAR", "6", "7", "1", "2", "0.0", "1.0", "0.0"}),
       "       6     102       7       1       2\n"},
      {"a CTETRA with one of its mid-side points",
       bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4", "5"}),
       "       2     304       4       1       2       3       4\n"},
      {"a CPENTA with mid-side points left out, blank or 0, among others",
       bulk_line({"CPENTA", "2", "4", "1", "2", "3", "4", "5", "6"}, "+P") +
           bulk_line({"+P", "", "8", "0", "10"}),
       "       2     306       4       1       2       3       4       5\n       6\n"},
      {"a CTRIA3 with its material system as a whole number",
       bulk_line({"CTRIA3", "5", "5", "1", "2", "3", "4"}),
       "       5     203       5       1       2       3\n"},
      {"a CTETRA with eleven ids",
       bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4", "5", "6"}, "+T") +
           bulk_line({"+T", "7", "8", "9", "10", "11"}),
       "2 of mesh file in: the CTETRA card of element 2 gives 11 grid ids, where it takes 4 to "
       "10.\n"},
      {"a CTETRA with three ids", bulk_line({"CTETRA", "2", "4", "1", "2", "3"}),
       "2 of mesh file in: the CTETRA card of element 2 gives 3 grid ids, where it takes 4 to "
       "10.\n"},
      {"a CHEXA with four ids and no continuation",
       bulk_line({"CHEXA", "10", "2", "1", "2", "3", "4"}) + grid,
       "2 of mesh file in: the CHEXA card of element 10 gives 4 grid ids, where it takes 8 or "
       "20.\n"},
      {"a CQUAD8 with seven ids, the last on its continuation",
       bulk_line({"CQUAD8", "4", "5", "1", "2", "3", "4", "5", "6"}, "+Q") +
           bulk_line({"+Q", "7"}),
       "2 of mesh file in: the CQUAD8 card of element 4 gives 7 grid ids, where it takes 8.\n"},
      {"a CQUAD8 without its continuation",
       bulk_line({"CQUAD8", "4", "5", "1", "2", "3", "4", "5", "6"}, "+Q"),
       "2 of mesh file in: the CQUAD8 card of element 4 gives 6 grid ids, where it takes 8.\n"},
      {"a CHEXA with fifteen ids over three lines",
       hexa + bulk_line({"+H1", "7", "8", "9", "10", "11", "12", "13", "14"}, "+H2") +
           bulk_line({"+H2", "15"}),
       "2 of mesh file in: the CHEXA card of element 10 gives 15 grid ids, where it takes 8 or "
       "20.\n"},
      {"a grid id with a letter", bulk_line({"CTETRA", "2", "4", "1", "2", "11x", "4"}),
       "2 of mesh file in: the grid id 3 of the CTETRA card of element 2 in columns 41-48 is "
       "\"11x\", which is no whole number.\n"},
      {"a grid id with a fraction on a large-field continuation",
       bulk_line({"CHEXA", "10", "2", "1", "2", "3", "4", "5", "6"}, "*H1") +
           bulk_line({"*H1", "7", "8.0"}, "", 16),
       "3 of mesh file in: the grid id 8 of the CHEXA card of element 10 in columns 25-40 is "
       "\"8.0\", which is no whole number.\n"},
      {"a blank field before a grid id", bulk_line({"CTETRA", "2", "4", "1", "", "3", "4"}),
       "2 of mesh file in: the grid id 2 of the CTETRA card of element 2 in columns 33-40 is "
       "blank, where a whole number is needed.\n"},
      {"an element id with a fraction", bulk_line({"CTETRA", "1.5", "4", "1", "2", "3", "4"}),
       "2 of mesh file in: the element id of the CTETRA card in columns 9-16 is \"1.5\", which "
       "is no whole number.\n"},
      {"a property with a letter", bulk_line({"CTETRA", "2", "4x", "1", "2", "3", "4"}),
       "2 of mesh file in: the property of the CTETRA card of element 2 in columns 17-24 is "
       "\"4x\", which is no whole number.\n"},
      {"a grid id 0", bulk_line({"CTETRA", "2", "4", "1", "0", "3", "4"}),
       "2 of mesh file in: the grid id 2 of the CTETRA card of element 2 in columns 33-40 is 0, "
       "which is no grid id: grid ids are whole numbers from 1.\n"},
      {"a negative grid id on a continuation line", hexa + bulk_line({"+H1", "7", "-8"}),
       "3 of mesh file in: the grid id 8 of the CHEXA card of element 10 in columns 17-24 is -8, "
       "which is no grid id: grid ids are whole numbers from 1.\n"},
      {"a negative mid-side grid id",
       bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4", "-5"}),
       "2 of mesh file in: the grid id 5 of the CTETRA card of element 2 in columns 57-64 is -5, "
       "which is no grid id: grid ids are whole numbers from 1.\n"},
      {"a negative grid id on a large-field continuation",
       bulk_line({"CTETRA*", "2", "4", "1", "2"}, "*T", 16) + bulk_line({"*T", "3", "-4"}, "", 16),
       "3 of mesh file in: the grid id 4 of the CTETRA* card of element 2 in columns 25-40 is "
       "-4, which is no grid id: grid ids are whole numbers from 1.\n"},
      {"the grid id of a CONM2 0", bulk_line({"CONM2", "9", "0"}),
       "2 of mesh file in: the grid id of the CONM2 card of element 9 in columns 17-24 is 0, "
       "which is no grid id: grid ids are whole numbers from 1.\n"},
      {"an element id 0", bulk_line({"CTETRA", "0", "4", "1", "2", "3", "4"}),
       "2 of mesh file in: the element id of the CTETRA card in columns 9-16 is 0, which is no "
       "element id: element ids are whole numbers from 1.\n"},
      {"an element id -1", bulk_line({"CTRIA3", "-1", "5", "1", "2", "3"}),
       "2 of mesh file in: the element id of the CTRIA3 card in columns 9-16 is -1, which is no "
       "element id: element ids are whole numbers from 1.\n"},
      {"a GRID id 0", bulk_line({"GRID", "0", "", "0.0", "0.0", "0.0"}),
       "2 of mesh file in: the grid id in columns 9-16 is 0, which is no grid id: grid ids are "
       "whole numbers from 1.\n"},
      {"a GRID* id -3", bulk_line({"GRID*", "-3", "", "0.0", "0.0"}, "", 16) +
                            bulk_line({"*", "0.0"}, "", 16),
       "2 of mesh file in: the grid id in columns 9-24 is -3, which is no grid id: grid ids are "
       "whole numbers from 1.\n"},
      {"a GRID coordinate with a letter inside",
       bulk_line({"GRID", "3", "", "0.0", "0.0", "0.01x000"}),
       "2 of mesh file in: the third coordinate of grid 3 in columns 41-48 is \"0.01x000\", "
       "which is no number.\n"},
      {"a GRID coordinate with an exponent cut short",
       bulk_line({"GRID", "3", "", "0.02E+", "0.0", "0.0"}),
       "2 of mesh file in: the first coordinate of grid 3 in columns 25-32 is \"0.02E+\", "
       "which is no number.\n"},
      {"a GRID coordinate in the short exponent form",
       bulk_line({"GRID", "3", "", "1.5-3", "0.0", "0.0"}) + bulk_line({"CONM2", "4", "3"}),
       "       4     101       3       3\n"},
      {"a GRID id with a letter", bulk_line({"GRID", "3x", "", "0.0", "0.0", "0.0"}),
       "2 of mesh file in: the grid id in columns 9-16 is \"3x\", which is no whole number.\n"},
      {"a GRID coordinate system with a letter",
       bulk_line({"GRID*", "3", "1x", "0.0", "0.0"}, "", 16) + bulk_line({"*", "0.0"}, "", 16),
       "2 of mesh file in: the coordinate system of grid 3 in columns 25-40 is \"1x\", which is "
       "no whole number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const std::string text = Convert(&convert_nastran_mesh, grid + c.cards + "ENDDATA\n");
      // Seven blanks and a one-digit id are the 8 columns of an element id in the native text, so
      // a message with that beginning is a record to be found. If a case that should stop gets
      // this far, its message begins with "2 of" or "3 of" and the check reports that no stop
      // came.
      EXPECT_EQ(c.message.rfind("       ", 0), 0u) << "no stop";
      EXPECT_EQ(status, 0) << line;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1);
      // Adds the beginning and the end that all these messages share. A case that should convert
      // but stops fails here too, since its text is a native record and no sentence.
      EXPECT_EQ(stop.what(), "Error in line " + c.message + " Job stops.\n");
    }
  }
}

// Large-field cards (a "*" after the name, four fields of 16 columns to a line) convert
// as the same cards in small fields do, their continuation lines marked or not.
TEST_F(MeshConversionTest, NastranLargeFieldCardsConvertAsSmallFieldOnes) {
  // The cards are kept as lists of fields, apart from any layout, so that the same data can be
  // written in both widths. They include a grid in the cylindrical system 1, a CTETRA with a blank
  // and a 0 among its mid-side points, and shells and bars with real numbers after their ids.
  const std::vector<std::vector<std::string>> cards = {
      {"GRID", "1", "", "0.0", "0.0", "0.0"},
      {"GRID", "2", "1", "2.0", "30.0", "-0.25"},
      {"CHEXA", "11", "3", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
       "14", "15", "16", "17", "18", "19", "20"},
      {"CPENTA", "1", "4", "1", "2", "3", "4", "5", "6"},
      {"CTETRA", "2", "4", "1", "2", "3", "4", "5", "", "0", "8"},
      {"CQUAD4", "3", "5", "1", "2", "3", "4", "0.5", "1.0"},
      {"CQUAD8", "4", "5", "1", "2", "3", "4", "5", "6", "7", "8"},
      {"CTRIA3", "5", "5", "1", "2", "3"},
      {"CBAR", "6", "7", "1", "2", "0.0", "1.0", "0.0"},
      {"CMASS1", "8", "9", "12"},
      {"CONM2", "9", "13"},
  };
  // The cards with 64 / width fields to a line, each line but the last continued under
  // the mark ("" for none).
  const auto bulk = [&](int width, const std::string& mark) {
    const std::string large = width == 16 ? "*" : "";
    const std::string continuation = width == 16 ? "*" : "+";
    const size_t perLine = static_cast<size_t>(64 / width);
    std::string text;
    for (const std::vector<std::string>& card : cards) {
      std::vector<std::string> fields = {card[0] + large};
      for (size_t k = 1; k < card.size(); ++k) {
        fields.push_back(card[k]);
        // The line is full when it holds the name and perLine fields. A continuation is begun just
        // where more fields follow: the CPENTA card has 8 data fields, which fill one small-field
        // line exactly, and gets no continuation there. The CHEXA card has 22 and takes 3 lines in
        // small fields (8, 8, 6) and 6 in large ones (five of 4, then 2).
        if (fields.size() == perLine + 1 && k + 1 < card.size()) {
          // The index of the last field on the line makes the mark differ from line to line within
          // a card: in small fields the first CHEXA line is marked C8 and the second C16. With an
          // empty mark nothing goes into column 73, and the next line begins with the bare sign.
          const std::string next = mark.empty() ? "" : mark + std::to_string(k);
          text += bulk_line(fields, next.empty() ? "" : continuation + next, width);
          fields = {continuation + next};
        }
      }
      text += bulk_line(fields, "", width);
    }
    return text + "ENDDATA\n";
  };
  // The small-field output is the reference. Its CHEXA record is checked against fixed text first,
  // since two conversions that both lose the cards would compare as equal.
  const std::string small = Convert(&convert_nastran_mesh, bulk(8, "C"));
  ASSERT_EQ(status, 0) << line;
  ASSERT_NE(small.find("      11     320       3       1       9       2      10"),
            std::string::npos)
      << small;
  for (const std::string mark : {"C", ""}) {
    SCOPED_TRACE("mark \"" + mark + "\"");
    EXPECT_EQ(Convert(&convert_nastran_mesh, bulk(16, mark)), small);
    EXPECT_EQ(status, 0) << line;
  }
}

// Element cards without a native type: other elements are counted for one warning in
// "check"; a solid would leave a hole in the mesh and stops naming its line.
TEST_F(MeshConversionTest, NastranElementCardsNotConverted) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  const std::string grid = bulk_line({"GRID", "1", "", "0.0", "0.0", "0.0"});
  const std::string tetra = bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4"});
  Convert(&convert_nastran_mesh, grid + bulk_line({"CROD", "5", "1", "1", "2"}) + tetra +
                                     bulk_line({"CELAS1", "6", "1", "1"}) + "ENDDATA\n");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(check.Text(),
            "**** Warning: 2 element cards of in are not converted (the first: CROD at line 2): "
            "their elements are left out. ****\n");
  // A misspelt element card is one of them; a card beginning with C that gives a word
  // where an element gives numbers is none.
  vxtest::CapturedStream misspelt;
  check_stream = misspelt.Stream();
  Convert(&convert_nastran_mesh, grid + bulk_line({"CBARAO", "5", "FR", "1", "2"}) + tetra +
                                     bulk_line({"CTETRX", "3", "4", "1", "2", "3", "4"}) +
                                     "ENDDATA\n");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(misspelt.Text(),
            "**** Warning: 1 element cards of in are not converted (the first: CTETRX at line 4): "
            "their elements are left out. ****\n");
  for (const std::string& pyramid :
       {bulk_line({"CPYRAM", "3", "4", "1", "2", "3", "4", "5"}),
        bulk_line({"CPYRAM*", "3", "4", "1", "2"}, "", 16) + bulk_line({"*", "3", "4", "5"}, "", 16)}) {
    SCOPED_TRACE(pyramid);
    EXPECT_STOP(Convert(&convert_nastran_mesh, grid + tetra + pyramid + "ENDDATA\n"), 1,
                "^Error in line 3 of mesh file in: the solid element card CPYRAM\\*? is not "
                "converted, and the mesh would have a hole where its element stands\\.\n");
  }
}

// A card that gives ids after the corners of its type, short of all the mid-side points of
// a second-order element (a CTETRA of 5 ids, a CTRIA3 with a whole number after its three),
// keeps its corners and is warned of with the first such card; a shell's material angle
// (a real) and a full second-order element are no such card.
TEST_F(MeshConversionTest, NastranIdsAfterTheCornersAreWarnedOf) {
  const std::string grid = bulk_line({"GRID", "1", "", "0.0", "0.0", "0.0"});
  const std::string full = bulk_line({"CTETRA", "7", "4", "1", "2", "3", "4", "5", "6"}, "+T") +
                           bulk_line({"+T", "7", "8", "9", "10"});
  const struct {
    std::string cards;
    const char* warning;  // null: none
  } cases[] = {
      {full + bulk_line({"CQUAD4", "3", "5", "1", "2", "3", "4", "0.5"}) +
           bulk_line({"CTRIA3", "5", "5", "1", "2", "3", "0"}),
       nullptr},
      {full + bulk_line({"CTETRA", "2", "4", "1", "2", "3", "4", "5"}) +
           bulk_line({"CTRIA3", "5", "5", "1", "2", "3", "4"}),
       "**** Warning: 2 element cards of in give whole numbers after the corners of their type, "
       "but not all the mid-side grid points of a second-order element (the first: line 4, the "
       "CTETRA card of element 2 with 5 ids where its type has 4 corners). They are not read: "
       "each element keeps its corners only."},
      {bulk_line({"CTRIA3", "5", "5", "1", "2", "3", "4"}),
       "(the first: line 2, the CTRIA3 card of element 5 with 4 ids where its type has 3 "
       "corners)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    vxtest::CapturedStream check;
    check_stream = check.Stream();
    Convert(&convert_nastran_mesh, grid + c.cards + "ENDDATA\n");
    EXPECT_EQ(status, 0) << line;
    // Looks for the phrase both ways: it has to be there when a warning is expected and must not
    // be there when none is. The exact text is compared afterwards, where there is one.
    EXPECT_EQ(check.Text().find("whole numbers after the corners") != std::string::npos,
              c.warning != nullptr)
        << check.Text();
    if (c.warning) {
      EXPECT_NE(check.Text().find(c.warning), std::string::npos) << check.Text();
    }
  }
}

// ABAQUS input: the node block and element blocks after the heading line.
TEST_F(MeshConversionTest, AbaqusInput) {
  // Mixed separators; a tab separates like a blank (node 5 is (1, 2, 3)).
  std::string nodes =
      "*Heading\n*NODE\n1, 0.0,0.0 ,1.0\n2 ,1.0, 0.0, 0.0\n3,0.0,1.0,0.0\n"
      "** a comment\n4, 0.0, 0.0, 0.0\n5, 1.0\t2.0,\t3.0\n";
  std::string nodeBlock = "GRID    (I8,3E14.5)\n" + node_line(1, 0, 0, 1) + node_line(2, 1, 0, 0) +
                          node_line(3, 0, 1, 0) + node_line(4, 0, 0, 0) + node_line(5, 1, 2, 3);
  // The further nodes that the second-order elements name.
  for (int id = 6; id <= 20; ++id) {
    // ABAQUS elements may name only nodes that the file gives, or the conversion stops. The nodes
    // 6 to 20 are therefore written out for the 20-node brick and the shell, all at the origin,
    // since no case here depends on where they lie.
    nodes += std::to_string(id) + ", 0.0, 0.0, 0.0\n";
    nodeBlock += node_line(id, 0, 0, 0);
  }
  nodeBlock += "          -1\nCONC    (8I8)\n";
  struct Case {
    const char* what;
    std::string elements;
    std::string records;
  };
  // The property is the number of the element set in order of first appearance: CORE is 1, COIL is
  // 2, and the later "core" is 1 again. The C3D20 brick names the nodes of its second face before
  // those between the faces, so the native order is 1 9 2 10 3 11 4 12, then 17 to 20, then 5 13 6
  // 14 7 15 8 16. In the NASTRAN card 13 to 16 are the ones between the faces.
  const Case cases[] = {
      {"element sets numbered by first appearance, ignoring case",
       "*ELEMENT, TYPE=C3D4, ELSET=CORE\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=C3D4, ELSET=COIL\n"
       "2, 1, 2, 3, 4\n*Element, type=c3d4, elset=core\n3, 1, 2, 3, 4\n",
       "       1     304       1       1       2       3       4\n"
       "       2     304       2       1       2       3       4\n"
       "       3     304       1       1       2       3       4\n"},
      {"a C3D20 over 15 and 5 ids in native order",
       "*ELEMENT, TYPE=C3D20, ELSET=E\n7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
       "16, 17, 18, 19, 20\n",
       "       7     320       1       1       9       2      10       3\n"
       "      11       4      12      17      18      19      20       5\n"
       "      13       6      14       7      15       8      16\n"},
      {"an S8R element", "*ELEMENT, TYPE=S8R, ELSET=SHELL\n7, 1, 2, 3, 4, 5, 6, 7, 8\n",
       "       7     208       1       1       5       2       6       3\n"
       "       7       4       8\n"},
      {"names with integration and formulation letters, another keyword ending a section",
       "*ELEMENT, TYPE=C3D8R, ELSET=A\n1, 1, 2, 3, 4, 5, 1, 2, 3\n*SOLID SECTION, ELSET=A\n"
       "1.0,\n*ELEMENT, TYPE=C3D4H, ELSET=A\n2, 1, 2, 3, 4\n*ELEMENT, TYPE=C3D6H, ELSET=A\n"
       "3, 1, 2, 3, 4, 5, 1\n*ELEMENT, TYPE=S4R, ELSET=A\n4, 1, 2, 3, 4\n"
       "*ELEMENT, TYPE=S8R5, ELSET=A\n5, 1, 2, 3, 4, 5, 1, 2, 3\n*ELSET, ELSET=A\n1, 2\n",
       "       1     308       1       1       2       3       4       5\n"
       "       1       2       3\n"
       "       2     304       1       1       2       3       4\n"
       "       3     306       1       1       2       3       4       5\n"
       "       1\n"
       "       4     204       1       1       2       3       4\n"
       "       5     208       1       1       5       2       1       3\n"
       "       2       4       3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Convert(&convert_abaqus_mesh, nodes + c.elements),
              nodeBlock + c.records + "          -1\n");
    EXPECT_EQ(status, 0) << line;
  }
}

// The forms the format allows convert as the plain file does: tabs after the commas, a
// keyword line continued after its closing comma, sections whose materials come from a
// file that *INCLUDE reads, and a file that begins with a keyword instead of *HEADING.
// A block of solids of a type the conversion does not take would leave a hole in the
// model: it stops naming its line and type.
TEST_F(MeshConversionTest, AbaqusFormsOfTheFormatAndSolidTypesNotTaken) {
  // Two tetrahedra in two sets, so that CORE becomes property 1 and AIR property 2. The second one
  // lists its nodes backwards, which makes its native record different from the first in more than
  // the property.
  const std::string mesh =
      "*NODE\n1, 0.0, 0.0, 0.0\n2, 1.0, 0.0, 0.0\n3, 0.0, 1.0, 0.0\n4, 0.0, 0.0, 1.0\n"
      "*ELEMENT, TYPE=C3D4, ELSET=CORE\n1, 1, 2, 3, 4\n*ELEMENT, TYPE=C3D4, ELSET=AIR\n"
      "2, 4, 3, 2, 1\n*ELSET, ELSET=ALL\nCORE, AIR\n"
      "*SOLID SECTION, ELSET=CORE, MATERIAL=IRON\n,\n";
  const std::string plain = "*HEADING\ncube\n" + mesh + "*MATERIAL, NAME=IRON\n";
  // The plain form is converted first and serves as the reference for the others. Its second
  // element is checked on its own, so that the reference is known to hold both sets with their own
  // numbers.
  const std::string expected = Convert(&convert_abaqus_mesh, plain);
  ASSERT_EQ(status, 0);
  ASSERT_NE(expected.find("       2     304       2       4       3       2       1\n"),
            std::string::npos)
      << expected;
  // Each pass turns the ", " it has found into a comma and a tab, which no longer matches, so the
  // search can go on from the same position and still comes to an end.
  const auto tabs = [](std::string text) {
    for (size_t at = text.find(", "); at != std::string::npos; at = text.find(", ", at))
      text.replace(at, 2, ",\t");
    return text;
  };
  // Breaks keyword lines after the comma in front of ELSET= and indents the rest on the next line.
  // The set, the section and both element blocks are split this way, so the converter has to join
  // a keyword line before it reads the parameters.
  const auto continued = [](std::string text) {
    for (size_t at = text.find(", ELSET="); at != std::string::npos;
         at = text.find(", ELSET=", at + 3))
      text.replace(at, 2, ",\n  ");
    return text;
  };
  // The included file is not written by the test, and the mesh still converts although the
  // material IRON is given nowhere in the text. With an *INCLUDE in the file a missing material is
  // thus no fault, where without one it is. In the last form the lines have to be continued before
  // the tabs are put in, because the continuation looks for a comma followed by a blank.
  const struct {
    const char* what;
    std::string text;
  } forms[] = {
      {"tabs after the commas", tabs(plain)},
      {"keyword lines continued", continued(plain)},
      {"the material in an included file",
       "*HEADING\ncube\n" + mesh + "*INCLUDE, INPUT=materials.inp\n"},
      {"no heading", mesh + "*MATERIAL, NAME=IRON\n"},
      {"all of them", tabs(continued(mesh)) + "*Include,\tinput=materials.inp\n"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    EXPECT_EQ(Convert(&convert_abaqus_mesh, form.text), expected);
    EXPECT_EQ(status, 0) << line;
  }
  // The names cover a tetrahedron with more nodes, a name with letters in front, and two endings
  // that are not among those taken. The record below the keyword has four node ids throughout,
  // which does not matter, since the block is refused at its keyword line before its records are
  // read.
  for (const char* type : {"C3D10", "DC3D4", "C3D4E", "C3D8P"}) {
    SCOPED_TRACE(type);
    const std::string text = plain + "*ELEMENT, TYPE=" + type + ", ELSET=MORE\n3, 1, 2, 3, 4\n";
    EXPECT_STOP(Convert(&convert_abaqus_mesh, text), 1,
                std::string("^Error in line 17 of mesh file in: its \\*ELEMENT block of TYPE=") +
                    type + " holds solid elements of a type that the conversion does not take");
  }
}

// Elements of a type outside the table are passed over, and elements without a set
// share one property after the named sets; "check" says so once for each.
TEST_F(MeshConversionTest, AbaqusTypesAndSetsWithWarnings) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  // The named sets are numbered first, S with 1 and CORE with 2, and the elements without a set
  // get the next number, 3, although their block stands before CORE. The element type CPS3 is
  // passed over but its set keeps its number. The element ids 3 and 4 stay as the file gives them.
  const std::string text =
      Convert(&convert_abaqus_mesh,
              "heading\n*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n*ELEMENT, TYPE=CPS3, ELSET=S\n"
              "1, 1, 2, 3\n2, 2, 3, 4\n*ELEMENT, TYPE=C3D4\n3, 1, 2, 3, 4\n"
              "*ELEMENT, TYPE=C3D4, ELSET=CORE\n4, 1, 2, 3, 4\n");
  EXPECT_EQ(status, 0);
  EXPECT_NE(text.find("       3     304       3       1       2       3       4\n"
                      "       4     304       2       1       2       3       4\n"),
            std::string::npos)
      << text;
  // The text is compared as a whole, which also fixes the order: the warnings, then the list of
  // the blocks, then the totals. The totals count what was written, so the two CPS3 elements are
  // missing from the 2 elements reported.
  EXPECT_EQ(check.Text(),
            "**** Warning: ABAQUS element type CPS3 is not converted: 2 elements of in passed "
            "over. ****\n"
            "**** Warning: 1 elements of in are given without ELSET: they get property 3. "
            "****\n"
            " *ELEMENT blocks of mesh file in and the property number of their elements:\n"
            "   ELSET=S TYPE=CPS3: 2 elements, skipped\n"
            "   (no ELSET) TYPE=C3D4: 1 elements, property 3\n"
            "   ELSET=CORE TYPE=C3D4: 1 elements, property 2\n"
            " Mesh file in converted: 4 nodes, 2 elements.\n");
}

// gmsh names each *ELEMENT block's set after its entity (Surface1, Volume1 ...) and
// writes no section, so which property a physical group got is not in the file: the
// conversion lists every block with its set, type, element count and property (the
// plane CPS3 block, passed over, still takes number 1) in "check" and on the terminal,
// there from process 0 alone. The listed properties are those of the elements written.
TEST_F(MeshConversionTest, AbaqusBlocksOfAGmshFileAreListedWithTheirProperties) {
  const std::string gmsh =
      vxtest::read_file(vxtest::source_path("tests/postfile/meshes/physical_groups.inp"));
  const std::string listing =
      " *ELEMENT blocks of mesh file in and the property number of their elements:\n"
      "   ELSET=Surface1 TYPE=CPS3: 4 elements, skipped\n"
      "   ELSET=Volume1 TYPE=C3D4: 24 elements, property 2\n"
      "   ELSET=Volume2 TYPE=C3D4: 24 elements, property 3\n"
      "   ELSET=Volume3 TYPE=C3D4: 24 elements, property 4\n";
  // process_rank is global and decides whether the list goes to the terminal. The test sets it to
  // 0 and to 1 in turn, which lets one process check the behaviour of both.
  const int ownRank = process_rank;
  for (const int rank : {0, 1}) {
    SCOPED_TRACE(rank);
    process_rank = rank;
    origin.Begin("out", "in");
    vxtest::CapturedStream check;
    check_stream = check.Stream();
    testing::internal::CaptureStderr();
    const std::string text = Convert(&convert_abaqus_mesh, gmsh);
    const std::string terminal = testing::internal::GetCapturedStderr();
    // Put back before the first ASSERT below, which leaves the test at once when it fails and
    // would otherwise pass the changed rank on to the tests after it.
    process_rank = ownRank;
    ASSERT_EQ(status, 0) << line;
    // The standard error output has to be the list and nothing else for process 0, and empty for
    // process 1. The check stream gets the list in both cases, followed by the totals, where 72 is
    // three volumes of 24 tetrahedra.
    EXPECT_EQ(terminal, rank == 0 ? listing : "");
    EXPECT_EQ(vxtest::count_of(check.Text(), listing + " Mesh file in converted: 32 nodes, 72 "
                                                       "elements.\n"),
              1)
        << check.Text();
    // The first and last tetrahedron of each volume, with the listed property.
    for (const auto& [id, property] :
         std::vector<std::pair<int, int>>{{5, 2}, {28, 2}, {29, 3}, {52, 3}, {53, 4}, {76, 4}}) {
      char head[40];
      // The line break in front ties the match to the beginning of a record, and the blank at the
      // end to a property field that is followed by another field. Without them the same numbers
      // inside a list of nodes could be counted.
      std::snprintf(head, sizeof head, "\n%8d     304%8d ", id, property);
      EXPECT_EQ(vxtest::count_of(text, head), 1) << head;
    }
  }
}

TEST_F(MeshConversionTest, AbaqusInputThatCannotBeRead) {
  struct Case {
    const char* what;
    std::string text;
    std::string line;
  };
  const Case cases[] = {
      {"elements before any node block", "h\n*ELEMENT, TYPE=C3D4, ELSET=A\n1, 1, 2, 3, 4\n",
       "*ELEMENT, TYPE=C3D4, ELSET=A"},
      // Nodes that the file does not give in Cartesian coordinates are refused by name.
      {"cylindrical node coordinates", "h\n*Node, system=C\n1,1,90,0\n", "*Node, system=C"},
      {"a transformation", "h\n*NODE\n1,0,0,0\n*TRANSFORM, NSET=A, TYPE=C\n1,0,0,0,0,1\n",
       "*TRANSFORM, NSET=A, TYPE=C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Convert(&convert_abaqus_mesh, c.text);
    // These faults are handed back as status 1 with the offending keyword line, and no exception
    // is thrown. The driver turns such a result into the message with "near data". Faults inside a
    // single record stop the job instead, as the next test shows.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(std::string(line), c.line);
  }
}

// A node line gives its id and x, y, z; an element record gives its id and the node ids
// of its type on its line, and on the next while the line ends with a comma. Any other
// record stops naming its line (before a set that would miss its element), and a record
// continued after a comma converts.
TEST_F(MeshConversionTest, AbaqusRecordsThatCannotBeReadStopNamingTheirLine) {
  const std::string nodes = "h\n*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n";
  const std::string block = "*ELEMENT, TYPE=C3D4, ELSET=CORE\n";
  const std::string sets = "*ELSET, ELSET=ALL\n1, 2\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // "" for a file that converts
  };
  // Two cases differ in what a closing comma means. After "1, 1, 2," more ids are needed, so a
  // keyword line or the end of the file is a fault. After "2, 1, 2, 3, 4," the record already has
  // its four nodes, and the keyword that follows is accepted. The ids 4294967297 and 4294967298
  // would become 1 and 2 if cut to 32 bits, so a range check has to come before they are stored.
  const Case cases[] = {
      {"a record continued after a comma",
       nodes + block + "1, 1, 2,\n** a comment\n 3, 4\n2, 1, 2, 3, 4,\n" + sets, ""},
      {"too few node ids", nodes + block + "1, 1, 2, 3, 4\n2, 1, 2, 3\n" + sets,
       "Error in line 9 of mesh file in: element 2 of TYPE=C3D4 lists 3 node ids, but the type "
       "takes 4.\n Job stops.\n"},
      {"too many node ids", nodes + block + "1, 1, 2, 3, 4, 1\n2, 1, 2, 3, 4\n",
       "Error in line 8 of mesh file in: element 1 of TYPE=C3D4 lists 5 node ids, but the type "
       "takes 4.\n Job stops.\n"},
      {"an element id that is no whole number", nodes + block + "1.5, 1, 2, 3, 4\n",
       "Error in line 8 of mesh file in: the element id 1.5 is no whole number.\n Job stops.\n"},
      {"an empty field between commas", nodes + block + "1, 1, 2, , 3, 4\n",
       "Error in line 8 of mesh file in: element 1 of TYPE=C3D4 leaves a field empty between "
       "commas, where a node id is needed.\n Job stops.\n"},
      {"a node id that is no whole number", nodes + block + "1, 1, 2, 3.0, 4\n",
       "Error in line 8 of mesh file in: element 1 of TYPE=C3D4 lists the node id 3.0, which is "
       "no whole number.\n Job stops.\n"},
      {"a file that ends after a comma", nodes + block + "1, 1, 2,",
       "Error in line 8 of mesh file in: element 1 of TYPE=C3D4 lists 2 node ids on a line that "
       "ends with a comma, but the file ends after it; the type takes 4.\n Job stops.\n"},
      {"a keyword after a comma", nodes + block + "1, 1, 2,\n" + sets,
       "Error in line 8 of mesh file in: element 1 of TYPE=C3D4 lists 2 node ids on a line that "
       "ends with a comma, but a keyword line follows it; the type takes 4.\n Job stops.\n"},
      {"a node line without z", "h\n*NODE\n1,0,0,0\n2,1,0\n" + block + "1, 1, 2, 1, 2\n",
       "Error in line 4 of mesh file in: node 2 gives 2 coordinates on its line, where x, y and z "
       "are read.\n Job stops.\n"},
      {"a coordinate that is no number", "h\n*NODE\n1,0,0,0\n2,1,0,x\n",
       "Error in line 4 of mesh file in: node 2 gives the coordinate x, which is no number.\n Job "
       "stops.\n"},
      // Ids below 1 (-1 would end a native block) and beyond the int range.
      {"an element id of zero", nodes + block + "0, 1, 2, 3, 4\n",
       "Error in line 8 of mesh file in: the element id is 0, which is no element id: element "
       "ids are whole numbers from 1.\n Job stops.\n"},
      {"an element id of -1", nodes + block + "-1, 1, 2, 3, 4\n",
       "Error in line 8 of mesh file in: the element id is -1, which is no element id: element "
       "ids are whole numbers from 1.\n Job stops.\n"},
      {"a node id below 1 in a record", nodes + block + "1, 1, -2, 3, 4\n",
       "Error in line 8 of mesh file in: the node id 2 of element 1 of TYPE=C3D4 is -2, which is "
       "no node id: node ids are whole numbers from 1.\n Job stops.\n"},
      {"a node line of id 0", "h\n*NODE\n0,0,0,0\n",
       "Error in line 3 of mesh file in: the node id is 0, which is no node id: node ids are "
       "whole numbers from 1.\n Job stops.\n"},
      {"an element id of 2^32 + 1", nodes + block + "4294967297, 1, 2, 3, 4\n",
       "Error in line 8 of mesh file in: the element id is 4294967297, above the largest id this "
       "program reads, 2147483647.\n Job stops.\n"},
      {"a node id of 2^32 + 2 in a record", nodes + block + "1, 1, 4294967298, 3, 4\n",
       "Error in line 8 of mesh file in: the node id 2 of element 1 of TYPE=C3D4 is 4294967298, "
       "above the largest id this program reads, 2147483647.\n Job stops.\n"},
      {"a node id of 20 digits in a record", nodes + block + "1, 1, 2, 99999999999999999999, 4\n",
       "Error in line 8 of mesh file in: the node id 3 of element 1 of TYPE=C3D4 is "
       "99999999999999999999, above the largest id this program reads, 2147483647.\n Job "
       "stops.\n"},
      {"a node line of id 2^31", "h\n*NODE\n2147483648,0,0,0\n",
       "Error in line 3 of mesh file in: the node id is 2147483648, above the largest id this "
       "program reads, 2147483647.\n Job stops.\n"},
      // A file cut inside the last id of its last record keeps the record's count.
      {"a last record without its line end", nodes + block + "1, 1, 2, 3, 4\n2, 1, 2, 3, 4",
       "Error in line 9 of mesh file in: the file ends inside this line, which has no line end: "
       "the file is cut short, and the last number of the line may be cut too.\n Job stops.\n"},
      {"a last node line without its line end", "h\n*NODE\n1,0,0,0\n2,1,0,0",
       "Error in line 4 of mesh file in: the file ends inside this line, which has no line end: "
       "the file is cut short, and the last number of the line may be cut too.\n Job stops.\n"},
      {"a last comment without its line end",
       nodes + block + "1, 1, 2, 3, 4\n2, 1, 2, 3, 4\n" + sets + "** end", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Reaching the next line means that the conversion did not stop, so the expected message has
      // to be empty. The two native records are then looked for together, in the order of the
      // file, with the property of CORE.
      const std::string text = Convert(&convert_abaqus_mesh, c.text);
      EXPECT_EQ(c.message, "") << "no stop";
      EXPECT_NE(text.find("       1     304       1       1       2       3       4\n"
                          "       2     304       1       1       2       3       4\n"),
                std::string::npos)
          << text;
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1);
      EXPECT_EQ(stop.what(), c.message);
    }
  }
}

// An ABAQUS file has no end marker: one cut at a record boundary is whole to read.
// What it declares and does not give stops the conversion, naming the line and why; a
// file that gives all it declares converts.
TEST_F(MeshConversionTest, AbaqusFilesIncompleteByWhatTheyDeclareStop) {
  const std::string nodes = "h\n*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n4,0,0,1\n";
  const std::string core = nodes + "*ELEMENT, TYPE=C3D4, ELSET=CORE\n1, 1, 2, 3, 4\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // "" for a file that converts
  };
  // The first case holds forms that must not be mistaken for gaps: a set that contains another
  // set, a node set taken from an element set without data lines, a set named through its instance
  // as P-1.BOTH, and a material whose name differs in case. In the generated set 1, 9, 2 the nodes
  // are 1, 3, 5 and so on, and 5 is the first that the four nodes of the file do not cover.
  const Case cases[] = {
      {"all it declares given",
       "h\n*Part, name=P\n" + core.substr(2) +
           "*Nset, nset=ALL, generate\n1, 4, 1\n*Elset, elset=BOTH\nCORE, 1\n"
           "*Nset, nset=TIPS, elset=CORE\n*Solid Section, elset=P-1.BOTH, material=Iron\n,\n"
           "*End Part\n*Material, name=IRON\n*Step\n*End Step\n",
       ""},
      {"an element naming a node that is not given",
       "h\n*NODE\n1,0,0,0\n2,1,0,0\n3,0,1,0\n*ELEMENT, TYPE=C3D4, ELSET=CORE\n1, 1, 2, 3, 4\n",
       "Error in line 7 of mesh file in: element 1 names node 4, which no *NODE block of the "
       "file gives"},
      {"an element block named but never given", core + "*ELEMENT, TYPE=C3D4, ELSET=AIR\n",
       "Error in line 9 of mesh file in: *ELEMENT, ELSET=AIR gives no data line: the end of the "
       "file or another keyword follows it"},
      {"a set named but never given", core + "*ELSET, ELSET=AIR\n*ELSET, ELSET=ALL\n1\n",
       "Error in line 9 of mesh file in: *ELSET, ELSET=AIR gives no data line: the end of the "
       "file or another keyword follows it"},
      {"a set listing an element that is not given", core + "*ELSET, ELSET=ALL\n1, 2\n",
       "Error in line 10 of mesh file in: *ELSET, ELSET=ALL lists element 2, which no *ELEMENT "
       "block of the file gives"},
      {"a generated node set reaching a node that is not given",
       core + "*NSET, NSET=ODD, GENERATE\n1, 9, 2\n",
       "Error in line 10 of mesh file in: *NSET, NSET=ODD lists node 5, which no *NODE block of "
       "the file gives"},
      {"a set including a set that is not given", core + "*ELSET, ELSET=ALL\nCORE, COIL\n",
       "Error in line 10 of mesh file in: *ELSET, ELSET=ALL names the element set COIL, which "
       "the file never gives"},
      {"a section assigned to a set that is not given",
       core + "*SOLID SECTION, ELSET=COIL, MATERIAL=COPPER\n,\n*MATERIAL, NAME=COPPER\n",
       "Error in line 9 of mesh file in: *SOLID SECTION names the element set COIL, which the "
       "file never gives"},
      {"a section's material not given",
       core + "*SOLID SECTION, ELSET=CORE, MATERIAL=IRON\n,\n*MATERIAL, NAME=AIR\n",
       "Error in line 9 of mesh file in: *SOLID SECTION names the material IRON, which the file "
       "never gives"},
      {"a part the file ends inside", "h\n*Part, name=P\n" + core.substr(2),
       "Error in line 2 of mesh file in: *PART is never closed: the file ends before its *END "
       "PART"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const std::string text = Convert(&convert_abaqus_mesh, c.text);
      EXPECT_EQ(c.message, "") << "no stop";
      EXPECT_EQ(status, 0);
      EXPECT_NE(text.find("       1     304       1       1       2       3       4\n"),
                std::string::npos)
          << text;
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1);
      EXPECT_EQ(stop.what(), c.message + "; the file is incomplete.\n Job stops.\n");
    }
  }
}

// Column-exact Mirvo lines.
std::string mirvo_head(const char* keyword, int nodes, int elements) {
  char text[200];
  std::snprintf(text, sizeof text, "%-76s%s\n%8d%8d\n", "a Mirvo mesh", keyword, nodes, elements);
  return text;
}
std::string mirvo_node(int id, double x, double y, double z, int width) {
  // The digits after the point follow from the width, 8 fewer than the columns: width 13 gives 5
  // digits as an EXPA file has them, and width 24 gives 16 for an EX8D file. The 8 columns left
  // hold the sign, the first digit, the point, the exponent and a blank.
  char text[120];
  std::snprintf(text, sizeof text, "%8d%*.*E%*.*E%*.*E\n", id, width, width - 8, x, width,
                width - 8, y, width, width - 8, z);
  return text;
}
std::string mirvo_element(int id, int code, int property, std::initializer_list<int> ids) {
  char text[40];
  std::snprintf(text, sizeof text, "%8d%8d%8d\n", id, code, property);
  std::string record = text;
  int k = 0;
  for (int n : ids) {
    std::snprintf(text, sizeof text, "%8d", n);
    record += text;
    // Nine ids go on a line here, against eight in the I-DEAS records, so a record of 20 ids has
    // lines of 9, 9 and 2. The check after the loop ends a line that is partly filled and adds
    // nothing after a full one.
    if (++k % 9 == 0) record += "\n";
  }
  if (k % 9 != 0) record += "\n";
  return record;
}

// Used for the Mirvo and Pelto converters, which get the run directory in front of their names
// from the driver, and for tests that share its helper. The names in messages about Pelto files
// can therefore hold the full path, while a plain "in" is expected from the other converters.
class RecordConverterTest : public MeshConversionTest {
 protected:
  // Converts the text as the file "in" of the run directory into "out", with the full
  // names the driver hands these converters.
  std::string ConvertFull(MeshConverter converter, const std::string& text) {
    dir.Write("in", text);
    status = -1;
    line[0] = '\0';
    // The strings returned by File are temporaries that live until the end of this statement, so
    // their pointers are valid for the whole call but must not be kept by a converter.
    converter(dir.File("in").c_str(), dir.File("out").c_str(), &status, line,
              vxtest::test_noryx_layout(), origin);
    return dir.Read("out");
  }
};

TEST_F(RecordConverterTest, MirvoLayoutsAndElements) {
  // One element per case of interest: a brick of code 3080, a code 2070 that has no native type
  // and is left out, a tetrahedron and a 20-node brick. The last repeats the ids 1 to 8, because
  // the file has no more nodes and the order of the output is what counts.
  const std::string expa =
      mirvo_head("EXPA", 8, 4) + mirvo_node(1, 0, 0, 0, 13) + mirvo_node(2, 1, 0, 0, 13) +
      mirvo_node(3, 1, 1, 0, 13) + mirvo_node(4, 0, 1, 0, 13) + mirvo_node(5, 0, 0, 1, 13) +
      mirvo_node(6, 1, 0, 1, 13) + mirvo_node(7, 1, 1, 1, 13) + mirvo_node(8, 0, 1, 1, 13) +
      mirvo_element(1, 3080, 2, {1, 2, 3, 4, 5, 6, 7, 8}) +
      mirvo_element(2, 2070, 2, {1, 2, 3, 4, 5, 6, 7}) + mirvo_element(3, 3040, 3, {1, 2, 4, 5}) +
      mirvo_element(4, 3200, 1, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4});
  const std::string text = ConvertFull(&convert_mirvo_mesh, expa);
  EXPECT_EQ(status, 0);
  std::string expected = std::string("GRID    (I8,3F13.0)") + std::string(29, ' ') + "\n";
  // Rebuilds the corners of the unit cube from the node number: x is 1 for 2, 3, 6 and 7, y is 1
  // for 3, 4, 7 and 8, and z is 1 from 5 on. The numbers are written with a capital E and without
  // a separating blank, as this converter does.
  for (int id = 1; id <= 8; ++id) {
    char node[80];
    std::snprintf(node, sizeof node, "%8d%13.5E%13.5E%13.5E\n", id,
                  double((id == 2 || id == 3 || id == 6 || id == 7)),
                  double(id == 3 || id == 4 || id == 7 || id == 8), double(id >= 5));
    expected += node;
  }
  // The node order changes on the way. The brick 1 to 8 is written as 5 6 7 8 1 2 3 4, its second
  // face first, and the tetrahedron 1 2 4 5 as 1 2 5 4 with its last two nodes exchanged. The
  // element ids 1, 3 and 4 are kept, so the element left out shows as a gap.
  expected += "      -1\nCONC    (8I8)" + std::string(35, ' ') + "\n" +
              "       1     308       2       5       6       7       8       1\n"
              "       2       3       4\n"
              "       3     304       3       1       2       5       4\n"
              "       4     320       1       5       5       6       6       7\n"
              "       7       8       8       1       2       3       4       1\n"
              "       1       2       2       3       3       4       4\n"
              "      -1\n";
  EXPECT_EQ(text, expected);
  // The native reader reads the file back, its GRID layout as free format.
  const std::unique_ptr<VX_Mesh> mesh = ReadBack("out");
  EXPECT_EQ(mesh->nodes->Count(), 8);
  EXPECT_EQ(mesh->solids->Count(), 3);

  // A file of the other keyword in the same run: its own layouts.
  const std::string ex8d = mirvo_head("EX8D", 1, 0) + mirvo_node(9, 0.125, -2.5, 1e-9, 24);
  char node[120];
  std::snprintf(node, sizeof node, "%8d%24.15E%24.15E%24.15E\n", 9, 0.125, -2.5, 1e-9);
  EXPECT_EQ(ConvertFull(&convert_mirvo_mesh, ex8d), "GRID    (I8,3E24.0)" + std::string(29, ' ') +
                                                        "\n" + node + "      -1\nCONC    (8I8)" +
                                                        std::string(35, ' ') + "\n      -1\n");
  EXPECT_EQ(status, 0);
}

TEST_F(RecordConverterTest, MirvoFilesThatCannotBeRead) {
  testing::internal::CaptureStdout();
  // Puts a keyword that is no layout name into columns 77-80. The fault comes back as status 900
  // with this record in the line buffer and a message on the standard output, and the native text
  // stays empty.
  const std::string first = std::string(76, ' ') + "U4T ";
  EXPECT_EQ(ConvertFull(&convert_mirvo_mesh, first + "\n" + mirvo_head("EXPA", 0, 0)), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-- MIRVO file error : U4T is not EXPA(EXP8) nor EX8D ---\n");
  EXPECT_EQ(status, 900);
  EXPECT_EQ(std::string(line), first);

  // Nothing announced: nothing copied, and the record the counts leave out stops the
  // conversion.
  EXPECT_EQ(ConvertFull(&convert_mirvo_mesh, mirvo_head("EXP8", 0, 0)),
            "GRID    (I8,3F13.0)" + std::string(29, ' ') + "\n      -1\nCONC    (8I8)" +
                std::string(35, ' ') + "\n      -1\n");
  EXPECT_EQ(status, 0);
  EXPECT_STOP(
      ConvertFull(&convert_mirvo_mesh, mirvo_head("EXP8", 0, 0) + mirvo_node(1, 0, 0, 0, 13)), 1,
      "^Error in line 3 of mesh file in: the file announces 0 nodes on line 2, but node "
      "records go on from this line, 1 node records in all");
  // Fewer nodes or elements than announced.
  EXPECT_STOP(
      ConvertFull(&convert_mirvo_mesh, mirvo_head("EXPA", 2, 0) + mirvo_node(1, 0, 0, 0, 13)), 1,
      "^Error in line 3 of mesh file in: the file announces 2 nodes on line 2, but the file "
      "ends on this line, 1 node records in all: the file is cut short, or the count is "
      "wrong\\.\n Job stops\\.\n$");
  // Element counts the records do not match, files that end inside an element record
  // (its ids on one line; on three, cut after the second), counts of line 2 that are no
  // counts (negative, not a number, free format, missing), lines of node ids that give
  // another count than the code takes there (nine to a line), and ids that are no whole
  // numbers.
  const std::string node = mirvo_node(1, 0, 0, 0, 13);
  const std::string tetra = mirvo_element(1, 3040, 1, {1, 1, 1, 1});
  std::string quadratic =
      mirvo_element(4, 3200, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  // Removes the last line of the record. The search starts before the closing line end, so it
  // finds the end of the line before, and the part up to and including it is kept. Of the 20 ids,
  // lines of 9 and 9 remain, which are the 18 that the message reports.
  quadratic = quadratic.substr(0, quadratic.rfind('\n', quadratic.size() - 2) + 1);
  const std::string one = mirvo_head("EXPA", 1, 1) + node;
  const struct {
    std::string file;
    const char* stop;
  } counts[] = {
      {mirvo_head("EXPA", 1, 2) + node + tetra,
       "^Error in line 5 of mesh file in: the file announces 2 elements on line 2, but the file "
       "ends on this line, 1 element records in all: the file is cut short, or the count is "
       "wrong\\.\n Job stops\\.\n$"},
      {mirvo_head("EXPA", 1, 1) + node + "       1    3040       1\n",
       "^Error in line 4 of mesh file in: the file ends inside the record of element 1 that "
       "begins at line 4: its code 3040 takes 4 node ids, and the file ends after 0 of "
       "them\\.\n Job stops\\.\n$"},
      {mirvo_head("EXPA", 1, 1) + node + quadratic,
       "^Error in line 6 of mesh file in: the file ends inside the record of element 4 that "
       "begins at line 4: its code 3200 takes 20 node ids, and the file ends after 18 of them"},
      {mirvo_head("EXPA", 1, 0) + node + tetra,
       "^Error in line 4 of mesh file in: the file announces 0 elements on line 2, but element "
       "records go on from this line, 1 element records in all"},
      {mirvo_head("EXPA", -5, 1) + node + tetra,
       "^Error in line 2 of mesh file in: columns 1-8 hold \"      -5\", which is not a number "
       "of nodes\\. Give the number of node records there\\.\n Job stops\\.\n$"},
      {mirvo_head("EXPA", 1, -1) + node + tetra,
       "^Error in line 2 of mesh file in: columns 9-16 hold \"      -1\", which is not a number "
       "of elements\\."},
      {mirvo_head("EXPA", 1, 1).substr(0, 81) + "     abc       1\n" + node + tetra,
       "^Error in line 2 of mesh file in: columns 1-8 hold \"     abc\", which is not a number "
       "of nodes\\."},
      {mirvo_head("EXPA", 1, 1).substr(0, 81) + "1 1\n" + node + tetra,
       "^Error in line 2 of mesh file in: columns 1-8 hold \"1 1\", which is not a number of "
       "nodes\\."},
      {mirvo_head("EXPA", 1, 1).substr(0, 81) + "       1\n" + node + tetra,
       "^Error in line 2 of mesh file in: columns 9-16 hold \"\", which is not a number of "
       "elements\\."},
      {one + mirvo_element(1, 3040, 1, {1, 1, 1, 1, 1}),
       "^Error in line 5 of mesh file in: element 1 has the Mirvo element code 3040, which "
       "takes 4 node ids \\(4 on this line\\), but the line gives 5\\.\n Job stops\\.\n$"},
      {one + mirvo_element(1, 3040, 1, {1, 1, 1}),
       "^Error in line 5 of mesh file in: element 1 has the Mirvo element code 3040, which "
       "takes 4 node ids \\(4 on this line\\), but the line gives 3\\."},
      {one + "       4    3200       1\n" +
           "       1       1       1       1       1       1       1       1       1\n" +
           "       1       1       1       1       1       1       1       1\n" +
           "       1       1\n",
       "^Error in line 6 of mesh file in: element 4 has the Mirvo element code 3200, which "
       "takes 20 node ids \\(9 on this line\\), but the line gives 8\\."},
      // The last line of a file cut inside it, whatever the count of ids it kept.
      {one + "       1    3040       1\n       1       1",
       "^Error in line 5 of mesh file in: the file ends inside this line, which has no line "
       "end: the file is cut short, and the last number of the line may be cut too\\.\n Job "
       "stops\\.\n$"},
      {one + "       1    3040       1\n       1       1       1       3",
       "^Error in line 5 of mesh file in: the file ends inside this line, which has no line "
       "end"},
      {mirvo_head("EXPA", 1, 0) + node.substr(0, node.size() - 1),
       "^Error in line 3 of mesh file in: the file ends inside this line, which has no line "
       "end"},
      {one + "       0    3040       1\n       1       1       1       1\n",
       "^Error in line 4 of mesh file in: the element id in columns 1-8 is 0, which is no "
       "element id: element ids are whole numbers from 1\\."},
      {one + "      -1    3040       1\n       1       1       1       1\n",
       "^Error in line 4 of mesh file in: the element id in columns 1-8 is -1, which is no "
       "element id"},
      {mirvo_head("EXPA", 1, 1) + "       0" + node.substr(8) + tetra,
       "^Error in line 3 of mesh file in: the node id in columns 1-8 is 0, which is no node id"},
      // A code that is no positive number gives no count of node ids: the lines of its
      // ids would be read as the next records.
      {one + "       1   -3080       1\n       1       1       1       1       1       1       1"
             "       1\n",
       "^Error in line 4 of mesh file in: element 1 has the Mirvo element code -3080 in "
       "columns 9-16, which is no element code: codes are whole numbers from 1\\.\n Job "
       "stops\\.\n$"},
      {one + "       1       0       1\n",
       "^Error in line 4 of mesh file in: element 1 has the Mirvo element code 0 in columns "
       "9-16, which is no element code"},
      {one + "       1    3040       1\n       1      1x       1       1\n",
       "^Error in line 5 of mesh file in: the node id 2 of element 1 in columns 9-16 is \"1x\", "
       "which is no whole number\\.\n Job stops\\.\n$"},
      {one + "     1.5    3040       1\n       1       1       1       1\n",
       "^Error in line 4 of mesh file in: the element id in columns 1-8 is \"1.5\", which is no "
       "whole number\\."},
      {one + "       1    3040      1x\n       1       1       1       1\n",
       "^Error in line 4 of mesh file in: the property of element 1 in columns 17-24 is \"1x\""},
      {mirvo_head("EXPA", 1, 1) + "      1x" + node.substr(8) + tetra,
       "^Error in line 3 of mesh file in: the node id in columns 1-8 is \"1x\", which is no "
       "whole number\\."},
  };
  for (const auto& count : counts) {
    // Names the case by its second line, which is the text between position 81, just after the
    // first line, and the next line end.
    SCOPED_TRACE(count.file.substr(81, count.file.find('\n', 81) - 81));
    EXPECT_STOP(ConvertFull(&convert_mirvo_mesh, count.file), 1, count.stop);
  }
}

// Records the count does not announce stop the conversion naming the first one's line;
// element codes without a native type that fill no volume are reported in "check"; an
// unconverted solid code stops naming its line.
TEST_F(RecordConverterTest, MirvoRecordsLeftOut) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  const std::string nodes = mirvo_node(1, 0, 0, 0, 13) + mirvo_node(2, 1, 0, 0, 13) +
                            mirvo_node(3, 0, 1, 0, 13) + mirvo_node(4, 0, 0, 1, 13);
  const std::string tetra = mirvo_element(1, 3040, 2, {1, 2, 3, 4});
  const std::string surface = mirvo_element(2, 2070, 2, {1, 2, 3, 4, 1, 2, 3});
  // Both announced records are read and counted, the code 2070 among them, although it gives no
  // native element. The announced number is thus compared with the records of the file and not
  // with the elements written.
  ConvertFull(&convert_mirvo_mesh, mirvo_head("EXPA", 4, 2) + nodes + tetra + surface);
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(check.Text(),
            "**** Warning: 1 elements of in have a Mirvo element code without a native code: "
            "passed over. ****\n");
  EXPECT_STOP(ConvertFull(&convert_mirvo_mesh,
                          mirvo_head("EXPA", 4, 2) + nodes + tetra + surface + tetra +
                              mirvo_element(4, 3200, 1, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2,
                                                         3, 4, 1, 2, 3, 4, 1, 2, 3, 4})),
              1,
              "^Error in line 11 of mesh file in: the file announces 2 elements on line 2, but "
              "element records go on from this line, 4 element records in all: the records beyond the "
              "count would be left out\\.");
  EXPECT_STOP(ConvertFull(&convert_mirvo_mesh, mirvo_head("EXPA", 4, 2) + nodes + tetra +
                                                   mirvo_element(7, 3130, 2, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1})),
              1,
              "^Error in line 9 of mesh file in: element 7 has the Mirvo element code 3130, "
              "which is not converted");
}

// Ids of eight digits (legal in I-DEAS and Mirvo files) fill the native file's fields:
// the converted element reads back with its own id and nodes.
TEST_F(RecordConverterTest, EightDigitIdsReadBack) {
  // Eight digits leave no blank between neighbouring ids in the 8-column fields of the native
  // element record, so 12345671 and 12345672 stand there as one run of 16 digits. The reader can
  // separate them by columns only.
  const int ids[4] = {12345671, 12345672, 12345673, 12345674};
  const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::string ideas = delimiter + "  2411\n";
  std::string mirvo = mirvo_head("EXPA", 4, 1);
  for (int k = 0; k < 4; ++k) {
    char record[120];
    // Writes the two lines of a node of dataset 2411, four whole numbers of 10 columns and three
    // coordinates of 25. The same corner is added to the Mirvo text in the same pass, so both
    // files describe one tetrahedron.
    std::snprintf(record, sizeof record, "%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", ids[k], 1,
                  1, 11, corners[k][0], corners[k][1], corners[k][2]);
    ideas += record;
    mirvo += mirvo_node(ids[k], corners[k][0], corners[k][1], corners[k][2], 13);
  }
  ideas += delimiter + delimiter + "  2412\n" + ideas_record(87654321, 111, 1, 4) +
           ideas_ids({ids[0], ids[1], ids[2], ids[3]}) + delimiter;
  // Mirvo lists a tetrahedron's corners as 1, 2, 4, 3.
  mirvo += mirvo_element(87654321, 3040, 1, {ids[0], ids[1], ids[3], ids[2]});
  for (const bool fromMirvo : {false, true}) {
    SCOPED_TRACE(fromMirvo ? "Mirvo" : "I-DEAS");
    if (fromMirvo) {
      ConvertFull(&convert_mirvo_mesh, mirvo);
    } else {
      Convert(&convert_ideas_mesh, ideas);
    }
    ASSERT_EQ(status, 0) << line;
    const std::unique_ptr<VX_Mesh> mesh = ReadBack("out");
    ASSERT_EQ(mesh->solids->Count(), 1);
    const VX_SolidElement& solid = (*mesh->solids)[0];
    EXPECT_EQ(solid.id, 87654321);
    for (int k = 0; k < 4; ++k) {
      // nodeList holds positions in the mesh's node list and not ids, and nodeStart is where the
      // element's entries begin. The ids are therefore looked up through the nodes. Because both
      // formats lead to the same order here, the Mirvo conversion has to undo the exchange of the
      // last two corners.
      EXPECT_EQ((*mesh->nodes)[mesh->solids->nodeList[solid.nodeStart + k]].id, ids[k]);
    }
  }
}

TEST_F(RecordConverterTest, PeltoBlocks) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  // The id stands in columns 3-10, and the 31 blanks after it put the coordinates in columns
  // 42-54, 55-67 and 68-80.
  auto node = [](int id, double x, double y, double z) {
    char text[100];
    std::snprintf(text, sizeof text, "  %8d%31s%13.5E%13.5E%13.5E\n", id, "", x, y, z);
    return std::string(text);
  };
  // The id is in columns 3-10, the type in 11-16, the property in 25-32 and the node ids from
  // column 33 on, so that six of them fit on the first line. Continuation lines begin with 8
  // blanks and hold up to nine, which splits the 20 ids of a brick into 6, 9 and 5.
  auto element = [](int id, int type, int property, const char* ids) {
    char text[100];
    std::snprintf(text, sizeof text, "  %8d%6d%8s%8d%s\n", id, type, "", property, ids);
    return std::string(text);
  };
  // The blocks 12 and 13 hold nodes and elements, and the blocks 5 and 7 with the title record
  // around them have to be passed over. The -1 line that closes a block is written with and
  // without blanks in front. Element 7 of type 102 is left out with a warning, whereas an unknown
  // type such as 999 stops the conversion.
  const std::string pelto =
      " 1\ntitle line\n 5\nanything\n   -1\n12\n" + node(1, 0.1, 0, 0) + node(2, 1, 2, 3) +
      "-1\n 7\nother\n-1\n13\n" + element(5, 304, 2, "       1       2       1       2") +
      element(6, 320, 3, "       1       2       3       4       5       6") +
      "               7       8       9      10      11      12      13      14      15\n"
      "              16      17      18      19      20\n" +
      element(7, 102, 1, "       1       2") + "-1\n";
  EXPECT_EQ(ConvertFull(&convert_pelto_mesh, pelto),
            "GRID    (I8,3E13.5)" + std::string(29, ' ') + "\n" +
                "       1  1.00000E-01  0.00000E+00  0.00000E+00\n"
                "       2  1.00000E+00  2.00000E+00  3.00000E+00\n"
                "      -1\nCONC    (8I8)" +
                std::string(35, ' ') + "\n" +
                "       5     304       2       1       2       1       2\n"
                "       6     320       3       1       2       3       4       5\n"
                "       6       7       8       9      10      11      12      13\n"
                "      14      15      16      17      18      19      20\n"
                "      -1\n");
  EXPECT_EQ(status, 0);
  // The warning names the input with its directory, because this converter was given the full
  // name.
  EXPECT_EQ(check.Text(),
            "**** Warning: 1 elements of " + dir.File("in") +
                " have a Pelto element type without a native code: passed over. ****\n");
  // Lines that are no record of their block, records without their numbers, types that
  // do not convert and blocks that the end of the file cuts off stop naming the line.
  const std::string head = "12\n" + node(1, 0, 0, 0) + node(2, 1, 0, 0) + "-1\n13\n" +
                           element(5, 304, 2, "       1       2       1       2");
  // An eight-node brick has six ids on its first line and needs two more on the next. Left as it
  // is, it stands for a record whose continuation does not come.
  const std::string hexa = element(6, 308, 2, "       1       2       1       2       1       2");
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  // The node line in "a node line cut short" keeps 60 columns. They hold x in full and the
  // beginning of y, whose digits still make a number, so the missing z in columns 68-80 is what
  // the message names. The id 8 with a letter is the second on its continuation line, in columns
  // 17-24.
  const Case cases[] = {
      {"an unknown type", head + element(6, 999, 2, "       1       2") + "-1\n",
       "^Error in line 7 of mesh file in: element 6 has the Pelto element type 999, which the "
       "conversion does not take .*: the element would be left out\\.\n Job stops\\.\n$"},
      {"a solid type that does not convert", head + element(6, 307, 2, "       1       2") + "-1\n",
       "^Error in line 7 of mesh file in: element 6 has the Pelto element type 307, .*: the mesh "
       "would have a hole where it stands\\."},
      {"a stray line", head + "garbage\n-1\n",
       "^Error in line 7 of mesh file in: the line stands in the element block that begins at "
       "line 5, but columns 3-10 hold no element id: it is neither a record of the block nor "
       "the -1 line that closes it\\."},
      {"a record cut inside its line", head + "         6   308               2       1\n",
       "^Error in line 7 of mesh file in: element 6 of type 308 takes 8 node ids \\(6 on this "
       "line\\), but the line gives 1\\.\n Job stops\\.\n$"},
      {"one node id too many on a continuation line",
       head + hexa + "               1       2       3\n-1\n",
       "^Error in line 8 of mesh file in: element 6 of type 308 takes 8 node ids \\(2 on this "
       "line\\), but the line gives 3\\.\n Job stops\\.\n$"},
      {"one node id too many on the line of a tetrahedron",
       head + element(6, 304, 2, "       1       2       1       2       1") + "-1\n",
       "^Error in line 7 of mesh file in: element 6 of type 304 takes 4 node ids \\(4 on this "
       "line\\), but the line gives 5\\."},
      {"a node id with a letter on a continuation line",
       head + hexa + "               1     12x\n-1\n",
       "^Error in line 8 of mesh file in: the node id 8 of element 6 in columns 17-24 is "
       "\"12x\", which is no whole number\\."},
      {"a node id of zero", head + element(6, 304, 2, "       1       0       1       2") + "-1\n",
       "^Error in line 7 of mesh file in: the node id 2 of element 6 in columns 41-48 is 0, which "
       "is no node id: node ids are whole numbers from 1\\."},
      {"a record without its continuation line", head + hexa,
       "^Error in line 7 of mesh file in: the file ends with this line, without the -1 line "
       "that closes its element block; the last record read is\n" +
           hexa + " Job stops\\.\n$"},
      {"a last record cut inside its last id",
       head + hexa + "               1       2",
       "^Error in line 8 of mesh file in: the file ends with this line, without the -1 line "
       "that closes its element block"},
      {"a node block without its -1 line", "12\n" + node(1, 0, 0, 0),
       "^Error in line 2 of mesh file in: the file ends with this line, without the -1 line "
       "that closes its node block"},
      {"a node line cut short", "12\n" + node(1, 0, 0, 0).substr(0, 60) + "\n-1\n",
       "^Error in line 2 of mesh file in: node 1 has no z coordinate in columns 68-80\\."},
      {"a stray line between blocks", "12\n" + node(1, 0, 0, 0) + "-1\n\ngarbage\n13\n",
       "^Error in line 5 of mesh file in: the line stands where a record code \\(columns 1-2\\) "
       "is expected, and holds none\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(ConvertFull(&convert_pelto_mesh, c.text), 1, c.message);
  }
}

TEST_F(RecordConverterTest, MissingInputStopsNamingIt) {
  // The pattern has no anchors and leaves the directory open, because it differs from run to run.
  // The file itself is named without its path, although the converter was given the full one.
  EXPECT_STOP(convert_pelto_mesh(dir.File("none.pto").c_str(), dir.File("out").c_str(), &status,
                                 line, vxtest::test_noryx_layout(), origin),
              1,
              "\\*\\*\\*\\*  process 0 \\(run directory .*\\): file none.pto cannot be opened: "
              "No such file or directory \\*\\*\\*\\* ");
}

// FEMAP neutral records as the format versions lay them out.
const std::string femap_header = "   -1\n   100\n<NULL>\n4.41,\n   -1\n";
// The last four lines of an element record, the same for all elements here: three lines of three
// reals and one of sixteen whole numbers. With the line of properties and the two lines of node
// places in front, an element takes seven lines.
const std::string femap_trailer =
    "0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";

std::string native_node(int id, double x, double y, double z) {
  // The FEMAP conversion writes 12 columns for the id and 24 with 15 digits for each coordinate,
  // as its header "(I12,3E24.15)" says, so the digits of a double survive better than with the 5
  // digits of the other layout.
  char text[120];
  std::snprintf(text, sizeof text, "%12d%24.15e%24.15e%24.15e\n", id, x, y, z);
  return text;
}

TEST_F(MeshConversionTest, FemapVersionsAndBlocks) {
  // The fifth number of the first line is the topology, which decides the type together with the
  // node places: 6 gives the native type 304. A tetrahedron leaves its fourth place 0 and has its
  // last corner in the fifth, so 11, 12, 13, 0, 14 becomes 11, 12, 13, 14. The third number is the
  // property.
  const std::string tetra441 =
      "1,7,3,25,6,1,0,0,\n11,12,13,0,14,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" + femap_trailer;
  const std::string nodes441 =
      "   -1\n   403\n11,0,0,1,46,0,0,0,0,0,0,0.,0.,0.,\n12,0,0,1,46,0,0,0,0,0,0,1.5,0.,0.,\n"
      "13,0,0,1,46,0,0,0,0,0,0,0.,2.,0.,\n14,0,0,1,46,0,0,0,0,0,0,0.,0.,-0.25,\n   -1\n";
  const std::string expectedNodes = "GRID    (I12,3E24.15)\n" + native_node(11, 0, 0, 0) +
                                    native_node(12, 1.5, 0, 0) + native_node(13, 0, 2, 0) +
                                    native_node(14, 0, 0, -0.25) + "      -1\nCONC    (12I12)\n";
  const std::string tetraRecord =
      "           1         304           3          11          12"
      "          13          14\n";
  struct Case {
    const char* what;
    std::string file;
    const char* version;
  };
  // The three files describe the same mesh and must give the same native text. The version tells
  // how many numbers a record has: an element's first part has 8 in version 4.41, 9 in 5.0 and 11
  // in 6.0. Records are read number by number, so in the last case a node split over two lines and
  // an element whose first lines are joined convert alike. The version is printed with one
  // decimal, 4.41 as 4.4.
  const Case cases[] = {
      {"version 4.41, blocks 401 and 402 passed over",
       femap_header + "   -1\n   401\n1,2,3,\n   -1\n" + nodes441 + "   -1\n   402\n4,5,\n   -1\n" +
           "   -1\n   404\n" + tetra441 + "   -1\n",
       "Version: 4.4\n"},
      {"version 5.0: one more node token",
       "   -1\n   100\n<NULL>\n5.0,\n   -1\n   -1\n   403\n"
       "11,0,0,1,46,0,0,0,0,0,0,0.,0.,0.,0,\n12,0,0,1,46,0,0,0,0,0,0,1.5,0.,0.,0,\n"
       "13,0,0,1,46,0,0,0,0,0,0,0.,2.,0.,0,\n14,0,0,1,46,0,0,0,0,0,0,0.,0.,-0.25,0,\n   -1\n"
       "   -1\n   404\n1,7,3,25,6,1,0,0,0,\n11,12,13,0,14,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
           femap_trailer + "   -1\n",
       "Version: 5.0\n"},
      {"version 6.0: three more element tokens, records over other line breaks",
       "   -1\n   100\n<NULL>\n6.0,\n   -1\n   -1\n   403\n"
       "11,0,0,1,46,0,0,0,0,0,0,0.,0.,0.,0,\n12,0,0,1,46,0,0,0,0,0,0,\n1.5,0.,0.,0,\n"
       "13,0,0,1,46,0,0,0,0,0,0,0.,2.,0.,0,\n14,0,0,1,46,0,0,0,0,0,0,0.,0.,-0.25,0,\n   -1\n"
       "   -1\n   404\n1,7,3,25,6,1,0,0,0,0,0,11,12,13,0,14,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
           femap_trailer + "   -1\n",
       "Version: 6.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    const std::string text = Convert(&convert_femap_mesh, c.file);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.version);
    EXPECT_EQ(status, 0) << line;
    EXPECT_EQ(text, expectedNodes + tetraRecord + "      -1\n");
  }
}

// A FEMAP coordinate is one number as a whole, as in the other formats: "1e" or "0.01x"
// stops the conversion at its line instead of reading its leading digits.
TEST_F(MeshConversionTest, FemapCoordinatesThatAreNoNumberStop) {
  const struct {
    const char* word;
    const char* pattern;  // the word in the stop, as a regular expression
  } cases[] = {{"1e", "1e"}, {"2.0E+", "2\\.0E\\+"}, {"0.01x", "0\\.01x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string file = femap_header + "   -1\n   403\n11,0,0,1,46,0,0,0,0,0,0,0.,0.,0.,\n" +
                             "12,0,0,1,46,0,0,0,0,0,0," + c.word + ",0.,0.,\n   -1\n";
    testing::internal::CaptureStdout();
    EXPECT_STOP(Convert(&convert_femap_mesh, file), 1,
                std::string("^Error in line 9 of mesh file in: the coordinate \"") + c.pattern +
                    "\" is no number\\.\n");
    // Ends the capture also after a stop. GoogleTest allows one capture of the standard output at
    // a time, so the next turn of the loop could not start its own otherwise.
    testing::internal::GetCapturedStdout();
  }
}

TEST_F(MeshConversionTest, FemapElementsByTopology) {
  vxtest::CapturedStream check;
  check_stream = check.Stream();
  // The mid-side ids are deliberately out of sequence, so that a mixed-up place shows in the
  // result. Places 9 to 12 belong to the first face, 13 to 16 lie between the faces and 17 to 20
  // belong to the second face. The native record takes each corner with the mid-side node after
  // it: 101 109, 102 116, 103 110, 104 113, then 117 to 120, then 105 112 and so on.
  std::string brick =
      "2,14,4,26,12,1,0,0,\n101,102,103,104,105,106,107,108,109,116,\n"
      "110,113,117,118,119,120,112,115,111,114,\n" +
      femap_trailer;
  // The six-node triangle leaves its fourth place 0, as the tetrahedron does, and its mid-side
  // nodes stand in places 5 to 7; corners and mid-side nodes alternate in the result. Topology 0
  // with two nodes becomes the native type 102.
  std::string facets = "3,124,5,17,3,1,0,0,\n21,22,23,0,24,25,26,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" +
                       femap_trailer +
                       "4,124,6,1,0,1,0,0,\n31,32,0,0,0,0,0,0,0,0,\n"
                       "0,0,0,0,0,0,0,0,0,0,\n" +
                       femap_trailer;
  // No header block: read as version 4.41, with a warning.
  testing::internal::CaptureStdout();
  const std::string text =
      Convert(&convert_femap_mesh, "   -1\n   404\n" + brick + facets + "   -1\n");
  // Without a header block no version is printed, and the layout of 4.41 is assumed with a
  // warning. The elements convert although the file gives no nodes, so this conversion does not
  // check the ids they name.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(status, 0) << line;
  EXPECT_EQ(text,
            "GRID    (I12,3E24.15)\n      -1\nCONC    (12I12)\n"
            "           2         320           4         101         109         102         116"
            "         103\n"
            "         110         104         113         117         118         119         120"
            "         105\n"
            "         112         106         115         107         111         108         114\n"
            "           3         206           5          21          24          22          25"
            "          23\n"
            "          26\n"
            "           4         102           6          31          32\n"
            "      -1\n");
  EXPECT_EQ(check.Text(),
            "**** Warning: FEMAP file in has no header block 100: read as version 4.41. ****\n");
}

TEST_F(MeshConversionTest, FemapRecordsThatCannotBeRead) {
  struct Case {
    const char* what;
    std::string records;
    const char* line;
  };
  // The line handed back is the one read last. In the first case that is where the file ends. In
  // the other two the record is read to its end before its topology is judged, so the line is the
  // closing one of the record, not the one with the topology.
  const Case cases[] = {
      {"a file that ends inside a record", "1,7,3,25,6,1,0,0,\n11,12,13,0,14,", "11,12,13,0,14,"},
      {"a three-node line",
       "5,124,6,1,1,1,0,0,\n31,32,33,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" + femap_trailer,
       "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"},
      {"a topology that no solid type has",
       "6,7,1,25,13,1,0,0,\n1,2,3,4,5,6,7,8,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" + femap_trailer,
       "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    // These faults return with status 1, and no exception is expected. The capture takes the
    // version line that the converter prints for the header.
    Convert(&convert_femap_mesh, femap_header + "   -1\n   404\n" + c.records);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(line, c.line);
  }
}

// A file cut off after a whole record, before the marker that closes its block or the
// file, would convert to part of the mesh: the conversion stops naming the file, the
// marker and the last record read.
TEST_F(MeshConversionTest, FilesCutOffAtARecordBoundaryStop) {
  const std::string ideasNodes = delimiter +
                                 "  2411\n         1         1         1        11\n" +
                                 ideasOrigin;
  const std::string ideasElements =
      ideasNodes + delimiter + "  2412\n" + ideas_record(5, 111, 1, 4) + ideas_ids({1, 1, 1, 1});
  const std::string femapTetra =
      "1,7,3,25,6,1,0,0,\n11,12,13,0,14,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" + femap_trailer;
  struct Case {
    const char* what;
    MeshConverter converter;
    std::string text;
    const char* marker;
    std::string lastRecord;
    long line;  // that the message names; 0 for none
  };
  // Each text is cut exactly after a complete record, so the last record itself gives no sign of
  // the loss. The FEMAP message has no line number, which the 0 stands for, and it names the block
  // that was left open.
  const Case cases[] = {
      {"I-DEAS elements without their closing delimiter", &convert_ideas_mesh, ideasElements,
       "the delimiter \"    -1\" that closes a dataset", ideas_ids({1, 1, 1, 1}), 8},
      {"I-DEAS nodes without their closing delimiter", &convert_ideas_mesh, ideasNodes,
       "the delimiter \"    -1\" that closes a dataset", ideasOrigin, 4},
      {"FEMAP elements without their closing delimiter", &convert_femap_mesh,
       femap_header + "   -1\n   404\n" + femapTetra,
       "the delimiter \"   -1\" that closes its block 404", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    try {
      Convert(c.converter, c.text);
      ADD_FAILURE() << "no stop";
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1);
      const std::string ends =
          c.line > 0 ? "Error in line " + std::to_string(c.line) +
                           " of mesh file in: the file ends with this line, without "
                     : std::string("Error in mesh file in: the file ends without ");
      EXPECT_EQ(stop.what(),
                ends + c.marker + "; the last record read is\n" + c.lastRecord + " Job stops.\n");
    }
    testing::internal::GetCapturedStdout();
  }
}

// The FEMAP post geometry of box meshes (and of a pyramid) and the FEMAP mesh writer's
// facets convert back into the meshes they were written from: the same nodes, and the
// same elements of the same types with the same nodes in the same order.
TEST_F(MeshConversionTest, FemapFilesOfTheSystemConvertBack) {
  card.reset();
  // The card is let go in a statement of its own before the new one is made. A single assignment
  // would construct the new card while the old one still exists.
  card = std::make_unique<vxtest::PostFileCard>(5, 2);
  auto write_solids = [&](const VX_Mesh& mesh) {
    VX_FEMAP_PostFileType type(vxtest::test_post_file_card());
    WriteSolids(type, mesh, "post_geom");
  };
  // Calls the converter directly and not through Convert, since the input is the file that was
  // just written under the name post_geom. The ASSERT checks inside end this function but not the
  // test, so the next mesh is still tried after a failure.
  auto expect_same = [&](const VX_Mesh& mesh) {
    testing::internal::CaptureStdout();
    status = -1;
    convert_femap_mesh("post_geom", "back", &status, line, vxtest::test_noryx_layout(), origin);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Version: 4.4\n");
    ASSERT_EQ(status, 0) << line;
    const std::unique_ptr<VX_Mesh> back = ReadBack("back");
    ASSERT_EQ(back->nodes->Count(), mesh.nodes->Count());
    for (int i = 0; i < mesh.nodes->Count(); ++i) {
      const VX_Node& a = (*mesh.nodes)[i];
      const VX_Node& b = (*back->nodes)[i];
      EXPECT_EQ(b.id, a.id);
      // The coordinates went through text twice, with 15 digits after the point in the native
      // file, so they are compared with a small tolerance. The ids have to match exactly.
      EXPECT_NEAR(b.x, a.x, 1e-15);
      EXPECT_NEAR(b.y, a.y, 1e-15);
      EXPECT_NEAR(b.z, a.z, 1e-15);
    }
    ASSERT_EQ(back->solids->Count(), mesh.solids->Count());
    for (int e = 0; e < mesh.solids->Count(); ++e) {
      const VX_SolidElement& a = (*mesh.solids)[e];
      const VX_SolidElement& b = (*back->solids)[e];
      EXPECT_EQ(b.id, a.id);
      EXPECT_EQ(b.property, a.property);
      ASSERT_EQ(b.typeIndex, a.typeIndex) << "element " << a.id;
      const int n = VX_SolidElementType::Registry(a.typeIndex)->num_nodes;
      // Nodes are compared by id and in order, and the number of them comes from the element type,
      // which was found equal just before. A turned or mirrored element with the same nodes would
      // fail here.
      EXPECT_EQ(NodeIds(*back, *back->solids, e, n), NodeIds(mesh, *mesh.solids, e, n));
    }
  };
  for (vxtest::BoxCells cells :
       {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Prisms, vxtest::BoxCells::Tetrahedra}) {
    VX_Mesh mesh(0);
    vxtest::BoxMesh box;
    box.nx = 2;
    // 0.3 and 1/3 have no exact binary or short decimal form, so a loss of digits in either file
    // would show in the comparison of the coordinates.
    box.dx = 0.3;
    box.dz = 1.0 / 3.0;
    box.property = 4;
    box.cells = cells;
    box.Fill(&mesh);
    write_solids(mesh);
    expect_same(mesh);
  }
  {
    // A pyramid goes out as a wedge with a collapsed edge and comes back as a pyramid.
    dir.Write("pyramid",
              "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 0.5 0.5 1\n      -1\n"
              "CONC\n9 306 2 1 3 2 1 4 5\n      -1\n");
    const std::unique_ptr<VX_Mesh> pyramid = ReadBack("pyramid");
    ASSERT_EQ((*pyramid->solids)[0].typeIndex, PYRAMID_N5E8::kRegistryIndex);
    write_solids(*pyramid);
    expect_same(*pyramid);
  }
  {
    // The boundary-surface writer's facets: a triangle and a quadrilateral.
    VX_TextFile file("boundary_surface");
    {
      // The writer lives in a block of its own, so it is destroyed before the conversion opens the
      // file it has written.
      VX_FemapMeshWriter writer(&file, vxtest::test_post_file_card().wide);
      writer.WriteFileHeader();
      writer.BeginNodes();
      for (int id = 1; id <= 5; ++id) writer.WriteNode(id, 0.1 * id, 0.0, 1.0 / id);
      writer.EndBlock();
      writer.BeginElements();
      const int triangle[3] = {1, 2, 3};
      const int quadrilateral[4] = {2, 3, 4, 5};
      // The facets get the ids 0 and 1 and the properties 11 and 12. The id 0 is kept by the FEMAP
      // conversion, as the expected text shows, whereas the I-DEAS, NASTRAN, ABAQUS and Mirvo
      // conversions refuse an element id of 0.
      writer.WriteFacet(0, TRIANGLE_N3E3::Instance(), triangle, 11);
      writer.WriteFacet(1, QUAD_N4E4::Instance(), quadrilateral, 12);
      writer.EndBlock();
    }
    testing::internal::CaptureStdout();
    convert_femap_mesh("boundary_surface", "back", &status, line, vxtest::test_noryx_layout(),
                       origin);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << line;
    EXPECT_EQ(dir.Read("back"),
              "GRID    (I12,3E24.15)\n" + native_node(1, 0.1, 0, 1) + native_node(2, 0.2, 0, 0.5) +
                  native_node(3, 0.30000000000000004, 0, 1.0 / 3) + native_node(4, 0.4, 0, 0.25) +
                  native_node(5, 0.5, 0, 0.2) +
                  "      -1\nCONC    (12I12)\n"
                  "           0         203          11           1           2           3\n"
                  "           1         204          12           2           3           4"
                  "           5\n"
                  "      -1\n");
  }
}

// A fault that the native reader finds in a converted file is the user's: the message
// names the foreign file and the line of the record there, not the intermediate native
// file. Per format, one tetrahedron whose node 3 has a coordinate that is not a number;
// and a node defined twice names both foreign lines.
TEST_F(MeshConversionTest, FaultsOfConvertedFilesNameTheForeignFileAndLine) {
  // Fills a coordinate field of 25 columns: 22 blanks and the word.
  const std::string nan25 = "                      nan";
  auto nastran_grid = [](const char* id, const char* y) {
    return bulk_line({"GRID", id, "", "0.0", y, "1.0"});
  };
  const std::string nastranTetra =
      bulk_line({"CTETRA", "1", "1", "1", "2", "3", "4"}) + "ENDDATA\n";
  auto pelto_node = [](int id, const char* y) {
    char text[100];
    std::snprintf(text, sizeof text, "  %8d%31s%13s%13s%13s\n", id, "", "1.0E+00", y, "0.0E+00");
    return std::string(text);
  };
  auto mirvo_nan_node = [](int id, const char* y) {
    char text[100];
    std::snprintf(text, sizeof text, "%8d%13s%13s%13s\n", id, "1.00000E+00", y, "0.00000E+00");
    return std::string(text);
  };
  auto femap_node = [](int id, const char* y) {
    return std::to_string(id) + ",0,0,1,46,0,0,0,0,0,0,1.," + y + ",0.,\n";
  };
  struct Case {
    int code;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {1,
       delimiter + "  2411\n" + "         1         1         1        11\n" +
           "   0.0000000000000000D+00   0.0000000000000000D+00   0.0000000000000000D+00\n" +
           "         2         1         1        11\n" +
           "   1.0000000000000000D+00   0.0000000000000000D+00   0.0000000000000000D+00\n" +
           "         3         1         1        11\n" + "   0.0000000000000000D+00" + nan25 +
           "   0.0000000000000000D+00\n" + "         4         1         1        11\n" +
           "   0.0000000000000000D+00   0.0000000000000000D+00   1.0000000000000000D+00\n" +
           delimiter + delimiter + "  2412\n" + ideas_record(1, 111, 1, 4) +
           ideas_ids({1, 2, 3, 4}) + delimiter,
       "Error in line 8 of mesh file pre_geom.ids: a coordinate of node 3 is not a finite "
       "number.\n"},
      {3,
       "BEGIN BULK\n" + nastran_grid("1", "0.0") + nastran_grid("2", "1.0") +
           nastran_grid("3", "nan") + nastran_grid("4", "0.5") + nastranTetra,
       "Error in line 4 of mesh file pre_geom.nas: a coordinate of node 3 is not a finite "
       "number.\n"},
      {3,
       "BEGIN BULK\n" + nastran_grid("1", "0.0") + nastran_grid("2", "1.0") +
           nastran_grid("3", "0.0") + nastran_grid("2", "0.5") + nastran_grid("4", "0.5") +
           nastranTetra,
       "Node\\(2\\) is defined twice in mesh file pre_geom.nas \\(lines 3 and 5\\).\n"},
      {4,
       " 1\ntitle line\n12\n" + pelto_node(1, "0.0E+00") + pelto_node(2, "1.0E+00") +
           pelto_node(3, "nan") + pelto_node(4, "5.0E-01") + "-1\n13\n" +
           "         1   304               1       1       2       3       4\n-1\n",
       "Error in line 6 of mesh file pre_geom.pto: a coordinate of node 3 is not a finite "
       "number.\n"},
      {5,
       femap_header + "   -1\n   403\n" + femap_node(1, "0.") + femap_node(2, "1.") +
           femap_node(3, "nan") + femap_node(4, "0.5") + "   -1\n   -1\n   404\n" +
           "1,7,1,25,6,1,0,0,\n1,2,3,0,4,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n" + femap_trailer +
           "   -1\n",
       "Error in line 10 of mesh file pre_geom.neu: a coordinate of node 3 is not a finite "
       "number.\n"},
      {6,
       mirvo_head("EXPA", 4, 1) + mirvo_nan_node(1, "0.00000E+00") +
           mirvo_nan_node(2, "1.00000E+00") + mirvo_nan_node(3, "nan") +
           mirvo_nan_node(4, "5.00000E-01") + mirvo_element(1, 3040, 1, {1, 2, 3, 4}),
       "Error in line 5 of mesh file pre_geom.mvo: a coordinate of node 3 is not a finite "
       "number.\n"},
      {7,
       "*Heading\n*NODE\n1, 1.0, 0.0, 0.0\n2, 1.0, 1.0, 0.0\n3, 1.0, nan, 0.0\n"
       "4, 1.0, 0.5, 1.0\n*ELEMENT, TYPE=C3D4, ELSET=A\n1, 1, 2, 3, 4\n",
       "Error in line 5 of mesh file pre_geom.inp: a coordinate of node 3 is not a finite "
       "number.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    settings.inputMeshFile = c.code;
    set_mesh_conversion(conversion, c.code, 0);
    // The input gets the base name of the mesh and the extension that set_mesh_conversion chose
    // for the code, because the mesh loading looks for the foreign file under that name. Here the
    // path goes through the driver, the converter and the native reader.
    dir.Write(std::string("pre_geom") + conversion.extension, c.text);
    vxtest::FakeMeshPreprocessing input;
    EXPECT_STOP(make_domain_mesh(0, input, nullptr, settings, conversion, VX_DeformationInput{}), 1,
                c.message);
  }
}

// With NODE_ORDER 1 a second-order element is read as the first-order element of its
// corners: its mid-side nodes are still the element's, and a whole file warns of no
// unused node, whether converted or native. A node that no element names is still
// reported.
TEST_F(MeshConversionTest, MidSideNodesOfElementsReadAsFirstOrderAreNotUnused) {
  // The unit cube's corners (1-8) and the mid-points of its edges 1-2, 2-3, 3-4, 4-1,
  // 5-6, 6-7, 7-8, 8-5, 1-5, 2-6, 3-7, 4-8 (9-20): the twenty-node brick's order.
  const double corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // The edges use positions from 0 in the corner table, while the node ids begin at 1. Edge {0, 1}
  // belongs to n = 8, which is node 9, and gives the point (0.5, 0, 0) half way between nodes 1
  // and 2.
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  std::string abaqus = "*Heading\n*NODE\n";
  std::string native = "GRID\n";
  // Fills both texts in one pass from the same coordinates, one with commas and one with blanks.
  // The values are 0, 0.5 and 1, which "%g" writes exactly.
  for (int n = 0; n < 20; ++n) {
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      xyz[k] = n < 8 ? corners[n][k]
                     : 0.5 * (corners[edges[n - 8][0]][k] + corners[edges[n - 8][1]][k]);
    }
    char text[80];
    std::snprintf(text, sizeof text, "%d, %g, %g, %g\n", n + 1, xyz[0], xyz[1], xyz[2]);
    abaqus += text;
    std::snprintf(text, sizeof text, "%d %g %g %g\n", n + 1, xyz[0], xyz[1], xyz[2]);
    native += text;
  }
  // The node 21 lies outside the cube and no element names it, so a file with it has 21 nodes, one
  // of them unused. The mid-side nodes 9 to 20 must not be added to that one.
  const std::string stray = "21, 5.0, 5.0, 5.0\n";
  const std::string brick =
      "*ELEMENT, TYPE=C3D20, ELSET=A\n1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,\n"
      "16, 17, 18, 19, 20\n";
  // The native entry lists each corner followed by the mid-side node after it.
  const std::string entry =
      "-1\nCONC\n1 320 1 1 9 2 10 3 11 4 12 17 18 19 20 5 13 6 14 7 15 8 16\n-1\n";
  struct Case {
    const char* what;
    int code;  // INPUT_MESH_FILE
    std::string text;
    std::string warning;  // "" for none
  };
  const std::string unused = "**** Warning: 1 of the 21 nodes of mesh file ";
  const Case cases[] = {
      {"ABAQUS twenty-node brick", 7, abaqus + brick, ""},
      {"ABAQUS brick and a node of no element", 7, abaqus + stray + brick,
       unused + "pre_geom.inp are used by no element"},
      {"native twenty-node brick", 2, native + entry, ""},
      {"native brick and a node of no element", 2, native + "21 5.0 5.0 5.0\n" + entry,
       unused + "pre_geom are used by no element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vxtest::CapturedStream check;
    check_stream = check.Stream();
    settings.inputMeshFile = c.code;
    // For code 2 no converter is chosen, and the conversion record still holds what the case
    // before it put there. That does no harm because a native file is read without the driver.
    if (c.code != 2) set_mesh_conversion(conversion, c.code, 0);
    dir.Write(std::string("pre_geom") + (c.code == 2 ? "" : conversion.extension), c.text);
    vxtest::FakeMeshPreprocessing input;
    const std::unique_ptr<VX_Mesh> mesh =
        make_domain_mesh(0, input, nullptr, settings, conversion, VX_DeformationInput{});
    ASSERT_EQ(mesh->solids->Count(), 1);
    // Eight entries for one solid show that the brick was really reduced to its corners; with all
    // 20 nodes in the list the absence of a warning would prove nothing.
    EXPECT_EQ(mesh->solids->nodeList.Count(), 8);
    const std::string text = check.Text();
    if (c.warning.empty()) {
      EXPECT_EQ(text.find("used by no element"), std::string::npos) << text;
    } else {
      EXPECT_EQ(vxtest::count_of(text, c.warning), 1) << text;
    }
    // The stream of this turn is destroyed at the end of the loop body, so the global pointer is
    // cleared first.
    check_stream = nullptr;
  }
}

}  // namespace
