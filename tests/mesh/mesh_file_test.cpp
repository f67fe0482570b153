#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "element/type/HEXA_N20E24.h"
#include "io/VX_File.h"
#include "io/VX_FramedFile.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

// Plain material ids in list order.
class Materials : public VX_MeshMaterialList {
 public:
  explicit Materials(std::vector<int> initial) : ids(std::move(initial)) {}
  int Count() const override { return static_cast<int>(ids.size()); }
  int Id(int index) const override { return ids[static_cast<size_t>(index)]; }
  void AppendDefault(int id) override { ids.push_back(id); }
  void ShrinkToFit() override {}
  std::vector<int> ids;
};

// Runs the mesh code in a temporary run directory with the solid materials 7 and 3
// (index 0 and 1), no face materials and air everywhere (no conductivity, linear, not
// magnetic).
class MeshFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    savedDirectory = run_directory;
    savedInterfaces = potential_interface_count;
    savedRank = process_rank;
    run_directory = dir.Dir() + "/";
    process_rank = 0;
    potential_interface_count = 0;
    run.solidMaterials = &solidMaterials;
    run.faceMaterials = &faceMaterials;
  }
  void TearDown() override {
    run_directory = savedDirectory;
    potential_interface_count = savedInterfaces;
    process_rank = savedRank;
  }

  // A box mesh with resolved properties (every solid material 3, index 1), its edges
  // and, when asked, its centres and volumes.
  std::unique_ptr<VX_Mesh> Box(int n, bool centres) {
    auto mesh = std::make_unique<VX_Mesh>(0, &run);
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = n;
    box.property = 3;
    box.Fill(mesh.get());
    int missingId = 0, missingElement = 0;
    EXPECT_TRUE(mesh->solids->ResolveProperties(solidMaterials, missingId, missingElement));
    mesh->GetEdges();
    if (centres) mesh->CheckVolumes();
    return mesh;
  }

  std::string Bytes(const std::string& name) { return vxtest::read_file(dir.File(name)); }
  // Reads "mesh_data" into a one-domain set of the run and the settings: with an empty
  // message the one solid written is read, else the read stops with code 1 and a
  // message that matches the pattern after the stop's opening words.
  void ExpectRead(VX_MeshRunServices* reader, const VX_MeshSettings* reading,
                  const std::string& message) {
    VX_MeshSet other(1, reader, reading);
    other.PutMesh(0, std::make_unique<VX_Mesh>(0, reader));
    VX_BinaryFile file("mesh_data");
    file.Open("r");
    if (message.empty()) {
      other.Read(&file);
      EXPECT_EQ(other.OwnMesh()->solids->Count(), 1);
    } else {
      EXPECT_STOP(other.Read(&file), 1, "File mesh_data was written by a pre-processing run .*" +
                                            message);
    }
    file.Close();
  }

  vxtest::RunDirectory dir;
  Materials solidMaterials{{7, 3}};
  Materials faceMaterials{{}};
  vxtest::FakeMeshRun run;
  VX_MeshSettings settings;
  std::string savedDirectory;
  int savedInterfaces = 0;
  int savedRank = 0;
};

template <class T>
void expect_same_records(const VX_SimpleArray<T>& a, const VX_SimpleArray<T>& b) {
  ASSERT_EQ(a.Count(), b.Count());
  if (a.Count() > 0) {
    EXPECT_EQ(std::memcmp(a.Array(), b.Array(), sizeof(T) * static_cast<size_t>(a.Count())), 0);
  }
}

template <class T>
void expect_same_array(const VX_ElementArray<T>& a, const VX_ElementArray<T>& b) {
  expect_same_records(a, b);
  expect_same_records(a.nodeList, b.nodeList);
  expect_same_records(a.secondList, b.secondList);
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
  EXPECT_EQ(a.third, b.third);
  ASSERT_EQ(a.centres != nullptr, b.centres != nullptr);
  if (a.centres) expect_same_records(*a.centres, *b.centres);
}

