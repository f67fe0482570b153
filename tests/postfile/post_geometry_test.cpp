#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PostMeshFixture.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "postfile/mesh/VX_PostGeometry.h"
#include "postfile/types/VX_NORYX_PostFileType.h"
#include "prop/VX_PropertiesSet.h"

namespace {

using vxtest::PostFileCard;
using vxtest::PostMeshFixture;

// Records the mesh calls of the block protocol, one word per call.
class RecordingType : public VX_PostFileType {
 public:
  void WriteHeader(FILE*) override { calls += "header "; }
  void BeginNodeBlock(FILE*) override { calls += "nodes "; }
  void WriteNode(FILE*, int id, const double*) override { calls += "n" + std::to_string(id) + " "; }
  void EndNodeBlock(FILE*) override { calls += "end "; }
  void BeginElementBlock(FILE*) override { calls += "elements "; }
  void WriteSolidElement(FILE*, int id, const VX_SolidElementType*, const int*, int, double,
                         int colour) override {
    calls += "s" + std::to_string(id) + "/" + std::to_string(colour) + " ";
  }
  void WriteFacetElement(FILE*, int64_t id, const VX_FacetElementType*, const int*, int) override {
    calls += "f" + std::to_string(id) + " ";
  }
  void WriteLineElement(FILE*, int id, const int*, int) override {
    calls += "l" + std::to_string(id) + " ";
  }
  void Close(VX_File*) override { calls += "close"; }
  std::string calls;
};

class PostGeometry : public PostMeshFixture {
 protected:
  void SetUp() override {
    PostMeshFixture::SetUp();
    savedProperties = current_properties;
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    auto gap = new VX_GapProperty(1.0, 0.001);
    gap->id = 5;
    properties->faces->Append(gap);
    auto plain = new VX_FaceProperty;
    plain->id = 6;
    properties->faces->Append(plain);
    current_properties = properties.get();
    if (!ffile_post_geom) {
      ffile_post_geom = new VX_TextFile("post_geom");
      ownsGeometryFile = true;
    }
  }
  void TearDown() override {
    if (ownsGeometryFile) {
      delete ffile_post_geom;
      ffile_post_geom = nullptr;
    }
    properties.reset();
    current_properties = savedProperties;
    PostMeshFixture::TearDown();
  }

  // A 2 x 2 x 1 box of hexahedra 1-4 with volumes, the facets 10 (a surface material),
  // 11 (a plain face material) and 12 (excluded by its kind) on the bottom faces of
  // solids 1-3, and the line 20; solid 4 is excluded by its kind.
  void Fill(VX_Mesh* mesh) {
    FillBox(mesh, 2, 2, 1);
    for (int e = 0; e < 4; ++e) (*mesh->solids)[e].volume = 0.0625 * (e + 1);
    (*mesh->solids)[3].flags |= 1u << 4;
    const int facetIds[3] = {10, 11, 12};
    const int materials[3] = {5, 6, 5};
    for (int f = 0; f < 3; ++f) {
      const int face = FaceWhere(*mesh, f, [](const VX_Node& n) { return n.z == 0.0; });
      const VX_SolidElement& solid = (*mesh->solids)[f];
      const VX_SolidElementType* type = VX_SolidElementType::Registry(solid.typeIndex);
      int* nodes = mesh->facets->Append(facetIds[f], QUAD_N4E4::Instance()->RegistryIndex(),
                                        materials[f], 4);
      for (int i = 0; i < 4; ++i) {
        nodes[i] = mesh->solids->nodeList[solid.nodeStart + type->FaceNodeOutward(face, i) - 1];
      }
    }
    (*mesh->facets)[2].flags = 1;
    int* ends = mesh->lines->Append(20, 102, 2, 2);
    ends[0] = 0;
    ends[1] = 1;
    mesh->UpdateElementIdRange();
  }

