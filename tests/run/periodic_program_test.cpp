#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/PeriodicModels.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;

// The magnitudes of B of the element rows of the "EVAL" block of a "magnetic" file
// (element number, Bx, By, Bz, |B|).
std::vector<double> element_magnitudes(const std::string& magnetic) {
  std::vector<double> rows;
  std::istringstream in(magnetic);
  std::string line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("EVAL", 0) == 0) {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    std::istringstream fields(line);
    int element = 0;
    double b[4];
    if (!(fields >> element >> b[0] >> b[1] >> b[2] >> b[3])) break;
    rows.push_back(b[3]);
  }
  return rows;
}

// The element magnitudes of B of a run of the ring model by the executable over all
// processes' "magnetic" files, sorted.
std::vector<double> run_ring(int sectors, const std::string& cyclic, int processes) {
  RunDirectory dir;
  dir.Write("input", vxtest::periodic_input(cyclic, vxtest::ring_magnet, processes, true));
  dir.Write("pre_geom", vxtest::ring_mesh(sectors).Text());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
  std::vector<double> all;
  for (int p = 0; p < processes; ++p) {
    const std::vector<double> own = element_magnitudes(dir.Read("magnetic", p));
    all.insert(all.end(), own.begin(), own.end());
  }
  std::sort(all.begin(), all.end());
  return all;
}

// The executable runs a quarter of the ring magnet with its antiperiodic rotational
// condition, on one process and on three, and writes the flux density of its elements:
// each magnitude of B is that of four elements of the whole ring, one per quarter.
TEST(PeriodicProgram, AQuarterOfTheRingGivesTheFieldOfTheWholeRing) {
  const std::vector<double> full = run_ring(4, "0 0 0 0 0.0 0 0\n", 1);
  ASSERT_EQ(full.size(), 480u);
  ASSERT_GT(full.back(), 0.1);
  for (int processes : {1, 3}) {
    SCOPED_TRACE(processes);
    const std::vector<double> quarter = run_ring(1, "2 1 0 0 0.0 0 1\n90\n", processes);
    ASSERT_EQ(quarter.size(), 120u);
    for (size_t e = 0; e < quarter.size(); ++e) {
      for (size_t q = 0; q < 4; ++q) {
        EXPECT_NEAR(quarter[e], full[4 * e + q], 1e-5 * full.back()) << "element " << e;
      }
    }
  }
}

// A quarter of the ring in tetrahedra whose end face z = -0.03 m holds a triangle next to
// the periodic face at theta = 0 so flat (its third corner 1.26 mm off that face, its
// edges 5 mm and more) that a DISTANCE_JUDGE of 2 mm, still below half the smallest node
// distance, holds all its corners within the face's plane. It meets the face along an
// edge only and is no part of it: the run goes on, on one process and on two, and gives
// the field of the same run with a DISTANCE_JUDGE of 1e-6 m.
TEST(PeriodicProgram, AFlatTriangleThatMeetsAPeriodicFaceAlongAnEdgeIsNoPartOfIt) {
  vxtest::GridMesh mesh = vxtest::ring_mesh(1);
  const auto place = mesh.place;
  mesh.place = [place](int i, int j, int k) {
    if (i != 3 || j != 1 || k != 0) return place(i, j, k);
    const double theta = 1.6 * 3.14159265358979323846 / 180.0;
    return VX_3dPoint{0.045 * std::cos(theta), 0.045 * std::sin(theta), -0.03};
  };
  const std::string tetrahedra = vxtest::hexahedra_as_tetrahedra(mesh.Text());
  for (const int processes : {1, 2}) {
    std::vector<double> fields[2];
    const char* const judges[2] = {"1.0e-6", "2.0e-3"};
    for (int r = 0; r < 2; ++r) {
      SCOPED_TRACE(std::string(judges[r]) + " on " + std::to_string(processes));
      RunDirectory dir;
      dir.Write("input", vxtest::replaced(vxtest::periodic_input("2 1 0 0 0.0 0 1\n90\n",
                                                                 vxtest::ring_magnet, processes,
                                                                 true),
                                          "0\n1.0e-6\n0\n", std::string("0\n") + judges[r] +
                                                                  "\n0\n"));
      dir.Write("pre_geom", tetrahedra);
      dir.PrepareSiblings(processes, {"input", "pre_geom"});
      const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
      ASSERT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
      for (int p = 0; p < processes; ++p) {
        const std::vector<double> own = element_magnitudes(dir.Read("magnetic", p));
        fields[r].insert(fields[r].end(), own.begin(), own.end());
      }
      std::sort(fields[r].begin(), fields[r].end());
    }
    ASSERT_EQ(fields[0].size(), 720u);
    ASSERT_EQ(fields[1].size(), fields[0].size());
    ASSERT_GT(fields[0].back(), 0.1);
    for (size_t e = 0; e < fields[0].size(); ++e) {
      EXPECT_NEAR(fields[1][e], fields[0][e], 1e-9 * fields[0].back()) << "element " << e;
    }
  }
}

