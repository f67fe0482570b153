#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PostMeshFixture.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Geometry.h"
#include "element/type/QUAD_N8E4.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "support/JobStop.h"

namespace {

// One element entry as the translation writes it: three head fields and the ids in
// fields of 12 columns, with a line end after the 5th, the 13th and the last id.
std::string entry(int id, int code, int material, const std::vector<int>& ids) {
  char field[40];
  std::snprintf(field, sizeof field, "%12d%12d%12d", id, code, material);
  std::string text = field;
  for (size_t k = 0; k < ids.size(); ++k) {
    std::snprintf(field, sizeof field, "%12d", ids[k]);
    text += field;
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == ids.size()) text += "\n";
  }
  return text;
}

std::string node_line(int id, double x, double y, double z) {
  char line[80];
  std::snprintf(line, sizeof line, "%8d%14.5e%14.5e%14.5e\n", id, x, y, z);
  return line;
}

class Mesh2Dto3DTest : public vxtest::PostMeshFixture {
 protected:
  void SetUp() override {
    PostMeshFixture::SetUp();
    savedTypes = noryx_element_types;
  }
  void TearDown() override {
    noryx_element_types = savedTypes;
    PostMeshFixture::TearDown();
  }

  // Translates the two-dimensional text into "pre_geom" and returns what was written.
  std::string Translate(VX_Geometry& geometry, const std::string& section,
                        const VX_2dTo3dLayers* layers = nullptr, bool nodesOnly = false) {
    dir.Write("pre_geom2D", section);
    {
      VX_TextFile input("pre_geom2D");
      VX_TextFile output("pre_geom");
      VX_Mesh2Dto3DTranslater translater(&input, &output, geometry, settings.meshUnit, tolerance,
                                         vxtest::test_post_file_card().wide);
      translater.layers = layers;
      if (nodesOnly) {
        translater.TranslateNodes();
      } else {
        translater.Translate();
      }
      offset = translater.offset;
      places = translater.places;
    }
    return dir.Read("pre_geom");
  }
  // The translated file read back, with the solid volumes computed.
  std::unique_ptr<VX_Mesh> ReadTranslated() {
    std::unique_ptr<VX_Mesh> mesh = ReadBack("pre_geom");
    mesh->CheckVolumes();
    return mesh;
  }

  int offset = 0;
  VX_MeshFilePlaces places;  // of the last translation
  VX_GeometrySettings tolerance;
  VX_NoryxElementTypes savedTypes;
  VX_MeshSettings settings;
};

// Solid counts by element type.
std::map<int, int> solid_types(const VX_Mesh& mesh) {
  std::map<int, int> count;
  for (int e = 0; e < mesh.solids->Count(); ++e) ++count[(*mesh.solids)[e].typeIndex];
  return count;
}

double total_volume(const VX_Mesh& mesh) {
  double sum = 0.0;
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    EXPECT_GT((*mesh.solids)[e].volume, 0.0) << "solid " << (*mesh.solids)[e].id;
    sum += (*mesh.solids)[e].volume;
  }
  return sum;
}

// A planar section deltaZ thick (GEOMETRY 1).
struct Planar : VX_2dGeometry {
  explicit Planar(double deltaZ) {
    kind = 1;
    SetParameter(deltaZ);
  }
};

// An axisymmetric wedge of 10 degrees (GEOMETRY 2).
struct Wedge : VX_2dCylindricalGeometry {
  Wedge() {
    kind = 2;
    SetParameter(10.0);
  }
};

TEST_F(Mesh2Dto3DTest, LayerOffsetFollowsTheLargestNodeId) {
  const int cases[][2] = {{999, 1000}, {1000, 2000}, {2345, 3000}, {2000, 3000}};
  for (const auto& c : cases) {
    Planar g(2.0);
    const std::string text = Translate(
        g, "GRID\n1 0 0 0\n" + std::to_string(c[0]) + " 1 2 3\n      -1\n", nullptr, true);
    EXPECT_EQ(offset, c[1]) << c[0];
    EXPECT_EQ(text, "GRID    (I8,3E14.5)\n" + node_line(1, 0, 0, -1) + node_line(c[0], 1, 2, 2) +
                        node_line(c[1] + 1, 0, 0, 1) + node_line(c[1] + c[0], 1, 2, 4) +
                        "      -1\nCONC    (12I12)\n");
  }
}

