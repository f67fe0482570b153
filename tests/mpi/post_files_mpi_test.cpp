#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "postfile/PostFileTestSupport.h"
#include "postfile/mesh/VX_PostGeometry.h"
#include "postfile/results/VX_ResultWriter.h"
#include "postfile/types/VX_NORYX_PostFileType.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "support/BoxMesh.h"
#include "support/TestSupport.h"

namespace {

// Every process's value, in rank order.
std::vector<int> gathered(int value) {
  std::vector<int> values(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(value, values.data());
  return values;
}

// This process's domain: a box of hexahedra whose size depends on the rank, numbered
// from the rank's thousands (rank r: ids r * 1000 + 1 ...).
void fill_domain(VX_Mesh* mesh) {
  vxtest::BoxMesh box;
  box.nx = 2 + process_rank;
  box.ny = 2;
  box.nz = 1;
  box.origin = {1.0 * process_rank, 0.0, 0.0};
  box.typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
  box.Fill(mesh);
  mesh->ShiftNodeIds(1000 * process_rank);
  mesh->ShiftElementIds(1000 * process_rank);
}

// Each process owns the domain of its rank, as the run's start-up sets it.
class PostFilesMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    process_rank = mpi_rank();
    process_count = mpi_size();
    select_element_types(VX_ElementSettings{}, settings.nodeOrder);
  }
  void TearDown() override {
    process_rank = savedRank;
    process_count = savedCount;
  }
  int savedRank = process_rank;
  int savedCount = process_count;
  VX_MeshSettings settings;
};

// The numbers above the meshes agree on every process and round the largest maximum up
// to the next thousand: from the meshes alone, and from the callers' values 999, 1000,
// 1999 and 2000 over meshes whose ids stay below them.
TEST_F(PostFilesMpi, PostMaxIdsAgreeOnEveryProcess) {
  settings.solidMaterialMaxId = 7;
  VX_MeshSet meshSet(mpi_size(), nullptr, &settings);
  fill_domain(meshSet.OwnMesh());
  const int last = mpi_size() - 1;
  const int largestNode = 1000 * last + (3 + last) * 3 * 2;
  const int largestElement = 1000 * last + (2 + last) * 2;

  int property = 3;
  int node = 0;
  int element = 0;
  meshSet.PostMaxIds(&property, &node, &element);
  EXPECT_EQ(property, 7);
  EXPECT_EQ(node, ((largestNode - 1) / 1000) * 1000 + 1000);
  EXPECT_EQ(element, ((largestElement - 1) / 1000) * 1000 + 1000);
  for (int v : gathered(node)) EXPECT_EQ(v, node);
  for (int v : gathered(element)) EXPECT_EQ(v, element);

  if (mpi_size() == 1) {
    const int cases[][2] = {{999, 1000}, {1000, 2000}, {1999, 2000}, {2000, 3000}};
    for (const auto& c : cases) {
      int p = 0;
      int n = c[0];
      int e = c[0];
      meshSet.PostMaxIds(&p, &n, &e);
      EXPECT_EQ(n, c[1]) << c[0];
      EXPECT_EQ(e, c[1]) << c[0];
    }
  }
}

