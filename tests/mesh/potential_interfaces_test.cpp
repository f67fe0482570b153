/*
 * Checks how faces between regions of different potential are found, marked, printed and saved, on
 * small boxes of hexahedra. A test picks a material per solid; the fake run turns materials into
 * potentials, the mesh turns potentials into regions held in the solids' flag bits, and the
 * surface build then collects the interface faces. Expected results are derived from node
 * coordinates and the element type table, so they don't depend on which face number a plane
 * happens to get. The number of interfaces is a global that the fixture sets before a mesh is
 * built.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_Geometry.h"
#include "io/VX_File.h"
#include "mesh/FacetTestSupport.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

using vxtest::box_mesh;

// Resolved solid-material index k has POTENTIAL potentials[k].
class PotentialRun : public vxtest::FakeMeshRun {
 public:
  // The argument must lie in 0 to 3. The materials used below, 0, 1 and 2, give potentials 0, 2
  // and 1, so a material number and its region number differ on purpose in the expectations.
  int SolidPotential(int property) override { return potentials[property]; }
  int potentials[4] = {0, 2, 1, 0};
};

// Two interfaces in the run; solids of a box along x get the materials given.
class InterfaceTest : public ::testing::Test {
 protected:
  // The count is global state, so it has to be in place before Box builds a mesh, and TearDown
  // puts it back to 0 to keep it from reaching later tests in the same process.
  void SetUp() override { potential_interface_count = 2; }
  void TearDown() override { potential_interface_count = 0; }
  // Materials are dealt out in solid order and repeat when the list is shorter than the number of
  // solids, so the list must not be empty.
  std::unique_ptr<VX_Mesh> Box(int nx, int ny, int nz, const std::vector<int>& materials) {
    auto mesh = box_mesh(nx, ny, nz);
    mesh->SetRunServices(&run);
    for (int s = 0; s < mesh->solids->Count(); ++s) {
      (*mesh->solids)[s].property = materials[static_cast<size_t>(s) % materials.size()];
    }
    mesh->solids->propertyIds = 0;
    // Regions follow from the materials and the run's potentials, so both are set before this
    // call. The extendTotal setting is read here, so a test must change it before calling Box.
    mesh->SetPotentialRegions(settings.extendTotal);
    mesh->GetEdges();
    return mesh;
  }

  PotentialRun run;
  VX_MeshSettings settings;
};

// The region number sits in bits 1 and 2 of the solid's flags: flags of 4 give region 2, and 0
// means no region.
int region(const VX_Mesh& mesh, int solid) { return ((*mesh.solids)[solid].flags >> 1) & 3; }

// The node indices of face `face` of a solid, in face-node table order.
std::vector<int> face_nodes(const VX_Mesh& mesh, int solid, int face) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidTypeSizes& type = element_type_table.Solid(solids[solid].typeIndex);
  std::vector<int> nodes;
  for (int m = 0; m < type.faceNodeCount[face]; ++m) {
    // Face table entries are one-based positions in the solid's own node list, hence the - 1;
    // nodeStart then leads to the mesh node index.
    nodes.push_back(solids.nodeList[solids[solid].nodeStart + type.faceNodeTable[face][m] - 1]);
  }
  return nodes;
}

// The interface kind of a node takes bits 5 and 6 of boundaryFlags, so 0x40 reads as kind 2.
int node_kind(const VX_Mesh& mesh, int node) {
  return ((*mesh.nodes)[node].boundaryFlags >> 5) & 3;
}

TEST_F(InterfaceTest, FacesBetweenARegionAndTheOutsideAreCollectedAndMarked) {
  // Solids along x: no region, region 2, region 1.
  auto mesh = Box(3, 1, 1, {0, 1, 2});
  ASSERT_EQ(region(*mesh, 1), 2);
  mesh->BuildSurfaceFacets(settings.gapSurfaces, VX_GeometrySettings{});
  VX_PotentialInterfaces& interfaces = *mesh->potentialInterfaces;
  EXPECT_EQ(interfaces.Interface(1).faces.Count(), 0);  // region 2 | region 1: no interface
  ASSERT_EQ(interfaces.Interface(2).faces.Count(), 1);
  // Capacity equal to the count shows that the list holds no spare room after the build.
  EXPECT_EQ(interfaces.Interface(2).faces.Capacity(), 1);
  // The face x = 1 has solid 0 on its lower side and the region-2 solid 1 above.
  const VX_InterfaceFace& face = interfaces.Interface(2).faces[0];
  // The face is recorded from the solid inside the region, not from its neighbour outside, and
  // only once although two solids share it.
  EXPECT_EQ(face.solid, 1);
  EXPECT_EQ(face.facet, -1);
  for (int node : face_nodes(*mesh, 1, face.faceNumber)) EXPECT_EQ((*mesh->nodes)[node].x, 1.0);
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    EXPECT_EQ(node_kind(*mesh, i), (*mesh->nodes)[i].x == 1.0 ? 2 : 0) << i;
  }
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    // The box is one cell thick in y and z, so an edge with both ends at x = 1 lies on the
    // interface face. Edges keep their kind in bits 2 and 3 of their flags.
    const bool onFace =
        (*mesh->nodes)[edge.startNode].x == 1.0 && (*mesh->nodes)[edge.endNode].x == 1.0;
    EXPECT_EQ((edge.flags >> 2) & 3, onFace ? 2 : 0) << e;
  }

  struct Case {
    bool totalReduced;
    std::vector<bool> flagged;
  };
  for (const Case& c : {Case{false, {false, true, false}}, Case{true, {false, false, false}}}) {
    // The flag stays on a solid between calls, so without this reset solid 1, marked in the first
    // case, would fail the second case, which expects no marks.
    for (int s = 0; s < 3; ++s) (*mesh->solids)[s].flags &= ~VX_SolidElement::TouchesInterfaceEdge;
    mark_interface_solids(&interfaces, mesh.get(), c.totalReduced);
    for (int s = 0; s < 3; ++s) {
      // Solid 0 shares the interface edges too, yet only solid 1, on the region side, is expected
      // to carry the flag, and with totalReduced set not even that one.
      EXPECT_EQ(((*mesh->solids)[s].flags & VX_SolidElement::TouchesInterfaceEdge) != 0,
                c.flagged[static_cast<size_t>(s)])
          << s;
    }
  }
}

// Both ways of adding a face report 1 when it was appended and 0 when not. Marking is separate: by
// region, a face of the outside solid 0 with k = 2 is not appended, but its nodes still get kind
// 2. By property, solid 0 with k = 0 goes to interface 1.
TEST_F(InterfaceTest, AddFacetByPropertyAndByRegion) {
  struct Case {
    bool byRegion;
    int solid;  // 0: POTENTIAL 0, no region; 1: POTENTIAL 2, region 2
    int k;
    int result;
    int appendedTo;  // interface, 0 for none
    int mark;        // kind on the face's nodes
  };
  const Case cases[] = {
      {false, 1, 2, 1, 2, 2}, {false, 1, 1, 0, 0, 0}, {false, 0, 0, 1, 1, 1}, {true, 1, 0, 1, 2, 2},
      {true, 1, 1, 0, 0, 0},  {true, 0, 2, 0, 0, 2},  {true, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Adding a face changes both the lists and the node marks, so each case starts from a fresh
    // mesh.
    auto mesh = Box(2, 1, 1, {0, 1});
    VX_PotentialInterfaces& interfaces = *mesh->potentialInterfaces;
    VX_InterfaceFace face;
    face.solid = c.solid;
    face.faceNumber = 2;
    const int result = c.byRegion ? interfaces.AddFacetByRegion(face, c.k)
                                  : interfaces.AddFacetByProperty(face, c.k);
    EXPECT_EQ(result, c.result);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(interfaces.Interface(k).faces.Count(), k == c.appendedTo ? 1 : 0);
    }
    for (int node : face_nodes(*mesh, c.solid, 2)) EXPECT_EQ(node_kind(*mesh, node), c.mark);
  }
}

TEST_F(InterfaceTest, ExtendTotalTakesRegionSolidsThatTouchTheOutside) {
  // 2 x 2 x 2 cells, cell 0 outside every region, the rest in region 1; cell 7 meets
  // cell 0 at a single node.
  for (bool extend : {false, true}) {
    settings.extendTotal = extend;
    auto mesh = Box(2, 2, 2, {0, 2, 2, 2, 2, 2, 2, 2});
    // Cell 7 also loses its region when extending, so sharing one node is enough to count as
    // touching; a shared face or edge is not needed.
    for (int s = 1; s < 8; ++s) EXPECT_EQ(region(*mesh, s), extend ? 0 : 1) << s;
  }
  // Only a solid that touches the outside leaves: solid 2 of a row meets solid 1 only.
  settings.extendTotal = true;
  auto row = Box(3, 1, 1, {0, 2, 2});
  EXPECT_EQ(region(*row, 1), 0);
  // Solid 1 has just left the region, but that does not pull solid 2 out after it: the change does
  // not spread along the row.
  EXPECT_EQ(region(*row, 2), 1);
}

TEST_F(InterfaceTest, ReportTables) {
  auto mesh = Box(3, 1, 1, {0, 1, 2});
  mesh->BuildSurfaceFacets(settings.gapSurfaces, VX_GeometrySettings{});
  std::FILE* stream = std::tmpfile();
  mesh->potentialInterfaces->Print(stream);
  // The stream is both written and read, and C requires a repositioning call between the two.
  std::rewind(stream);
  std::string text;
  for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  std::fclose(stream);

  const VX_InterfaceFace& face = mesh->potentialInterfaces->Interface(2).faces[0];
  const std::vector<int> nodes = face_nodes(*mesh, 1, face.faceNumber);
  char line[200];
  std::string expected =
      "********************************************************************************************"
      "*****\n"
      "*                                                                                           "
      "    *\n"
      "*         Potential interface ( 2) surface elements (Total Reduce Boundary )                "
      "   *\n"
      "*         Domain index =0     Number of elements =     1  *\n"
      "*                                                                                           "
      "    *\n"
      "********************************************************************************************"
      "*****\n\n"
      "                          ---------- Node connection table ---------- \n\n"
      "       No.      Type       1       2       3       4       5       6       7       8 \n"
      "       QUAD_N4E4 ";
  for (int node : nodes) {
    // The node table prints node ids, while face_nodes returns indices, so each index is looked up
    // first.
    std::snprintf(line, sizeof line, "  %6d", (*mesh->nodes)[node].id);
    expected += line;
  }
  expected +=
      "\n\n                          ---------- Edge connection table ---------- \n\n"
      "    Index.       1       2       3       4       5       6       7       8       9      10 "
      "\n"
      "        0:";
  // A fatal check, because the parsing below starts at expected.size() and makes sense only if the
  // text before it matched.
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  // Each entry names the edge joining the face nodes of the face type's edge, positive
  // when the facet edge runs from the lower to the higher node index.
  const VX_FacetTypeSizes& quad =
      element_type_table.Facet(element_type_table.Solid(vxtest::types::hexahedron).faceType[0]);
  std::istringstream rest(text.substr(expected.size()));
  for (int m = 0; m < quad.edges; ++m) {
    int value = 0;
    rest >> value;
    // edgeNodes holds one-based positions within the face, which nodes maps to mesh node indices.
    const int a = nodes[static_cast<size_t>(quad.edgeNodes[m][0] - 1)];
    const int b = nodes[static_cast<size_t>(quad.edgeNodes[m][1] - 1)];
    // Printed edge numbers are one-based so that the sign can carry the direction even for the
    // first edge: -5 means edge index 4, run from its higher node to its lower.
    const VX_EdgeElement& edge = (*mesh->edges)[std::abs(value) - 1];
    EXPECT_EQ(edge.startNode, std::min(a, b));
    EXPECT_EQ(edge.endNode, std::max(a, b));
    EXPECT_EQ(value > 0, a < b) << m;
  }
  EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");
}

TEST_F(InterfaceTest, FaceListsRoundTripAndCountByFacetType) {
  auto mesh = Box(3, 1, 1, {0, 1, 2});
  mesh->BuildSurfaceFacets(settings.gapSurfaces, VX_GeometrySettings{});
  VX_PotentialInterfaces& interfaces = *mesh->potentialInterfaces;
  vxtest::RunDirectory dir;
  const std::string path = dir.File("mesh_data");
  {
    VX_BinaryFile file(path.c_str());
    ASSERT_NE(file.Open("w"), nullptr);
    interfaces.Write(&file);
    file.Close();
  }
  // Each interface writes a 4-byte count, even when it is 0, and the single face adds a 12-byte
  // record, which makes 20 bytes.
  EXPECT_EQ(vxtest::read_file(path).size(), 4u + 4u + 12u);  // interface 1 has no faces
  VX_PotentialInterfaces read(mesh.get(), 2);
  // This leftover face shows that Read replaces the existing contents: interface 1 has a stored
  // count of 0 and must end up empty.
  read.Interface(1).faces.Append(VX_InterfaceFace());
  VX_BinaryFile file(path.c_str());
  ASSERT_NE(file.Open("r"), nullptr);
  read.Read(&file);
  file.Close();
  EXPECT_EQ(read.Interface(1).faces.Count(), 0);
  ASSERT_EQ(read.Interface(2).faces.Count(), 1);
  EXPECT_EQ(std::memcmp(&read.Interface(2).faces[0], &interfaces.Interface(2).faces[0], 12), 0);

  // The result is an array indexed by facet type number, facetCapacity entries long, and the
  // caller owns it.
  const std::unique_ptr<int[]> counts =
      interfaces.CountByFacetType(VX_ElementTypeTable::facetCapacity);
  const int quad = element_type_table.Solid(vxtest::types::hexahedron).faceType[0];
  for (int t = 0; t < VX_ElementTypeTable::facetCapacity; ++t)
    EXPECT_EQ(counts[t], t == quad ? 1 : 0);
}

}  // namespace