// A clockwise triangle, a quadrilateral, a line and a point, swept 0.01 m along z.
TEST_F(Mesh2Dto3DTest, PlanarSectionSweepsIntoOneLayerOfSolids) {
  Planar g(0.01);
  const std::string text = Translate(g,
                                     "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n5 2 0 0\n6 2 1 0\n"
                                     "      -1\nCONC\n"
                                     "10 203 1 1 3 2\n11 204 2 2 5 6 3\n12 102 3 5 6\n"
                                     "13 101 4 6\n      -1\n");
  std::string nodes;
  const double xy[][3] = {{1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {5, 2, 0}, {6, 2, 1}};
  for (int j = 0; j < 2; ++j) {
    for (const auto& n : xy) nodes += node_line(1000 * j + int(n[0]), n[1], n[2], (j - 0.5) * 0.01);
  }
  EXPECT_EQ(text, "GRID    (I8,3E14.5)\n" + nodes + "      -1\nCONC    (12I12)\n" +
                      entry(10, 203, 1, {1, 2, 3}) + entry(11, 204, 2, {2, 5, 6, 3}) +
                      entry(12, 102, 3, {5, 6}) + entry(14, 306, 1, {1, 2, 3, 1001, 1002, 1003}) +
                      entry(15, 308, 2, {2, 5, 6, 3, 1002, 1005, 1006, 1003}) +
                      entry(16, 204, 3, {5, 6, 1006, 1005}) + entry(17, 102, 4, {6, 1006}) +
                      "      -1\n");

  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  EXPECT_EQ(solid_types(*mesh), (std::map<int, int>{{noryx_element_types.prism.registryIndex, 1},
                                                    {noryx_element_types.hexa.registryIndex, 1}}));
  EXPECT_NEAR(total_volume(*mesh), 1.5 * 0.01, 1e-15);
  EXPECT_EQ(mesh->facets->Count(), 3);
  EXPECT_EQ(mesh->lines->Count(), 2);
}

// Section in the x-z plane touching the axis x = 0 at corners 1, 4, 7 and 9.
const char* const axis_section =
    "GRID\n1 0 0 0\n2 1 0 0\n3 1 0 1\n4 0 0 1\n8 1 0 2\n7 0 0 2\n"
    "9 0 0 -1\n10 1 0 -1.5\n11 2 0 -1\n12 1 0 -0.5\n      -1\nCONC\n"
    "21 204 1 1 2 3 4\n"     // an edge on the axis: a wedge
    "22 203 2 4 3 8\n"       // one corner on the axis: a pyramid
    "23 203 3 4 8 7\n"       // an edge on the axis: a tetrahedron
    "24 204 4 9 10 11 12\n"  // one corner on the axis: split into two triangles
    "      -1\n";

TEST_F(Mesh2Dto3DTest, AxisymmetricWedgeCollapsesSolidsAtTheAxis) {
  Wedge g;
  const std::string text = Translate(g, axis_section);
  // The quadrilateral is turned counter-clockwise (seen from +y), then written as a
  // wedge whose axis ids carry no offset; the triangle on one axis corner repeats it.
  EXPECT_NE(text.find(entry(21, 204, 1, {1, 4, 3, 2})), std::string::npos) << text;
  EXPECT_NE(text.find(entry(26, 306, 1, {1, 2, 1002, 4, 3, 1003})), std::string::npos) << text;
  EXPECT_NE(text.find(entry(27, 306, 2, {4, 8, 3, 4, 1008, 1003})), std::string::npos) << text;
  EXPECT_NE(text.find(entry(28, 304, 3, {4, 8, 1008, 7})), std::string::npos) << text;
  // The split quadrilateral: along the shorter diagonal 10-12, the first triangle keeps
  // its id, the second takes the next id; no removed entry is written.
  EXPECT_NE(text.find(entry(24, 203, 4, {9, 12, 10})), std::string::npos) << text;
  EXPECT_NE(text.find(entry(25, 203, 4, {12, 11, 10})), std::string::npos) << text;
  EXPECT_EQ(text.find("          -1"), std::string::npos) << text;
  // Axis nodes are written once.
  EXPECT_EQ(text.find(node_line(1001, 0, 0, 0).substr(0, 8)), std::string::npos);

  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  const VX_NoryxElementTypes& t = noryx_element_types;
  EXPECT_EQ(solid_types(*mesh), (std::map<int, int>{{t.tetra.registryIndex, 1},
                                                    {t.prism.registryIndex, 2},
                                                    {t.pyramid.registryIndex, 2}}));
  total_volume(*mesh);
  EXPECT_EQ(mesh->nodes->Count(), 4 + 2 * 6);

  // Each solid names the facet it was swept from, also the two of the split
  // quadrilateral (entered at line 17), and that it is a solid swept from it.
  std::vector<int> facets;
  for (int e = 0; e < mesh->solids->Count(); ++e) {
    facets.push_back(places.FileElementId((*mesh->solids)[e].id));
    EXPECT_FALSE(places.IsCell((*mesh->solids)[e].id));
  }
  EXPECT_EQ(facets, (std::vector<int>{21, 22, 23, 24, 24}));
  const int last = (*mesh->solids)[mesh->solids->Count() - 1].id;
  EXPECT_EQ(places.Entered(last),
            " Facet element 24 is entered at line 17 of mesh file pre_geom2D; the element met is "
            "a solid that GEOMETRY 2 swept from it.\n");
  EXPECT_EQ(places.Of(21, true), "line 14 of mesh file pre_geom2D");
}

TEST_F(Mesh2Dto3DTest, SweepInSectorsClosesTheRingOnlyForAFullTurn) {
  // Nodes in the widest layout, so the volumes hold to rounding.
  card.reset();
  card = std::make_unique<vxtest::PostFileCard>(2, 2);
  const double sector = 10.0 * M_PI / 180.0;
  const int cases[][3] = {{0, 36, 36}, {36, 36, 36}, {9, 10, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    VX_3dGeometry g;
    g.kind = 3;
    g.extrusion = std::make_unique<VX_CylindricalExtrosion>();
    g.extrusion->SetParameter(10.0);
    g.extrusion->numLayers = c[0];
    Translate(g,
              "GRID\n1 1 0 0\n2 2 0 0\n3 2 0 1\n4 1 0 1\n      -1\nCONC\n"
              "1 204 1 1 2 3 4\n      -1\n");
    std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
    EXPECT_EQ(mesh->nodes->Count(), 4 * c[1]);
    EXPECT_EQ(mesh->solids->Count(), c[2]);
    // Each hexahedron is the annulus sector (r 1 to 2) 1 m high, swept from facet 1.
    EXPECT_NEAR(total_volume(*mesh), c[2] * 1.5 * std::sin(sector), 1e-12);
    for (int e = 0; e < mesh->solids->Count(); ++e) {
      EXPECT_EQ(places.Of((*mesh->solids)[e].id), "line 8 of mesh file pre_geom2D");
    }
  }
}

// Two base regions (materials 5 and 6) and one region left out (7), three layers.
TEST_F(Mesh2Dto3DTest, LayerTableChoosesMaterialsAndAddsSurfaces) {
  std::vector<int> base = {5, 6};
  std::vector<double> z = {0.0, 1.0, 2.0, 4.0};
  std::vector<int> rows[3] = {{5, 6}, {8, 0}, {5, 6}};
  int* table[3] = {rows[0].data(), rows[1].data(), rows[2].data()};
  std::vector<int> surfaceBase = {5, 6}, surfaceMaterial = {9, 10}, position = {-1, 3};
  VX_CartecianCoordinate frame(3, {10.0, 0.0, 0.0});
  VX_2dTo3dLayers layers;
  layers.NO_LAYERS = 3;
  layers.NO_BASE_MAT = 2;
  layers.NO_SURFS = 2;
  layers.base_material_IDs = base.data();
  layers.z_coordinates = z.data();
  layers.material_IDs = table;
  layers.surface_base_mat_nos = surfaceBase.data();
  layers.surface_mat_nos = surfaceMaterial.data();
  layers.surface_layer_mat_nos = position.data();
  layers.coordinate = &frame;
  VX_3dGeometry g;
  g.kind = 4;

  const std::string text = Translate(g,
                                     "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 2 0 0\n6 2 1 0\n"
                                     "      -1\nCONC\n"
                                     "1 204 5 1 2 3 4\n2 204 6 2 5 6 3\n3 203 7 5 6 3\n"
                                     "4 102 5 1 2\n      -1\n",
                                     &layers);
  EXPECT_NE(text.find(entry(13, 204, 9, {4, 3, 2, 1}) + entry(14, 102, 9, {1, 2}) +
                      entry(15, 204, 10, {2002, 2005, 2006, 2003}) + "      -1\n"),
            std::string::npos)
      << text;

  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  std::vector<int> materials;
  std::vector<double> volumes;
  for (int e = 0; e < mesh->solids->Count(); ++e) {
    materials.push_back((*mesh->solids)[e].property);
    volumes.push_back((*mesh->solids)[e].volume);
  }
  EXPECT_EQ(materials, (std::vector<int>{5, 6, 8, 5, 6}));
  const std::vector<double> expected = {1, 1, 1, 2, 2};
  for (size_t e = 0; e < expected.size(); ++e) EXPECT_NEAR(volumes[e], expected[e], 1e-12);
  // Node 6 of layer boundary 4, in the frame moved 10 m along x.
  const VX_Node& top = (*mesh->nodes)[mesh->nodes->Count() - 1];
  EXPECT_EQ(top.id, 3006);
  EXPECT_DOUBLE_EQ(top.x, 12.0);
  EXPECT_DOUBLE_EQ(top.z, 4.0);
  EXPECT_EQ(g.layerZ, 4.0);
}

TEST_F(Mesh2Dto3DTest, LinesTouchingTheAxisSweepIntoTriangles) {
  Wedge g;
  const std::string text = Translate(g,
                                     "GRID\n1 0 0 0\n2 1 0 0\n3 1 0 1\n      -1\nCONC\n"
                                     "4 203 1 1 2 3\n5 102 1 1 2\n6 102 1 3 1\n      -1\n");
  EXPECT_NE(text.find(entry(8, 203, 1, {1, 2, 1002}) + entry(9, 203, 1, {3, 1, 1003})),
            std::string::npos)
      << text;
  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  EXPECT_EQ(mesh->facets->Count(), 3);
}

// What the section would lose or misplace stops the translation naming the section
// file, the line and the element as the file has them.
TEST_F(Mesh2Dto3DTest, ElementsThatCannotBeSweptStopTheJob) {
  Wedge wedge;
  Planar g(1.0);
  // Entries begin at line 8; a wedge on the axis comes first.
  const std::string nodes =
      "GRID\n1 0 0 0\n2 0 0 1\n3 1 0 0\n4 1 0 1\n      -1\nCONC\n9 204 1 1 3 4 2\n";
  const std::string square = "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n      -1\nCONC\n";
  struct Case {
    const char* what;
    VX_Geometry* geometry;
    std::string section;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a line on the axis", &wedge, nodes + "5 102 1 1 2\n      -1\n", 1,
       "^Error in line 9 of mesh file pre_geom2D: element 5 \\(code 102\\) cannot be swept: it "
       "lies on the rotation axis \\(x = 0\\), which the rotation does not move: it sweeps no "
       "face\\.\n Job stops\\.\n$"},
      {"a point on the axis", &wedge, nodes + "6 101 1 1\n      -1\n", 1,
       "^Error in line 9 of mesh file pre_geom2D: element 6 \\(code 101\\) cannot be swept: it "
       "lies on the rotation axis"},
      {"a quadrilateral with three corners on the axis", &wedge,
       "GRID\n1 0 0 0\n2 0 0 1\n3 0 0 2\n4 1 0 1\n      -1\nCONC\n7 204 1 1 2 3 4\n      -1\n",
       1,
       "^Error in line 8 of mesh file pre_geom2D: element 7 \\(code 204\\) cannot be swept: "
       "three of its corners lie on the rotation axis \\(x = 0\\), so the solid swept from it "
       "has no volume\\.\n Job stops\\.\n$"},
      {"a solid entry", &g, square + "1 204 1 1 2 3 4\n2 308 1 1 2 3 4 1 2 3 4\n      -1\n", 1,
       "^Error in line 9 of mesh file pre_geom2D: element 2 has the code 308 of a solid, but "
       "the file holds a two-dimensional mesh, whose facets \\(203, 204, 206, 208\\) the run "
       "sweeps into the solids: the element would be left out\\.\n Job stops\\.\n$"},
      {"a node that no node line gives", &g, square + "3 203 1 1 2 9\n      -1\n", 1,
       "Node\\(9\\) of 3-th node in Facet Element\\(3\\) is not found\\.\n Element 3 stands at "
       "line 8 of mesh file pre_geom2D, and no node line of the file gives the node id 9\\."},
      {"a node given twice", &g, "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n2 0 1 0\n      -1\nCONC\n"
       "1 203 1 1 2 3\n      -1\n", 1,
       "Node\\(2\\) is defined twice in mesh file pre_geom2D \\(lines 3 and 5\\)"},
      {"a facet id given twice", &g, square + "4 203 1 1 2 3\n4 203 2 1 3 4\n      -1\n",
       6, "Facet element:4 is entered twice in mesh file pre_geom2D \\(lines 8 and 9\\)"},
      {"no facets", &g, square + "4 102 1 1 2\n      -1\n", 1,
       "^Error in mesh file pre_geom2D: no facets read: the run sweeps the facets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(Translate(*c.geometry, c.section), c.code, c.message);
  }

  // An eight-node quadrilateral cannot be swept.
  noryx_element_types.quadrilateral8.registryIndex = QUAD_N8E4::Instance()->RegistryIndex();
  noryx_element_types.quadrilateral8.nodeCount = 8;
  noryx_element_types.quadrilateral8.fileNodeCount = 8;
  for (int k = 0; k < 8; ++k) {
    noryx_element_types.quadrilateral8.order[k] = QUAD_N8E4::Instance()->NoryxOrder()[k];
  }
  EXPECT_STOP(Translate(g,
                        "GRID\n1 0 0 0\n2 1 0 0\n3 2 0 0\n4 2 1 0\n5 2 2 0\n6 1 2 0\n"
                        "7 0 2 0\n8 0 1 0\n      -1\nCONC\n9 208 1 1 2 3 4 5 6 7 8\n      -1\n"),
              1,
              "^Error in line 12 of mesh file pre_geom2D: element 9 \\(code 208\\) cannot be "
              "swept: the sweep makes solids of three- and four-node facets only");
}

// Translated ids beyond the eight columns of WIDE 0 go into the wide node layout, and
// the translated file reads back with every node.
TEST_F(Mesh2Dto3DTest, NodeIdsBeyondEightColumnsAreWrittenInTheWideLayout) {
  Planar g(1.0);
  const std::string text = Translate(g,
                                     "GRID\n1 0 0 0\n2 1 0 0\n60000000 1 1 0\n      -1\nCONC\n"
                                     "10 203 1 1 2 60000000\n      -1\n");
  EXPECT_EQ(text.rfind("GRID    (I12,3E24.15)\n", 0), 0u) << text.substr(0, 40);
  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  EXPECT_EQ(mesh->nodes->Count(), 6);
  EXPECT_EQ(mesh->nodes->max, 120001000);
  EXPECT_NEAR(total_volume(*mesh), 0.5, 1e-12);
}

// A facet of a negative property or of property 0 belongs to no material: it stops naming
// the element instead of leaving its solids out (a hole). A line of property 0 is swept
// into nothing, as a material 0 of the layer table leaves a layer out.
TEST_F(Mesh2Dto3DTest, APropertyNumberWithoutMaterialStopsAtTheFacet) {
  const struct {
    const char* elements;
    const char* stop;
  } cases[] = {
      {"10 203 -3 1 2 3\n",
       "^Error in line 8 of mesh file pre_geom2D: element 10 has the negative property number -3"},
      {"10 203 1 1 2 3\n11 203 0 1 3 4\n",
       "^Error in line 9 of mesh file pre_geom2D: element 11 has the property number 0, which no "
       "material has; its elements of the three-dimensional mesh would be left out, a hole in "
       "the model. Allowed: a property number of 1 or more"},
      {"10 204 1 1 2 3 4\n20 102 0 1 2\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    Planar g(1.0);
    const std::string section =
        std::string("GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n      -1\nCONC\n") +
        c.elements + "      -1\n";
    if (c.stop) {
      EXPECT_STOP(Translate(g, section), 1, c.stop);
    } else {
      Translate(g, section);
      EXPECT_NEAR(total_volume(*ReadTranslated()), 1.0, 1e-12);
    }
  }
}

TEST_F(Mesh2Dto3DTest, NodeIdsBeyondTheIntRangeStopTheJob) {
  Planar g(1.0);
  // 1,073,000,000 gives the offset 1,073,001,000 and the largest id 2,146,001,000.
  Translate(g, "GRID\n1073000000 0 0 0\n      -1\n", nullptr, true);
  EXPECT_EQ(offset, 1073001000);
  EXPECT_STOP(Translate(g, "GRID\n1100000000 0 0 0\n      -1\n", nullptr, true), 1,
              "Node ids of the three-dimensional mesh exceed 2147483647");
}

}  // namespace

namespace {

// The run's mesh input with the two-dimensional translation and no box division.
class TranslatingInput : public VX_MeshInputServices {
 public:
  VX_MeshFilePlaces TranslateMesh(const char* flat, const char* native, VX_MeshSettings& settings,
                                  const VX_ConvertedMeshOrigin& origin) override {
    return translate_2d_mesh_file(flat, native, settings, tolerance, vxtest::test_post_file_card().wide,
                           &origin);
  }
  void GenerateBoxMesh(VX_Mesh*) override {}

  VX_GeometrySettings tolerance;
};

// A section in millimetres is scaled once: the translation writes metres and sets the
// run's mesh unit to 0, so the loading reads the translated file unscaled.
TEST_F(Mesh2Dto3DTest, MillimetreSectionIsScaledOnceAndWrittenInMetres) {
  model_geometry = std::make_unique<Planar>(0.002);
  settings.inputMeshFile = 2;
  settings.geometryKind = 1;
  settings.meshUnit = 1;
  dir.Write("pre_geom2D",
            "GRID\n1 0 0 0\n2 1000 0 0\n3 0 1000 0\n      -1\nCONC\n1 203 1 1 2 3\n      -1\n");
  TranslatingInput input;
  std::unique_ptr<VX_Mesh> mesh = make_domain_mesh(0, input, nullptr, settings, MeshConversionRecord{},
                                                    VX_DeformationInput{});
  model_geometry.reset();
  EXPECT_EQ(settings.meshUnit, 0);
  ASSERT_NE(mesh, nullptr);
  mesh->CheckVolumes();
  EXPECT_NEAR(total_volume(*mesh), 0.5 * 0.002, 1e-15);
  EXPECT_NEAR(total_volume(*ReadTranslated()), 0.5 * 0.002, 1e-15);
}

// The mesh loading translates "pre_geom2D" into "pre_geom" by the model geometry and
// reads the result; the deformed-mesh nodes go from "deform_mesh2D" to "deform_mesh".
TEST_F(Mesh2Dto3DTest, MeshLoadingTranslatesByTheModelGeometry) {
  model_geometry = std::make_unique<Planar>(0.5);
  settings.inputMeshFile = 2;
  settings.geometryKind = 1;
  TranslatingInput input;
  const std::string section =
      "GRID\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n      -1\nCONC\n1 204 3 1 2 3 4\n      -1\n";
  dir.Write("pre_geom2D", section);
  std::unique_ptr<VX_Mesh> mesh = make_domain_mesh(0, input, nullptr, settings, MeshConversionRecord{},
                                                    VX_DeformationInput{});
  dir.Write("deform_mesh2D", section);
  translate_2d_deformed_nodes(settings, input.tolerance, vxtest::test_post_file_card().wide);
  model_geometry.reset();

  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->solids->Count(), 1);
  EXPECT_EQ((*mesh->solids)[0].property, 3);
  EXPECT_EQ(mesh->nodes->Count(), 8);
  const std::string nodes = dir.Read("deform_mesh");
  EXPECT_EQ(nodes.substr(nodes.size() - 25), "      -1\nCONC    (12I12)\n");
  EXPECT_NE(nodes.find(node_line(1004, 0, 1, 0.25)), std::string::npos) << nodes;
}

}  // namespace

namespace {

// Layers turned about the axis (EX_DIREC 1, boundaries in degrees): a layer whose
// material is 0 has no solid, also at the axis, and surface facets keep axis ids.
TEST_F(Mesh2Dto3DTest, RotatedLayersCollapseAtTheAxisAndSkipEmptyLayers) {
  std::vector<int> base = {5};
  std::vector<double> angles = {0.0, 10.0, 20.0};
  std::vector<int> rows[2] = {{5}, {0}};
  int* table[2] = {rows[0].data(), rows[1].data()};
  std::vector<int> surfaceBase = {5}, surfaceMaterial = {9}, position = {2};
  VX_2dTo3dLayers layers;
  layers.NO_LAYERS = 2;
  layers.NO_BASE_MAT = 1;
  layers.NO_SURFS = 1;
  layers.base_material_IDs = base.data();
  layers.z_coordinates = angles.data();
  layers.material_IDs = table;
  layers.surface_base_mat_nos = surfaceBase.data();
  layers.surface_mat_nos = surfaceMaterial.data();
  layers.surface_layer_mat_nos = position.data();
  layers.EX_DIREC = 1;
  VX_3dGeometry g;
  g.kind = 4;

  const std::string text = Translate(
      g, "GRID\n1 0 0 0\n2 1 0 0\n3 1 0 1\n      -1\nCONC\n4 203 5 1 2 3\n      -1\n", &layers);
  EXPECT_NE(text.find(entry(5, 306, 5, {1, 3, 2, 1, 1003, 1002}) +
                      entry(6, 203, 9, {1, 1003, 1002}) + "      -1\n"),
            std::string::npos)
      << text;

  std::unique_ptr<VX_Mesh> mesh = ReadTranslated();
  ASSERT_EQ(mesh->solids->Count(), 1);
  EXPECT_EQ((*mesh->solids)[0].typeIndex, noryx_element_types.pyramid.registryIndex);
  total_volume(*mesh);
  const VX_Node& last = (*mesh->nodes)[mesh->nodes->Count() - 1];
  EXPECT_EQ(last.id, 2003);
  EXPECT_NEAR(last.x, std::cos(20.0 * M_PI / 180.0), 1e-5);
  EXPECT_NEAR(last.y, std::sin(20.0 * M_PI / 180.0), 1e-5);
}

}  // namespace
