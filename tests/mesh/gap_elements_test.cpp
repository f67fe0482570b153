#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "basic/VX_Geometry.h"
#include "io/VX_File.h"
#include "mesh/FacetTestSupport.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "mesh/topo/VX_TreeIdentification.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

using vxtest::box_mesh;
using vxtest::CheckCapture;
namespace types = vxtest::types;

constexpr int gap_material = 7;  // resolved face-material index of the gap facets

// The run's gap material.
class GapRun : public vxtest::FakeMeshRun {
 public:
  bool FaceIsGap(int property) override { return property == gap_material; }
};

// A run with gap surfaces.
class GapTest : public ::testing::Test {
 protected:
  void SetUp() override { settings.gapSurfaces = true; }

  // A box of hexahedra with gap facets on the given faces (node indices, any cyclic
  // order), edges built, then the surface facets with the gap processing.
  std::unique_ptr<VX_Mesh> Build(int nx, int ny, int nz,
                                 const std::vector<std::vector<int>>& gapFaces) {
    auto mesh = box_mesh(nx, ny, nz);
    mesh->SetRunServices(&run);
    int id = 900;
    for (const std::vector<int>& face : gapFaces) {
      int* nodes = mesh->facets->Append(++id, types::quadrilateral, gap_material, 4);
      for (int m = 0; m < 4; ++m) nodes[m] = face[static_cast<size_t>(m)];
    }
    mesh->facets->propertyIds = 0;
    mesh->GetEdges();
    mesh->BuildSurfaceFacets(settings.gapSurfaces, VX_GeometrySettings{});
    return mesh;
  }

  GapRun run;
  VX_MeshSettings settings;
};

std::set<int> nodes_of_solid(const VX_Mesh& mesh, int solid) {
  const VX_SolidElementArray& solids = *mesh.solids;
  std::set<int> nodes;
  for (int m = 0; m < 8; ++m) nodes.insert(solids.nodeList[solids[solid].nodeStart + m]);
  return nodes;
}

// Every local edge of every solid points at the mesh edge that joins its two nodes.
void expect_edges_follow_nodes(const VX_Mesh& mesh) {
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidTypeSizes& type = element_type_table.Solid(solids[s].typeIndex);
    for (int k = 0; k < type.edges; ++k) {
      const int a = solids.nodeList[solids[s].nodeStart + type.edgeNodes[k][0] - 1];
      const int b = solids.nodeList[solids[s].nodeStart + type.edgeNodes[k][1] - 1];
      const VX_EdgeElement& edge = (*mesh.edges)[solids.secondList[solids[s].edgeStart + k]];
      EXPECT_EQ(std::min(a, b), edge.startNode) << "solid " << s << " edge " << k;
      EXPECT_EQ(std::max(a, b), edge.endNode) << "solid " << s << " edge " << k;
    }
  }
}

