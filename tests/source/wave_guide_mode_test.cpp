#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "source/core/VX_FieldSources.h"
#include "source/surface/VX_WaveGuideMode.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/ItemUnknowns.h"
#include "support/JobStop.h"

// The wave-guide port: its cards, the field patterns of its modes and their wave
// impedances.
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double c0 = 299792458.0;
constexpr double mu0 = 1.2566370614359173e-6;
constexpr double epsilon0 = 8.854187817e-12;

class WaveGuideModeTest : public vxtest::CardFileTest {
 protected:
  // Reads a SOURCE block of the cards.
  VX_FieldSources& Read(const std::string& cards) {
    sources = std::make_unique<VX_FieldSources>();
    sources->Read(Open("SOURCE\n" + cards + "END\n"), SourceAnalysis{});
    return *sources;
  }
  std::unique_ptr<VX_FieldSources> sources;
};

// A port in the global system with the mode given.
std::unique_ptr<WAVE_GUIDE_MODE> port(int type, int kind, double A, double B, int M, int N) {
  auto p = std::make_unique<WAVE_GUIDE_MODE>();
  p->TYPE = type;
  p->coordinate = global_coordinate;
  p->mode.kind = kind;
  p->mode.A = A;
  p->mode.B = B;
  p->mode.M = M;
  p->mode.N = N;
  return p;
}

// The 12-point Gauss-Legendre rule on [a, b].
std::vector<std::pair<double, double>> gauss(double a, double b) {
  const std::unique_ptr<GaussRule> rule = gauss_legendre_rule(12);
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < rule->count; ++i) {
    points.push_back({0.5 * (a + b) + 0.5 * (b - a) * rule->coordinates[0][i],
                      0.5 * (b - a) * rule->weights[i]});
  }
  return points;
}

// The integral of f(h1, h2) over the cross-section of the port, by Gauss rules on
// pieces (rectangle: 4 x 4 panels; annulus: radius x 16 angular panels).
double cross_section_integral(const WAVE_GUIDE_MODE& a, const WAVE_GUIDE_MODE& b,
                              const std::function<double(VX_3dVector, VX_3dVector)>& f) {
  double sum = 0.0;
  if (a.TYPE == 1) {
    const double A = a.mode.A, B = a.mode.B;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        for (const auto& x : gauss(-A / 2 + i * A / 4, -A / 2 + (i + 1) * A / 4)) {
          for (const auto& y : gauss(-B / 2 + j * B / 4, -B / 2 + (j + 1) * B / 4)) {
            const VX_3dPoint p{x.first, y.first, 0.0};
            sum += x.second * y.second * f(a.ModeField(p), b.ModeField(p));
          }
        }
      }
    }
  } else {
    for (int k = 0; k < 16; ++k) {
      for (const auto& r : gauss(a.mode.A, a.mode.B)) {
        for (const auto& t : gauss(k * pi / 8, (k + 1) * pi / 8)) {
          const VX_3dPoint p{r.first * std::cos(t.first), r.first * std::sin(t.first), 0.0};
          sum += r.second * t.second * r.first * f(a.ModeField(p), b.ModeField(p));
        }
      }
    }
  }
  return sum;
}

