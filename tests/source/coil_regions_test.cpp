#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "potential/VX_MeshPotentials.h"
#include "source/SourceFixtures.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_ELMCUR.h"
#include "source/regional/VX_PHICOIL.h"
#include "source/regional/VX_SDEFCOIL.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

// The potential-driven and surface-defined coils: their cards, the distances and pair
// potentials of the surface-defined coil, and a straight bar carried by either kind
// against the same bar as an element current.
namespace {

using vxtest::EdgeUnknowns;

double dot3(const VX_3dVector& u, const VX_3dVector& v) { return vector_dot(&u, &v); }
double length3(const VX_3dVector& v) { return vector_length(&v); }

// The closest point of the triangle (a, b, c) to p by the Voronoi regions of its
// corners, edges and face (written out independently of the code under test).
VX_3dPoint closest_point(const VX_3dPoint& p, const VX_3dPoint& a, const VX_3dPoint& b,
                         const VX_3dPoint& c) {
  auto dot = [](const VX_3dVector& u, const VX_3dVector& v) { return vector_dot(&u, &v); };
  const VX_3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const VX_3dVector bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
  const VX_3dVector cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
  }
  const double denom = 1.0 / (va + vb + vc);
  return a + (vb * denom) * ab + (vc * denom) * ac;
}

TEST(SurfaceDistance, PointTriangleDistanceIsTheDistanceToTheClosestPoint) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int regions[3] = {0, 0, 0};  // face, edge, corner
  for (int trial = 0; trial < 20000; ++trial) {
    const VX_3dPoint a{u(random), u(random), u(random)}, b{u(random), u(random), u(random)},
        c{u(random), u(random), u(random)};
    VX_3dVector ab = b - a, ac = c - a, n;
    vector_cross(&ab, &ac, &n);
    if (vector_length(&n) < 0.05) continue;
    vector_normalize(&n);
    VX_3dPoint p{2 * u(random), 2 * u(random), 2 * u(random)};
    const double h = dot3(n, p - a);
    if (h < 1e-3) p = p + (1e-3 - 2 * h) * n;  // in front of the triangle
    const VX_3dPoint q = closest_point(p, a, b, c);
    const double expected = point_distance(&p, &q);
    EXPECT_NEAR(point_triangle_distance(a, b, c, p, 0.0), expected, 1e-12) << trial;
    const double inPlane[3] = {length3(q - a), length3(q - b), length3(q - c)};
    const bool corner = std::min({inPlane[0], inPlane[1], inPlane[2]}) < 1e-14;
    const VX_3dVector off = p - q;
    const bool face = std::fabs(std::fabs(vector_dot(&off, &n)) - expected) < 1e-12;
    ++regions[face ? 0 : (corner ? 2 : 1)];
    // The same point mirrored behind the triangle is ignored.
    const VX_3dPoint behind = p - (2 * dot3(n, p - a)) * n;
    EXPECT_EQ(point_triangle_distance(a, b, c, behind, 1e-6), -999999.0);
  }
  for (int r : regions) EXPECT_GT(r, 500);
}

TEST(SurfaceDistance, TheTreeSearchEqualsTheSearchOverEveryTriangle) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // A wavy surface z = 0.1 sin(...) of 2 x 40 x 40 triangles, oriented upwards.
  std::vector<double> corners;
  const int n = 40;
  auto z = [](double x, double y) { return 0.1 * std::sin(7 * x) * std::cos(5 * y); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x0 = double(i) / n, x1 = double(i + 1) / n, y0 = double(j) / n,
                   y1 = double(j + 1) / n;
      const double triangles[2][6] = {{x0, y0, x1, y0, x1, y1}, {x0, y0, x1, y1, x0, y1}};
      for (const double* t : triangles) {
        for (int k = 0; k < 3; ++k)
          corners.insert(corners.end(), {t[2 * k], t[2 * k + 1], z(t[2 * k], t[2 * k + 1])});
      }
    }
  }
  const VX_SurfaceTriangles surface(corners);
  EXPECT_EQ(surface.Count(), 2 * n * n);
  for (int trial = 0; trial < 400; ++trial) {
    const VX_3dPoint q{1.4 * u(random) - 0.2, 1.4 * u(random) - 0.2, 0.8 * u(random) - 0.3};
    EXPECT_EQ(surface.Distance(q, 1e-6), surface.DistanceByEveryTriangle(q, 1e-6)) << trial;
  }
}

