#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Symmetry.h"
#include "io/VX_CardInput.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "post/VX_BIntegration.h"
#include "post/VX_CoilForces.h"
#include "source/coil/RecordingPostFile.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/core/VX_FieldSources.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.141592653589793;

class BIntegrationTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    B_integration_points.reset();
    delete symmetry_matrices;
    symmetry_matrices = nullptr;
    point_flux_density.sources = nullptr;
    point_flux_density.volume.Clear();
    post_file_type.reset();
    CardFileTest::TearDown();
  }
  const std::string symmetry = "* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n0 0 0 0\n";

  // Reads a SOURCE block of the given cards; every source gets amplitude 1.
  VX_FieldSources& Sources(const std::string& cards) {
    sources = std::make_unique<VX_FieldSources>();
    SourceAnalysis read;
    read.coil = &coil;
    sources->Read(Open("SOURCE\n" + cards + "END\n"), read);
    for (int i = 0; i < sources->Count(); ++i) {
      sources->Source(i)->Initialize();
      sources->Source(i)->amplitude = 1.0;
    }
    point_flux_density.sources = sources.get();
    return *sources;
  }
  // Reads the B-integration block after the SYMMETRY card.
  void Card(const std::string& card) { read_B_integration_points(Open(symmetry + card)); }
  std::string Text(const std::string& name) { return dir.Read(name); }

  VX_CoilSettings coil;
  std::unique_ptr<VX_FieldSources> sources;
};

TEST_F(BIntegrationTest, CardsAndTheirErrors) {
  const char* bad[] = {
      "-1 1 0 0 0\n",
      "1 -1 2 0 0\n",
      "1 0 -1 0 0\n",
      "1 0 0 0 0\n",
      "0 1 0 2 0\n",
      "0 1 0 0 2\n",
      "0 2 0 0 0\n* MAT_IDS *\n1 0\n",
      "0 0 1 0 0\n* COIL_SERIES *\n-3\n",
  };
  for (const char* card : bad) {
    SCOPED_TRACE(card);
    EXPECT_STOP(Card(std::string("* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES *   INTEG_OPT *  "
                                 "MESH_INPUT *\n") +
                     card),
                1, "Error in card");
  }
  // Ids over several lines; MESH_INPUT 1 reads no point lines.
  Card(
      "* NO_POINTS *\n2 4 1 1 0\n* XP *\n0.1 0.2 0.3\n-1 0 2e-3\n* MAT_IDS *\n3 5\n7\n"
      "9\n* COIL_SERIES *\n4\n");
  const VX_BIntegrationPoints& r = *B_integration_points;
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.points[3], -1.0);
  EXPECT_EQ(r.points[5], 2e-3);
  ASSERT_EQ(r.materialIds.size(), 4u);
  EXPECT_EQ(r.materialIds[3], 9);
  EXPECT_TRUE(r.ListsSeries(4));
  EXPECT_EQ(r.integOpt, 1);
  Card("* NO_POINTS *\n5 0 1 0 1\n* COIL_SERIES *\n2\n");
  EXPECT_EQ(B_integration_points->count, 0);
  EXPECT_EQ(B_integration_points->meshInput, 1);
  // The SYMMETRY card before it: XSYMMETRY 1 gives two images.
  read_B_integration_points(
      Open("* SYMMETRY *\n1 0 0 0\n* NO_POINTS *\n1 0 1 0 0\n* P *\n0 0 0\n* COIL_SERIES *\n1\n"));
  ASSERT_NE(symmetry_matrices, nullptr);
  EXPECT_EQ(symmetry_matrices->count, 2);
}