TEST_F(MeshFileTest, SingleHexahedronRoundTripsWithTheSectionSizeOfTheLayout) {
  VX_MeshSet set(1, &run, &settings);
  set.PutMesh(0, Box(1, true));
  VX_Mesh& mesh = *set.OwnMesh();
  // A periodic tie within the mesh: the file keeps it as an index.
  (*mesh.nodes)[2].relatedNode = &(*mesh.nodes)[5];
  (*mesh.edges)[1].relatedEdge = &(*mesh.edges)[7];
  set.thinConductorFacetTotal = 4;
  set.impedanceFacetTotal = 9;

  VX_BinaryFile file("mesh_data");
  file.Open("w");
  set.Write(&file);
  file.Close();

  // After the write the property fields hold the material id again.
  EXPECT_EQ((*mesh.solids)[0].property, 3);
  EXPECT_EQ(mesh.solids->propertyIds, 1);

  // The counts 0 of the card fields (the settings hold none) and of the stored settings
  // (no material of the fake run has one), then
  // nodes 4 + 8 x 48 + 12, edges 4 + 12 x 32, solids 4 + 56 + 4 + 8 x 4 + 4 + 12 x 4
  // + 12 + 4 + 24 (one centre), three empty arrays of 28 each, no potential interface,
  // gap and impedance flags 4 + 4, the file places of a generated mesh (five empty
  // lists, two shifts and no sweep, 32): a mesh section of 1100 bytes; the set adds its
  // two totals.
  const std::string written = Bytes("mesh_data");
  ASSERT_EQ(written.size(), 8u + 1100u + 8u);
  // An empty point array: 0, 0, 0, the empty range {INT_MAX, 0, 0}, centre flag 0.
  const int32_t emptyPoints[7] = {0, 0, 0, INT32_MAX, 0, 0, 0};
  EXPECT_EQ(std::memcmp(written.data() + 8 + 1060 - 28, emptyPoints, 28), 0);
  // Gap flag, impedance flag, the places, the two totals.
  const int32_t tail[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 9};
  EXPECT_EQ(std::memcmp(written.data() + written.size() - 48, tail, 48), 0);

  // A second set reads the file back into a mesh of its own.
  VX_MeshSet other(1, &run, &settings);
  file.Open("r");
  other.Read(&file);
  file.Close();
  VX_Mesh& read = *other.OwnMesh();
  EXPECT_EQ(other.thinConductorFacetTotal, 4);
  EXPECT_EQ(other.impedanceFacetTotal, 9);
  // The reader resolved the ids to indices; the written mesh holds ids.
  EXPECT_EQ((*read.solids)[0].property, 1);
  EXPECT_EQ(read.solids->propertyIds, 0);
  EXPECT_EQ((*read.nodes)[2].relatedNode, &(*read.nodes)[5]);
  EXPECT_EQ((*read.edges)[1].relatedEdge, &(*read.edges)[7]);
  EXPECT_EQ((*read.nodes)[3].relatedNode, nullptr);

  // Written again (ids restored from the indices), the file is the same byte for byte.
  file.Open("w");
  other.Write(&file);
  file.Close();
  EXPECT_EQ(Bytes("mesh_data"), written);

  // Apart from the related pointers, every record and list is the same as written.
  (*mesh.nodes)[2].relatedNode = (*read.nodes)[2].relatedNode;
  (*mesh.edges)[1].relatedEdge = (*read.edges)[1].relatedEdge;
  expect_same_records(*mesh.nodes, *read.nodes);
  expect_same_records(*mesh.edges, *read.edges);
  expect_same_array(*mesh.solids, *read.solids);
  expect_same_array(*mesh.facets, *read.facets);
  expect_same_array(*mesh.lines, *read.lines);
  expect_same_array(*mesh.points, *read.points);
  EXPECT_EQ(read.nodes->min, 1);
  EXPECT_EQ(read.nodes->max, 8);
}