double dot(VX_3dVector a, VX_3dVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST_F(WaveGuideModeTest, CardsOfPortsAndModes) {
  VX_FieldSources& s = Read(
      "WGMODE 3 5 0 1 1\n0 2.0 1.0 1 0\nwgmode 4 6 0 2 0\n2 0.001 0.004 0 0\n"
      "WGMODE 5 7 0 0 0\nWGMODE 6 7 0 3 0\n");
  ASSERT_EQ(s.Count(), 4);
  const auto& rect = *static_cast<const WAVE_GUIDE_MODE*>(s.Source(0));
  EXPECT_EQ(rect.typeCode, wgmode_source);
  EXPECT_EQ(rect.ID, 3);
  EXPECT_EQ(rect.SURFACE_MAT_ID, 5);
  EXPECT_EQ(rect.MATCHING, 1);
  EXPECT_EQ(rect.mode.A, 2.0);
  EXPECT_EQ(rect.mode.M, 1);
  EXPECT_EQ(rect.coordinate, global_coordinate);
  EXPECT_EQ(rect.circuit->potentialIndex, -1);
  const auto& coax = *static_cast<const WAVE_GUIDE_MODE*>(s.Source(1));
  EXPECT_EQ(coax.mode.kind, WAVE_GUIDE_MODE::tem);
  // TYPE 0 and 3 read no mode card: the next keyword follows at once.
  EXPECT_FALSE(static_cast<const WAVE_GUIDE_MODE*>(s.Source(2))->HasMode());
  EXPECT_FALSE(static_cast<const WAVE_GUIDE_MODE*>(s.Source(3))->HasMode());
  EXPECT_FALSE(s.Source(0)->TakesTimeFunction());
  EXPECT_NE(Check().find("*WGMODE  *SERIES_NO * SURFACE_MAT_ID * COORD_ID * TYPE * MATCHING *\n"
                         "WGMODE 3 5 0 1 1\n* TE(0), TM(1)*    A    *    B   *     M    *     N   "
                         "*\n0 2.0 1.0 1 0\n"),
            std::string::npos);

  const struct {
    const char* cards;
    const char* message;
  } bad[] = {
      {"WGMODE 0 5 0 1 0\n0 2 1 1 0\n", "Error in card No.2"},
      {"WGMODE 1 0 0 1 0\n0 2 1 1 0\n", "Error in card No.2"},
      {"WGMODE 1 5 0 1 2\n0 2 1 1 0\n", "Error in card No.2"},
      {"WGMODE 1 5 0 1 0\n0 2 1 0 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 1 0\n2 2 1 1 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 1 0\n0 0 1 1 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 1 0\n0 2 -1 1 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 2 0\n2 0.004 0.004 0 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 1 0\n1 2 1 1 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 2 0\n0 0.001 0.004 1 0\n", "Error in card No.3"},
      {"WGMODE 1 5 0 2 0\n1 0.001 0.004 1 1\n", "Error in card No.3"},
      {"WGMODE 1 5 9 1 0\n0 2 1 1 0\n", "Coordinate ID 9 is not found"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(c.cards), 1, c.message);
  }
  sources = std::make_unique<VX_FieldSources>();
  EXPECT_STOP(sources->Read(Open("SOURCE\nWGMODE 1 5 0 1 0\n"), SourceAnalysis{}), 1, "");
  EXPECT_NE(Check().find("input is insufficient.\n"), std::string::npos);
  // The refused modes say why.
  EXPECT_STOP(Read("WGMODE 1 5 0 1 0\n1 2 1 1 0\n"), 1, "");
  EXPECT_NE(Check().find("a TM mode of a rectangular guide needs M >= 1 and N >= 1"),
            std::string::npos);
}

TEST(WaveGuideModes, PatternsAreNormalisedAndOrthogonal) {
  // TE10 on 2 x 1: hx = sin(pi X / 2), hy = 0.
  const auto te10 = port(1, WAVE_GUIDE_MODE::te, 2.0, 1.0, 1, 0);
  for (double X : {0.1, 0.7, 1.3}) {
    const VX_3dVector h = te10->ModeField({X - 1.0, 0.3 - 0.5, 0.7});
    EXPECT_NEAR(h.x, std::sin(pi * X / 2.0), 1e-15);
    EXPECT_EQ(h.y, 0.0);
    EXPECT_EQ(h.z, 0.0);
  }
  std::vector<std::unique_ptr<WAVE_GUIDE_MODE>> guide;
  for (const int kind : {0, 1}) {
    for (const auto& mn :
         std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}) {
      if (kind == 1 && (mn.first == 0 || mn.second == 0)) continue;
      guide.push_back(port(1, kind, 2.0, 1.0, mn.first, mn.second));
    }
  }
  for (size_t i = 0; i < guide.size(); ++i) {
    for (size_t j = i; j < guide.size(); ++j) {
      const double integral = cross_section_integral(*guide[i], *guide[j], dot);
      EXPECT_NEAR(integral, i == j ? 1.0 : 0.0, 1e-10) << i << " " << j;
    }
  }
  const auto tem = port(2, WAVE_GUIDE_MODE::tem, 0.001, 0.004, 0, 0);
  EXPECT_NEAR(cross_section_integral(*tem, *tem, dot), 1.0, 1e-10);
  // Magnitude w / r along -phi.
  const double w = 1.0 / std::sqrt(2.0 * pi * std::log(4.0));
  const double r = 0.002, t = 0.6;
  const VX_3dVector h = tem->ModeField({r * std::cos(t), r * std::sin(t), 5.0});
  EXPECT_NEAR(h.x, w / r * std::sin(t), 1e-12 * w / r);
  EXPECT_NEAR(h.y, -w / r * std::cos(t), 1e-12 * w / r);
}

