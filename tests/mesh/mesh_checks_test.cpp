/*
 * Exercises the checks a mesh runs on its elements before a calculation: turning material ids into
 * list indices, creating default materials for undeclared ids, joining element id ranges, and
 * computing volumes and centres. A recording material list stands in for the real one, so a test
 * can see which defaults the mesh appended and in what order. Small helpers fill element arrays
 * and read their property fields back; the field holds an id before resolving and an index after
 * it. The fixture sends the two log streams to files of a run directory, which must be closed
 * before their text is compared. The volume formulas are also tested alone, against exact values
 * and a plain reference sum.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/data/VX_SolidGeometry.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

namespace types = vxtest::types;

// A material list of plain ids that records what the mesh asks of it.
class Materials : public VX_MeshMaterialList {
 public:
  // The loop runs over the member, because the parameter is empty once moved from. The range
  // members already have their starting values when the constructor body runs, so Widen can
  // compare with them.
  explicit Materials(std::vector<int> initial = {}) : ids(std::move(initial)) {
    for (int id : ids) Widen(id);
  }
  int Count() const override { return static_cast<int>(ids.size()); }
  int Id(int index) const override { return ids[static_cast<size_t>(index)]; }
  // A default goes to the end of the list, so the indices of the ids already there stay valid.
  void AppendDefault(int id) override {
    ids.push_back(id);
    defaults.push_back(id);
    Widen(id);
  }
  void ShrinkToFit() override { ++shrinks; }

  std::vector<int> ids;
  std::vector<int> defaults;  // ids of the default materials, in creation order
  // Starting at INT_MAX and 0 marks an empty range: the first positive id replaces both ends.
  int lowest = INT_MAX;
  int highest = 0;
  int shrinks = 0;

 private:
  // Two separate tests rather than an else, since the first id has to set both ends.
  void Widen(int id) {
    if (id < lowest) lowest = id;
    if (id > highest) highest = id;
  }
};

// Appends one element per given property, with consecutive ids from firstId: {5, 2} with firstId
// 11 gives elements 11 and 12. An empty list appends nothing.
template <class Array>
void add_elements(Array& array, std::initializer_list<int> properties, int firstId = 1) {
  int id = firstId;
  for (int property : properties) {
    auto& e = array.AppendNew();
    e.id = id++;
    e.property = property;
    // The id is assigned after the element is appended, so the array's id range is widened by hand
    // here; JoinElementIdRanges is tested on ranges made this way.
    array.Widen(e.id);
  }
}

// Copies the property fields in element order, so one comparison covers both the values and their
// places.
template <class Array>
std::vector<int> properties(const Array& array) {
  std::vector<int> fields;
  for (int i = 0; i < array.Count(); ++i) fields.push_back(array[i].property);
  return fields;
}

// Points "stderr" and "check" at files of a fresh run directory.
class MeshCheckTest : public ::testing::Test {
 protected:
  // The element types are recorded first, as the tests build solids that refer to them by type
  // index.
  void SetUp() override {
    vxtest::record_element_types();
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
  void TearDown() override { CloseLogs(); }
  // Clearing the pointers lets this run twice: a test that closes the logs to read them is
  // followed by TearDown, which would otherwise close the same streams again.
  void CloseLogs() {
    if (stderr_stream) std::fclose(stderr_stream);
    if (check_stream) std::fclose(check_stream);
    stderr_stream = nullptr;
    check_stream = nullptr;
  }
  // Closing flushes the buffered text to the file before it is read. The streams stay closed
  // afterwards, so call this once nothing more is to be logged.
  std::string Check() {
    CloseLogs();
    return dir.Read("check");
  }

  vxtest::RunDirectory dir;
};

TEST_F(MeshCheckTest, ResolvePropertiesMergesSortedElementsWithTheSortedList) {
  struct Case {
    const char* name;
    std::vector<int> list;
    std::vector<int> elements;
    bool found;
    std::vector<int> after;
    // On success both keep the values the test puts in before the call, 0 and -1.
    int missingId, missingElement;
  };
  // The ids are met in ascending order, not element order, which shows in the fourth case:
  // elements {2, 11, 5, 3} are visited as 2, 3, 5, 11. Id 2 becomes index 0, id 3 is missing and
  // its element 3 gets -1, and the work ends there, leaving 5 and 11 as ids. Indices refer to the
  // list as given, not sorted: in {5, 3} id 3 is index 1.
  const Case cases[] = {
      {"two ids", {2, 5, 7}, {5, 2}, true, {1, 0}, 0, -1},
      {"repeated ids", {5, 3}, {5, 3, 5}, true, {0, 1, 0}, 0, -1},
      {"beyond the largest id", {2, 5, 7}, {9}, false, {-1}, 9, 0},
      {"missing between ids", {2, 5, 7}, {2, 11, 5, 3}, false, {0, 11, 5, -1}, 3, 3},
      {"empty list", {}, {3}, false, {-1}, 3, 0},
      {"no elements", {1}, {}, true, {}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Materials list(c.list);
    VX_SolidElementArray solids;
    for (int property : c.elements) solids.AppendNew().property = property;
    int missingId = 0;
    int missingElement = -1;
    EXPECT_EQ(solids.ResolveProperties(list, missingId, missingElement), c.found);
    EXPECT_EQ(properties(solids), c.after);
    EXPECT_EQ(missingId, c.missingId);
    EXPECT_EQ(missingElement, c.missingElement);
    // The flag is cleared even when an id is missing and the fields are a mixture of indices, ids
    // and one -1.
    EXPECT_EQ(solids.propertyIds, 0);
  }
}

TEST_F(MeshCheckTest, AnArrayResolvedBeforeIsLeftAsItIs) {
  const Materials list({2, 5});
  VX_FaceElementArray facets;
  add_elements(facets, {5, 2});
  int missingId = 0;
  int missingElement = -1;
  ASSERT_TRUE(facets.ResolveProperties(list, missingId, missingElement));
  // Resolving twice would look up the indices 1 and 0 as ids; neither is in {2, 5}, so the call
  // would fail.
  EXPECT_TRUE(facets.ResolveProperties(list, missingId, missingElement));
  EXPECT_EQ(properties(facets), (std::vector<int>{1, 0}));
  EXPECT_EQ(missingElement, -1);
}

TEST_F(MeshCheckTest, CheckPropertiesResolvesSolidsAndMakesDefaultFaceMaterials) {
  struct Case {
    const char* name;
    std::vector<int> faceList;
    std::vector<int> facets;
    std::vector<int> defaults;
    std::vector<int> after;
  };
  // In the second case the missing ids 3 and 6 are appended behind the declared 4, giving the list
  // {4, 3, 6}. The facets {3, 4, 6, 3} therefore become {1, 0, 2, 1}, and the repeated 3 makes
  // only one default.
  const Case cases[] = {
      {"empty face list", {}, {3, 3}, {3}, {0, 0}},
      {"some declared", {4}, {3, 4, 6, 3}, {3, 6}, {1, 0, 2, 1}},
      {"all declared", {8, 6}, {6, 8}, {}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VX_Mesh mesh(0);
    add_elements(*mesh.solids, {5, 2});
    add_elements(*mesh.facets, {}, 100);
    for (int property : c.facets) mesh.facets->AppendNew().property = property;
    Materials solidMaterials({2, 5, 7});
    Materials faceMaterials(c.faceList);
    EXPECT_TRUE(mesh.CheckProperties(solidMaterials, faceMaterials));
    EXPECT_EQ(properties(*mesh.solids), (std::vector<int>{1, 0}));
    EXPECT_EQ(faceMaterials.defaults, c.defaults);
    EXPECT_EQ(properties(*mesh.facets), c.after);
    // The face list is trimmed once per pass over a mesh with facets, also when no default had to
    // be added.
    EXPECT_EQ(faceMaterials.shrinks, 1);
    EXPECT_EQ(mesh.solids->propertyIds, 0);
    EXPECT_EQ(mesh.facets->propertyIds, 0);
    EXPECT_TRUE(solidMaterials.defaults.empty());

    // A mesh whose properties are resolved passes again unchanged.
    EXPECT_TRUE(mesh.CheckProperties(solidMaterials, faceMaterials));
    EXPECT_EQ(properties(*mesh.solids), (std::vector<int>{1, 0}));
    EXPECT_EQ(properties(*mesh.facets), c.after);
    EXPECT_EQ(faceMaterials.defaults, c.defaults);
  }

  VX_Mesh noFacets(0);
  add_elements(*noFacets.solids, {7});
  Materials solidMaterials({7});
  Materials faceMaterials;
  EXPECT_TRUE(noFacets.CheckProperties(solidMaterials, faceMaterials));
  // Without facets the face material list is not touched at all, not even trimmed.
  EXPECT_EQ(faceMaterials.shrinks, 0);
  EXPECT_EQ(Check(), "");
}

TEST_F(MeshCheckTest, AnUndeclaredSolidMaterialStopsTheJobWithCode4) {
  VX_Mesh mesh(0);
  add_elements(*mesh.solids, {2, 9, 5}, 11);
  Materials solidMaterials({2, 5});
  Materials faceMaterials;
  // The complete text as it stands in the log files. The pattern given to EXPECT_STOP below covers
  // only its beginning and needs the special characters escaped.
  const std::string message =
      "** Error:MESH-4 ** Property:9 of Solid element:12 is not found. \n The solid element 12 "
      "of mesh 0 has the material ID 9, and no material card (NO_MAT_IDS) of the material block "
      "has it: every material ID of the meshes needs a card there.\n";
  EXPECT_STOP(mesh.CheckProperties(solidMaterials, faceMaterials), 4,
              "^\\*\\* Error:MESH-4 \\*\\* Property:9 of Solid element:12 is not found\\. \n The "
              "solid element 12 of mesh 0 has the material ID 9, and no material card");
  // The element with id 12 is at index 1; its field has been overwritten with -1, so the id 9
  // survives only in the message.
  EXPECT_EQ((*mesh.solids)[1].property, -1);
  CloseLogs();
  EXPECT_EQ(dir.Read("check"), message);
  EXPECT_EQ(dir.Read("stderr"), dir.Read("check"));
}

TEST_F(MeshCheckTest, AddMissingPropertiesMakesOneDefaultPerUndeclaredId) {
  VX_Mesh mesh(0);
  add_elements(*mesh.solids, {5, 2, 5, 8, 1});
  add_elements(*mesh.facets, {3, 3});
  Materials solidMaterials({2});
  Materials faceMaterials;
  mesh.AddMissingProperties(solidMaterials, faceMaterials);
  // Defaults come in the order in which the elements first use the ids, not sorted, and the second
  // 5 adds nothing.
  EXPECT_EQ(solidMaterials.defaults, (std::vector<int>{5, 8, 1}));
  EXPECT_EQ(solidMaterials.lowest, 1);
  EXPECT_EQ(solidMaterials.highest, 8);
  EXPECT_EQ(faceMaterials.defaults, (std::vector<int>{3}));
  // This step only extends the lists; the fields still hold ids, ready for CheckProperties.
  EXPECT_EQ(properties(*mesh.solids), (std::vector<int>{5, 2, 5, 8, 1}));

  // Then every id resolves.
  EXPECT_TRUE(mesh.CheckProperties(solidMaterials, faceMaterials));
  // The list is now {2, 5, 8, 1}, so the ids 5, 2, 5, 8, 1 become 1, 0, 1, 2, 3.
  EXPECT_EQ(properties(*mesh.solids), (std::vector<int>{1, 0, 1, 2, 3}));
  EXPECT_EQ(faceMaterials.defaults, (std::vector<int>{3}));

  // Resolved fields hold indices, which must not be taken for ids.
  EXPECT_CHECK_FAILS(mesh.AddMissingProperties(solidMaterials, faceMaterials), "propertyIds");
}

TEST_F(MeshCheckTest, JoinElementIdRangesWidensWithoutResetting) {
  struct Case {
    const char* name;
    int startMin, startMax;
    int min, max;
  };
  // The elements below have the ids 10 and 11, 5 and 30. A fresh range becomes 5 to 30, while 1 to
  // 40 already contains them and must not shrink.
  const Case cases[] = {{"fresh range", INT_MAX, 0, 5, 30}, {"wider range", 1, 40, 1, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VX_PrimitiveMesh mesh(0);
    mesh.elementIdRange.min = c.startMin;
    mesh.elementIdRange.max = c.startMax;
    add_elements(*mesh.solids, {1, 1}, 10);
    add_elements(*mesh.facets, {1}, 5);
    add_elements(*mesh.points, {1}, 30);
    mesh.JoinElementIdRanges();
    EXPECT_EQ(mesh.elementIdRange.min, c.min);
    EXPECT_EQ(mesh.elementIdRange.max, c.max);
  }
}

// The reference corners of each shape, positively oriented.
const std::vector<VX_3dPoint> reference_tetrahedron = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The apex comes first, then the base, counterclockwise seen from the apex. Base area 4 and height
// 1 give the volume 4/3.
const std::vector<VX_3dPoint> reference_pyramid = {
    {0, 0, 1}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
// Two triangles of area 1/2 at a distance of 2, the lower one first: volume 1.
const std::vector<VX_3dPoint> reference_prism = {{0, 0, -1}, {1, 0, -1}, {0, 1, -1},
                                                 {0, 0, 1},  {1, 0, 1},  {0, 1, 1}};
const std::vector<VX_3dPoint> reference_hexahedron = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};

TEST(SolidGeometry, AffineImagesScaleTheVolumeByTheDeterminant) {
  struct Case {
    VX_SolidShape shape;
    const std::vector<VX_3dPoint>* corners;
    double referenceVolume;
  };
  const Case cases[] = {{VX_SolidShape::tetrahedron, &reference_tetrahedron, 1.0 / 6.0},
                        {VX_SolidShape::pyramid, &reference_pyramid, 4.0 / 3.0},
                        {VX_SolidShape::prism, &reference_prism, 1.0},
                        {VX_SolidShape::hexahedron, &reference_hexahedron, 8.0}};
  // x -> A x + b with det A = 2 * 3 * 0.5 = 3 (a shear above the diagonal), and its mirror.
  const double A[3][3] = {{2.0, 0.7, -0.4}, {0.0, 3.0, 1.1}, {0.0, 0.0, 0.5}};
  const VX_3dVector b = {0.3, -2.0, 5.0};
  for (const Case& c : cases) {
    // Negating x changes the determinant from 3 to -3, so the volume has to come out negative; the
    // sign is what reveals an inverted element.
    for (double mirror : {1.0, -1.0}) {
      std::vector<VX_3dPoint> image;
      for (const VX_3dPoint& p : *c.corners) {
        const VX_3dPoint q = {A[0][0] * p.x + A[0][1] * p.y + A[0][2] * p.z + b.x,
                              A[1][0] * p.x + A[1][1] * p.y + A[1][2] * p.z + b.y,
                              A[2][0] * p.x + A[2][1] * p.y + A[2][2] * p.z + b.z};
        image.push_back({mirror * q.x, q.y, q.z});
      }
      EXPECT_NEAR(solid_volume(c.shape, image.data()), mirror * 3.0 * c.referenceVolume, 1e-12)
          << static_cast<int>(c.shape) << " mirror " << mirror;
    }
  }
}

TEST(SolidGeometry, TrilinearHexahedronVolumeIsExact) {
  // The unit cube with the corner above (1, 1) lifted by h: the top is the bilinear
  // surface z = 1 + h x y, so the volume is 1 + h / 4 (a split into tetrahedra gives
  // 1 + h / 6 or 1 + h / 3).
  const double h = 0.6;
  const VX_3dPoint corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1 + h}, {0, 1, 1}};
  // With h = 0.6 the exact volume is 1.15, far from the 1.1 or 1.2 of a split into tetrahedra, so
  // the tolerance tells them apart clearly.
  EXPECT_NEAR(solid_volume(VX_SolidShape::hexahedron, corners), 1.0 + h / 4.0, 1e-14);
}

// The 2 x 2 x 2 Gauss sum of the Jacobian determinant one point at a time: the
// derivative rows summed over the corners in corner order, then d0 . (d1 x d2) added
// in point order.
double point_by_point_volume(VX_SolidShape shape, const VX_3dPoint* corners) {
  // Each shape is treated as a hexahedron with coinciding corners. The pyramid puts its apex,
  // corner 0, at all four upper places; the prism doubles the third corner of each triangle; the
  // tetrahedron does that below and puts corner 3 at all upper places.
  static const int maps[4][8] = {{0, 1, 2, 2, 3, 3, 3, 3},
                                 {1, 2, 3, 4, 0, 0, 0, 0},
                                 {0, 1, 2, 2, 3, 4, 5, 5},
                                 {0, 1, 2, 3, 4, 5, 6, 7}};
  const int* map = shape == VX_SolidShape::tetrahedron ? maps[0]
                   : shape == VX_SolidShape::pyramid   ? maps[1]
                   : shape == VX_SolidShape::prism     ? maps[2]
                                                       : maps[3];
  const double signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                              {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // The two-point Gauss rule has its points at plus and minus 1/sqrt(3) with weight 1, so the sum
  // needs no weight factors.
  const double g = 1.0 / std::sqrt(3.0);
  double volume = 0.0;
  // The bits of p choose the signs, with xi changing fastest: p = 5 is (+g, -g, +g).
  for (int p = 0; p < 8; ++p) {
    const double xi = (p & 1) ? g : -g;
    const double eta = (p & 2) ? g : -g;
    const double zeta = (p & 4) ? g : -g;
    VX_3dVector d[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
      const double* s = signs[i];
      const double a = 1.0 + s[0] * xi;
      const double b = 1.0 + s[1] * eta;
      const double c = 1.0 + s[2] * zeta;
      const VX_3dPoint& x = corners[map[i]];
      // The corner function is a * b * c / 8, so its xi derivative replaces a by the sign s[0].
      // The grouping of products and sums is part of the expected result: floating-point addition
      // is not associative, and another order could change the last bits.
      d[0] = d[0] + (0.125 * s[0] * b * c) * x;
      d[1] = d[1] + (0.125 * s[1] * a * c) * x;
      d[2] = d[2] + (0.125 * s[2] * a * b) * x;
    }
    VX_3dVector cross;
    vector_cross(&d[1], &d[2], &cross);
    volume += vector_dot(&d[0], &cross);
  }
  return volume;
}

TEST(SolidGeometry, VolumeGivesTheBitsOfThePointByPointGaussSum) {
  // Distorted, mirrored, flat and far-off corners of every shape: the same bits, so the
  // volumes the mesh stores and writes do not depend on how the sum is laid out.
  std::mt19937 random(122);
  std::uniform_real_distribution<double> jitter(-0.45, 0.45);
  const VX_SolidShape shapes[] = {VX_SolidShape::tetrahedron, VX_SolidShape::pyramid,
                                  VX_SolidShape::prism, VX_SolidShape::hexahedron};
  const std::vector<VX_3dPoint>* references[] = {&reference_tetrahedron, &reference_pyramid,
                                                 &reference_prism, &reference_hexahedron};
  for (int s = 0; s < 4; ++s) {
    for (int trial = 0; trial < 200; ++trial) {
      // The periods 3, 5, 2 and 7 have no common factor, so no two of the 200 trials combine
      // scale, offset, mirror and flatness in the same way.
      const double scale = trial % 3 == 0 ? 1e-4 : (trial % 3 == 1 ? 1.0 : 1e3);
      const VX_3dVector offset = {trial % 5 == 0 ? 1e4 : 0.0, -3.0, 0.5};
      const double mirror = trial % 2 == 0 ? 1.0 : -1.0;
      const bool flat = trial % 7 == 0;
      std::vector<VX_3dPoint> corners;
      for (const VX_3dPoint& p : *references[s]) {
        // A braced list is evaluated from left to right, so the random draws have a fixed order. A
        // flat trial draws only two numbers per corner.
        VX_3dPoint q = {mirror * (p.x + jitter(random)), p.y + jitter(random),
                        flat ? 0.0 : p.z + jitter(random)};
        // The offset is added after scaling, so some trials have a solid about 1e-4 wide at x =
        // 1e4. Doubles there are about 2e-12 apart, which leaves rounding errors that a different
        // summation order would expose.
        corners.push_back(offset + scale * q);
      }
      const double expected = point_by_point_volume(shapes[s], corners.data());
      std::vector<double> volumes = {solid_volume(shapes[s], corners.data()),
                                     solid_volume_two_lanes(shapes[s], corners.data())};
      // The four-lane version runs only where the processor reports AVX2; elsewhere its
      // instructions could end the test program.
      if (__builtin_cpu_supports("avx2")) {
        volumes.push_back(solid_volume_four_lanes(shapes[s], corners.data()));
      }
      for (double volume : volumes) {
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal; the flat trials
        // can produce such zeros.
        EXPECT_EQ(std::memcmp(&volume, &expected, sizeof volume), 0)
            << "shape " << s << " trial " << trial << ": " << volume << " against " << expected;
      }
    }
  }
}

TEST(SolidGeometry, CentreIsTheImageOfTheReferenceCentre) {
  const VX_3dPoint tetrahedron = solid_centre(VX_SolidShape::tetrahedron, reference_tetrahedron.data());
  EXPECT_DOUBLE_EQ(tetrahedron.x, 0.25);
  EXPECT_DOUBLE_EQ(tetrahedron.z, 0.25);
  // The apex counts for one third here. The mean of the five corners would give z = 1/5 and the
  // centroid 1/4.
  const VX_3dPoint pyramid = solid_centre(VX_SolidShape::pyramid, reference_pyramid.data());
  EXPECT_DOUBLE_EQ(pyramid.x, 0.0);
  EXPECT_DOUBLE_EQ(pyramid.z, 1.0 / 3.0);
  const VX_3dPoint prism = solid_centre(VX_SolidShape::prism, reference_prism.data());
  EXPECT_DOUBLE_EQ(prism.x, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(prism.y, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(prism.z, 0.0);
  const VX_3dPoint hexahedron = solid_centre(VX_SolidShape::hexahedron, reference_hexahedron.data());
  EXPECT_DOUBLE_EQ(hexahedron.y, 0.0);
}

TEST_F(MeshCheckTest, CheckVolumesStoresPositiveVolumesAndCentresWithoutWarning) {
  const vxtest::BoxCells kinds[] = {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Prisms,
                                    vxtest::BoxCells::Tetrahedra};
  for (vxtest::BoxCells kind : kinds) {
    VX_Mesh mesh(1);
    vxtest::BoxMesh box;
    box.nx = 3;
    box.ny = 2;
    box.dx = 0.5;
    box.dy = 0.25;
    box.dz = 2.0;
    box.origin = {1.0, -1.0, 3.0};
    box.cells = kind;
    box.Fill(&mesh);
    mesh.CheckVolumes();
    const VX_SolidElementArray& solids = *mesh.solids;
    ASSERT_NE(solids.centres, nullptr);
    ASSERT_EQ(solids.centres->Count(), solids.Count());
    double total = 0.0;
    for (int e = 0; e < solids.Count(); ++e) {
      // A cell measures 0.5 * 0.25 * 2.0 = 0.25, shared equally by the solids it is cut into.
      EXPECT_NEAR(solids[e].volume, 0.25 / box.SolidsPerCell(), 1e-14);
      total += solids[e].volume;
    }
    EXPECT_NEAR(total, 1.5 * 0.5 * 2.0, 1e-12);
    // Only with hexahedra is the last solid the whole last cell, whose centre is x = 1 + 2.5 *
    // 0.5, y = -1 + 1.5 * 0.25, z = 3 + 1.
    if (kind == vxtest::BoxCells::Hexahedra) {
      const VX_3dPoint& last = (*solids.centres)[solids.Count() - 1];
      EXPECT_DOUBLE_EQ(last.x, 2.25);
      EXPECT_DOUBLE_EQ(last.y, -0.625);
      EXPECT_DOUBLE_EQ(last.z, 4.0);
    }
  }
  EXPECT_EQ(Check(), "");
}

// A solid that is inverted, flat or not a number would leave its faces unpaired (a
// boundary inside the model) or put NaN into the matrices: the check stops naming it.
// A solid folded over or flattened at one corner, or with two nodes at one point, stops
// too whatever its total volume. A thin solid that still has a volume passes.
TEST_F(MeshCheckTest, InvertedFlatOrNonFiniteSolidsStopNamingThem) {
  struct Case {
    const char* what;
    void (*spoil)(VX_Mesh& mesh, int* list);  // list: the node list of the second solid
    const char* message;                      // empty: the check passes
  };
  // The expected messages also fix the order of the checks. The collapsed solid has coinciding
  // nodes too but is reported for its zero volume, and the node listed twice is reported as such
  // although it also flattens a corner.
  const Case cases[] = {
      {"mirrored hexahedron",
       [](VX_Mesh&, int* list) {
         for (int k = 0; k < 4; ++k) std::swap(list[k], list[k + 4]);
       },
       "Volume of Solid element:17 \\(Mesh 2\\) is negative: its nodes are in the other "
       "orientation\\. Volume=   -1\\.00000e\\+00 \n$"},
      {"collapsed hexahedron",
       [](VX_Mesh&, int* list) {
         for (int k = 0; k < 4; ++k) list[k + 4] = list[k];
       },
       "Volume of Solid element:17 \\(Mesh 2\\) is zero\\. Volume=    0\\.00000e\\+00 \n$"},
      // The whole box flattened: a neighbour's corner would flatten with it.
      {"nearly flat hexahedron",
       [](VX_Mesh& mesh, int*) {
         // Every solid is now 1e-14 thick, so the first one is named. A volume this small counts
         // as zero, while the 1e-4 of the thin case passes.
         for (int n = 0; n < mesh.nodes->Count(); ++n) {
           VX_Node& node = (*mesh.nodes)[n];
           if (node.z > 0.0) node.z = 1e-14;
         }
       },
       "Volume of Solid element:1 \\(Mesh 2\\) is zero\\."},
      {"node not a number",
       [](VX_Mesh& mesh, int* list) { (*mesh.nodes)[list[6]].x = std::nan(""); },
       "Volume of Solid element:17 \\(Mesh 2\\) is not a number\\."},
      {"thin hexahedron",
       [](VX_Mesh& mesh, int* list) {
         for (int k = 4; k < 8; ++k) (*mesh.nodes)[list[k]].z = 1e-4;
       },
       ""},
      // The corner (2, 1, 1) pushed inside, past the plane of its three neighbours: the
      // element folds over at that corner while its total volume stays positive.
      {"tangled hexahedron of positive volume",
       [](VX_Mesh& mesh, int* list) {
         // Within its unit cell the corner moves to (0.6, 0.6, 0.6). The determinant at this
         // corner is the sum of these coordinates minus 2, here 1.8 - 2 = -0.2.
         VX_Node& node = (*mesh.nodes)[list[6]];
         node.x = 1.6;
         node.y = 0.6;
         node.z = 0.6;
       },
       "Jacobian of Solid element:17 \\(Mesh 2\\) at its corner 7 \\(node:15\\) is negative: "
       "the element is tangled\\. Determinant=   -2\\.00000e-01 \n$"},
      {"corner in the plane of its neighbours",
       [](VX_Mesh& mesh, int* list) {
         // Two thirds in each direction add up to exactly the 2 of the neighbours' plane, so the
         // determinant vanishes.
         VX_Node& node = (*mesh.nodes)[list[6]];
         node.x = 5.0 / 3.0;
         node.y = 2.0 / 3.0;
         node.z = 2.0 / 3.0;
       },
       "Jacobian of Solid element:17 \\(Mesh 2\\) at its corner 7 \\(node:15\\) is zero: the "
       "element is degenerate\\."},
      {"node listed twice", [](VX_Mesh&, int* list) { list[6] = list[5]; },
       "Solid element:17 \\(Mesh 2\\) has two nodes at one point: node:11 and node:11\\. \n$"},
      {"node moved onto its neighbour",
       [](VX_Mesh& mesh, int* list) {
         VX_Node& node = (*mesh.nodes)[list[6]];
         // Node 15 moves from (2, 1, 1) to (2, 0, 1), where node 11 is: two different nodes are
         // caught by their coordinates.
         node.y = 0.0;
       },
       "Solid element:17 \\(Mesh 2\\) has two nodes at one point: node:11 and node:15\\. \n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_Mesh mesh(2);
    vxtest::BoxMesh box;
    box.nx = 3;
    box.Fill(&mesh);
    // Moving nodes that the second solid shares leaves its neighbours' volumes positive.
    (*mesh.solids)[1].id = 17;
    // The pointer leads to the second solid's own stretch of the shared node list, so a case that
    // edits the list spoils only this solid, while one that moves a node also affects its
    // neighbours.
    c.spoil(mesh, mesh.solids->nodeList.Array() + (*mesh.solids)[1].nodeStart);
    if (*c.message == '\0') {
      mesh.CheckVolumes();
      EXPECT_GT((*mesh.solids)[1].volume, 0.0);
    } else {
      EXPECT_STOP(mesh.CheckVolumes(), 5, std::string("^\\*\\* Error:MESH-5 \\*\\* ") + c.message);
    }
  }
  EXPECT_NE(Check().find("** Error:MESH-5 ** Volume of Solid element:17 (Mesh 2) is negative"),
            std::string::npos);
}

TEST_F(MeshCheckTest, CheckVolumesKeepsExistingCentresAndHandlesEveryShape) {
  VX_Mesh mesh(0);
  // A pyramid on the unit square with its apex above (0.5, 0.5) at height 3, and a
  // second-order tetrahedron whose mid-side nodes are the edge middles.
  const VX_3dPoint points[] = {{0.5, 0.5, 3}, {0, 0, 0},   {1, 0, 0},     {1, 1, 0},
                               {0, 1, 0},     {0, 0, 1},   {0.5, 0, 0},   {0.5, 0.5, 0},
                               {0, 0.5, 0},   {0, 0, 0.5}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
  for (const VX_3dPoint& p : points) {
    VX_Node& node = mesh.nodes->AppendNew();
    node.x = p.x;
    node.y = p.y;
    node.z = p.z;
  }
  auto add = [&](int id, int type, std::initializer_list<int> nodes) {
    VX_SolidElement& solid = mesh.solids->AppendNew();
    solid.id = id;
    solid.typeIndex = type;
    // The start has to be taken before the nodes are appended, while the count is still the
    // position of the first one.
    solid.nodeStart = mesh.solids->nodeList.Count();
    for (int n : nodes) mesh.solids->nodeList.Append(n);
  };
  add(1, types::pyramid, {0, 1, 2, 3, 4});
  // Corners first, then the middles of the edges 1-2, 2-4, 4-1, 1-5, 4-5 and 2-5, in terms of the
  // point indices.
  add(2, types::tetrahedron10, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11});
  mesh.CheckVolumes();
  EXPECT_NEAR((*mesh.solids)[0].volume, 1.0, 1e-14);
  EXPECT_NEAR((*mesh.solids)[1].volume, 1.0 / 6.0, 1e-14);
  EXPECT_DOUBLE_EQ((*mesh.solids->centres)[0].z, 1.0);
  EXPECT_DOUBLE_EQ((*mesh.solids->centres)[1].x, 0.25);

  (*mesh.solids->centres)[0].z = 42.0;
  // The second pass must neither recompute the centres nor append another set: the marker value 42
  // stays and the count remains 2.
  mesh.CheckVolumes();
  EXPECT_EQ(mesh.solids->centres->Count(), 2);
  EXPECT_EQ((*mesh.solids->centres)[0].z, 42.0);
}

}  // namespace