// A run that reads the file back (PRE_PROCESSING 0) names the ids, file and lines of
// the user's mesh file as the pre-processing run did: the places of the solids and
// facets, the cells of a refinement, the sweep of a section and the id shifts of the
// domain travel with the mesh.
TEST_F(MeshFileTest, TheFilePlacesTravelSoThatAReadingRunNamesTheUsersIds) {
  const auto read_back = [&](const VX_MeshFilePlaces& places) {
    VX_MeshSet set(1, &run, &settings);
    set.PutMesh(0, Box(1, true));
    set.OwnMesh()->places = places;
    VX_BinaryFile file("mesh_data");
    file.Open("w");
    set.Write(&file);
    file.Close();
    VX_MeshSet other(1, &run, &settings);
    file.Open("r");
    other.Read(&file);
    file.Close();
    return other.OwnMesh()->places;
  };
  VX_MeshFilePlaces places;
  places.Set("mesh.inp", {{7, 21}, {3, 19}}, {{40, 90}});
  places.elementShift = 5000;
  places.nodeShift = 300;
  places.NoteCells(5100, 8, 5007);
  places.NoteCells(5200, 4, 5040, true);
  const VX_MeshFilePlaces read = read_back(places);
  EXPECT_EQ(read.Entered(5003), places.Entered(5003));
  EXPECT_EQ(read.Entered(5003), " Solid element 3 is entered at line 19 of mesh file mesh.inp.\n");
  EXPECT_EQ(read.Entered(5104),
            " Solid element 7 is entered at line 21 of mesh file mesh.inp; the element met is a "
            "cell that REFINE made of it.\n");
  EXPECT_EQ(read.Of(5203, true), "line 90 of mesh file mesh.inp");
  EXPECT_EQ(read.FileNodeId(305), 5);

  // Solids 11 and 12 swept from facet 4 of a section, then shifted and refined.
  VX_MeshFilePlaces swept;
  swept.Set("pre_geom2D", {{4, 9}}, {{4, 9}});
  swept.NoteSweptSolid(11, 4, 3);
  swept.NoteSweptSolid(12, 4, 3);
  swept.elementShift = 100;
  swept.NoteCells(120, 8, 112);
  const VX_MeshFilePlaces sweptRead = read_back(swept);
  EXPECT_EQ(sweptRead.Entered(111),
            " Facet element 4 is entered at line 9 of mesh file pre_geom2D; the element met is a "
            "solid that GEOMETRY 3 swept from it.\n");
  EXPECT_EQ(sweptRead.Entered(125),
            " Facet element 4 is entered at line 9 of mesh file pre_geom2D; the element met is a "
            "cell that REFINE made of a solid that GEOMETRY 3 swept from it.\n");
  EXPECT_EQ(sweptRead.Entered(104, true),
            " Facet element 4 is entered at line 9 of mesh file pre_geom2D.\n");
}

// The material answers that the pre-processing turned into the file go into it; a
// reading run whose answers differ stops naming the material, the setting, both values
// and PRE_PROCESSING 1, before it reads any mesh record.
TEST_F(MeshFileTest, AChangedMaterialPotentialStopsTheReadNamingIt) {
  struct PotentialRun : vxtest::FakeMeshRun {
    int SolidPotential(int property) override { return kinds[static_cast<size_t>(property)]; }
    std::vector<int> kinds;
  };
  PotentialRun writer, reader;
  writer.solidMaterials = reader.solidMaterials = &solidMaterials;
  writer.faceMaterials = reader.faceMaterials = &faceMaterials;
  writer.kinds = {2, 0};
  VX_MeshSet set(1, &writer, &settings);
  set.PutMesh(0, Box(1, false));
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  set.Write(&file);
  file.Close();
  for (const auto& [kinds, message] :
       {std::pair{std::vector<int>{2, 0}, std::string()},
        std::pair{std::vector<int>{2, 1},
                  std::string("the POTENTIAL of MAT_ID 3 is 1 in this run and was 0 in the "
                              "pre-processing run.*PRE_PROCESSING 1")},
        std::pair{std::vector<int>{0, 0},
                  std::string("the POTENTIAL of MAT_ID 7 is 0 in this run and was 2")}}) {
    reader.kinds = kinds;
    ExpectRead(&reader, &settings, message);
  }
}