TEST(WaveGuideModes, APortFollowsItsCoordinateSystem) {
  // The system turned 30 degrees about z and moved: the pattern turns and moves along.
  VX_CartecianCoordinate system(1, {0.5, -1.0, 2.0});
  const double a = pi / 6;
  system.ex = {std::cos(a), std::sin(a), 0.0};
  system.ey = {-std::sin(a), std::cos(a), 0.0};
  system.ez = {0.0, 0.0, 1.0};
  const auto local = port(1, WAVE_GUIDE_MODE::te, 2.0, 1.0, 1, 1);
  const auto global = port(1, WAVE_GUIDE_MODE::te, 2.0, 1.0, 1, 1);
  local->coordinate = &system;
  const double u = 0.3, v = -0.2;
  const VX_3dVector in = global->ModeField({u, v, 0.0});
  const VX_3dPoint p{0.5 + u * system.ex.x + v * system.ey.x,
                     -1.0 + u * system.ex.y + v * system.ey.y, 2.0};
  const VX_3dVector out = local->ModeField(p);
  EXPECT_NEAR(out.x, in.x * system.ex.x + in.y * system.ey.x, 1e-14);
  EXPECT_NEAR(out.y, in.x * system.ex.y + in.y * system.ey.y, 1e-14);
  EXPECT_NEAR(out.z, 0.0, 1e-14);
}

TEST(WaveGuideModes, WaveImpedancesAndTheEvanescentFlag) {
  const auto te10 = port(1, WAVE_GUIDE_MODE::te, 0.02, 0.01, 1, 0);
  const double cutoff = pi * c0 / 0.02;
  EXPECT_GT(te10->WaveImpedance(0.9 * cutoff), 0.0);
  EXPECT_EQ(te10->evanescent, 1);
  te10->WaveImpedance(1.1 * cutoff);
  EXPECT_EQ(te10->evanescent, 0);
  te10->WaveImpedance(0.99 * cutoff);
  EXPECT_EQ(te10->evanescent, 1);

  const auto te11 = port(1, WAVE_GUIDE_MODE::te, 0.02, 0.01, 1, 1);
  const auto tm11 = port(1, WAVE_GUIDE_MODE::tm, 0.02, 0.01, 1, 1);
  const double kc = std::hypot(pi / 0.02, pi / 0.01);
  EXPECT_LT(tm11->WaveImpedance(0.5 * kc * c0), 0.0);
  EXPECT_EQ(tm11->evanescent, 1);
  const double omega = 1.7 * kc * c0;
  const double beta = std::sqrt(omega * omega / (c0 * c0) - kc * kc);
  const double zte = te11->WaveImpedance(omega), ztm = tm11->WaveImpedance(omega);
  EXPECT_NEAR(zte, omega * mu0 / beta, 1e-12 * zte);
  EXPECT_NEAR(zte * ztm, mu0 / epsilon0, 1e-12 * mu0 / epsilon0);

  const auto tem = port(2, WAVE_GUIDE_MODE::tem, 0.001, 0.004, 0, 0);
  for (double w : {1.0, 1e9, 1e12}) {
    tem->evanescent = 1;
    EXPECT_EQ(tem->WaveImpedance(w), 376.7303134749689);
    EXPECT_EQ(tem->evanescent, 0);
  }
}