// A box of hexahedra of material index 0 with quadrilateral facets of given face ids
// on some of its side planes, each oriented into the box.
class CoilRegionTest : public vxtest::SourceMeshTest {
 protected:
  void SetUp() override {
    SourceMeshTest::SetUp();
    for (int id = 1; id <= 3; ++id) AddMaterial(id, 1e-6);
  }
  void Box(int nx, int ny, int nz, double dx, double dy, double dz) {
    box.nx = nx;
    box.ny = ny;
    box.nz = nz;
    box.dx = dx;
    box.dy = dy;
    box.dz = dz;
    box.property = 0;
    box.Fill(mesh);
  }
  // Facets of face id `id` on the plane `index` of `axis` (0 x, 1 y, 2 z), the normal
  // along +axis when up, else along -axis.
  void Plane(int axis, int index, int id, bool up) {
    const int n[3] = {box.nx, box.ny, box.nz};
    const int b = (axis + 1) % 3, c = (axis + 2) % 3;
    for (int v = 0; v < n[c]; ++v) {
      for (int w = 0; w < n[b]; ++w) {
        int corners[4];
        const int steps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int m = 0; m < 4; ++m) {
          int ijk[3];
          ijk[axis] = index;
          ijk[b] = w + steps[up ? m : 3 - m][0];
          ijk[c] = v + steps[up ? m : 3 - m][1];
          corners[m] = box.NodeId(ijk[0], ijk[1], ijk[2]) - 1;
        }
        int* nodes = mesh->facets->Append(++facetIds, vxtest::types::quadrilateral, id, 4);
        for (int m = 0; m < 4; ++m) nodes[m] = corners[m];
      }
    }
    mesh->UpdateIdRanges();
  }
  // The box's four side surfaces 11 (x = 0), 12 (y = 0), 13 (x end), 14 (y end).
  void SideSurfaces() {
    Plane(0, 0, 11, true);
    Plane(1, 0, 12, true);
    Plane(0, box.nx, 13, false);
    Plane(1, box.ny, 14, false);
  }
  void Finish() {
    vxtest::finish_mesh(mesh);
    potentials = std::make_unique<EdgeUnknowns>(mesh);
  }
  VX_FieldSources& Read(const std::string& cards) {
    kept.push_back(std::make_unique<VX_FieldSources>());
    kept.back()->Read(Open("SOURCE\n" + cards + "END\n"), ReadSettings());
    return *kept.back();
  }
  // What the SOURCE block takes of the analysis: the defaults and the test's tolerance.
  SourceAnalysis ReadSettings() const {
    SourceAnalysis settings;
    settings.geometry = &geometry;
    return settings;
  }
  // The load vector over the edges and the resistance.
  std::vector<double> Make(VX_FieldSources& s, double* resistance) {
    s.MakeLoadVectors(set.get(), potentials.get(), SourceAnalysis{});
    *resistance = (*s.resistance)(0, 0);
    std::vector<double> load;
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      load.push_back(s.Source(0)->loadVector->Own()->Get(e));
    }
    return load;
  }
  static std::string Text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }
  double NodeValue(const VX_SDEFCOIL_Region& part, int pair, int i, int j, int k) {
    return part.phi[pair][static_cast<size_t>(box.NodeId(i, j, k) - 1)];
  }

  vxtest::BoxMesh box;
  int facetIds = 0;
  std::unique_ptr<EdgeUnknowns> potentials;
  std::vector<std::unique_ptr<VX_FieldSources>> kept;

  VX_GeometrySettings geometry;
};

