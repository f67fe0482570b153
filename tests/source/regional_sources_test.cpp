/*
 * Checks the load vectors and resistances that current regions and magnets put on the edge
 * unknowns, and the magnetisation that magnet materials take from their sources. A test adds
 * materials and elements, calls Finish to complete the mesh and number the edges, gives a source
 * its mesh set and then assembles its load. The results are compared with closed formulas for
 * single elements. Magnets also reach the material models through a magnetisation object owned by
 * the fixture, and the last tests read MAGNET cards and their errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/vector/VX_DenseVector.h"
#include "potential/VX_EdgePotentials.h"
#include "source/SourceFixtures.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_MAGNET.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::EdgeUnknowns;

constexpr double pi = 3.141592653589793;

using vxtest::at;
using vxtest::cross;
using vxtest::dot;
using vxtest::Tetrahedron;
using vxtest::UniformCurrentRegion;
using vxtest::V3;

// The installed magnets, as the run hands them to the material cards.
class InstalledMagnets : public VX_Magnetization {
 public:
  // Holds no magnets itself: every call asks magnets_at, so the answer follows the sources that
  // exist at that moment.
  bool At(const VX_ElementPoint& point, double* M) const override { return magnets_at(point, M); }
};

class RegionalSourceTest : public vxtest::SourceMeshTest {
 protected:
  // Some tests call this again for every case to begin with a new mesh; they then have to add
  // elements and call Finish again before using the potentials.
  void SetUp() override {
    SourceMeshTest::SetUp();
    magnetization = &magnets;
  }
  InstalledMagnets magnets;
  // Comes after the last element has been added, since the unknowns are set up from the finished
  // mesh.
  void Finish() {
    vxtest::finish_mesh(mesh);
    potentials = std::make_unique<EdgeUnknowns>(mesh);
  }
  // The load of source on every edge unknown.
  std::vector<double> Load(const VX_FieldSource& source) const {
    // Entry e belongs to edge e only because EdgeUnknowns numbers its unknowns like the edges.
    // With other potentials the position has to be looked up, as the test with the run's edge
    // potentials does.
    std::vector<double> load;
    VX_BlockVector<double>* own = source.loadVector->Own();
    for (int e = 0; e < mesh->edges->Count(); ++e) load.push_back(own->Get(e));
    return load;
  }
  void AddTetrahedron(int property) {
    // The corners are deliberately not in the order 0 1 2 3, so a load that mixes up element
    // corners and mesh nodes, or loses an edge sign, does not match.
    const int order[4] = {2, 0, 3, 1};
    vxtest::add_tetrahedron(mesh, {0.5, -0.25, 1.0}, 0.8, order, property);
  }
  Tetrahedron TetrahedronInMeshOrder() const {
    V3 p[4];
    // Corner m is mesh node m, so grad can be indexed with the node numbers of an edge. This holds
    // for the first tetrahedron of a mesh.
    for (int m = 0; m < 4; ++m) p[m] = at(*mesh, m);
    return Tetrahedron(p);
  }

  std::unique_ptr<EdgeUnknowns> potentials;
};

// Each entry of the load of a uniform J is the integral of N_e . J over the element,
// with N_e running from the lower to the higher mesh node: V/4 t/|t|^2 on a box
// hexahedron (t the edge vector), V/4 (grad l_end - grad l_start) on a tetrahedron.
TEST_F(RegionalSourceTest, UniformCurrentLoadOnAHexahedronAndATetrahedron) {
  const V3 J = {1.5, -2.0, 0.75};
  for (const bool hexahedron : {true, false}) {
    SetUp();
    if (hexahedron) {
      vxtest::BoxMesh box;
      box.dx = 2.0;
      box.dy = 1.0;
      box.dz = 0.5;
      box.property = 0;
      box.Fill(mesh);
    } else {
      AddTetrahedron(0);
    }
    Finish();
    for (const double sigma : {0.0, 2.0}) {
      VX_RegionalSource source(elmcur_source);
      source.regions.push_back(std::make_unique<UniformCurrentRegion>(J, sigma));
      source.SetMeshSet(set.get());
      // Starting from -1 shows that the resistance is really written, also where the expected
      // value is 0.
      double r = -1.0;
      source.AssembleLoadVector(potentials.get(), r);
      const std::vector<double> load = Load(source);
      // The box measures 2 by 1 by 0.5, a volume of 1.
      const double volume = hexahedron ? 1.0 : TetrahedronInMeshOrder().volume;
      for (int e = 0; e < mesh->edges->Count(); ++e) {
        const VX_EdgeElement& edge = (*mesh->edges)[e];
        double expected;
        if (hexahedron) {
          const V3 t = at(*mesh, edge.endNode) - at(*mesh, edge.startNode);
          // For an edge t = (2, 0, 0) this is 1/4 * 3 / 4 = 0.1875; reversing the edge reverses
          // the sign.
          expected = volume / 4 * dot(J, t) / dot(t, t);
        } else {
          const Tetrahedron tet = TetrahedronInMeshOrder();
          expected = volume / 4 * dot(J, tet.grad[edge.endNode] - tet.grad[edge.startNode]);
        }
        EXPECT_NEAR(load[static_cast<size_t>(e)], expected, 1e-12) << hexahedron << " edge " << e;
      }
      // J . J is 6.8125, so the box with conductivity 2 gives 3.40625. A conductivity of 0 means
      // no resistance rather than a division by zero.
      EXPECT_NEAR(r, sigma == 0.0 ? 0.0 : dot(J, J) * volume / sigma, 1e-12);
    }
  }
}

TEST_F(RegionalSourceTest, RegionsOfAnotherMaterialOrTwiceTheSameMaterial) {
  AddTetrahedron(0);
  Finish();
  VX_RegionalSource once(elmcur_source);
  once.regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  VX_RegionalSource twice(elmcur_source);
  twice.regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  twice.regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  VX_RegionalSource elsewhere(elmcur_source);
  elsewhere.regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  // The only element has material index 0, so a region of index 1 finds nothing to load.
  elsewhere.regions[0]->materialIndex = 1;
  double r[3];
  VX_RegionalSource* sources[3] = {&once, &twice, &elsewhere};
  for (int s = 0; s < 3; ++s) {
    sources[s]->SetMeshSet(set.get());
    sources[s]->AssembleLoadVector(potentials.get(), r[s]);
  }
  // Regions are summed, not merged: naming a material twice doubles both the load and the
  // resistance.
  EXPECT_DOUBLE_EQ(r[1], 2 * r[0]);
  EXPECT_EQ(r[2], 0.0);
  for (int e = 0; e < 6; ++e) {
    // Without this check a load of zeros would pass the doubling test below.
    EXPECT_NE(Load(once)[static_cast<size_t>(e)], 0.0);
    EXPECT_DOUBLE_EQ(Load(twice)[static_cast<size_t>(e)], 2 * Load(once)[static_cast<size_t>(e)]);
  }
  // A source without elements holds no unknowns.
  EXPECT_EQ(elsewhere.VectorProfile()->OwnProfile()->NumEntries(), 0);
}

// The edge potentials of the run number the unknowns their own way; the load lands on
// each edge's unknown with the edge's sign all the same.
TEST_F(RegionalSourceTest, TheRunsEdgePotentialsTakeTheSameLoad) {
  AddTetrahedron(0);
  AddTetrahedron(0);
  Finish();
  VX_A_Potentials edges(mesh);
  edges.Create();
  VX_RegionalSource reference(elmcur_source);
  VX_RegionalSource source(elmcur_source);
  // Both sources get equal regions and the same mesh set, so their loads can differ only through
  // the potentials they are assembled with.
  for (VX_RegionalSource* s : {&reference, &source}) {
    s->regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, -2, 3}, 1.0));
    s->SetMeshSet(set.get());
  }
  double r = 0.0;
  reference.AssembleLoadVector(potentials.get(), r);
  source.AssembleLoadVector(&edges, r);
  VX_BlockVector<double>* own = source.loadVector->Own();
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    int count = 0;
    const VARIABLE* v = edges.EdgePotential(e).Variables(count);
    ASSERT_EQ(count, 1);
    // The load sits at the position of the variable with its coefficient applied. For a
    // coefficient of -1 an edge load L is stored as -L, and multiplying once more gives L back.
    EXPECT_NEAR(own->Get(v->position) * v->coefficient, Load(reference)[static_cast<size_t>(e)],
                1e-12);
  }
}

// The container scales the assembled load and resistance by the region factor.
TEST_F(RegionalSourceTest, TheRegionFactorScalesLoadAndResistance) {
  AddTetrahedron(0);
  Finish();
  VX_RegionalSource plain(elmcur_source);
  plain.regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  plain.SetMeshSet(set.get());
  double r = 0.0;
  // A source assembled directly knows nothing of the region factor, which makes it the unscaled
  // reference.
  plain.AssembleLoadVector(potentials.get(), r);
  VX_FieldSources sources;
  auto scaled = std::make_unique<VX_RegionalSource>(elmcur_source);
  scaled->regions.push_back(std::make_unique<UniformCurrentRegion>(V3{1, 2, 3}, 1.0));
  sources.Add(std::move(scaled));
  SourceAnalysis settings;
  settings.regionFactor = 2.0;
  // The factor acts once on each result: with 2.0 both the load and the resistance double, not the
  // resistance fourfold as if J itself were scaled.
  sources.MakeLoadVectors(set.get(), potentials.get(), settings);
  EXPECT_DOUBLE_EQ((*sources.resistance)(0, 0), 2 * r);
  for (int e = 0; e < 6; ++e) {
    EXPECT_DOUBLE_EQ(Load(*sources.Source(0))[static_cast<size_t>(e)],
                     2 * Load(plain)[static_cast<size_t>(e)]);
  }
}

// The magnet load is the integral of (M / mu) . curl N_e, curl N_e = 2 grad l_start x
// grad l_end on a tetrahedron; M = 0 gives no load.
TEST_F(RegionalSourceTest, MagnetLoadOnATetrahedron) {
  const double mu = 2.5e-6;
  VX_MagneticSolidProperty* material = AddMaterial(1, mu);
  AddTetrahedron(0);
  Finish();
  const Tetrahedron tet = TetrahedronInMeshOrder();
  // A new magnet is built for each M, so the zero case cannot inherit the load of the first.
  for (const V3 M : {V3{0.3, -1.1, 0.6}, V3{0, 0, 0}}) {
    VX_MAGNET magnet;
    auto region = std::make_unique<VX_MagnetElementRegion>(material, 0);
    region->M[0] = M.x;
    region->M[1] = M.y;
    region->M[2] = M.z;
    magnet.regions.push_back(std::move(region));
    magnet.SetMeshSet(set.get());
    double r = -1.0;
    magnet.AssembleLoadVector(potentials.get(), r);
    // A magnet has no resistance, and the 0 must replace the -1 set before.
    EXPECT_EQ(r, 0.0);
    const std::vector<double> load = Load(magnet);
    for (int e = 0; e < 6; ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      // The order start, end fixes the sign of the curl; swapping the two gradients would turn
      // every expected load round.
      const V3 curl = 2.0 * cross(tet.grad[edge.startNode], tet.grad[edge.endNode]);
      // The loads grow with 1 / mu = 4e5, so the tolerance is scaled with it and comes to 4e-4.
      EXPECT_NEAR(load[static_cast<size_t>(e)], tet.volume * dot((1.0 / mu) * M, curl),
                  1e-9 * (1.0 / mu))
          << e;
    }
  }
}

TEST_F(RegionalSourceTest, SineDistributionOfTheElementCentreAngle) {
  VX_MagneticSolidProperty* material = AddMaterial(1, 1e-6);
  struct Case {
    int poles;
    double angle;  // degrees
    double theta;  // radians, of the element centre
  };
  const Case cases[] = {{4, 0.0, 0.7}, {5, 0.0, 0.7}, {4, 90.0, 2.5}, {3, 30.0, -1.2}};
  for (const Case& c : cases) {
    SetUp();
    const int order[4] = {0, 1, 2, 3};
    const double h = 0.01;
    // The centre of the tetrahedron is origin + h/4 (1, 1, 1).
    vxtest::add_tetrahedron(mesh, {3 * std::cos(c.theta) - h / 4, 3 * std::sin(c.theta) - h / 4, 0},
                            h, order, 0);
    Finish();
    auto distribution = std::make_shared<MagnetSineDistribution>();
    distribution->NO_POLES = c.poles;
    distribution->ANGLE = c.angle;
    // Each pair is an order and its amplitude: 2 sin(p t) + 0.5 sin(3 p t).
    distribution->orders = {{1, 2.0}, {3, 0.5}};
    VX_MagnetElementRegion region(material, 0);
    region.INPUT_TYPE = 2;
    region.M[0] = 1.0;
    region.M[2] = -3.0;
    region.sine = distribution;
    double M[3];
    magnetization_of_element(VX_SolidRef(0, mesh), region, M);
    // The integer division makes 5 poles act like 4, both with p = 2. The first case then gives 2
    // sin(1.4) + 0.5 sin(4.2), about 1.535.
    const int p = c.poles / 2;
    const double t = c.theta - c.angle * pi / 180;
    const double s = 2.0 * std::sin(p * t) + 0.5 * std::sin(3 * p * t);
    EXPECT_NEAR(M[0], s, 1e-12) << c.poles << " " << c.angle;
    EXPECT_EQ(M[1], 0.0);
    // The sine value multiplies the whole vector M of the region, so the z component is -3 times
    // the x component and the y component stays exactly 0.
    EXPECT_NEAR(M[2], -3 * s, 1e-12);
  }
}

TEST_F(RegionalSourceTest, ARadialMagnetisationPointsAlongYOnTheYAxis) {
  VX_MagneticSolidProperty* material = AddMaterial(1, 1e-6);
  VX_CylindricalCoordinate cylinder;
  VX_MagnetElementRegion region(material, 0);
  region.coordinate = &cylinder;
  region.M[0] = 1.0;
  double M[3];
  // M = (1, 0, 0) is read in the cylinder's own directions. At x = 0, y = 2 the radial direction
  // is the global y axis.
  global_magnetization(VX_SolidRef(), region, {0.0, 2.0, 0.3}, M);
  // The cosine of a rounded pi/2 is not exactly 0, so a tiny remainder is allowed.
  EXPECT_NEAR(M[0], 0.0, 1e-15);
  EXPECT_NEAR(M[1], 1.0, 1e-15);
  EXPECT_NEAR(M[2], 0.0, 1e-15);
}

// A magnet answers FindRegion for its material: the material is marked as a magnet and
// its linear model takes the magnet's M (times the amplitude) off B.
TEST_F(RegionalSourceTest, TheLinearModelOfAMagnetMaterialSubtractsM) {
  const double mu = 1.2566370614359173e-6;
  VX_MagneticSolidProperty* magnetMaterial = AddMaterial(1, mu);
  VX_MagneticSolidProperty* air = AddMaterial(2, mu);
  AddTetrahedron(0);
  AddTetrahedron(1);
  Finish();
  // Held by pointer so that the sources can be destroyed before the test ends, for the last check.
  auto sources = std::make_unique<VX_FieldSources>();
  auto owned = std::make_unique<VX_MAGNET>();
  auto region = std::make_unique<VX_MagnetElementRegion>(magnetMaterial, 0);
  region->M[0] = 0.4;
  region->M[1] = -0.2;
  owned->regions.push_back(std::move(region));
  // The amplitude is set on the source after it has been handed over, through the pointer that Add
  // returns.
  sources->Add(std::move(owned))->amplitude = 1.5;
  EXPECT_NE(sources->Source(0)->FindRegion(magnetMaterial), nullptr);
  EXPECT_EQ(sources->Source(0)->FindRegion(air), nullptr);
  // Sets the magnet's kind and flags on the materials that a source answers for; air has no region
  // and keeps kind 0.
  sources->MarkMaterials(*properties->solids);
  EXPECT_EQ(magnetMaterial->sourceKind, 2);
  EXPECT_TRUE(magnetMaterial->solidFlags & magnetic_flag);
  EXPECT_TRUE(magnetMaterial->solidFlags & active_flag);
  EXPECT_EQ(air->sourceKind, 0);

  const double B[3] = {1.0, 0.5, 0.25};
  for (int e = 0; e < 2; ++e) {
    const VX_SolidRef element(e, mesh);
    VX_ElementPoint point;
    point.element = &element;
    point.xi = point.eta = point.zeta = 0.25;
    double H[3];
    double w = 0.0;
    (e == 0 ? magnetMaterial : air)->model->GetHEnergy(B, point, H, w);
    const double M[3] = {e == 0 ? 0.6 : 0.0, e == 0 ? -0.3 : 0.0, 0.0};
    // B - mu H must be the amplitude times M: 1.5 * 0.4 = 0.6 and 1.5 * -0.2 = -0.3 in the magnet,
    // and 0 in air.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(B[k] - mu * H[k], M[k], 1e-12) << e << k;
  }
  // With the sources gone, the same material point must find no magnet any more.
  sources.reset();
  const VX_SolidRef element(0, mesh);
  VX_ElementPoint point;
  point.element = &element;
  double M[3];
  EXPECT_FALSE(magnets.At(point, M)) << "the magnets outlive their sources";
}

// The magnetisation output of a solved element gives back the magnet's M: with edge
// values of A = B0 x r / 2 the element's B is B0, the magnet material's model gives
// H = (B0 - M) / mu0, and B - mu0 H = M. Option -1 gives H, option 0 nothing.
TEST_F(RegionalSourceTest, TheMagnetisationOutputGivesBackTheMagnetsM) {
  const double mu0 = 1.2566370614359173e-6;
  VX_MagneticSolidProperty* material = AddMaterial(1, mu0);
  AddTetrahedron(0);
  Finish();
  const V3 B0 = {0.2, -0.7, 1.1};
  VX_DenseVector<double> values(mesh->edges->Count());
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const V3 a = at(*mesh, edge.startNode), b = at(*mesh, edge.endNode);
    const V3 middle = 0.5 * V3{a.x + b.x, a.y + b.y, a.z + b.z};
    // The value of an edge is the integral of A along it. A is linear in position, so its value at
    // the middle times the edge vector is exact.
    values.At(e) = dot(0.5 * cross(B0, middle), b - a);
  }
  // The potentials keep only a pointer, so the local vector has to stay alive until the last
  // evaluation.
  potentials->values = &values;
  VX_FieldSources sources;
  auto magnet = std::make_unique<VX_MAGNET>();
  auto region = std::make_unique<VX_MagnetElementRegion>(material, 0);
  region->M[0] = 0.5;
  region->M[2] = -0.25;
  magnet->regions.push_back(std::move(region));
  sources.Add(std::move(magnet))->amplitude = 1.0;
  sources.MarkMaterials(*properties->solids);

  VX_SolidMetric<VX_MetricSolidRef> metric(4, 6);
  VX_MetricSolidRef element(0, mesh, &metric);
  // The element needs its metric bound before it can be evaluated at a point.
  element.BindMetric();
  double M[3];
  magnetization_at_point(element, potentials.get(), 1, M);
  EXPECT_NEAR(M[0], 0.5, 1e-9);
  EXPECT_NEAR(M[1], 0.0, 1e-9);
  EXPECT_NEAR(M[2], -0.25, 1e-9);
  magnetization_at_point(element, potentials.get(), -1, M);
  // M has no y component, so H there is simply -0.7 / mu0, about -5.57e5, and 1e-3 is a very small
  // part of it.
  EXPECT_NEAR(M[1], (B0.y - 0.0) / mu0, 1e-3);
  // M still holds the H of the previous call, so the zeros show that option 0 clears the result.
  magnetization_at_point(element, potentials.get(), 0, M);
  EXPECT_EQ(M[0], 0.0);
  EXPECT_EQ(M[2], 0.0);
}

TEST_F(RegionalSourceTest, MagnetCardsMakeTheirRegions) {
  for (int id = 1; id <= 3; ++id) AddMaterial(id, 1e-6);
  VX_FieldSources sources;
  sources.Read(Open("SOURCE\n"
                    "MAGNET 4 0 3 0\n1 0 1.0 0 0\n2 0 0 1.0 0\n3 0 0 0 1.0\n"
                    "magnet 5 0 2 2\n1 4 45.0\n1 1.0\n2 0 0 2.0 0\n3 0 1.0 0 0\n"
                    "END\n"),
               SourceAnalysis{});
  ASSERT_EQ(sources.Count(), 2);
  const auto& constant = static_cast<const VX_MAGNET&>(*sources.Source(0));
  const auto& sine = static_cast<const VX_MAGNET&>(*sources.Source(1));
  EXPECT_EQ(constant.ID, 4);
  ASSERT_EQ(constant.regions.size(), 3u);
  // Row r of the first magnet names material r + 1 and has its 1.0 in component r, so a shifted
  // material or column would show.
  for (int r = 0; r < 3; ++r) {
    const auto& region =
        static_cast<const VX_MagnetElementRegion&>(*constant.regions[static_cast<size_t>(r)]);
    EXPECT_EQ(region.materialIndex, r);
    EXPECT_EQ(region.M[r], 1.0);
  }
  ASSERT_EQ(sine.regions.size(), 2u);
  const auto& second = static_cast<const VX_MagnetElementRegion&>(*sine.regions[1]);
  EXPECT_EQ(second.sine->NO_POLES, 4);
  // The pointers are compared, not the contents: the regions of one card share a single
  // distribution.
  EXPECT_EQ(second.sine, static_cast<const VX_MagnetElementRegion&>(*sine.regions[0]).sine);
  const std::string check = Check();
  // Counts the places where a title occurs in the listing. The two material titles differ in their
  // spacing, so one is not counted as the other.
  auto count = [&](const std::string& title) {
    int n = 0;
    for (size_t at = check.find(title); at != std::string::npos; at = check.find(title, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("* MAT_ID   *  COORD_ID   *   MX(MR)    *    MY(MT)   *     MZ    *\n"), 1);
  EXPECT_EQ(count("* MAT_ID  *  COORD_ID   *   MX(MR)   *   MY(MT)   *   MZ   *\n"), 2);
  EXPECT_EQ(count("*MAGNET *  SERIES_NO * TIME_ID *  NO_DATA * INPUT_TYPE *\n"), 2);
}

TEST_F(RegionalSourceTest, BadMagnetCardsStop) {
  AddMaterial(1, 1e-6);
  // A second material with ID 2 and an isotropic model, which a magnet refuses as not linear; the
  // message cases refer to it.
  properties->solids->Add(std::make_unique<VX_MagneticSolidProperty>());
  (*properties->solids)[1]->id = 2;
  (*properties->solids)[1]->model = std::make_unique<VX_MagneticProperty>(isotropic_model);
  struct Case {
    const char* cards;
    const char* message;  // "" for a card error
  };
  const Case cases[] = {
      {"MAGNET 0 0 1 0\n1 0 1 0 0\n", ""},
      {"MAGNET 1 0 1 4\n1 0 1 0 0\n", ""},
      {"MAGNET 1 0 1 1\n1 0\n0 1 0 0\n", ""},
      {"MAGNET 1 0 1 2\n1 0 0\n", ""},
      {"MAGNET 7 0 1 0\n2 0 1 0 0\n",
       "MAGNET SERIES_NO 7 \\(card No.2 of file input\\): material 2 of card No.3 is not linear"},
      {"MAGNET 7 0 1 3\n", "not found concluding line \\('...;;'\\)\n Read: 'END'"},
      {"MAGNET 7 0 1 3\nf(x,y,z) = 1;;\nf(x,y,z) = 1;;\nf(x,y,z) = x/0;;\n2 0\n",
       "material 2 of card No.9 is not linear"},
  };
  for (const Case& c : cases) {
    // Each case reads into a new container, because a stopped reading may leave a source behind.
    VX_FieldSources sources;
    const std::string cards = std::string("SOURCE\n") + c.cards + "END\n";
    EXPECT_STOP(sources.Read(Open(cards), SourceAnalysis{}), 1, c.message);
    // An empty message matches every stop, so for these cases the card error is looked up in the
    // check listing.
    if (c.message[0] == '\0') {
      EXPECT_NE(Check().find("Error in card No."), std::string::npos) << c.cards;
    }
  }
}

TEST_F(RegionalSourceTest, AnElementWithoutItsTableEntryStopsNamingTheCard) {
  AddMaterial(1, 1e-6);
  AddTetrahedron(0);
  AddTetrahedron(0);
  Finish();
  VX_FieldSources sources;
  sources.Read(Open("SOURCE\nMAGNET 3 0 1 1\n1 0\n2 0.5 0 0\nEND\n"), SourceAnalysis{});
  auto& magnet = static_cast<VX_MAGNET&>(*sources.Source(0));
  double M[3];
  // The ELEM_ID on a card counts from 1, so the entry "2 0.5 0 0" belongs to element index 1.
  magnetization_of_element(VX_SolidRef(1, mesh),
                           static_cast<VX_MagnetElementRegion&>(*magnet.regions[0]), M);
  EXPECT_EQ(M[0], 0.5);
  // Index 0 has no entry. Setting the mesh finds that out before a load is assembled, and the
  // message names it as element 1.
  EXPECT_STOP(
      magnet.SetMeshSet(set.get()), 1,
      "MAGNET SERIES_NO 3 \\(card No.2 of file input\\): element 1 .* has no ELEM_ID entry");
}

}  // namespace