// A loop of R = 0.1 m and 1000 At: mu0 I / (2 R) at its centre, times its amplitude; a
// listed series that is not a coil adds nothing; the table in each precision.
TEST_F(BIntegrationTest, ListedCoilsMakeTheTableInThreePrecisions) {
  VX_FieldSources& s = Sources("COIL 3 0 1 0 0\nLOOP 1000 0.1 0 0 0\nEND\n");
  s.Source(0)->amplitude = 2.0;
  auto other = std::make_unique<VX_FieldSource>(1);
  other->ID = 4;
  other->amplitude = 1.0;
  s.Add(std::move(other));
  Card("* NO_POINTS *\n2 0 2 0 0\n* XP *\n0 0 0\n0 0 0.1\n* COIL_SERIES *\n3 4\n");
  const double centre = 2.0 * 4e-7 * pi * 1000 / (2 * 0.1);
  const double above = 2.0 * 4e-7 * pi * 1000 * 0.01 / (2 * std::pow(0.02, 1.5));
  const char* columns[3] = {
      "  No.        x           y           z            Bx            By            Bz           "
      " |B| \n",
      "  No.        x           y           z            Bx               By               Bz      "
      "         |B| \n",
      "  No.        x           y           z            Bx                      By               "
      "        Bz                      |B| \n"};
  const char* rows[3] = {
      "    1    0.000e+00   0.000e+00   0.000e+00   0.00000e+00   0.00000e+00   1.25664e-02   "
      "1.25664e-02\n"
      "    2    0.000e+00   0.000e+00   1.000e-01   0.00000e+00   0.00000e+00   4.44288e-03   "
      "4.44288e-03\n",
      "    1    0.000e+00   0.000e+00   0.000e+00   0.00000000e+00   0.00000000e+00   "
      "1.25663706e-02   1.25663706e-02\n"
      "    2    0.000e+00   0.000e+00   1.000e-01   0.00000000e+00   0.00000000e+00   "
      "4.44288294e-03   4.44288294e-03\n",
      nullptr};
  for (int precision = 0; precision < 3; ++precision) {
    std::vector<double> B(6, 0.0);
    FILE* out = std::fopen(dir.File("output").c_str(), "w");
    B_integration(B.data(), nullptr, out, precision);
    std::fclose(out);
    EXPECT_NEAR(B[2], centre, 1e-7 * centre);
    EXPECT_NEAR(B[5], above, 1e-7 * above);
    EXPECT_EQ(B[0], 0.0);
    const std::string head =
        "*************************************************************************************"
        "************\n"
        "*                                                                                     "
        "          *\n"
        "*   B by v_element integration (T)                                                    "
        "          *\n"
        "*                                                                                     "
        "          *\n"
        "*************************************************************************************"
        "************\n\n\n";
    const std::string text = Text("output");
    EXPECT_EQ(text.substr(0, head.size() + std::string(columns[precision]).size()),
              head + columns[precision]);
    if (rows[precision]) {
      EXPECT_EQ(text.substr(head.size() + std::string(columns[precision]).size()),
                std::string(rows[precision]) + "\n\n");
    } else {
      EXPECT_NE(text.find("    1    0.000e+00   0.000e+00   0.000e+00   0.000000000000000e+00   "
                          "0.000000000000000e+00   1.256637061435917e-02"),
                std::string::npos)
          << text;
    }
  }
  // B at a point is the same sum.
  EXPECT_NEAR(B_at_a_point({0, 0, 0}, nullptr).z, centre, 1e-7 * centre);
}

// The point sources sum to the field of a current element: a short segment along z.
TEST(BSourcePoints, EachSourceIsACurrentElementAndPointsOnItGetNothing) {
  VX_BSourcePoints set;
  const double X[3] = {0.1, 0.0, 0.0};
  const double C[3] = {0.0, 0.0, 2e-7};
  for (int k = 0; k < 7; ++k) set.Append(X, C);
  const double points[6] = {0.1, 0.5, 0.0, 0.1, 0.0, 0.0};
  double B[6] = {1, 1, 1, 1, 1, 1};
  set.AddFieldAt(2, points, B);
  // 7 (C x R) / |R|^3 with R = (0, 0.5, 0): -x.
  EXPECT_NEAR(B[0], 1.0 - 7 * 2e-7 * 0.5 / 0.125, 1e-15);
  EXPECT_EQ(B[1], 1.0);
  EXPECT_EQ(B[3], 1.0);
}

class CoilForcesTest : public BIntegrationTest {
 protected:
  // Reads a SOURCE block (every source at amplitude 1) and lists the series.
  VX_FieldSources& Sources(const std::string& cards, std::vector<int> listed) {
    VX_FieldSources& s = BIntegrationTest::Sources(cards);
    B_integration_points = std::make_unique<VX_BIntegrationPoints>();
    B_integration_points->coilSeries.Allocate(listed.size());
    for (size_t k = 0; k < listed.size(); ++k) B_integration_points->coilSeries[k] = listed[k];
    return s;
  }
  // The forces of one step, with the table and the check line.
  std::vector<double> Forces() {
    std::vector<double> forces(3 * static_cast<size_t>(count_COIL_division_points(*sources)), 9.0);
    FILE* out = std::fopen(dir.File("output").c_str(), "w");
    FILE* check = std::fopen(dir.File("check").c_str(), "w");
    calculatet_COIL_forces(forces.data(), *sources, nullptr, nullptr, out, check);
    std::fclose(out);
    std::fclose(check);
    return forces;
  }
};