TEST_F(CoilRegionTest, CardsAndTheirErrors) {
  VX_FieldSources& s =
      Read("PHICOIL 3 2 1\n1 21 2.0 0\n2 22 1.0 0.0\nSDEFCOIL 4 1 0\n2 11 12 13 14 1.5 6.0\n");
  const auto& phicoil = static_cast<const VX_PHICOIL&>(*s.Source(0));
  EXPECT_EQ(phicoil.typeCode, phicoil_source);
  EXPECT_EQ(phicoil.IN_ROTOR, 1);
  EXPECT_EQ(phicoil.conductor, 0);  // SIGMA 0 everywhere
  ASSERT_EQ(phicoil.regions.size(), 2u);
  EXPECT_EQ(static_cast<const VX_PHICOIL_Region&>(*phicoil.regions[1]).S_MAT_ID_IN, 22);
  const auto& sdefcoil = static_cast<const VX_SDEFCOIL&>(*s.Source(1));
  EXPECT_EQ(sdefcoil.conductor, 1);
  const auto& part = static_cast<const VX_SDEFCOIL_Region&>(*sdefcoil.regions[0]);
  EXPECT_EQ(part.current, 1.5);
  EXPECT_EQ(part.conductivity, 6.0);
  for (int id : {11, 12, 13, 14}) EXPECT_TRUE(sdefcoil.IsSourceFace(id)) << id;
  EXPECT_FALSE(sdefcoil.IsSourceFace(15));
  EXPECT_FALSE(phicoil.IsSourceFace(21));
  EXPECT_FALSE(phicoil.TakesTimeFunction());
  EXPECT_NE(Check().find("*SDEFCOIL  *SERIES_NO *NO_PARTS * IN_ROTOR *\nSDEFCOIL 4 1 0\n* MAT_ID "
                         "* S_MAT_ID1 * S_MAT_ID2 * S_MAT_ID3 * S_MAT_ID4 * VARIABLE::CURRENT *  "
                         "SIGMA  *\n"),
            std::string::npos);

  const struct {
    const char* cards;
    const char* reason;  // the field at fault and its value, or the reason
  } bad[] = {
      {"PHICOIL 1 1 2\n1 21 1.0 0\n", "IN_ROTOR 2: allowed 0 or 1"},
      {"PHICOIL 1 0 0\n", "NO_REGIONS 0: allowed 1 or more"},
      {"PHICOIL 1 1 0\n1 0 1.0 0\n", "S_MAT_ID_IN 0: allowed a surface MAT_ID"},
      {"PHICOIL 1 1 0\n1 21 1.0 -1\n", "SIGMA -1: allowed 0 or more"},
      {"SDEFCOIL 1 1 2\n1 11 12 13 14 1 0\n", "IN_ROTOR 2: allowed 0 or 1"},
      {"SDEFCOIL 1 0 0\n", "NO_PARTS 0: allowed 1 or more"},
      {"SDEFCOIL 1 1 0\n1 11 12 0 14 1 0\n", "Error in card No."},
      {"SDEFCOIL 1 1 0\n1 11 12 13 14 1 -1\n", "Error in card No."},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(c.cards), 1, c.reason);
  }
  kept.push_back(std::make_unique<VX_FieldSources>());
  EXPECT_STOP(
      kept.back()->Read(Open("SOURCE\nSDEFCOIL 1 2 0\n1 11 12 13 14 1 0\n"), ReadSettings()), 1,
      "input is insufficient");
}