// The card fields that the meshes were made from go into the file; a reading run whose
// fields differ stops naming the card, the field and both values (or the first field
// that only one of the runs reads) and PRE_PROCESSING 1, before it reads any mesh record.
TEST_F(MeshFileTest, AChangedCardFieldStopsTheReadNamingIt) {
  const std::string title = "* NO_BN0_PLANES *";
  const VX_CardField count{title, "NO_BN0_PLANES", "1", "1"};
  const VX_CardField plane{"* CX * CY * CZ * C(m) *", "CX", "1", "1.0"};
  settings.meshCards = {count, plane};
  VX_MeshSet set(1, &run, &settings);
  set.PutMesh(0, Box(1, false));
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  set.Write(&file);
  file.Close();
  const VX_CardField written{title, "NO_BN0_PLANES", "1", "01"};
  const VX_CardField two{title, "NO_BN0_PLANES", "2", "2"};
  for (const auto& [cards, message] :
       {std::pair{std::vector<VX_CardField>{written, plane}, std::string()},
        std::pair{std::vector<VX_CardField>{two, plane},
                  std::string("NO_BN0_PLANES of card \"\\* NO_BN0_PLANES \\*\" is 2 in this run "
                              "and was 1 in the pre-processing run.*PRE_PROCESSING 1")},
        std::pair{std::vector<VX_CardField>{count},
                  std::string("this run reads no further card where the pre-processing run "
                              "read CX 1.0 of card")}}) {
    VX_MeshSettings reading = settings;
    reading.meshCards = cards;
    ExpectRead(&run, &reading, message);
  }
}

// The impedance boundary's facet list is written behind its flag and read back into a
// boundary of the reading mesh; a section without one leaves the reader without one.
TEST_F(MeshFileTest, TheImpedanceFacetListRoundTrips) {
  faceMaterials.ids = {5};
  vxtest::BoxMesh box;
  box.nx = 2;
  box.property = 3;
  auto mesh = std::make_unique<VX_Mesh>(0, &run);
  box.Fill(mesh.get());
  box.AddFacetsAtX(mesh.get(), 0, 0, 1);
  box.AddFacetsAtX(mesh.get(), 2, 0, 2);
  int missingId = 0, missingElement = 0;
  ASSERT_TRUE(mesh->solids->ResolveProperties(solidMaterials, missingId, missingElement));
  mesh->GetEdges();
  mesh->impedanceBoundary = std::make_unique<VX_ImpedanceBoundary>(mesh.get());
  mesh->impedanceBoundary->faces.Append(1);
  mesh->impedanceBoundary->faces.Append(0);
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  mesh->WriteBinary(&file);
  file.Close();

  auto target = std::make_unique<VX_Mesh>(0, &run);
  file.Open("r");
  target->ReadBinary(&file);
  EXPECT_EQ(file.BytesLeft(), 0);
  file.Close();
  ASSERT_NE(target->impedanceBoundary, nullptr);
  EXPECT_EQ(target->impedanceBoundary->mesh, target.get());
  ASSERT_EQ(target->ImpedanceFacetCount(), 2);
  EXPECT_EQ(target->impedanceBoundary->faces[0], 1);
  EXPECT_EQ(target->impedanceBoundary->faces[1], 0);

  mesh->impedanceBoundary.reset();
  file.Open("w");
  mesh->WriteBinary(&file);
  file.Close();
  file.Open("r");
  target->ReadBinary(&file);
  file.Close();
  EXPECT_EQ(target->impedanceBoundary, nullptr);
}

TEST_F(MeshFileTest, ReadReplacesCentresGapsAndInterfaceFaces) {
  potential_interface_count = 2;
  auto mesh = Box(1, false);  // no centres
  mesh->potentialInterfaces->Interface(2).faces.AppendNew().faceNumber = 3;
  mesh->gapData = std::make_unique<VX_GapElementSet>(mesh.get());
  mesh->gapData->gapElements.AppendNew().alignment = 2;
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  mesh->WriteBinary(&file);
  file.Close();

  auto target = Box(2, true);  // a larger mesh with centres and no gap data
  file.Open("r");
  target->ReadBinary(&file);
  EXPECT_EQ(file.BytesLeft(), 0);
  file.Close();
  EXPECT_EQ(target->nodes->Count(), 8);
  EXPECT_EQ(target->solids->Count(), 1);
  EXPECT_EQ(target->solids->centres, nullptr);
  EXPECT_EQ(target->potentialInterfaces->Interface(1).faces.Count(), 0);
  ASSERT_EQ(target->potentialInterfaces->Interface(2).faces.Count(), 1);
  EXPECT_EQ(target->potentialInterfaces->Interface(2).faces[0].faceNumber, 3);
  ASSERT_NE(target->gapData, nullptr);
  ASSERT_EQ(target->GapElementCount(), 1);
  EXPECT_EQ(target->gapData->gapElements[0].alignment, 2);
}