// The port vector of a TE10 mode over a 2 x 1 port: the facets of face material 5 at
// x = 0 of a 1 x 4 x 2 box of hexahedra, in a system whose x and y axes are the global y
// and z axes, centred on the port. Edge unknown e at position e, node i at edges + i.
class PortVectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    set_integration_rules(3, 3, 4, 0);
    box.nx = 1, box.ny = 4, box.nz = 2;
    box.dy = 0.5, box.dz = 0.5;
    box.Fill(&mesh);
    // The port facets (normal +x) start at every corner in turn, so that their local
    // edges meet the global edges in both directions.
    int id = 100;
    for (int k = 0; k < box.nz; ++k) {
      for (int j = 0; j < box.ny; ++j, ++id) {
        const int cycle[4] = {box.NodeId(0, j, k), box.NodeId(0, j + 1, k),
                              box.NodeId(0, j + 1, k + 1), box.NodeId(0, j, k + 1)};
        int* nodes = mesh.facets->Append(id, vxtest::types::quadrilateral, 5, 4);
        for (int m = 0; m < 4; ++m) nodes[m] = cycle[(id + m) % 4] - 1;
      }
    }
    box.AddFacetsAtX(&mesh, 1, 6, 200);
    mesh.GetEdges();
    edges = mesh.edges->Count();
    n = edges + mesh.nodes->Count();
    unknowns = std::make_unique<vxtest::ItemUnknowns>(edges, mesh.nodes->Count());
    unknowns->mesh = &mesh;
    system.ex = {0.0, 1.0, 0.0};
    system.ey = {0.0, 0.0, 1.0};
    system.ez = {1.0, 0.0, 0.0};
    guide = port(1, WAVE_GUIDE_MODE::te, 2.0, 1.0, 1, 0);
    guide->coordinate = &system;
    guide->SURFACE_MAT_ID = 5;
  }
  // The port vector as a dense array.
  std::vector<double> Port() const {
    const std::unique_ptr<SPARSE_VECTOR> v = guide->PortVector(*unknowns, n, pass);
    std::vector<double> dense(static_cast<size_t>(n), 0.0);
    for (int k = 0; k < v->count; ++k) {
      if (k > 0) {
        EXPECT_LT(v->index[k - 1], v->index[k]);
      }
      dense[static_cast<size_t>(v->index[k])] = v->values[k];
    }
    return dense;
  }
  // -integral over the port facets of (f x h) . n dS for the field f(x), by the rule of
  // the quadrilaterals on the bilinear map of each facet's corners.
  template <class Field>
  double Expected(Field f) const {
    const GaussRule* rule = integration_rule_table[kQuadrilateralShape];
    const VX_FacetElementType* type = VX_FacetElementType::Registry(vxtest::types::quadrilateral);
    double sum = 0.0;
    for (int facet = 0; facet < mesh.facets->Count(); ++facet) {
      if ((*mesh.facets)[facet].property != 5) continue;
      const int* corners = mesh.facets->nodeList.Array() + (*mesh.facets)[facet].nodeStart;
      for (int p = 0; p < rule->count; ++p) {
        const double xi = rule->coordinates[0][p], eta = rule->coordinates[1][p];
        VX_3dVector x{0, 0, 0}, tXi{0, 0, 0}, tEta{0, 0, 0};
        for (int i = 0; i < 4; ++i) {
          const double* r = type->NodeCoordinates(i);
          const VX_Node& c = (*mesh.nodes)[corners[i]];
          const double N = (1 + xi * r[0]) * (1 + eta * r[1]) / 4;
          const double dXi = r[0] * (1 + eta * r[1]) / 4, dEta = r[1] * (1 + xi * r[0]) / 4;
          x = {x.x + N * c.x, x.y + N * c.y, x.z + N * c.z};
          tXi = {tXi.x + dXi * c.x, tXi.y + dXi * c.y, tXi.z + dXi * c.z};
          tEta = {tEta.x + dEta * c.x, tEta.y + dEta * c.y, tEta.z + dEta * c.z};
        }
        const VX_3dVector e = f(x), h = guide->ModeField(x);
        // (e x h) . (tXi x tEta) = (e . tXi)(h . tEta) - (e . tEta)(h . tXi)
        sum -= rule->weights[p] * (dot(e, tXi) * dot(h, tEta) - dot(e, tEta) * dot(h, tXi));
      }
    }
    return sum;
  }

  vxtest::BoxMesh box;
  VX_Mesh mesh{0};
  int edges = 0, n = 0;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  VX_CartecianCoordinate system{1, {0.0, 1.0, 0.5}};
  std::unique_ptr<WAVE_GUIDE_MODE> guide;
  // What the load-vector pass takes of the run: the scaling and the kind of unknowns.
  SourceAnalysis pass;
};