// A run without pre-processing takes its meshes from "mesh_data". On one domain the
// periodic pairs lie inside the mesh and come back with it: the quarter of the ring run
// again so writes the first run's "magnetic". Across domains the file does not hold
// them, and the run is refused once its input is read, saying why.
TEST(PeriodicProgram, ARunWithoutPreProcessingRepeatsOneDomainAndRefusesSeveral) {
  const std::string cyclic = "2 1 0 0 0.0 0 1\n90\n";
  RunDirectory one;
  one.Write("input", vxtest::periodic_input(cyclic, vxtest::ring_magnet, 1, true));
  one.Write("pre_geom", vxtest::ring_mesh(1).Text());
  ASSERT_EQ(vxtest::run_program(one.Dir(), 1, {}).exitCode, 0) << one.Read("stderr");
  const std::string magnetic = one.Read("magnetic");
  const auto without_pre_processing = [&](int domains) {
    return vxtest::replaced(vxtest::periodic_input(cyclic, vxtest::ring_magnet, domains, true),
                            "r9.0 0\n1 1\n", "r9.0 0\n0 1\n");
  };
  one.Write("input", without_pre_processing(1));
  std::remove(one.File("magnetic").c_str());
  ASSERT_EQ(vxtest::run_program(one.Dir(), 1, {}).exitCode, 0) << one.Read("stderr");
  EXPECT_EQ(one.Read("magnetic"), magnetic);

  RunDirectory three;
  three.Write("input", without_pre_processing(3));
  three.Write("pre_geom", vxtest::ring_mesh(1).Text());
  three.PrepareSiblings(3, {"input", "pre_geom"});
  const vxtest::RunResult refused = vxtest::run_program(three.Dir(), 3, {});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  const std::string refusal =
      "**** PRE_PROCESSING 0 takes the meshes from file mesh_data, which does not hold the "
      "periodic boundaries between domains (NO_MESH 3): run the pre-processing. Job stops. "
      "****\n";
  // Every process refuses; the first to stop ends the others before they may write.
  std::string stderrs;
  for (int p = 0; p < 3; ++p) stderrs += three.Read("stderr", p);
  EXPECT_NE(stderrs.find(refusal), std::string::npos) << stderrs;
}

// The centre and the element vector (the flux density Bx, By, Bz of "magnetic", the
// current density Jx, Jy, Jz of "current") of every element that a run wrote, over all
// processes: the centres from the "GRID" and "CONC" blocks of "post_geom", the vectors
// from the "EVAL" block of the result file.
struct ElementField {
  std::array<double, 3> centre;
  std::array<double, 3> b;
};

std::vector<ElementField> element_fields(const RunDirectory& dir, int processes,
                                         const std::string& result = "magnetic") {
  std::vector<ElementField> fields;
  for (int p = 0; p < processes; ++p) {
    std::istringstream geometry(dir.Read("post_geom", p));
    std::string line;
    std::getline(geometry, line);
    std::map<int, std::array<double, 3>> nodes;
    while (std::getline(geometry, line) && line.rfind("CONC", 0) != 0) {
      std::istringstream row(line);
      int id = 0;
      std::array<double, 3> x{};
      if (row >> id >> x[0] >> x[1] >> x[2]) nodes[id] = x;
    }
    std::map<int, std::array<double, 3>> b;
    for (const auto& row : vxtest::noryx_block_lines(dir.Read(result, p), "EVAL")) {
      if (row.first > 0 && row.second.size() >= 3) {
        b[row.first] = {row.second[0], row.second[1], row.second[2]};
      }
    }
    for (int element = 0, type = 0, material = 0; geometry >> element && element != -1;) {
      geometry >> type >> material;
      std::array<double, 3> centre{};
      const int count = type % 100;
      for (int k = 0; k < count; ++k) {
        int id = 0;
        geometry >> id;
        for (int a = 0; a < 3; ++a) centre[a] += nodes.at(id)[a] / count;
      }
      if (b.count(element)) fields.push_back({centre, b.at(element)});
    }
  }
  return fields;
}

