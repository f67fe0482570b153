#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "mesh/DividerFixtures.h"
#include "mesh/part/VX_METIS_Mesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::element_ids;

// METIS's files go to the run directory of a fresh temporary folder.
class MetisMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = run_directory;
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override { run_directory = saved; }

  // Parts made outside a distribution, as process 0 makes them.
  VX_PartMeshes Divide(VX_METIS_Mesh& divider, std::unique_ptr<VX_Mesh> mesh) {
    divider.Partition(*mesh);
    return divider.Divide(std::move(mesh));
  }

  vxtest::RunDirectory dir;
  std::string saved;
};

// The mesh file as the solids' node lists give it: count, then 1-based node positions.
std::string expected_mesh_file(const VX_Mesh& mesh) {
  std::ostringstream text;
  text << mesh.solids->Count() << " \n";
  for (int s = 0; s < mesh.solids->Count(); ++s) {
    for (int k = 0; k < 8; ++k) text << mesh.solids->nodeList[8 * s + k] + 1 << ' ';
    text << '\n';
  }
  return text.str();
}

TEST_F(MetisMesh, FourByFourByFourBoxInFourParts) {
  auto mesh = vxtest::box_with_centres(4, 4, 4);
  const std::string meshFile = expected_mesh_file(*mesh);
  VX_METIS_Mesh divider(4);
  divider.SetPartCount(4);
  VX_PartMeshes parts = Divide(divider, std::move(mesh));

  EXPECT_EQ(dir.Read("graphfile.0"), meshFile);
  EXPECT_EQ(meshFile.substr(0, 25), "64 \n1 2 7 6 26 27 32 31 \n");
  std::istringstream epart(dir.Read("graphfile.0.epart.4"));
  std::vector<int> values;
  for (int v; epart >> v;) values.push_back(v);
  ASSERT_EQ(values.size(), 64u);
  for (int v : values) EXPECT_TRUE(v >= 0 && v <= 3) << v;
  EXPECT_TRUE(dir.Exists("graphfile.0.npart.4"));

  ASSERT_EQ(parts.size(), 4u);
  std::multiset<int> all;
  for (int p = 0; p < 4; ++p) {
    const VX_Mesh& part = *parts[static_cast<size_t>(p)];
    const std::vector<int> ids = element_ids(*part.solids);
    EXPECT_FALSE(ids.empty());
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(values[static_cast<size_t>(ids[i] - 1)], p);
      if (i > 0) {
        EXPECT_LT(ids[i - 1], ids[i]);  // source order kept
      }
    }
    all.insert(ids.begin(), ids.end());
    EXPECT_LE(part.nodes->Count(), 125);
    EXPECT_FALSE(part.solids->centres);
  }
  std::multiset<int> expected;
  for (int id = 1; id <= 64; ++id) expected.insert(id);
  EXPECT_EQ(all, expected);
}

TEST_F(MetisMesh, RotorMeshUsesItsOwnFileNames) {
  auto mesh = vxtest::box_with_centres(2, 1, 1, 1);
  VX_METIS_Mesh divider(2);
  divider.SetPartCount(2);
  divider.Partition(*mesh);
  EXPECT_TRUE(dir.Exists("graphfile.1"));
  EXPECT_TRUE(dir.Exists("graphfile.1.epart.2"));
  EXPECT_EQ(divider.ElementParts().size(), 2u);
}

// One part: METIS is not run, and the mesh passes on as it is.
TEST_F(MetisMesh, OnePartKeepsTheWholeMesh) {
  auto mesh = vxtest::box_with_centres(2, 1, 1);
  VX_Mesh* original = mesh.get();
  VX_METIS_Mesh divider(1);
  divider.SetPartCount(1);
  VX_PartMeshes parts = Divide(divider, std::move(mesh));
  EXPECT_EQ(divider.ElementParts(), (std::vector<int>{0, 0}));
  EXPECT_FALSE(dir.Exists("graphfile.0"));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].get(), original);
}

TEST_F(MetisMesh, PartitionFileIsChecked) {
  auto mesh = vxtest::box_with_centres(3, 1, 1);
  VX_METIS_Mesh divider(2);
  divider.SetPartCount(2);
  const std::string name = "graphfile.0.epart.2";
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"0\n1\n", "holds 2 part numbers for 3 solids"},
      {"0\n2\n1\n", "part number 2 is not between 0 and 1"},
      {"0\n-1\n1\n", "part number -1 is not between 0 and 1"},
      {"0\n1\n1\n0\n", "holds more than the 3 part numbers"},
      {"0\nx\n1\n", "holds 1 part numbers for 3 solids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    dir.Write(name, c.content);
    EXPECT_STOP(divider.ReadPartitionFile(*mesh, name), 1,
                std::string("\\*\\* Error:METIS-1 \\*\\* .*graphfile.0.epart.2: ") + c.message);
  }
  dir.Write(name, "1\n0\n1\n");
  divider.ReadPartitionFile(*mesh, name);
  EXPECT_EQ(divider.ElementParts(), (std::vector<int>{1, 0, 1}));
}