// Every process writes the post geometry of its own domain into its own run directory;
// the native reader reads back the same nodes and hexahedra.
TEST_F(PostFilesMpi, PostGeometryOfEachDomainReadsBack) {
  vxtest::RunDirectory dir;
  const std::string savedRunDirectory = run_directory;
  run_directory = dir.Dir() + "/";
  PostFileOut card{};
  card.post_data_file = 2;
  card.wide = 1;
  card.coil_option = 0;
  VX_TextFile* savedFile = ffile_post_geom;
  ffile_post_geom = new VX_TextFile("post_geom");

  VX_MeshSet meshSet(mpi_size());
  VX_Mesh* mesh = meshSet.OwnMesh();
  fill_domain(mesh);
  VX_NORYX_PostFileType type(card);
  output_post_geom_file(&meshSet, &type, card);

  VX_Mesh back(0);
  VX_TextFile file("post_geom");
  back.ReadFile(&file, 0, 1, true, true, true, true);  // written in metres (MESH_UNIT 0)
  ASSERT_EQ(back.nodes->Count(), mesh->nodes->Count());
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    const VX_Node& a = (*mesh->nodes)[i];
    const VX_Node& b = (*back.nodes)[i];
    EXPECT_EQ(b.id, a.id);
    EXPECT_DOUBLE_EQ(b.x, a.x);
    EXPECT_DOUBLE_EQ(b.y, a.y);
    EXPECT_DOUBLE_EQ(b.z, a.z);
  }
  ASSERT_EQ(back.solids->Count(), mesh->solids->Count());
  for (int e = 0; e < mesh->solids->Count(); ++e) {
    EXPECT_EQ((*back.solids)[e].id, (*mesh->solids)[e].id);
    for (int k = 0; k < 8; ++k) {
      const int a = (*mesh->nodes)[mesh->solids->nodeList[(*mesh->solids)[e].nodeStart + k]].id;
      const int b = (*back.nodes)[back.solids->nodeList[(*back.solids)[e].nodeStart + k]].id;
      EXPECT_EQ(b, a);
    }
  }

  delete ffile_post_geom;
  ffile_post_geom = savedFile;
  run_directory = savedRunDirectory;
}

// The ids of the value records of a BMAG text of the Noryx type (a line of the id and
// four values) or of the I-DEAS type (a head line of the id and 6), in file order.
std::vector<int> record_ids(const std::string& text) {
  std::vector<int> ids;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    for (std::string t; fields >> t;) tokens.push_back(t);
    const bool noryx = tokens.size() == 5 && tokens[0].find_first_of(".e") == std::string::npos;
    const bool ideas = tokens.size() == 2 && tokens[1] == "6";
    if (noryx || ideas) ids.push_back(std::stoi(tokens[0]));
  }
  return ids;
}

// Each process writes its part of a BMAG result, elements and nodes alike: process r
// the ids 1000 r + 1 .. 1000 r + 3, process 2 none (a process without a domain). The
// types that leave out zero records write a block in full on every process when it is
// zero on all of them; when one record anywhere is non-zero, each process writes only
// its non-zero records (a process whose part is zero writes none), as one process
// writing the whole result would.
TEST_F(PostFilesMpi, AZeroBlockIsWrittenInFullOnlyWhenZeroOnEveryProcess) {
  const int rank = mpi_rank();
  std::vector<int> own;
  for (int k = 1; rank != 2 && k <= 3; ++k) own.push_back(1000 * rank + k);
  for (int format : {2, 1}) {
    for (bool nonZeroOnProcess0 : {false, true}) {
      SCOPED_TRACE("POST_DATA_FILE " + std::to_string(format) +
                   (nonZeroOnProcess0 ? ", one non-zero record on process 0" : ", all zero"));
      PostFileOut card{};
      card.post_data_file = format;
      card.elem_out = 1;
      card.node_out = 1;
      const std::unique_ptr<VX_PostFileType> type = make_post_file_type(format, card);
      vxtest::CapturedStream out;
      VX_ResultWriter writer(out.Stream(), 1, 0.0, post_results::bmag, type.get(), card);
      const double zero[4] = {0.0, -0.0, 0.0, 0.0};
      const double field[4] = {0.0, 0.0, 2.0, 2.0};
      const auto values = [&](int id) { return nonZeroOnProcess0 && id == 2 ? field : zero; };
      ASSERT_TRUE(writer.BeginElements());
      for (int id : own) writer.Element(id, values(id), 8);
      writer.EndElements();
      ASSERT_TRUE(writer.BeginNodes());
      for (int id : own) writer.Node(id, values(id));
      writer.EndNodes();
      writer.Finish();

      std::vector<int> expected = own;
      if (nonZeroOnProcess0) expected = rank == 0 ? std::vector<int>{2} : std::vector<int>{};
      std::vector<int> twice = expected;
      twice.insert(twice.end(), expected.begin(), expected.end());
      EXPECT_EQ(record_ids(out.Text()), twice) << "process " << rank;
    }
  }
}

}  // namespace