TEST_F(GapTest, TwoSolidsJoinedOnlyByAGapGetTheirOwnNodes) {
  CheckCapture check;
  // Two hexahedra along x; node index = i + 3 j + 6 k. The shared face x = 1 is a gap.
  auto mesh = Build(2, 1, 1, {{1, 4, 10, 7}});
  ASSERT_EQ(mesh->GapElementCount(), 1);
  const VX_GapElement& gap = mesh->gapData->gapElements[0];
  EXPECT_EQ(gap.facet, 0);
  EXPECT_EQ(gap.lowerSolid, 0);  // the facet's node order turns out of solid 0
  EXPECT_EQ(gap.upperSolid, 1);
  // Each of the 4 corners of the gap splits into one node per side.
  EXPECT_EQ(mesh->nodes->Count(), 12 + 8);
  EXPECT_EQ(mesh->nodes->max, 20);
  const std::set<int> a = nodes_of_solid(*mesh, 0), b = nodes_of_solid(*mesh, 1);
  for (int node : a) EXPECT_EQ(b.count(node), 0u) << node;
  // The gap facet keeps the split nodes.
  const VX_FaceElementArray& facets = *mesh->facets;
  EXPECT_EQ(std::vector<int>(facets.nodeList.Array(), facets.nodeList.Array() + 4),
            (std::vector<int>{1, 4, 10, 7}));
  // The edges across the gap were made again: 12 per solid, none shared.
  EXPECT_EQ(mesh->edges->Count(), 24 + 4);  // and the 4 edges the gap facet still names
  expect_edges_follow_nodes(*mesh);
  // The alignment names the upper corner at the lower face's first corner.
  const VX_SolidTypeSizes& hexa = element_type_table.Solid(types::hexahedron);
  const VX_SolidElementArray& solids = *mesh->solids;
  const VX_Node& first =
      (*mesh->nodes)[solids
                         .nodeList[solids[0].nodeStart + hexa.faceNodeTable[gap.lowerFace][0] - 1]];
  const VX_Node& upper =
      (*mesh->nodes)[solids.nodeList[solids[1].nodeStart +
                                     hexa.faceNodeTable[gap.upperFace][gap.alignment] - 1]];
  EXPECT_EQ(first.y, upper.y);
  EXPECT_EQ(first.z, upper.z);
  // The surface facets name the new corners and stay sorted.
  const VX_FacetElementArray& list = *mesh->surfaceFacets;
  EXPECT_EQ(list.Count(), 10);
  for (int i = 0; i < list.Count(); ++i) {
    const std::set<int>& own = list[i].lowerSolid == 0 || list[i].upperSolid == 0 ? a : b;
    for (int m = 0; m < list[i].cornerCount; ++m) EXPECT_EQ(own.count(list[i].corners[m]), 1u);
    if (i > 0) {
      EXPECT_LT(compare_facet_keys(list[i - 1], list[i]), 0);
    }
  }
  const std::string text = check.Text();
  EXPECT_NE(text.find("\n **** New 8 nodes are added in gap processing. *** \n"
                      "GapElement::901  nodes::2  5  11  8  \n"
                      "LowerSolid::1  face_no::"),
            std::string::npos)
      << text;
  // Node id 2 (index 1) joins solid 1 alone in group 0 and solid 2 in group 1 and gets
  // the new nodes 12 and 13 (ids 13 and 14).
  EXPECT_NE(text.find("Node::2  Elements:: s:1 ( 0 )  s:2 ( 1 ) \nnew Node::12  (13) 13  (14) \n"),
            std::string::npos)
      << text;
}

TEST_F(GapTest, RimOfAGapInsideOneBodyIsCopiedOnce) {
  // Four hexahedra in a 2 x 2 layer; the gap is the face x = 1 between solids 0 and 1
  // (node index i + 3 j + 9 k). Its corners at y = 1 lie inside the body: the solids
  // meet around them through ordinary faces, so one copy each; those at y = 0 lie on
  // the outer surface, where only the gap joins the two sides: two copies each.
  auto mesh = Build(2, 2, 1, {{1, 4, 13, 10}});
  EXPECT_EQ(mesh->nodes->Count(), 18 + 2 * 2 + 2 * 1);
  expect_edges_follow_nodes(*mesh);
}

TEST_F(GapTest, WithoutGapFacetsNothingChanges) {
  CheckCapture check;
  auto mesh = Build(2, 1, 1, {});
  EXPECT_EQ(mesh->GapElementCount(), 0);
  EXPECT_EQ(mesh->nodes->Count(), 12);
  EXPECT_NE(check.Text().find("\n **** New 0 nodes are added in gap processing. *** \n"),
            std::string::npos);
}

TEST(NodeConnection, AddElementGroupsAndMerges) {
  NodeConnection c;
  EXPECT_EQ(c.AddElement(7, 's', -1), 0);  // new groups in order
  EXPECT_EQ(c.AddElement(8, 's', -1), 1);
  EXPECT_EQ(c.AddElement(9, 's', -1), 2);
  EXPECT_EQ(c.AddElement(3, 'f', 2), 2);   // joins an existing group
  EXPECT_EQ(c.AddElement(7, 'f', -1), 3);  // another kind is another element
  EXPECT_EQ(c.AddElement(8, 's', 1), 1);   // already there
  EXPECT_EQ(c.AddElement(8, 's', -1), 1);
  // Solid 7 is in group 0: asking for group 2 moves every group-2 entry into group 0.
  EXPECT_EQ(c.AddElement(7, 's', 2), 0);
  std::vector<int> groups;
  for (int i = 0; i < c.elements.Count(); ++i) groups.push_back(c.elements[i].group);
  EXPECT_EQ(groups, (std::vector<int>{0, 1, 0, 0, 3}));
  EXPECT_EQ(c.groupCount, 4);
}

class GapFileTest : public ::testing::Test {
 protected:
  vxtest::RunDirectory dir;
  std::string Path() { return dir.File("mesh_data"); }
};