  std::unique_ptr<VX_PropertiesSet> properties;
  VX_PropertiesSet* savedProperties = nullptr;
  bool ownsGeometryFile = false;
};

// The Noryx post geometry of a box mesh reads back through the native reader into the
// same nodes and the same written elements; SUF_OPTION adds the facets of face
// materials that are not surface materials.
TEST_F(PostGeometry, NoryxGeometryReadsBackIntoTheSameMesh) {
  VX_MeshSet meshSet(1);
  VX_Mesh* mesh = meshSet.OwnMesh();
  Fill(mesh);
  for (int suf = 0; suf <= 1; ++suf) {
    SCOPED_TRACE(suf);
    PostFileCard card(2, 0, suf);
    VX_NORYX_PostFileType type(vxtest::test_post_file_card());
    output_post_geom_file(&meshSet, &type, vxtest::test_post_file_card());
    EXPECT_EQ(ffile_post_geom->State(), 0);
    std::unique_ptr<VX_Mesh> back = ReadBack("post_geom");

    ASSERT_EQ(back->nodes->Count(), mesh->nodes->Count());
    for (int i = 0; i < mesh->nodes->Count(); ++i) {
      const VX_Node& a = (*mesh->nodes)[i];
      const VX_Node& b = (*back->nodes)[i];
      EXPECT_EQ(b.id, a.id);
      EXPECT_DOUBLE_EQ(b.x, a.x);
      EXPECT_DOUBLE_EQ(b.y, a.y);
      EXPECT_DOUBLE_EQ(b.z, a.z);
    }
    ASSERT_EQ(back->solids->Count(), 3);
    for (int e = 0; e < 3; ++e) {
      EXPECT_EQ((*back->solids)[e].id, e + 1);
      EXPECT_EQ((*back->solids)[e].typeIndex, (*mesh->solids)[e].typeIndex);
      EXPECT_EQ((*back->solids)[e].property, 1);
      EXPECT_EQ(NodeIds(*back, *back->solids, e, 8), NodeIds(*mesh, *mesh->solids, e, 8));
    }
    ASSERT_EQ(back->facets->Count(), 1 + suf);
    for (int f = 0; f < 1 + suf; ++f) {
      EXPECT_EQ((*back->facets)[f].id, 10 + f);
      EXPECT_EQ((*back->facets)[f].property, 5 + f);
      EXPECT_EQ(NodeIds(*back, *back->facets, f, 4), NodeIds(*mesh, *mesh->facets, f, 4));
    }
    ASSERT_EQ(back->lines->Count(), 1);
    EXPECT_EQ((*back->lines)[0].id, 20);
    EXPECT_EQ(NodeIds(*back, *back->lines, 0, 2), (std::vector<int>{1, 2}));
  }
}

// The calls of the block protocol: node block, element block (solids with the colour
// of mesh number 1, then facets, then lines) and Close; under POST_DATA_FILE 6 solids
// and facets merged by id, no lines and colour 124.
TEST_F(PostGeometry, ElementBlocksFollowTheProtocolOfEachCode) {
  VX_Mesh mesh(1);
  Fill(&mesh);
  (*mesh.solids)[2].id = 13;  // the facets now lie between solid 2 and solid 13
  (*mesh.solids)[3].id = 14;
  (*mesh.solids)[3].flags = 0;
  PostFileCard card(2, 0, 1);
  RecordingType type;
  output_post_geom_elements(nullptr, &mesh, &type, vxtest::test_post_file_card());
  EXPECT_EQ(type.calls, "elements s1/14 s2/14 s13/14 s14/14 f10 f11 l20 end ");

  PostFileCard mirvo(6, 0, 1);
  RecordingType merged;
  output_post_geom_elements(nullptr, &mesh, &merged, vxtest::test_post_file_card());
  EXPECT_EQ(merged.calls, "elements s1/124 s2/124 f10 f11 s13/124 s14/124 end ");
}

TEST_F(PostGeometry, WholeFileCallsInProtocolOrder) {
  VX_MeshSet meshSet(1);
  VX_Mesh* mesh = meshSet.OwnMesh();
  FillBox(mesh, 1, 1, 1);
  PostFileCard card(2, 0);
  RecordingType type;
  output_post_geom_file(&meshSet, &type, vxtest::test_post_file_card());
  EXPECT_EQ(type.calls, "header nodes n1 n2 n3 n4 n5 n6 n7 n8 end elements s1/7 end close");
}

// Records each facet element as "id/material:node ids".
class FacetRecorder : public VX_PostFileType {
 public:
  void EndNodeBlock(FILE*) override { calls += "end"; }
  void BeginElementBlock(FILE*) override { calls += "elements "; }
  void WriteFacetElement(FILE*, int64_t id, const VX_FacetElementType* type, const int* ids,
                         int material) override {
    calls += std::to_string(id) + "/" + std::to_string(material) + ":";
    for (int i = 0; i < type->NumNodes(); ++i) calls += std::to_string(ids[i]) + ",";
    calls += " ";
  }
  std::string calls;
};

// Interface faces become facets of id (solid id + 1000000) and material 10000, interface
// by interface across the meshes; without interfaces the block is empty. A solid id near
// the int limit keeps its facet id whole.
TEST_F(PostGeometry, InterfaceFacetsOfEveryMeshByInterface) {
  const int savedCount = potential_interface_count;
  {
    potential_interface_count = 0;
    VX_MeshSet meshSet(1);
    FillBox(meshSet.OwnMesh(), 1, 1, 1);
    FacetRecorder type;
    write_potential_interface_facets(nullptr, &meshSet, &type);
    EXPECT_EQ(type.calls, "elements end");
  }
  potential_interface_count = 2;
  VX_MeshSet meshSet(2);
  for (int m = 0; m < 2; ++m) {
    if (!meshSet.Mesh(m)) meshSet.PutMesh(m, std::make_unique<VX_Mesh>(m));
    FillBox(meshSet.Mesh(m), 2, 1, 1);
  }
  VX_Mesh& first = *meshSet.Mesh(0);
  VX_Mesh& second = *meshSet.Mesh(1);
  (*first.solids)[1].id = 25;
  (*second.solids)[0].id = 2147483600;
  auto add = [](VX_Mesh& mesh, int k, int solid, int face) {
    VX_InterfaceFace record;
    record.solid = solid;
    record.faceNumber = static_cast<uint8_t>(face);
    mesh.potentialInterfaces->Interface(k).faces.Append(record);
  };
  auto onPlane = [](const VX_Node& n) { return n.x == 0.25; };
  const int face25 = FaceWhere(first, 1, onPlane);
  const int face40 = FaceWhere(second, 0, onPlane);
  add(first, 2, 1, face25);
  add(second, 1, 0, face40);
  FacetRecorder type;
  write_potential_interface_facets(nullptr, &meshSet, &type);
  potential_interface_count = savedCount;

  auto text = [](int64_t id, const std::vector<int>& nodes) {
    std::string s = std::to_string(id) + "/10000:";
    for (int n : nodes) s += std::to_string(n) + ",";
    return s + " ";
  };
  EXPECT_EQ(type.calls, "elements " + text(2148483600, FaceNodeIds(second, 0, face40)) +
                            text(1000025, FaceNodeIds(first, 1, face25)) + "end");
}

}  // namespace