// A bar of 2 x 3 x 4 hexahedra (0.2 x 0.6 x 2 m) bounded by the four side surfaces:
// phi1 = x / 0.2, phi2 = CURRENT y / 0.6 at the nodes, J = CURRENT / 0.12 along z, so
// the load and the resistance are those of the bar as an element current of that
// density (to 1e-10).
TEST_F(CoilRegionTest, ASurfaceDefinedBarEqualsTheElementCurrentBar) {
  Box(2, 3, 4, 0.1, 0.2, 0.5);
  SideSurfaces();
  Finish();
  VX_FieldSources& s = Read("SDEFCOIL 1 1 0\n1 11 12 13 14 2.5 4.0\n");
  double r = 0.0;
  const std::vector<double> load = Make(s, &r);
  const auto& part = static_cast<const VX_SDEFCOIL_Region&>(
      *static_cast<const VX_SDEFCOIL&>(*s.Source(0)).regions[0]);
  EXPECT_NEAR(NodeValue(part, 0, 1, 2, 3), 0.5, 1e-14);
  EXPECT_NEAR(NodeValue(part, 0, 2, 0, 0), 1.0, 1e-14);
  EXPECT_NEAR(NodeValue(part, 1, 1, 1, 2), 2.5 / 3, 1e-14);
  EXPECT_NEAR(NodeValue(part, 1, 0, 3, 4), 2.5, 1e-14);

  VX_FieldSources& e = Read("ELMCUR 1 1 1 0\n1 1 2 " + Text(2.5 / 0.12) + " 4.0\n");
  double re = 0.0;
  const std::vector<double> expected = Make(e, &re);
  EXPECT_NEAR(r, 2.5 * 2.5 * 2.0 / (4.0 * 0.12), 1e-10 * r);
  EXPECT_NEAR(r, re, 1e-10 * r);
  double largest = 0.0;
  for (double v : expected) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 0.0);
  for (size_t i = 0; i < load.size(); ++i) EXPECT_NEAR(load[i], expected[i], 1e-10 * largest) << i;

  // The current density at a point, through the container: the first part of the
  // element's material.
  double J[3], loss;
  ASSERT_TRUE(s.Source(0)->CurrentDensity(VX_SolidRef(5, mesh), 0.3, -0.2, 0.1, J, &loss));
  EXPECT_NEAR(J[2], 2.5 / 0.12, 1e-9);
  EXPECT_NEAR(std::hypot(J[0], J[1]), 0.0, 1e-9);
  EXPECT_NEAR(loss, J[2] * J[2] / 4.0, 1e-6);
}

TEST_F(CoilRegionTest, PairPotentialsAreDistanceRatios) {
  // A bar of four unit cells along x: distances 1 and 3 give 0.25.
  Box(4, 1, 1, 1.0, 1.0, 1.0);
  SideSurfaces();
  Finish();
  VX_FieldSources& s = Read("SDEFCOIL 1 1 0\n1 11 12 13 14 2.0 0\n");
  double r = 0.0;
  Make(s, &r);
  const auto& part = static_cast<const VX_SDEFCOIL_Region&>(
      *static_cast<const VX_SDEFCOIL&>(*s.Source(0)).regions[0]);
  EXPECT_DOUBLE_EQ(NodeValue(part, 0, 1, 0, 0), 0.25);
  EXPECT_DOUBLE_EQ(NodeValue(part, 0, 3, 1, 1), 0.75);
  // CURRENT 2 doubles the second potential.
  EXPECT_DOUBLE_EQ(NodeValue(part, 1, 2, 1, 0), 2.0);
  EXPECT_DOUBLE_EQ(r, 0.0);  // SIGMA 0: no loss
}

TEST_F(CoilRegionTest, ANodeOnBothSurfacesTakesOneAndZeroCurrentGivesNoCurrent) {
  Box(2, 1, 1, 1.0, 1.0, 1.0);
  Plane(0, 0, 11, true);
  Plane(1, 0, 12, true);
  Plane(1, 1, 14, false);
  // Surface 13 is the plane x = 0 as well (both orientations): every node there is on
  // both surfaces of the first pair.
  Plane(0, 0, 13, true);
  Finish();
  VX_FieldSources& s = Read("SDEFCOIL 1 1 0\n1 11 12 13 14 0.0 1.0\n");
  double r = 0.0;
  const std::vector<double> load = Make(s, &r);
  const auto& part = static_cast<const VX_SDEFCOIL_Region&>(
      *static_cast<const VX_SDEFCOIL&>(*s.Source(0)).regions[0]);
  EXPECT_EQ(NodeValue(part, 0, 0, 1, 1), 1.0);
  for (double v : load) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(r, 0.0);
}