TEST_F(GapFileTest, RecordsRoundTripAndAnEmptySetIsOneInt) {
  VX_GapElementSet written(nullptr);
  VX_GapElement g;
  g.facet = 4, g.lowerSolid = 2, g.upperSolid = 9, g.lowerFace = 1, g.upperFace = 5,
  g.alignment = 2;
  written.gapElements.Append(g);
  g.facet = 6, g.upperSolid = -1, g.alignment = 0;
  written.gapElements.Append(g);
  VX_GapElementSet empty(nullptr);
  {
    VX_BinaryFile file(Path().c_str());
    ASSERT_NE(file.Open("w"), nullptr);
    written.Write(&file);
    empty.Write(&file);
    file.Close();
  }
  EXPECT_EQ(vxtest::read_file(Path()).size(), 4u + 2 * 20 + 4u);
  VX_GapElementSet read(nullptr), readEmpty(nullptr);
  readEmpty.gapElements.Append(g);
  VX_BinaryFile file(Path().c_str());
  ASSERT_NE(file.Open("r"), nullptr);
  read.Read(&file);
  readEmpty.Read(&file);
  file.Close();
  ASSERT_EQ(read.gapElements.Count(), 2);
  EXPECT_EQ(std::memcmp(read.gapElements.Array(), written.gapElements.Array(), 40), 0);
  EXPECT_EQ(readEmpty.gapElements.Count(), 0);
}

TEST_F(GapFileTest, ACountBeyondTheFileStops) {
  {
    VX_BinaryFile file(Path().c_str());
    ASSERT_NE(file.Open("w"), nullptr);
    file.WriteInt(1000);
    file.WriteInt(0);
    file.Close();
  }
  VX_GapElementSet set(nullptr);
  VX_BinaryFile file(Path().c_str());
  ASSERT_NE(file.Open("r"), nullptr);
  EXPECT_STOP(set.Read(&file), 1, "claim 1000 records, more than the file holds");
  file.Close();
}

TEST(IdentifyTree, GaugeMinusOneAndFourOnlyClearTheTreeFlags) {
  for (int gauge : {-1, 4, 0, 2}) {
    auto mesh = box_mesh(1, 1, 1);
    mesh->GetEdges();
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      (*mesh->edges)[e].state = VX_EdgeElement::TreeEdge | 1u;
      (*mesh->edges)[e].flags = VX_EdgeElement::OnBn0Plane;
    }
    identify_tree(*mesh, gauge, 0);
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      EXPECT_EQ((*mesh->edges)[e].state, 1u) << gauge;
      EXPECT_EQ((*mesh->edges)[e].flags, VX_EdgeElement::OnBn0Plane);
    }
  }
}

// The labels as the plain relabelling gives them.
std::vector<int> relabelled(const VX_Mesh& mesh, int farBoundaryCondition) {
  std::vector<int> label(static_cast<size_t>(mesh.nodes->Count()));
  for (size_t i = 0; i < label.size(); ++i) label[i] = static_cast<int>(i);
  auto pass = [&](uint8_t bit) {
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh.edges)[e];
      if (!(edge.flags & bit)) continue;
      const int keep = label[static_cast<size_t>(edge.startNode)];
      const int drop = label[static_cast<size_t>(edge.endNode)];
      if (keep == drop) continue;
      for (int& l : label) l = l == drop ? keep : l;
    }
  };
  pass(VX_EdgeElement::OnBn0Plane);
  if (farBoundaryCondition != 1) pass(VX_EdgeElement::OnFarBoundary);
  return label;
}

TEST(IdentifyTree, LabelsEqualThePlainRelabelling) {
  auto mesh = box_mesh(3, 3, 2, vxtest::BoxCells::Tetrahedra);
  mesh->GetEdges();
  // A scattered choice of fixed and far-boundary edges.
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    if (e % 7 == 0 || e % 11 == 3) (*mesh->edges)[e].flags |= VX_EdgeElement::OnBn0Plane;
    if (e % 5 == 1) (*mesh->edges)[e].flags |= VX_EdgeElement::OnFarBoundary;
  }
  for (int far : {0, 1}) {
    std::vector<int> labels(static_cast<size_t>(mesh->nodes->Count()));
    tree_node_labels(*mesh, far, labels.data());
    EXPECT_EQ(labels, relabelled(*mesh, far)) << far;
  }
}

}  // namespace