// A bar of 50 A across the uniform field of another listed series, in four divisions:
// each quarter carries amplitude I (L/4) d x B0; the table lists them, "check" the time
// and the evaluation count; a bar that is not listed adds no field of its own.
TEST_F(CoilForcesTest, ABarInAUniformFieldInQuarters) {
  Sources(
      "COIL 1 0 1 0 0\nUNIF 0.1 -0.2 0.3 0\nEND\n"
      "COIL 2 0 1 0 0\nGCE- 50\n0 0 0 0.3 0.4 0\n-0.008 0.006 0 0 0 0.01\n4 2 2 2\nEND\n",
      {1});
  sources->Source(1)->amplitude = 2.0;
  ASSERT_EQ(count_COIL_division_points(*sources), 4);
  const std::vector<double> forces = Forces();
  // d x B0 with d = (0.3, 0.4, 0): (0.12, -0.09, -0.1).
  const double expected[3] = {0.12, -0.09, -0.1};
  for (int k = 0; k < 4; ++k) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(forces[3 * k + c], 2.0 * 50 * 0.25 * expected[c], 1e-12) << k << c;
    }
  }
  const std::string output = dir.Read("output");
  EXPECT_EQ(
      output.substr(0, output.find(" 2   GCE 2")),
      "*** COIL Forces "
      "****************************************************************************************"
      "\n  Ser. Type Div.    Fx(N)          Fy(N)          Fz(N)\n"
      "    2   GCE 1    3.00000e+00    -2.25000e+00   -2.50000e+00\n   ");
  EXPECT_NE(output.find("    2   GCE 4    3.00000e+00    -2.25000e+00   -2.50000e+00\n\n"),
            std::string::npos);
  const std::string check = dir.Read("check");
  EXPECT_EQ(check.substr(0, 31), "*** Time for force calculation ");
  EXPECT_NE(check.find(" (sec) , Evaluation points: 32 ***\n"), std::string::npos) << check;
  // INTEG_OPT 1 concerns the volume part only: the coils' forces stay.
  B_integration_points->integOpt = 1;
  EXPECT_EQ(Forces(), forces);
}

// Two coaxial loops of 1000 At, R = 0.1 m, 0.1 m apart, each a LOOP and the LOOP- that
// integrates its force, both listed: they attract with 0.71837 N, equal and opposite.
TEST_F(CoilForcesTest, CoaxialLoopsAttract) {
  const std::string loops =
      "COIL 1 0 2 0 0\nLOOP 1000 0.1 0 0.002 0.002\nLOOP- 1000 0.1 0 0.002 0.002\n8 2 2 3\nEND\n"
      "COIL 2 0 2 0 0\nLOOP 1000 0.1 0.1 0.002 0.002\nLOOP- 1000 0.1 0.1 0.002 0.002\n8 2 2 3\n"
      "END\n";
  Sources(loops, {1, 2});
  const std::vector<double> forces = Forces();
  ASSERT_EQ(forces.size(), 48u);
  double lower[3] = {0, 0, 0}, upper[3] = {0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    for (int c = 0; c < 3; ++c) {
      lower[c] += forces[3 * k + c];
      upper[c] += forces[24 + 3 * k + c];
    }
  }
  EXPECT_NEAR(lower[2], 0.71837, 0.01 * 0.71837);
  EXPECT_NEAR(upper[2], -lower[2], 1e-6 * lower[2]);
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(lower[c], 0.0, 1e-9);
    EXPECT_NEAR(upper[c], 0.0, 1e-9);
  }
}

// The LFOR values go under the ids of the display cells of their divisions, after an
// FGCE and an FARC and across two coils; a zero force keeps its id but has no value;
// without a coil only BeginResult is called.
TEST_F(CoilForcesTest, ForceValuesCarryTheIdsOfTheirDisplayCells) {
  VX_FieldSources& s = Sources(
      "COIL 1 0 3 0 0\nFGCE 2.0\n0 0 0 1 0 0\nFARC 5\n0 0 0 1\n0 0 10 35\n"
      "GCE- 50\n0 0 0 0.3 0.4 0\n-0.008 0.006 0 0 0 0.01\n3 2 2 2\nEND\n"
      "COIL 2 0 1 0 0\nGCE- 50\n0 0 1 0 0 2\n0.01 0 0 0 0.01 0\n2 1 1 1\nEND\n",
      {});
  const VX_MeshSettings meshSettings;  // the post ids start above its material ids
  VX_MeshSet meshSet(1, nullptr, &meshSettings);
  vxtest::RecordingPostFile geometry;
  write_coil_display_meshes(s, stdout, &geometry, 1, 0, &meshSet);
  std::vector<std::string> cells;
  for (const std::string& line : geometry.lines) {
    if (line.rfind("solid ", 0) == 0 && line.find("p1") != std::string::npos) {
      cells.push_back(line.substr(6, line.find(' ', 6) - 6));
    }
    if (line.rfind("solid ", 0) == 0 && line.find("p2") != std::string::npos) {
      cells.push_back(line.substr(6, line.find(' ', 6) - 6));
    }
  }
  ASSERT_EQ(cells.size(), 5u);
  const std::vector<double> forces = {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3, 4, 0, 0};
  auto recorder = std::make_unique<vxtest::RecordingPostFile>();
  vxtest::RecordingPostFile& written = *recorder;
  post_file_type = std::move(recorder);
  write_COIL_element_forces(forces.data(), stdout, 1, 0.0, s, &meshSet);
  const std::vector<std::string> expected = {
      "values " + cells[0] + " n4 1 0 0 1 w8", "values " + cells[2] + " n4 0 2 0 2 w8",
      "values " + cells[3] + " n4 0 0 3 3 w8", "values " + cells[4] + " n4 4 0 0 4 w8"};
  EXPECT_EQ(written.lines, expected);

  VX_FieldSources none;
  written.lines.clear();
  write_COIL_element_forces(nullptr, stdout, 1, 0.0, none, &meshSet);
  EXPECT_TRUE(written.lines.empty());
}