// How a tetrahedral sector run is set up: the condition (0 periodic, 1 antiperiodic),
// whether the image face's nodes are numbered backwards, and whether the domains are
// METIS's (on 1 to 4 processes) or the hand cut into two meshes (on 2), and which.
struct SectorCase {
  int symmetricity;
  bool reversedImage;
  bool handCut;
  vxtest::HandCut cut = vxtest::HandCut::ImageEdge;
};

// The element fields of a run of the tetrahedral model over `quarters` quarter turns.
std::vector<ElementField> run_tetra(int quarters, const SectorCase& c, const std::string& cyclic,
                                    int processes) {
  const vxtest::TetraSector mesh = vxtest::tetra_sector(
      quarters, c.symmetricity == 1, quarters == 1 && c.reversedImage, c.cut);
  // The results with fifteen decimals (WIDE 2), so that they show the differences.
  std::string input = vxtest::replaced(
      vxtest::periodic_input(cyclic, vxtest::tetra_sector_magnets, processes, true,
                             vxtest::tetra_sector_materials),
      "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  RunDirectory dir;
  if (quarters == 1 && c.handCut) {
    input = vxtest::replaced(input, "\n2 0 2 0 1 0", "\n2 0 2 0 0 0");
    dir.Write("pre_geom", mesh.Text(0));
    dir.Write("rotor_mesh", mesh.Text(1));
  } else {
    dir.Write("pre_geom", mesh.Text());
  }
  dir.Write("input", input);
  if (processes > 1) {
    dir.PrepareSiblings(processes, c.handCut ? std::vector<std::string>{"input", "pre_geom",
                                                                         "rotor_mesh"}
                                             : std::vector<std::string>{"input", "pre_geom"});
  }
  const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
  return element_fields(dir, processes);
}

class TetrahedralSector : public testing::TestWithParam<SectorCase> {};

// A quarter of a tetrahedral model that includes the z axis, with the periodic or the
// antiperiodic rotational condition, on every cut: turned into each quarter of the whole
// model (and negated in the odd ones when antiperiodic), the flux density of every
// element is that of the whole model's element at the same place. On the cuts, elements
// that touch a sector face only along an edge lie in other domains than the face's own
// elements; with reversedImage the edges of the two faces run opposite ways. In the
// face-triangle cut one domain holds every edge of the other domain's triangle on the
// face at theta = 0 and the triangle's image: that image still pairs with the triangle
// across the domains, not within its own domain.
TEST_P(TetrahedralSector, AQuarterGivesTheWholeModelOnAnyCut) {
  const SectorCase c = GetParam();
  const bool antiperiodic = c.symmetricity == 1;
  const std::vector<ElementField> whole = run_tetra(4, c, "0 0 0 0 0.0 0 0\n", 1);
  const auto key = [](const std::array<double, 3>& x) {
    return std::array<long long, 3>{std::llround(x[0] * 1e6), std::llround(x[1] * 1e6),
                                    std::llround(x[2] * 1e6)};
  };
  std::map<std::array<long long, 3>, std::array<double, 3>> reference;
  double largest = 0.0;
  for (const ElementField& f : whole) {
    reference[key(f.centre)] = f.b;
    largest = std::max(largest, std::sqrt(f.b[0] * f.b[0] + f.b[1] * f.b[1] + f.b[2] * f.b[2]));
  }
  ASSERT_EQ(reference.size(), 4u * (24u * 3u + 120u * 6u));
  ASSERT_GT(largest, 0.1);
  const std::string cyclic = "2 " + std::to_string(c.symmetricity) + " 0 0 0.0 0 1\n90\n";
  const std::vector<int> cuts = c.handCut ? std::vector<int>{2} : std::vector<int>{1, 2, 3, 4};
  for (int processes : cuts) {
    SCOPED_TRACE(processes);
    const std::vector<ElementField> sector = run_tetra(1, c, cyclic, processes);
    ASSERT_EQ(sector.size(), reference.size() / 4);
    double worst = 0.0;
    for (const ElementField& f : sector) {
      for (int q = 0; q < 4; ++q) {
        const double cs = std::cos(q * 1.5707963267948966);
        const double sn = std::sin(q * 1.5707963267948966);
        const double sign = antiperiodic && q % 2 == 1 ? -1.0 : 1.0;
        const std::array<double, 3> at = {f.centre[0] * cs - f.centre[1] * sn,
                                          f.centre[0] * sn + f.centre[1] * cs, f.centre[2]};
        const std::array<double, 3> want = {sign * (f.b[0] * cs - f.b[1] * sn),
                                            sign * (f.b[0] * sn + f.b[1] * cs), sign * f.b[2]};
        const auto found = reference.find(key(at));
        ASSERT_NE(found, reference.end()) << at[0] << " " << at[1] << " " << at[2];
        for (int a = 0; a < 3; ++a) worst = std::max(worst, std::fabs(found->second[a] - want[a]));
      }
    }
    EXPECT_LT(worst, 1e-8 * largest);
  }
}

INSTANTIATE_TEST_SUITE_P(PeriodicProgram, TetrahedralSector,
                         testing::Values(SectorCase{1, false, false}, SectorCase{1, true, false},
                                         SectorCase{0, true, false}, SectorCase{0, false, false},
                                         SectorCase{1, false, true}, SectorCase{0, true, true},
                                         SectorCase{1, false, true, vxtest::HandCut::FaceTriangle},
                                         SectorCase{0, true, true, vxtest::HandCut::FaceTriangle}));

// The element current densities of a transient eddy-current run (A-V potentials) of the
// tetrahedral model with alternate magnets over `quarters` quarter turns, the quarter
// with its antiperiodic condition, on `processes` METIS domains or the hand cut into two
// meshes. The ring r 0.03 to 0.04 m of the magnet layers conducts (1e6 S/m, material 5,
// in place of the magnet there): it runs through both sector faces, so the electric
// scalar potential has unknowns at the faces' nodes, and the hand cut's second mesh holds
// conducting tetrahedra that touch the image face along one edge only. The magnets follow
// sin(2 pi t / 1 ms); two steps of 0.125 ms, the last one written.
std::vector<ElementField> run_conducting_sector(int quarters, int processes, bool handCut) {
  vxtest::TetraSector mesh = vxtest::tetra_sector(quarters, true, false);
  for (vxtest::TetraSector::Cell& cell : mesh.cells) {
    double x = 0.0, y = 0.0, z = 0.0;
    for (int id : cell.nodes) {
      x += mesh.points[id - 1].x / 4;
      y += mesh.points[id - 1].y / 4;
      z += mesh.points[id - 1].z / 4;
    }
    const double r = std::hypot(x, y);
    if (r > 0.03 && r < 0.04 && std::fabs(z) < 0.01) cell.material = 5;
  }
  std::string input = vxtest::periodic_input(
      quarters == 1 ? "2 1 0 0 0.0 0 1\n90\n" : "0 0 0 0 0.0 0 0\n",
      vxtest::tetra_sector_magnets, processes, true,
      vxtest::replaced(vxtest::tetra_sector_materials, "4 0 0\n", "5 0 0\n") +
          "5 0 0 1.0e6 1.0 1.0 0 0\n");
  input = vxtest::replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = vxtest::replaced(input, "\n0 0 0 0 0\n0 0 0 0 0 0\n", "\n2 0 0 0 0\n0 0 0 0 0 0\n");
  input = vxtest::replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n2 0.0 1.25e-4 1 0 0 0 0\n");
  input = vxtest::replaced(input, "\n1 1 1 3 0 1\n", "\n2 2 1 2 0 1\n");
  input = vxtest::replaced(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  input = vxtest::replaced(input, "\n1 0 1 0 0 0 0 0 0 0 0 0\n", "\n1 1 1 0 0 0 0 0 0 0 0 0\n");
  input = vxtest::replaced(input, "\n1.0 0 0 0 0 0 0\n0 0\n", "\n0 0 0 1.0 0 0 0\n0 1.0e-3\n");
  RunDirectory dir;
  std::vector<std::string> files = {"input", "pre_geom"};
  if (handCut) {
    input = vxtest::replaced(input, "\n2 0 2 0 1 0", "\n2 0 2 0 0 0");
    dir.Write("pre_geom", mesh.Text(0));
    dir.Write("rotor_mesh", mesh.Text(1));
    files.push_back("rotor_mesh");
  } else {
    dir.Write("pre_geom", mesh.Text());
  }
  dir.Write("input", input);
  if (processes > 1) dir.PrepareSiblings(processes, files);
  const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
  return element_fields(dir, processes, "current");
}

// The eddy currents of a conductor that crosses the antiperiodic sector faces are those
// of the whole model on one process and on every cut (2 to 4 METIS domains, the hand
// cut): the current density of every conducting element of the quarter equals that of
// the whole model's element at the same place. J does not depend on the gauge of the
// scalar potential, unlike V itself. On one domain the face nodes are tied within the
// mesh; on the cuts a domain may hold a face node only through elements touching the
// face there, and must still give it its antiperiodic sign.
TEST(PeriodicProgram, EddyCurrentsThroughAntiperiodicFacesAreTheWholeModelsOnAnyCut) {
  const auto key = [](const std::array<double, 3>& x) {
    return std::array<long long, 3>{std::llround(x[0] * 1e6), std::llround(x[1] * 1e6),
                                    std::llround(x[2] * 1e6)};
  };
  // The whole model's elements of the first quarter (centres at 0 < theta < 90 degrees).
  std::map<std::array<long long, 3>, std::array<double, 3>> reference;
  double largest = 0.0;
  for (const ElementField& f : run_conducting_sector(4, 1, false)) {
    const double j = std::sqrt(f.b[0] * f.b[0] + f.b[1] * f.b[1] + f.b[2] * f.b[2]);
    largest = std::max(largest, j);
    if (f.centre[0] > 0.0 && f.centre[1] > 0.0) reference[key(f.centre)] = f.b;
  }
  // 6 cells per quarter, 2 layers, 6 tetrahedra each.
  ASSERT_EQ(reference.size(), 72u);
  ASSERT_GT(largest, 1e5);
  struct Cut {
    int processes;
    bool handCut;
  };
  for (const Cut cut : {Cut{1, false}, Cut{2, false}, Cut{3, false}, Cut{4, false}, Cut{2, true}}) {
    SCOPED_TRACE(std::to_string(cut.processes) + (cut.handCut ? " meshes" : " METIS domains"));
    const std::vector<ElementField> sector =
        run_conducting_sector(1, cut.processes, cut.handCut);
    ASSERT_EQ(sector.size(), reference.size());
    double worst = 0.0;
    for (const ElementField& f : sector) {
      const auto found = reference.find(key(f.centre));
      ASSERT_NE(found, reference.end()) << f.centre[0] << " " << f.centre[1] << " " << f.centre[2];
      for (int a = 0; a < 3; ++a) worst = std::max(worst, std::fabs(found->second[a] - f.b[a]));
    }
    EXPECT_LT(worst, 1e-8 * largest);
  }
}

// The element fields of a run of input on the mesh file text over `processes` domains.
std::vector<ElementField> run_mesh(const std::string& input, const std::string& mesh,
                                   int processes) {
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", mesh);
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
  return element_fields(dir, processes);
}

// An element centre in micrometres, to find the element at a place.
std::array<long long, 3> centre_key(const std::array<double, 3>& x) {
  return {std::llround(x[0] * 1e6), std::llround(x[1] * 1e6), std::llround(x[2] * 1e6)};
}

// The element fields of a run of the ring model with a two-pole magnet (M = sin theta,
// radial) over `sectors` quarter turns on `processes` domains, cut by METIS or, with
// `blocks` one of "x", "y" and "z", into as many blocks along that axis.
std::vector<ElementField> run_two_pole_ring(int sectors, const std::string& cyclic, int processes,
                                            const std::string& blocks = "") {
  const std::string twoPoles = vxtest::replaced(vxtest::ring_magnet, "\n1 4 0\n", "\n1 2 0\n");
  std::string input = vxtest::replaced(
      vxtest::periodic_input(cyclic, twoPoles, processes, true),
      "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  if (!blocks.empty()) {
    const std::string n = std::to_string(processes);
    const std::string counts = blocks == "x" ? n + " 1 1" : blocks == "y" ? "1 " + n + " 1"
                                                                          : "1 1 " + n;
    input = vxtest::replaced(input, "\n2 0 " + n + " 0 1 0 0 0 0\n",
                             "\n2 0 " + n + " 0 2 0 " + counts + "\n");
  }
  return run_mesh(input, vxtest::ring_mesh(sectors).Text(), processes);
}

// The half of a two-pole ring with the antiperiodic condition of a half turn, whose two
// periodic faces (theta = 0 and 180 degrees) are each other's image: turned by 180
// degrees and negated, the flux density of every element is that of the whole ring's
// element there, on one mesh and on every cut of 2 to 4 domains. Every pair is found
// from both of its nodes and must get one image however the faces are cut. Blocks along
// x put the two faces into different domains, blocks along y both into one, blocks
// along z part of each face into every domain; METIS mixes these, and four blocks along
// x cut each face in two, whose shared nodes must take the same role in both domains.
TEST(PeriodicProgram, AHalfTurnAntiperiodicHalfRingGivesTheWholeRingOnAnyCut) {
  const auto key = centre_key;
  std::map<std::array<long long, 3>, std::array<double, 3>> whole;
  double largest = 0.0;
  for (const ElementField& f : run_two_pole_ring(4, "0 0 0 0 0.0 0 0\n", 1)) {
    whole[key(f.centre)] = f.b;
    largest = std::max(largest, std::sqrt(f.b[0] * f.b[0] + f.b[1] * f.b[1] + f.b[2] * f.b[2]));
  }
  ASSERT_EQ(whole.size(), 480u);
  ASSERT_GT(largest, 0.1);
  const struct {
    int processes;
    const char* blocks;  // empty: METIS
  } cuts[] = {{1, ""},  {2, "x"}, {2, "y"}, {2, "z"}, {2, ""},  {3, "x"}, {3, "y"},
              {3, "z"}, {3, ""},  {4, "x"}, {4, "y"}, {4, "z"}, {4, ""}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut.processes) + " processes, " +
                 (*cut.blocks ? std::string("blocks along ") + cut.blocks : "METIS"));
    const std::vector<ElementField> half =
        run_two_pole_ring(2, "2 1 0 0 0.0 0 1\n180\n", cut.processes, cut.blocks);
    ASSERT_EQ(half.size(), 240u);
    double worst = 0.0;
    for (const ElementField& f : half) {
      for (const double sign : {1.0, -1.0}) {
        const std::array<double, 3> at = {sign * f.centre[0], sign * f.centre[1], f.centre[2]};
        const auto found = whole.find(key(at));
        ASSERT_NE(found, whole.end()) << at[0] << " " << at[1] << " " << at[2];
        // A half turn maps (Bx, By, Bz) to (-Bx, -By, Bz); the antiperiodic copy negates it.
        const std::array<double, 3> want = {f.b[0], f.b[1], sign * f.b[2]};
        for (int a = 0; a < 3; ++a) worst = std::max(worst, std::fabs(found->second[a] - want[a]));
      }
    }
    EXPECT_LT(worst, 1e-8 * largest);
  }
}