TEST_F(MeshFileTest, BrokenFilesStopWithTheFileName) {
  auto mesh = Box(1, true);
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  mesh->WriteBinary(&file);
  file.Close();
  const std::string good = Bytes("mesh_data");

  struct Case {
    const char* what;
    size_t offset;  // where to overwrite, or the size to cut to (value < 0)
    int32_t value;
    const char* message;
  };
  const int32_t cut = -1;
  const Case cases[] = {
      {"node count beyond the file", 0, 1 << 30, "node array"},
      {"negative edge count", 400, -5, "edge array"},
      // The first node-list entry of the solid: node 99 of 8.
      {"node index outside the nodes", 788 + 4 + 56 + 4, 99, "Solid element array"},
      // The solid record's node-list start, edge-list start and type index: each would
      // send the element code past its lists or its type table.
      {"node-list start past the list", 788 + 4 + 4, 5, "Solid element array"},
      {"edge-list start past the list", 788 + 4 + 8, 3, "Solid element array"},
      {"type index of no type", 788 + 4 + 12, 15, "Solid element array"},
      {"negative type index", 788 + 4 + 12, -1, "Solid element array"},
      {"cut inside the solid centres", 788 + 170, cut, "Solid element array"},
      {"cut before the flags", 1064, cut, "impedance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.value == cut) {
      bytes.resize(c.offset);
    } else {
      std::memcpy(&bytes[c.offset], &c.value, sizeof c.value);
    }
    vxtest::write_file(dir.File("mesh_data"), bytes);
    VX_Mesh target(0);
    file.Open("r");
    EXPECT_STOP(target.ReadBinary(&file), 1,
                std::string("Bad mesh section in file mesh_data: .*") + c.message);
    file.Close();
  }
}

// The post-processing's reload: "mesh_data" stays open for later reads unless the run
// has DISPLACEMENT 2; a padding byte left in a node does not reach the file.
TEST_F(MeshFileTest, ReadMeshDataReloadsTheOwnMesh) {
  VX_MeshSet set(1, &run, &settings);
  set.PutMesh(0, Box(1, true));
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  set.Write(&file);
  file.Close();
  const std::string written = Bytes("mesh_data");
  (*set.OwnMesh()->nodes)[0].padding1[1] = 0x5a;
  file.Open("w");
  set.Write(&file);
  file.Close();
  EXPECT_EQ(Bytes("mesh_data"), written);

  // The run writes the file in its frame, which the reload checks.
  file.Open("w+");
  begin_frame(file, mesh_data_frame, mesh_data_owner());
  set.Write(&file);
  end_frame(file);
  file.Close();
  ffile_mesh_data = &file;
  for (bool displacement2 : {false, true}) {
    SCOPED_TRACE(displacement2);
    run.analysisType.displacement2 = displacement2;
    VX_MeshSet reloaded(1, &run, &settings);
    reloaded.ReadMeshData();
    EXPECT_EQ(reloaded.OwnMesh()->solids->Count(), 1);
    EXPECT_EQ(reloaded.OwnMesh()->edges->Count(), 12);
    EXPECT_EQ(file.State() != 0, !displacement2);
  }
  ffile_mesh_data = nullptr;
  file.Close();
}

TEST_F(MeshFileTest, SeveralDomainsNeedTheInterMeshBoundary) {
  VX_MeshSet set(2, &run, &settings);
  VX_BinaryFile file("mesh_data");
  file.Open("w");
  EXPECT_STOP(set.Write(&file), 1, "inter-mesh boundary");
  file.Close();
}