// A coil turned by 90 degrees about z and shifted (the rest point p goes to Rz p + t).
class QuarterTurnAndShift : public VX_CoilMotion {
 public:
  VX_3dPoint ToRest(const VX_3dPoint& p) const override {
    return {p.y - t.y, -(p.x - t.x), p.z - t.z};
  }
  VX_3dVector Forward(const VX_3dVector& v) const override { return {-v.y, v.x, v.z}; }
  VX_3dVector Backward(const VX_3dVector& v) const override { return {v.y, -v.x, v.z}; }
  VX_3dPoint Moved(const VX_3dPoint& p) const override {
    return {-p.y + t.x, p.x + t.y, p.z + t.z};
  }
  VX_3dPoint Displayed(const VX_3dPoint& p) const override { return Moved(p); }
  const VX_3dVector t{0.5, -0.25, 2.0};
};

// The displacement lines of the display-mesh nodes carry the node ids of the post
// geometry, in its order, across elements and coils: the moving coil's nodes by Rz p + t
// - p, the still coil's by zero; without a coil nothing is written.
TEST_F(CoilForcesTest, DisplayNodeDisplacementsCarryTheGeometryIdsAndFollowTheCoilsMotion) {
  VX_FieldSources& s = Sources(
      "COIL 1 0 2 0 0\nFGCE 2.0\n0 0 0 1 0 0\nFARC 5\n0 0 0 1\n0 0 10 35\nEND\n"
      "COIL 2 0 1 0 0\nGCE- 50\n0 0 1 0 0 2\n0.01 0 0 0 0.01 0\n2 1 1 1\nEND\n",
      {});
  const QuarterTurnAndShift motion;
  static_cast<VX_COIL*>(s.Source(0))->motion = &motion;
  const VX_MeshSettings meshSettings;  // the post ids start above its material ids
  VX_MeshSet meshSet(1, nullptr, &meshSettings);
  vxtest::RecordingPostFile geometry, displacements;
  write_coil_display_meshes(s, stdout, &geometry, 0, 1, &meshSet);
  write_coil_display_displacements(s, stdout, &displacements, &meshSet);
  // Node blocks 1 and 2 are the moving coil's elements, block 3 the still coil's bar.
  int block = 0;
  size_t k = 0;
  for (const std::string& line : geometry.lines) {
    if (line == "nodes") ++block;
    if (line.rfind("node ", 0) != 0) continue;
    int id = 0;
    VX_3dPoint p;
    ASSERT_EQ(std::sscanf(line.c_str(), "node %d %lf %lf %lf", &id, &p.x, &p.y, &p.z), 4);
    ASSERT_LT(k, displacements.lines.size());
    int dispId = 0;
    double d[3];
    ASSERT_EQ(std::sscanf(displacements.lines[k++].c_str(), "disp %d %lf %lf %lf", &dispId, &d[0],
                          &d[1], &d[2]),
              4);
    EXPECT_EQ(dispId, id);
    const VX_3dPoint q = block <= 2 ? motion.Moved(p) : p;
    EXPECT_NEAR(d[0], q.x - p.x, 1e-8) << id;
    EXPECT_NEAR(d[1], q.y - p.y, 1e-8) << id;
    EXPECT_NEAR(d[2], q.z - p.z, 1e-8) << id;
  }
  EXPECT_EQ(block, 3);
  EXPECT_EQ(k, displacements.lines.size());
  EXPECT_GT(k, 10u);

  VX_FieldSources none;
  displacements.lines.clear();
  write_coil_display_displacements(none, stdout, &displacements, &meshSet);
  EXPECT_TRUE(displacements.lines.empty());
}

}  // namespace