// The element fields of a run of the quarter ring of `stacked` rings in z with the
// antiperiodic rotation by 90 degrees and the translation by the stack's height, on
// `processes` METIS domains.
std::vector<ElementField> run_ring_stack(int stacked, int processes) {
  const std::string cyclic =
      "2 1 0 0 0.0 0 2\n90\n1 0\n0 0 " + std::to_string(0.06 * stacked) + "\n";
  const std::string input = vxtest::replaced(
      vxtest::periodic_input(cyclic, vxtest::ring_magnet, processes, true),
      "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  return run_mesh(input, vxtest::ring_mesh(1, stacked).Text(), processes);
}

// Two conditions whose faces meet along edges: the antiperiodic rotation by 90 degrees
// ties the sector's side faces, a translation along z its top and bottom faces. The
// quarter of one ring, periodic in z with its height, gives the field of the quarter of
// two rings periodic with twice the height, in both rings, on one process and on two.
TEST(PeriodicProgram, ARotationAndATranslationTogetherGiveTheFieldOfTwoPeriods) {
  std::map<std::array<long long, 3>, std::array<double, 3>> twoRings;
  double largest = 0.0;
  for (const ElementField& f : run_ring_stack(2, 1)) {
    twoRings[centre_key(f.centre)] = f.b;
    largest = std::max(largest, std::sqrt(f.b[0] * f.b[0] + f.b[1] * f.b[1] + f.b[2] * f.b[2]));
  }
  ASSERT_EQ(twoRings.size(), 240u);
  ASSERT_GT(largest, 0.1);
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    const std::vector<ElementField> ring = run_ring_stack(1, processes);
    ASSERT_EQ(ring.size(), 120u);
    double worst = 0.0;
    for (const ElementField& f : ring) {
      for (const double dz : {0.0, 0.06}) {
        const auto found = twoRings.find(centre_key({f.centre[0], f.centre[1], f.centre[2] + dz}));
        ASSERT_NE(found, twoRings.end()) << f.centre[0] << " " << f.centre[1] << " " << f.centre[2];
        for (int a = 0; a < 3; ++a) worst = std::max(worst, std::fabs(found->second[a] - f.b[a]));
      }
    }
    EXPECT_LT(worst, 1e-8 * largest);
  }
}

}  // namespace