TEST_F(PortVectorTest, EdgeAndNodeTermsProjectTheModeOnTheFieldsTheyReproduce) {
  const std::vector<double> port = Port();
  // A constant field: edge values are its line integrals along the global edges.
  const VX_3dVector E{0.4, 0.7, -1.3};
  double edgeSum = 0.0;
  for (int e = 0; e < edges; ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const VX_Node& a = (*mesh.nodes)[edge.startNode];
    const VX_Node& b = (*mesh.nodes)[edge.endNode];
    edgeSum += port[static_cast<size_t>(e)] * dot(E, {b.x - a.x, b.y - a.y, b.z - a.z});
  }
  const double expected = Expected([&](const VX_3dVector&) { return E; });
  EXPECT_GT(std::fabs(expected), 0.1);
  EXPECT_NEAR(edgeSum, expected, 1e-12);
  // A linear node field phi = g . x + 3.
  const VX_3dVector g{-0.8, 1.1, 0.6};
  double nodeSum = 0.0;
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const VX_Node& node = (*mesh.nodes)[i];
    nodeSum += port[static_cast<size_t>(edges + i)] * (dot(g, {node.x, node.y, node.z}) + 3.0);
  }
  const double gradient = Expected([&](const VX_3dVector&) { return g; });
  EXPECT_GT(std::fabs(gradient), 0.1);
  EXPECT_NEAR(nodeSum, gradient, 1e-12);
  // Only the port's unknowns take entries.
  for (int e = 0; e < edges; ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    if ((*mesh.nodes)[edge.startNode].x != 0.0 || (*mesh.nodes)[edge.endNode].x != 0.0) {
      EXPECT_EQ(port[static_cast<size_t>(e)], 0.0) << e;
    }
  }

  // REGION_FACTOR scales it; without node unknowns the nodes take nothing.
  pass.regionFactor = 2.0;
  pass.edgeOnlyOption = 1;
  const std::vector<double> doubled = Port();
  for (int e = 0; e < edges; ++e)
    EXPECT_NEAR(doubled[static_cast<size_t>(e)], 2.0 * port[static_cast<size_t>(e)], 1e-15);
  for (int i = edges; i < n; ++i) EXPECT_EQ(doubled[static_cast<size_t>(i)], 0.0);
}

TEST_F(PortVectorTest, APortWithoutFacetsGivesTheEmptyVector) {
  guide->SURFACE_MAT_ID = 9;
  EXPECT_EQ(guide->PortVector(*unknowns, n, pass)->count, 0);
  guide->TYPE = 0;
  guide->SURFACE_MAT_ID = 5;
  EXPECT_EQ(guide->PortVector(*unknowns, n, pass)->count, 0);
}

// The load-vector phase keeps the port vector over all the own unknowns as the port's
// sparse load vector (which the load-vector file carries) and says in "check" what the
// port is, its wave impedance at the AC frequency and that it drives no field.
TEST_F(PortVectorTest, TheLoadVectorPhaseKeepsThePortVectorAndSaysWhatThePortDoes) {
  unknowns->numVariables = n;  // the own block's unknowns, as a numbering leaves them
  const std::vector<double> expected = Port();
  VX_FieldSources sources;
  auto* source = static_cast<WAVE_GUIDE_MODE*>(sources.Add(std::move(guide)));
  source->ID = 3;
  VX_AcFrequency frequency;
  frequency.frequency = 1.0e9;  // far above the TE10 cut-off of 75 MHz
  SourceAnalysis settings;
  settings.ac = true;
  settings.frequency = &frequency;
  FILE* saved = check_stream;
  check_stream = std::tmpfile();
  ASSERT_NE(check_stream, nullptr);
  sources.MakeLoadVectors(nullptr, unknowns.get(), settings);
  std::rewind(check_stream);
  std::string check;
  for (int c; (c = std::fgetc(check_stream)) != EOF;) check += static_cast<char>(c);
  std::fclose(check_stream);
  check_stream = saved;

  ASSERT_NE(source->sparseLoadVector, nullptr);
  const SPARSE_VECTOR& v = *source->sparseLoadVector;
  int nonZero = 0;
  for (double x : expected) nonZero += x != 0.0;
  ASSERT_EQ(v.count, nonZero);
  for (int k = 0; k < v.count; ++k) {
    EXPECT_EQ(v.values[k], expected[static_cast<size_t>(v.index[k])]) << v.index[k];
  }
  const double omega = 2 * pi * 1.0e9, kc = pi / 2.0;
  const double Z = mu0 * omega / std::sqrt(omega * omega / (c0 * c0) - kc * kc);
  char impedance[64];
  std::snprintf(impedance, sizeof impedance, "wave impedance %13.5e ohm", Z);
  EXPECT_NE(check.find("**** WGMODE 3: port vector of " + std::to_string(nonZero) +
                       " entries on surface material 5, " + impedance),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("(propagating); it has no amplitude and no time function: the port "
                       "drives no field. ****\n"),
            std::string::npos)
      << check;
}

}  // namespace