// Field sources whose cut faces are the facets with ids of at least `first`.
class CutFacets : public VX_SourceFaces {
 public:
  explicit CutFacets(int first) : first(first) {}
  bool IsSourceFace(const VX_Mesh&, int) const override { return false; }
  bool IsCutFace(const VX_Mesh& mesh, int facet) const override {
    return (*mesh.facets)[facet].id >= first;
  }

 private:
  int first;
};

// A cut across the middle of an 8 x 2 x 2 box, where METIS divides it in two: the
// solids on both sides of the cut (every solid that holds one of its nodes) go into one
// part, the partition file says so, and the parts are made from it. The same box
// without the cut keeps METIS's own division, which runs through the cut's plane.
TEST_F(MetisMesh, TheSolidsAroundACutFaceLieInOnePart) {
  const auto cut_box = [] {
    auto mesh = vxtest::box_with_centres(8, 2, 2);
    // Quadrilaterals in the plane x = 4: node index 4 + 9 (j + 3 k).
    int id = 500;
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        int* f = mesh->facets->Append(++id, vxtest::types::quadrilateral, 1, 4);
        const int corner = 4 + 9 * (j + 3 * k);
        f[0] = corner, f[1] = corner + 9, f[2] = corner + 36, f[3] = corner + 27;
      }
    }
    return mesh;
  };
  const auto at_cut = [](const VX_Mesh& mesh, int s) {
    return std::fabs((*mesh.solids->centres)[s].x - 4.0) < 1.0;
  };
  {
    auto mesh = cut_box();
    VX_METIS_Mesh divider(2);
    divider.SetPartCount(2);
    divider.Partition(*mesh);
    std::set<int> parts;
    for (int s = 0; s < mesh->solids->Count(); ++s) {
      if (at_cut(*mesh, s)) parts.insert(divider.ElementParts()[static_cast<size_t>(s)]);
    }
    ASSERT_EQ(parts.size(), 2u) << "METIS alone no longer cuts through the plane x = 4";
  }
  auto mesh = cut_box();
  const CutFacets sources(501);
  VX_METIS_Mesh divider(2);
  divider.SetPartCount(2);
  divider.Partition(*mesh, &sources);
  const std::vector<int> values = divider.ElementParts();
  std::istringstream epart(dir.Read("graphfile.0.epart.2"));
  std::vector<int> written;
  for (int v; epart >> v;) written.push_back(v);
  EXPECT_EQ(written, values);
  std::set<int> cutParts;
  int atCut = 0;
  for (int s = 0; s < mesh->solids->Count(); ++s) {
    if (!at_cut(*mesh, s)) continue;
    ++atCut;
    cutParts.insert(values[static_cast<size_t>(s)]);
  }
  EXPECT_EQ(atCut, 8);
  EXPECT_EQ(cutParts.size(), 1u);
  VX_PartMeshes parts = divider.Divide(std::move(mesh));
  ASSERT_EQ(parts.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    const std::vector<int> ids = element_ids(*parts[static_cast<size_t>(p)]->solids);
    EXPECT_FALSE(ids.empty());
    for (const int id : ids) EXPECT_EQ(values[static_cast<size_t>(id - 1)], p);
  }
}

// The division's own step on chosen parts: three solids in a row, a cut at x = 1 (held
// by the first two). The cut's solids go to the part that holds most of them; when that
// would leave a part with no solid, the division stops and says why.
TEST_F(MetisMesh, KeepingACutWholeNeverEmptiesADomain) {
  struct CutDivider : VX_METIS_Mesh {
    using VX_METIS_Mesh::VX_METIS_Mesh;
    void Keep(const VX_Mesh& mesh, const VX_SourceFaces& sources, std::vector<int>& parts) {
      fieldSources = &sources;
      KeepCutsInOnePart(mesh, parts);
    }
  };
  auto mesh = vxtest::box_with_centres(3, 1, 1);
  int* f = mesh->facets->Append(501, vxtest::types::quadrilateral, 1, 4);
  f[0] = 1, f[1] = 5, f[2] = 13, f[3] = 9;  // the plane x = 1
  const CutFacets sources(501);
  {
    CutDivider divider(2);
    divider.SetPartCount(2);
    std::vector<int> parts = {0, 1, 1};
    divider.Keep(*mesh, sources, parts);
    EXPECT_EQ(parts, (std::vector<int>{0, 0, 1}));
  }
  CutDivider divider(3);
  divider.SetPartCount(3);
  std::vector<int> parts = {0, 1, 2};
  EXPECT_STOP(divider.Keep(*mesh, sources, parts), 1,
              "The cut of a fixed-current surface goes whole into one domain, and every solid "
              "of another of the 3 domains holds one of its nodes");
}

}  // namespace