// The 2x2x2 unit box as the per-domain set-up leaves it for the report: 36 distinct
// faces, of which the 24 outer ones went to the far boundary with their 26 nodes.
class MeshReportTest : public MeshFileTest {
 protected:
  std::string Report(const VX_MeshSet& set) {
    FILE* out = std::fopen(dir.File("output").c_str(), "w");
    set.PrintReport(out);
    std::fclose(out);
    return Bytes("output");
  }
  std::unique_ptr<VX_Mesh> FarBox() {
    auto mesh = Box(2, false);
    for (int i = 0; i < mesh->nodes->Count(); ++i) {
      VX_Node& n = (*mesh->nodes)[i];
      const bool inner = n.x == 1.0 && n.y == 1.0 && n.z == 1.0;
      if (!inner) n.boundaryFlags |= VX_Node::OnFarBoundary;
    }
    mesh->perKindFacets->count = 36;
    VX_FacetElementArray& far = *(*mesh->perKindFacets)[FacetKind::Far];
    for (int f = 0; f < 24; ++f) far.AppendNew();
    return mesh;
  }
};

const char* const box_summary =
    "\n\n\n\n"
    "*************************************** Global Mesh ***************************************** "
    "\n"
    "\n"
    "                      *****************  Summary of mesh  ***************** \n"
    "\n"
    "                         total number of nodes                   =     27\n"
    "                         total number of volume elements         =      8\n"
    "                         total number of edges                   =     54\n"
    "                         total number of facets                  =     36\n"
    "\n"
    "\n"
    "                      **********************  Nodes  ********************** \n"
    "\n"
    "                         on Bn = 0 planes                        =      0\n"
    "                         on Ht = 0 planes                        =      0\n"
    "                         on far boundaries                       =     26\n"
    "                         on periodic boundaries                  =      0\n"
    "                         on counductors                          =      0\n"
    "                         on inter mesh boundary                  =      0\n"
    "                         on inter mesh periodic boundary         =      0\n"
    "\n"
    "\n"
    "                      *****************  Volume elements  ***************** \n"
    "\n"
    "                         HEXA_N8E12                              =      8\n"
    "                         in conductors                           =      0\n"
    "                         in magnetic regions                     =      0\n"
    "                         in non_linear magnetic regions          =      0\n"
    "                         in air regions                          =      8\n"
    "                         in total potential regions              =      8\n"
    "                         in reduced potential regions            =      0\n"
    "\n"
    "\n"
    "\n"
    "\n"
    "                      **********************  Edges  ********************** \n"
    "\n"
    "                         on Bn = 0 planes                        =      0\n"
    "                         on far boundaries                       =      0\n"
    "                         on periodic boundaries                  =      0\n"
    "                         on counductors                          =      0\n"
    "                         on interface of potential regions       =      0\n"
    "                         number of tree edges                    =      0\n"
    "                         on inter mesh boundary                  =      0\n"
    "                         on inter mesh periodic boundary         =      0\n"
    "\n"
    "\n"
    "                      **********************  Facets  ********************** \n"
    "\n"
    "                         on Bn = 0 planes                        =      0\n"
    "                         on Ht = 0 planes                        =      0\n"
    "                         on far boundaries                       =     24\n"
    "                         on periodic boundaries                  =      0\n"
    "                         on interface of potential regions       =      0\n"
    "                         on inter mesh boundary                  =      0\n"
    "                         on inter mesh periodic boundary         =      0\n"
    "\n"
    "\n";

// Air with a material table of one line.
class TablePrintingRun : public vxtest::FakeMeshRun {
 public:
  void PrintMaterialTable(FILE* out) override { std::fputs("MATERIALS\n", out); }
};

TEST_F(MeshReportTest, SummaryOfTheTwoByTwoByTwoBoxByteForByte) {
  TablePrintingRun tableRun;
  VX_MeshSet set(1, &tableRun, &settings);
  set.PutMesh(0, FarBox());
  EXPECT_EQ(Report(set), std::string("MATERIALS\n") + box_summary);

  // A process without a domain prints only the material table.
  process_rank = 1;
  VX_MeshSet other(1, &tableRun, &settings);
  EXPECT_EQ(Report(other), "MATERIALS\n");
}