// A surface whose facets face away from the part leaves its nodes behind every facet:
// an input error naming the source, the part, the surface and the node.
TEST_F(CoilRegionTest, ANodeBehindEverySurfaceFacetStops) {
  Box(2, 1, 1, 1.0, 1.0, 1.0);
  Plane(0, 0, 11, true);
  Plane(1, 0, 12, true);
  Plane(0, 2, 13, true);  // facing outwards
  Plane(1, 1, 14, false);
  Finish();
  VX_FieldSources& s = Read("SDEFCOIL 7 1 0\n1 11 12 13 14 1.0 0\n");
  double r = 0.0;
  EXPECT_STOP(Make(s, &r), 1,
              "SDEFCOIL SERIES_NO 7, part 1: node 1 lies behind every facet of its bounding "
              "surface 13 \\(S_MAT_ID3\\)");
}

// Fixes the nodes of the plane z = top (the far end of a PHICOIL bar).
class FixedTop : public VX_PotentialBoundaryConditions {
 public:
  explicit FixedTop(double top) : top(top) {}
  void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials, int) override {
    for (int n = 0; n < mesh->nodes->Count(); ++n) {
      if (std::fabs((*mesh->nodes)[n].z - top) < 1e-12) potentials->FixNode(n);
    }
  }
  int PeriodicCount() const override { return 0; }
  VX_PeriodicItemLists& PeriodicLists(int) override { VX_UNSUPPORTED(); }
  double top;
};

// The same bar along z as a PHICOIL fed at z = 0 and held at 0 on z = 2: J = CURRENT /
// 0.12 along z, the load and resistance of the element-current bar to the solver's
// tolerance; a PHICOIL is not regularised.
TEST_F(CoilRegionTest, APotentialDrivenBarEqualsTheElementCurrentBar) {
  Box(2, 3, 4, 0.1, 0.2, 0.5);
  Plane(2, 0, 21, true);
  Finish();
  FixedTop top(2.0);
  potential_boundary_conditions = &top;
  system_blocks = std::make_unique<SystemBlocks>();
  cg_iteration record{};
  record.tolerance = 1e-10;
  cg_iteration_record = &record;
  VX_FieldSources& s = Read("PHICOIL 1 1 0\n1 21 2.5 4.0\n");
  SourceAnalysis regularised;
  regularised.regularization = true;
  s.MakeLoadVectors(set.get(), potentials.get(), regularised);
  const double r = (*s.resistance)(0, 0);
  potential_boundary_conditions = nullptr;
  cg_iteration_record = nullptr;
  EXPECT_EQ(static_cast<const VX_PHICOIL&>(*s.Source(0)).regularization, nullptr);
  EXPECT_NE(Check().find("enter VX_PHICOIL_Region::CalcPotentials()\nnew VX_PoissonSolver\n"),
            std::string::npos);

  VX_FieldSources& e = Read("ELMCUR 1 1 1 0\n1 1 2 " + Text(2.5 / 0.12) + " 4.0\n");
  double re = 0.0;
  const std::vector<double> expected = Make(e, &re);
  system_blocks.reset();
  EXPECT_NEAR(r, re, 1e-6 * re);
  double largest = 0.0;
  for (double v : expected) largest = std::max(largest, std::fabs(v));
  for (int i = 0; i < mesh->edges->Count(); ++i) {
    EXPECT_NEAR(s.Source(0)->loadVector->Own()->Get(i), expected[static_cast<size_t>(i)],
                1e-6 * largest);
  }
}

}  // namespace
