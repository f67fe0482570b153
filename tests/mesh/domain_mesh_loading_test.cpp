/*
 * Checks how a domain mesh comes into being: from a mesh file that may first be converted or
 * translated, from a box division, or not at all. A recording converter and a recording mesh input
 * stand in for the real steps; both log their calls in one list and write the same tetrahedron
 * file, so a test can compare the order of the steps as well as the mesh. The fixture sends the
 * run directory and both log streams into a temporary directory and restores the global element
 * types and process rank afterwards. A log is compared only once its stream has been closed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

namespace types = vxtest::types;

// A tetrahedron 1-2-3-4 with a facet, a line and a point element; the point element
// is left out of the element count of the read summary.
const char* const tetra_file =
    "GRID\n1 0 0 0\n2 2 0 0\n3 0 2 0\n4 0 0 2\n      -1\n"
    "CONC\n"
    "11 304 1 1 2 3 4\n"
    "12 203 2 4 3 2\n"
    "13 102 3 1 4\n"
    "14 101 4 2\n"
    "      -1\n";

// What the converter and the run's mesh input were called with.
std::vector<std::string> calls;

// A converter that records the file it is asked to write and writes the tetrahedron
// there (the driver puts it in the place of the native file).
void record_conversion(const char*, const char* output, int* status, char*, const VX_NoryxLayout&,
                       VX_ConvertedMeshOrigin&) {
  *status = 0;
  // The recorded name is the relative one, so the expected lists need not know the temporary
  // directory.
  calls.push_back(std::string("convert ") + output);
  // The two strings are simply joined, which works because SetUp ends run_directory with a slash.
  if (FILE* file = std::fopen((run_directory + output).c_str(), "w")) {
    std::fputs(tetra_file, file);
    std::fclose(file);
  }
}

// The run's mesh input: the translation writes the three-dimensional file the reader
// then reads; with a division record the box division makes two hexahedra.
class RecordingInput : public VX_MeshInputServices {
 public:
  explicit RecordingInput(vxtest::RunDirectory& dir) : dir(dir) {}
  VX_MeshFilePlaces TranslateMesh(const char* flat, const char* native, VX_MeshSettings&,
                                  const VX_ConvertedMeshOrigin&) override {
    calls.push_back(std::string("translate ") + flat + " " + native);
    // Only the native file is written and the flat one is never opened, so a case may translate a
    // flat file that does not exist.
    dir.Write(native, tetra_file);
    return {};
  }
  void GenerateBoxMesh(VX_Mesh* mesh) override {
    // Without a division the mesh stays empty and no call is recorded; the test without a mesh
    // file relies on both.
    if (!division) return;
    calls.push_back("box");
    vxtest::BoxMesh box;
    box.nx = 2;
    box.cells = vxtest::BoxCells::Hexahedra;
    box.Fill(mesh);
  }
  vxtest::RunDirectory& dir;
  bool division = false;
};

class DomainMeshLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // File names are appended directly to this string, hence the closing slash.
    run_directory = dir.Dir() + "/";
    calls.clear();
    // Both globals are saved before the lines below or a test change them, so TearDown can hand
    // the old values to the next test.
    savedTypes = noryx_element_types;
    savedRank = process_rank;
    vxtest::record_element_types();
    // The sizes 4 and 3 match the node lists of elements 11 and 12 in tetra_file.
    noryx_element_types.tetra = vxtest::native_entry(types::tetrahedron, 4);
    noryx_element_types.triangle = vxtest::native_entry(types::triangle, 3);
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
  }
  void TearDown() override {
    CloseLogs();
    run_directory.clear();
    noryx_element_types = savedTypes;
    process_rank = savedRank;
  }
  // Setting the pointers to null makes a second call harmless: Check closes the logs during a test
  // and TearDown calls this again.
  void CloseLogs() {
    if (check_stream) std::fclose(check_stream);
    if (stderr_stream) std::fclose(stderr_stream);
    check_stream = stderr_stream = nullptr;
  }
  // Closing flushes the buffered text, without which the file could still be incomplete. The
  // stderr log is closed too, so a test can read it straight after this call, but must reopen a
  // stream before logging more.
  std::string Check() {
    CloseLogs();
    return dir.Read("check");
  }

  // Declared before input, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  vxtest::RunDirectory dir;
  RecordingInput input{dir};
  VX_MeshSettings settings;
  MeshConversionRecord conversion;
  VX_DeformationInput deformation;
  VX_NoryxElementTypes savedTypes;
  int savedRank = 0;
};

// Numbers 0 and 1 add no suffix. With number 2 the flat name is rotor_mesh2D2 and the other
// rotor_mesh2, so the 2D mark comes before the number.
TEST(MeshFileName, BaseNameThen2DThenMeshNumberAboveOne) {
  struct Case {
    const char* base;
    int number;
    bool twoDimensional;
    const char* name;
  };
  const Case cases[] = {
      {"pre_geom", 0, false, "pre_geom"},      {"pre_geom", 0, true, "pre_geom2D"},
      {"rotor_mesh", 1, false, "rotor_mesh"},  {"rotor_mesh", 1, true, "rotor_mesh2D"},
      {"rotor_mesh", 2, false, "rotor_mesh2"}, {"rotor_mesh", 2, true, "rotor_mesh2D2"},
      {"rotor_mesh", 12, true, "rotor_mesh2D12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mesh_file_name(c.base, c.number, c.twoDimensional), c.name);
  }
}

// Which files are converted, translated and read for each mesh number, INPUT_MESH_FILE
// and GEOMETRY kind; both entry points take the same road.
TEST_F(DomainMeshLoadingTest, ConversionTranslationAndReadingFollowTheFileNameRules) {
  struct Case {
    int number;
    int inputMeshFile;
    int geometryKind;
    std::vector<std::string> calls;
    const char* nativeFile;
  };
  // Code 2 reads the file as it stands, while 3, 5 and 7 convert first; a GEOMETRY kind other than
  // 0 adds the translation. For mesh 2 with code 5 and kind 1, the converter writes
  // rotor_mesh2D2.partial, the translation goes from rotor_mesh2D2 to rotor_mesh2, and the last
  // one is read. Mesh 0 uses the base name pre_geom.
  const Case cases[] = {
      {2, 5, 0, {"convert rotor_mesh2.partial"}, "rotor_mesh2"},
      {2,
       5,
       1,
       {"convert rotor_mesh2D2.partial", "translate rotor_mesh2D2 rotor_mesh2"},
       "rotor_mesh2"},
      {1, 2, 1, {"translate rotor_mesh2D rotor_mesh"}, "rotor_mesh"},
      {1, 3, 0, {"convert rotor_mesh.partial"}, "rotor_mesh"},
      {0, 2, 0, {}, "pre_geom"},
      {0, 7, 4, {"convert pre_geom2D.partial", "translate pre_geom2D pre_geom"}, "pre_geom"},
  };
  conversion.converter = record_conversion;
  for (const bool whole : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "mesh " << c.number << " INPUT_MESH_FILE " << c.inputMeshFile << " GEOMETRY "
                   << c.geometryKind << (whole ? " make_domain_mesh" : " read_mesh_files"));
      calls.clear();
      // The native file is also present in the cases that convert, which shows that an existing
      // file does not suppress the conversion.
      if (c.geometryKind == 0) dir.Write(c.nativeFile, tetra_file);
      settings.inputMeshFile = c.inputMeshFile;
      settings.geometryKind = c.geometryKind;
      std::unique_ptr<VX_Mesh> mesh;
      if (whole) {
        mesh = make_domain_mesh(c.number, input, nullptr, settings, conversion, deformation);
      } else {
        mesh = std::make_unique<VX_Mesh>(c.number);
        read_mesh_files(*mesh, input, settings, conversion, deformation);
      }
      ASSERT_TRUE(mesh);
      EXPECT_EQ(calls, c.calls);
      EXPECT_EQ(mesh->meshNumber, c.number);
      EXPECT_EQ(mesh->solids->Count(), 1);
      // The id range reaches 14, the point element, although the summary below counts only 3
      // elements.
      EXPECT_EQ(mesh->elementIdRange.min, 11);
      EXPECT_EQ(mesh->elementIdRange.max, 14);
      // Only the whole mesh for a divider gets its size maxima and centres.
      EXPECT_EQ(mesh->solids->maxNodes, whole ? 4 : 0);
      EXPECT_EQ(mesh->solids->centres != nullptr, whole);
      EXPECT_EQ(Check(), std::string("*** ") + c.nativeFile +
                             " file has been read ******************\n"
                             "    Number of elements 3 : min 11 : max 14\n"
                             "    Number of nodes    4 : min 1 : max 4\n\n");
      // Check has closed the stream, and mode "w" also drops this case's text, so the next
      // comparison starts from an empty log.
      check_stream = std::fopen(dir.File("check").c_str(), "w");
    }
  }
}

TEST_F(DomainMeshLoadingTest, WholeMeshHasCentresAndMaximaFromEveryNode) {
  dir.Write("pre_geom", tetra_file);
  settings.inputMeshFile = 2;
  const std::unique_ptr<VX_Mesh> mesh = make_domain_mesh(0, input, nullptr, settings, conversion, deformation);
  ASSERT_EQ(mesh->solids->centres->Count(), 1);
  const VX_3dPoint centre = (*mesh->solids->centres)[0];
  // The centre is the mean of the four corners: in each direction one corner lies at 2 and three
  // at 0, giving 2 / 4 = 0.5.
  EXPECT_DOUBLE_EQ(centre.x, 0.5);
  EXPECT_DOUBLE_EQ(centre.y, 0.5);
  EXPECT_DOUBLE_EQ(centre.z, 0.5);
  EXPECT_EQ(mesh->solids->maxEdges, 6);
  EXPECT_EQ(mesh->solids->maxFaceNodes, 3);

  // A second-order type weighs its mid-side nodes too: with the quadratic tetrahedron's
  // shape functions at the centre (-1/8 per corner, 1/4 per mid-side node) a mid-side
  // node moved by d moves the centre by d / 4.
  // The table keeps the registered record for the tests after this one.
  vxtest::record_element_types();
  const VX_SolidTypeSizes registered = element_type_table.Solid(types::tetrahedron10);
  VX_SolidTypeSizes tetra10 = registered;
  // The weights sum to 4 * (-1/8) + 6 * 1/4 = 1, so an element with straight edges keeps the
  // centre 0.5 of its corners.
  for (int j = 0; j < 10; ++j) tetra10.centreWeights[j] = j < 4 ? -0.125 : 0.25;
  element_type_table.SetSolid(types::tetrahedron10, tetra10);
  VX_Mesh curved(0);
  const double corners[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const int edges[6][2] = {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
  // Append returns the ten node slots of the new element; the loop fills them with zero-based
  // indices into curved.nodes.
  int* list = curved.solids->Append(1, types::tetrahedron10, 1, 10);
  for (int j = 0; j < 10; ++j) {
    VX_Node node;
    if (j < 4) {
      node.x = corners[j][0], node.y = corners[j][1], node.z = corners[j][2];
    } else {
      const double* a = corners[edges[j - 4][0]];
      const double* b = corners[edges[j - 4][1]];
      node.x = (a[0] + b[0]) / 2, node.y = (a[1] + b[1]) / 2, node.z = (a[2] + b[2]) / 2;
    }
    if (j == 4) node.z += 0.4;  // the mid-side node of edge 1-2 bulges upwards
    curved.nodes->Append(node);
    list[j] = j;
  }
  curved.ComputeElementCenters();
  curved.ComputeElementCenters();  // a second call replaces the list
  ASSERT_EQ(curved.solids->centres->Count(), 1);
  const VX_3dPoint bulged = (*curved.solids->centres)[0];
  EXPECT_DOUBLE_EQ(bulged.x, 0.5);
  EXPECT_DOUBLE_EQ(bulged.y, 0.5);
  // The bulge of 0.4 counts with weight 1/4, so z rises by 0.1 from 0.5 while x and y stay.
  EXPECT_DOUBLE_EQ(bulged.z, 0.6);
  element_type_table.SetSolid(types::tetrahedron10, registered);
}

TEST_F(DomainMeshLoadingTest, BoxDivisionOrNothingWithoutMeshFile) {
  settings.inputMeshFile = 0;
  const std::unique_ptr<VX_Mesh> empty = make_domain_mesh(0, input, nullptr, settings, conversion, deformation);
  EXPECT_EQ(empty->solids->Count(), 0);
  EXPECT_TRUE(calls.empty());

  input.division = true;
  const std::unique_ptr<VX_Mesh> box = make_domain_mesh(0, input, nullptr, settings, conversion, deformation);
  EXPECT_EQ(calls, std::vector<std::string>{"box"});
  ASSERT_EQ(box->solids->Count(), 2);
  EXPECT_EQ(box->solids->maxNodes, 8);
  // The two cells lie side by side along x, and the second one spans 1 to 2. No file was read, so
  // the log below holds no summary.
  EXPECT_DOUBLE_EQ((*box->solids->centres)[1].x, 1.5);
  EXPECT_EQ(Check(), "");
}

TEST_F(DomainMeshLoadingTest, OnlyProcessZeroBuildsTheWholeMesh) {
  process_rank = 1;
  // A null result with an empty log shows that the rank is tested before the format code is looked
  // at.
  settings.inputMeshFile = 9;  // would stop for the unknown format
  EXPECT_EQ(make_domain_mesh(0, input, nullptr, settings, conversion, deformation), nullptr);
  EXPECT_EQ(Check(), "");
}

TEST_F(DomainMeshLoadingTest, AnUnknownMeshFormatStopsNamingTheFile) {
  for (const int code : {9, -1}) {
    const std::string message = "**** INPUT_MESH_FILE " + std::to_string(code) +
                                " names no known mesh format (rotor_mesh2 cannot be converted). "
                                "Job stops. ****\n";
    SCOPED_TRACE(message);
    // Check closes both logs at the end of a pass, so the second code needs new, empty ones.
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    settings.inputMeshFile = code;
    // The message is compared in the two log files, so the pattern given here is empty. Mesh
    // number 2 is what makes it name rotor_mesh2.
    EXPECT_STOP(make_domain_mesh(2, input, nullptr, settings, conversion, deformation), 1, "");
    EXPECT_EQ(Check(), message);
    EXPECT_EQ(dir.Read("stderr"), message);
  }
}

TEST_F(DomainMeshLoadingTest, FacetWithMissingNodeStopsWithMesh1InBothLogs) {
  dir.Write("pre_geom",
            "GRID\n1 0 0 0\n2 2 0 0\n3 0 2 0\n4 0 0 2\n      -1\n"
            "CONC\n11 304 1 1 2 3 4\n12 203 2 4 77 2\n      -1\n");
  settings.inputMeshFile = 2;
  EXPECT_STOP(make_domain_mesh(0, input, nullptr, settings, conversion, deformation), 1, "");
  const std::string message =
      "** Error:MESH-1 ** Node(77) of 2-th node in Facet Element(12) is not found.\n"
      " Element 12 stands at line 9 of mesh file pre_geom, and no node line of the file gives "
      "the node id 77.\n";
  EXPECT_EQ(Check(), message);
  EXPECT_EQ(dir.Read("stderr"), message);
}

}  // namespace