// Material index 0 conducts and is nonlinear, index 1 is linear; both are magnetic.
class ConductorAndIronRun : public vxtest::FakeMeshRun {
 public:
  bool SolidIsConductor(int p) override { return p == 0; }
  bool SolidConductiveFlag(int p) override { return p == 0; }
  bool SolidIsLinear(int p) override { return p == 1; }
  bool SolidIsMagnetic(int) override { return true; }
};

TEST_F(MeshReportTest, RegionCountsFollowTheMaterialsAndTheAnalysisKind) {
  // Solids 1-4 take material index 0, 5-8 index 1; solids 7 and 8 lie in a
  // reduced-potential region.
  ConductorAndIronRun materials;
  materials.solidMaterials = &solidMaterials;
  auto mesh = FarBox();
  for (int e = 0; e < 8; ++e) (*mesh->solids)[e].property = e < 4 ? 0 : 1;
  (*mesh->solids)[6].flags = 1u << 1;
  (*mesh->solids)[7].flags = 2u << 1;
  VX_MeshSet set(1, &materials, &settings);
  set.PutMesh(0, std::move(mesh));
  const std::string magnetic = Report(set);
  EXPECT_NE(magnetic.find("in conductors                           =      4\n"), std::string::npos);
  EXPECT_NE(magnetic.find("in magnetic regions                     =      8\n"), std::string::npos);
  EXPECT_NE(magnetic.find("in non_linear magnetic regions          =      4\n"), std::string::npos);
  EXPECT_NE(magnetic.find("in air regions                          =      0\n"), std::string::npos);
  EXPECT_NE(magnetic.find("in total potential regions              =      6\n"), std::string::npos);
  EXPECT_NE(magnetic.find("in reduced potential regions            =      2\n"), std::string::npos);
  // The edges of the four conducting hexahedra of the lower layer: 33 of the 54.
  EXPECT_NE(magnetic.find("on counductors                          =     33\n"), std::string::npos);
  EXPECT_EQ(magnetic.find("sliding_face"), std::string::npos);

  materials.analysisType.electricKind = 1;
  materials.analysisType.displacement2 = true;
  const std::string electric = Report(set);
  EXPECT_NE(electric.find("in conductors                           =      0\n"), std::string::npos);
  EXPECT_NE(electric.find("in total potential regions              =      0\n"), std::string::npos);
  EXPECT_NE(electric.find("in reduced potential regions            =      8\n"), std::string::npos);
  // With DISPLACEMENT 2 each of nodes, edges and facets has its sliding-face line.
  size_t lines = 0;
  for (size_t at = electric.find("on sliding_face"); at != std::string::npos;
       at = electric.find("on sliding_face", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
}

// The rows of a table: the lines after the line holding `head`, up to the next blank
// line.
std::vector<std::string> rows_after(const std::string& text, const std::string& head) {
  std::vector<std::string> rows;
  size_t at = text.find(head);
  if (at == std::string::npos) return rows;
  at = text.find('\n', at) + 1;
  if (text.compare(at, 1, "\n") == 0) ++at;
  while (at < text.size() && text[at] != '\n') {
    const size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return rows;
}

TEST_F(MeshReportTest, FullTablesWithTiesSignsAndCentresComputedForTheReport) {
  settings.printMesh = 1;
  auto mesh = FarBox();  // no centres: the report computes them
  VX_NodeArray& nodes = *mesh->nodes;
  // Node 1 is the image of node 3 (relation sign 0), node 2 is periodic without a
  // partner, node 4 only inter-mesh periodic.
  nodes[0].linkFlags = VX_Node::OnPeriodic;
  nodes[0].relatedNode = &nodes[2];
  nodes[0].relationSign = 0;
  nodes[0].state = 1;
  nodes[1].linkFlags = VX_Node::OnPeriodic;
  nodes[3].linkFlags = VX_Node::OnInterMeshPeriodic;
  nodes[3].state = 2;
  VX_MeshSet set(1, &run, &settings);
  set.PutMesh(0, std::move(mesh));
  const std::string text = Report(set);
  const VX_Mesh& m = *set.OwnMesh();

  const std::vector<std::string> nodeRows =
      rows_after(text, "cnd  Bn0  Ht0  bnd  pot int  related");
  ASSERT_EQ(nodeRows.size(), 27u);
  EXPECT_EQ(
      nodeRows[0],
      "        1:   0.00000e+00   0.00000e+00   0.00000e+00       0    0    0    1    0    0   < "
      "1    0 >     3*    1");
  EXPECT_EQ(nodeRows[1].substr(nodeRows[1].size() - 27), "   < 1    0 >     ?      - ");
  EXPECT_EQ(nodeRows[3].substr(nodeRows[3].size() - 25), "   < 0    1 >     -     2");
  EXPECT_EQ(nodeRows[13].substr(nodeRows[13].size() - 27), "   < 0    0 >     -      - ");

  const std::vector<std::string> solidRows = rows_after(text, "Volume(m**3)");
  ASSERT_EQ(solidRows.size(), 8u);
  // The last cell's centre, computed from its nodes; no volume was stored.
  EXPECT_EQ(solidRows[7],
            "        8:       H1      0      3      1.50000e+00    1.50000e+00    1.50000e+00    "
            "0.00000e+00");

  // Edge connection rows: the edge number with the sign of the direction bit, which is
  // set exactly when the local edge runs from the lower to the higher node index.
  const std::vector<std::string> edgeRows = rows_after(text, "25     26     27");
  ASSERT_EQ(edgeRows.size(), 8u);
  const VX_SolidElementArray& solids = *m.solids;
  const VX_SolidTypeSizes& hexahedron = element_type_table.Solid(vxtest::types::hexahedron);
  for (int e = 0; e < 8; ++e) {
    const VX_SolidElement& solid = solids[e];
    std::string expected;
    char cell[32];
    std::snprintf(cell, sizeof cell, "   %6d:", solid.id);
    expected += cell;
    for (int k = 0; k < 12; ++k) {
      const int a = solids.nodeList[solid.nodeStart + hexahedron.edgeNodes[k][0] - 1];
      const int b = solids.nodeList[solid.nodeStart + hexahedron.edgeNodes[k][1] - 1];
      const int number = (*m.edges)[solids.secondList[solid.edgeStart + k]].number;
      std::snprintf(cell, sizeof cell, "  %5d", a < b ? number : -number);
      expected += cell;
    }
    EXPECT_EQ(edgeRows[static_cast<size_t>(e)], expected);
  }

  const std::vector<std::string> edgeTable = rows_after(text, "slide  total    tree  int  rel");
  ASSERT_EQ(edgeTable.size(), 54u);
  EXPECT_EQ(
      edgeTable[0],
      "        1:          1          2    0    0    0    0    0    0    0   < 0    0 >     -  "
      "    - ");
}

TEST_F(MeshReportTest, LongConnectionRowsContinueOnASecondLine) {
  settings.printMesh = 1;
  const int type = HEXA_N20E24::Instance()->RegistryIndex();
  auto mesh = std::make_unique<VX_Mesh>(0, &run);
  for (int k = 0; k < 20; ++k) mesh->nodes->Append(101 + k, VX_3dPoint{0.1 * k, 0.0, 0.0});
  int* list = mesh->solids->Append(5, type, 0, 20);
  for (int k = 0; k < 20; ++k) list[k] = k;
  mesh->solids->propertyIds = 0;
  mesh->GetEdges();
  VX_MeshSet set(1, &run, &settings);
  set.PutMesh(0, std::move(mesh));
  const std::string text = Report(set);

  const std::vector<std::string> nodeRows = rows_after(text, "16      17      18      19      20");
  ASSERT_EQ(nodeRows.size(), 2u);
  EXPECT_EQ(nodeRows[0],
            "        5:     101     102     103     104     105     106     107     108"
            "     109     110");
  EXPECT_EQ(nodeRows[1],
            "               111     112     113     114     115     116     117     118"
            "     119     120");
  const std::vector<std::string> edgeRows = rows_after(text, "25     26     27");
  ASSERT_EQ(edgeRows.size(), 2u);
  EXPECT_EQ(edgeRows[0].size(), 10u + 12u * 7u);
  EXPECT_EQ(edgeRows[1].substr(0, 10), "          ");
  EXPECT_EQ(edgeRows[1].size(), 10u + 12u * 7u);
}

}  // namespace
