#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// Periodic and antiperiodic sectors on every cut: whatever the cut, the element shape
// and the mesh, the field of a sector cut into domains is the field of the sector on one
// domain. bench/periodic_sector_sweep.py runs the same table at more mesh sizes and
// seeds and prints its worst figure.

namespace {

using vxtest::RunDirectory;

constexpr double pi = 3.141592653589793;

struct Point {
  double x, y, z;
};

// A mesh as nodes (ids 1 ..) and solids (code 304 or 308 with their node ids).
struct Mesh {
  std::vector<Point> nodes;
  std::vector<std::pair<int, std::vector<int>>> solids;
};

// The native mesh text of a mesh whose solids take their material from their centre.
std::string native_text(const Mesh& mesh, const std::function<int(const Point&)>& material) {
  std::string text = "GRID\n";
  char line[200];
  for (size_t k = 0; k < mesh.nodes.size(); ++k) {
    const Point& p = mesh.nodes[k];
    std::snprintf(line, sizeof line, "%zu %.17g %.17g %.17g\n", k + 1, p.x, p.y, p.z);
    text += line;
  }
  text += "      -1\nCONC\n";
  for (size_t e = 0; e < mesh.solids.size(); ++e) {
    const std::vector<int>& ids = mesh.solids[e].second;
    Point c = {0.0, 0.0, 0.0};
    for (int id : ids) {
      c.x += mesh.nodes[id - 1].x / ids.size();
      c.y += mesh.nodes[id - 1].y / ids.size();
      c.z += mesh.nodes[id - 1].z / ids.size();
    }
    text += std::to_string(e + 1) + " " + std::to_string(mesh.solids[e].first) + " " +
            std::to_string(material(c));
    for (int id : ids) text += " " + std::to_string(id);
    text += "\n";
  }
  return text + "      -1\n";
}

double degrees_of(const Point& c) {
  const double t = std::atan2(c.y, c.x) * 180.0 / pi;
  return t < 0.0 ? t + 360.0 : t;
}

// The sector model of `angle` degrees about the z axis: a ring magnet (radii 15 to 25 mm,
// z -10 to 10 mm, from 15 degrees over the angle less 30 degrees, or 60 degrees of a
// 120-degree sector; material 1 above z = 0 and 3 below, magnetised radially and
// axially in opposite senses), an iron block (4: radii 40 to 50 mm, z 0 to 20 mm, over
// the second quarter of the angle) and air (2), in radii up to 80 mm and z -30 to 30 mm.
double magnet_span(double angle) { return std::fabs(angle - 120.0) < 1e-9 ? 60.0 : angle - 30.0; }

int sector_material(const Point& c, double angle) {
  const double r = std::hypot(c.x, c.y);
  const double t = degrees_of(c);
  if (r > 0.015 && r < 0.025 && std::fabs(c.z) < 0.01 && t > 15.0 &&
      t < 15.0 + magnet_span(angle)) {
    return c.z > 0.0 ? 1 : 3;
  }
  if (r > 0.04 && r < 0.05 && c.z > 0.0 && c.z < 0.02 && t > angle / 4 && t < angle / 2) return 4;
  return 2;
}

// The sector meshed by gmsh into tetrahedra of the largest size lc (m), its face at
// `angle` degrees the periodic image of its face at 0.
std::string gmsh_sector(double angle, double lc, const std::string& folder, bool axial = false) {
  const double a = angle * pi / 180.0;
  const double e = 1e-6;
  double box[4];  // x0, y0, x1, y1 of the image face
  if (std::fabs(angle - 180.0) < 1e-9) {
    box[0] = -0.081, box[1] = -e, box[2] = e, box[3] = e;
  } else {
    box[0] = std::min(0.08 * std::cos(a), 0.0) - e, box[1] = -e, box[2] = e;
    box[3] = 0.08 * std::sin(a) + e;
  }
  char geo[2400];
  std::snprintf(geo, sizeof geo,
                "SetFactory(\"OpenCASCADE\");\n"
                "alpha = %.17g*Pi/180;\n"
                "Cylinder(1) = {0,0,-0.03, 0,0,0.06, 0.08, alpha};\n"
                "Cylinder(2) = {0,0,-0.01, 0,0,0.02, 0.025, %.17g*Pi/180};\n"
                "Cylinder(3) = {0,0,-0.01, 0,0,0.02, 0.015, %.17g*Pi/180};\n"
                "BooleanDifference(4) = { Volume{2}; Delete; }{ Volume{3}; Delete; };\n"
                "Rotate {{0,0,1},{0,0,0}, 15*Pi/180} { Volume{4}; }\n"
                "Cylinder(5) = {0,0,0.0, 0,0,0.02, 0.05, alpha/4};\n"
                "Cylinder(6) = {0,0,0.0, 0,0,0.02, 0.04, alpha/4};\n"
                "BooleanDifference(7) = { Volume{5}; Delete; }{ Volume{6}; Delete; };\n"
                "Rotate {{0,0,1},{0,0,0}, alpha/4} { Volume{7}; }\n"
                "v() = BooleanFragments{ Volume{1}; Delete; }{ Volume{4,7}; Delete; };\n"
                "e = 1e-6;\n"
                "s0() = Surface In BoundingBox{-e, -e, -0.031, 0.081, e, 0.031};\n"
                "s1() = Surface In BoundingBox{%.17g, %.17g, -0.031, %.17g, %.17g, 0.031};\n"
                "Periodic Surface{s1()} = {s0()} Rotate {{0,0,1},{0,0,0}, alpha};\n"
                "%s"
                "Mesh.CharacteristicLengthMax = %.17g;\n"
                "Mesh.CharacteristicLengthMin = %.17g;\n"
                "Mesh.RandomSeed = 1;\n",
                angle, magnet_span(angle), magnet_span(angle), box[0], box[1], box[2], box[3],
                axial ? "t0() = Surface In BoundingBox{-0.081, -0.081, -0.031, 0.081, 0.081, -0.029};\n"
                        "t1() = Surface In BoundingBox{-0.081, -0.081, 0.029, 0.081, 0.081, 0.031};\n"
                        "Periodic Surface{t1()} = {t0()} Translate {0, 0, 0.06};\n"
                      : "",
                lc, lc / 3);
  vxtest::write_file(folder + "/sector.geo", geo);
  const std::string command = "gmsh -3 -format msh2 -o " + folder + "/sector.msh " + folder +
                              "/sector.geo > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "gmsh (Debian's package gmsh) failed: " << command;
    return "";
  }
  // Format 2.2: "$Nodes", the count, "id x y z" lines; "$Elements", the count, "id type
  // tag-count tags... nodes" lines, of which the tetrahedra (type 4) are the solids.
  std::istringstream in(vxtest::read_file(folder + "/sector.msh"));
  std::string word;
  std::map<int, Point> nodes;
  Mesh mesh;
  while (in >> word) {
    if (word == "$Nodes") {
      int n = 0;
      in >> n;
      for (int k = 0; k < n; ++k) {
        int id = 0;
        Point p{};
        in >> id >> p.x >> p.y >> p.z;
        nodes[id] = p;
      }
    } else if (word == "$Elements") {
      int n = 0;
      in >> n;
      std::string line;
      std::getline(in, line);
      for (int k = 0; k < n && std::getline(in, line); ++k) {
        std::istringstream fields(line);
        int id = 0, type = 0, tags = 0;
        fields >> id >> type >> tags;
        for (int t = 0, skip = 0; t < tags; ++t) fields >> skip;
        if (type != 4) continue;
        std::vector<int> corners(4);
        for (int& c : corners) fields >> c;
        mesh.solids.push_back({304, corners});
      }
    }
  }
  // The nodes renumbered 1 .. in id order (only those of the tetrahedra).
  std::set<int> used;
  for (const auto& solid : mesh.solids) used.insert(solid.second.begin(), solid.second.end());
  std::map<int, int> number;
  for (int id : used) {
    number[id] = static_cast<int>(mesh.nodes.size()) + 1;
    mesh.nodes.push_back(nodes.at(id));
  }
  for (auto& solid : mesh.solids) {
    for (int& id : solid.second) id = number.at(id);
  }
  return native_text(mesh, [angle](const Point& c) { return sector_material(c, angle); });
}

// A structured grid of (ni + 1) x (nj + 1) x (nk + 1) nodes at place(i, j, k): hexahedra,
// or each cell cut into the six tetrahedra around its diagonal from (i, j, k) to (i + 1,
// j + 1, k + 1), so that opposite faces of the grid are cut alike.
Mesh structured_mesh(int ni, int nj, int nk, const std::function<Point(int, int, int)>& place,
                     bool tetrahedra) {
  Mesh mesh;
  const auto id = [&](int i, int j, int k) { return 1 + i + (ni + 1) * (j + (nj + 1) * k); };
  for (int k = 0; k <= nk; ++k) {
    for (int j = 0; j <= nj; ++j) {
      for (int i = 0; i <= ni; ++i) mesh.nodes.push_back(place(i, j, k));
    }
  }
  const auto volume = [&mesh](const std::vector<int>& t) {
    const Point& o = mesh.nodes[t[0] - 1];
    double d[3][3];
    for (int r = 0; r < 3; ++r) {
      const Point& q = mesh.nodes[t[r + 1] - 1];
      d[r][0] = q.x - o.x, d[r][1] = q.y - o.y, d[r][2] = q.z - o.z;
    }
    return d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
           d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
           d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0]);
  };
  for (int k = 0; k < nk; ++k) {
    for (int j = 0; j < nj; ++j) {
      for (int i = 0; i < ni; ++i) {
        if (!tetrahedra) {
          mesh.solids.push_back(
              {308,
               {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
                id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)}});
          continue;
        }
        std::array<int, 3> axes = {0, 1, 2};
        do {
          std::array<int, 3> at = {i, j, k};
          std::vector<int> t = {id(i, j, k)};
          for (const int axis : axes) {
            ++at[static_cast<size_t>(axis)];
            t.push_back(id(at[0], at[1], at[2]));
          }
          if (volume(t) < 0.0) std::swap(t[1], t[2]);
          mesh.solids.push_back({304, t});
        } while (std::next_permutation(axes.begin(), axes.end()));
      }
    }
  }
  return mesh;
}

// A structured ring sector of hexahedra (or tetrahedra) from `turned` degrees over
// `angle`: radii 10 to 80 mm in 7 cells, `cells` cells over the angle, z from -height to
// height in `layers`.
Mesh hexahedral_ring(double angle, int cells, double turned, double height, int layers,
                     bool tetrahedra = false) {
  const int ni = 7, nj = cells, nk = layers;
  return structured_mesh(
      ni, nj, nk,
      [=](int i, int j, int k) {
        const double r = 0.01 + 0.07 * i / ni;
        const double t = (turned + angle * j / nj) * pi / 180.0;
        return Point{r * std::cos(t), r * std::sin(t), -height + 2 * height * k / nk};
      },
      tetrahedra);
}

// The cards of a linear magnetostatic run of "pre_geom" with the periodic conditions of
// `cyclic` (the CYCLIC card and what follows it up to the materials), the mesh card
// `meshCard`, NODE_ORDER `nodeOrder`, the flux density of the elements to "magnetic"
// with fifteen decimals, DISTANCE_JUDGE `distance` (m), the materials 1 to 4 (4 of
// relative permeability 100) and `magnets` (the sources). With reducedAir the air (2) is
// of the reduced potential, which the COILs of the sources drive, and REGULARIZATION is 1.
std::string periodic_input(const std::string& cyclic, const std::string& meshCard,
                           const std::string& distance, const std::string& magnets,
                           int nodeOrder = 1, bool reducedAir = false) {
  return "* a periodic model\nr9.0 0\n1 1\n1 1 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0\n" +
         std::string(reducedAir ? "0 1 0 0 0 0\n" : "0 0 0 0 0 0\n") +
         std::to_string(nodeOrder) +
         " 1 0 0 0 0 1\n1e-12 1.2 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n"
         "0 0 0 0\n1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n" +
         meshCard +
         "\n2 1 1 0 0 2 0 0 0\n1 0 1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
         "0 0.0 0\nCOORDINATE 1\n1 2 0 0 0 0 0 0\n1 0 0\n0 0 1\n0\n" +
         distance + "\n0\n0\n0\n" + cyclic + "4 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 " +
         (reducedAir ? "1" : "0") +
         " 0 0.0 1.0 1.0 0 0\n3 0 0 0.0 1.0 1.0 0 0\n"
         "4 0 0 0.0 100.0 1.0 0 0\nSOURCE\n" +
         magnets + "END\n1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
}

// The same with the one rotational condition of `angle` degrees (symmetricity 0
// periodic, 1 antiperiodic).
std::string sector_input(double angle, int symmetricity, const std::string& meshCard,
                         const std::string& distance, const std::string& magnets) {
  char cyclic[80];
  std::snprintf(cyclic, sizeof cyclic, "2 %d 0 0 0.0 0 1\n%.17g\n", symmetricity, angle);
  return periodic_input(cyclic, meshCard, distance, magnets);
}

const char* const sector_magnets = "MAGNET 1 1 2 0\n1 1 1.0 0 0.5\n3 1 -1.0 0 -0.5\n";

// The mesh card and the process count of a cut: "1" one domain, "x3" three blocks
// along x (likewise y, z), "m4" METIS into four.
std::pair<std::string, int> mesh_card(const std::string& cut) {
  if (cut == "1") return {"2 0 1 0 0 0 0 0 0", 1};
  const int n = cut[1] - '0';
  if (cut[0] == 'm') return {"2 0 " + std::to_string(n) + " 0 1 0 0 0 0", n};
  const std::string counts = cut[0] == 'x'   ? std::to_string(n) + " 1 1"
                             : cut[0] == 'y' ? "1 " + std::to_string(n) + " 1"
                                             : "1 1 " + std::to_string(n);
  return {"2 0 " + std::to_string(n) + " 0 2 0 " + counts, n};
}

using Key = std::array<long long, 3>;
Key key_of(const Point& c) {
  return {std::llround(c.x * 1e7), std::llround(c.y * 1e7), std::llround(c.z * 1e7)};
}

// An element's centre and flux density; a run's elements by their centres (to 0.1 um).
struct ElementB {
  Point centre;
  std::array<double, 3> b;
};
using Fields = std::map<Key, ElementB>;

// The flux density of every element that a run wrote, over all its processes, by the
// element's centre (from "post_geom").
Fields element_fields(const RunDirectory& dir, int processes) {
  Fields fields;
  for (int p = 0; p < processes; ++p) {
    std::istringstream geometry(dir.Read("post_geom", p));
    std::string line;
    std::getline(geometry, line);
    std::map<int, Point> nodes;
    while (std::getline(geometry, line) && line.rfind("CONC", 0) != 0) {
      std::istringstream row(line);
      int id = 0;
      Point x{};
      if (row >> id >> x.x >> x.y >> x.z) nodes[id] = x;
    }
    std::map<int, std::array<double, 3>> b;
    for (const auto& row : vxtest::noryx_block_lines(dir.Read("magnetic", p), "EVAL")) {
      if (row.first > 0 && row.second.size() >= 3) {
        b[row.first] = {row.second[0], row.second[1], row.second[2]};
      }
    }
    for (int element = 0, type = 0, material = 0; geometry >> element && element != -1;) {
      geometry >> type >> material;
      Point c = {0.0, 0.0, 0.0};
      const int count = type % 100;
      for (int k = 0; k < count; ++k) {
        int id = 0;
        geometry >> id;
        c.x += nodes.at(id).x / count;
        c.y += nodes.at(id).y / count;
        c.z += nodes.at(id).z / count;
      }
      fields[key_of(c)] = {c, b.count(element) ? b.at(element) : std::array<double, 3>{}};
    }
  }
  return fields;
}

struct SectorRun {
  int exitCode = -1;
  Fields fields;
};

SectorRun run_sector(const std::string& mesh, const std::string& input, int processes) {
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", mesh);
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  SectorRun run;
  run.exitCode = vxtest::run_program(dir.Dir(), processes, {}).exitCode;
  if (run.exitCode == 0) run.fields = element_fields(dir, processes);
  return run;
}

double largest_magnitude(const Fields& fields) {
  double largest = 0.0;
  for (const auto& [key, element] : fields) {
    const std::array<double, 3>& b = element.b;
    largest = std::max(largest, std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
  }
  return largest;
}

// The largest component difference of two runs' element fields over `scale`; infinite
// when their elements differ.
double worst_difference(const Fields& a, const Fields& b, double scale) {
  if (a.size() != b.size()) return INFINITY;
  double worst = 0.0;
  for (const auto& [key, element] : a) {
    const auto found = b.find(key);
    if (found == b.end()) return INFINITY;
    for (int k = 0; k < 3; ++k) {
      worst = std::max(worst, std::fabs(found->second.b[k] - element.b[k]));
    }
  }
  return worst / scale;
}

// Runs `mesh` on one domain and on every cut of `cuts` (input(cut) the input of each):
// every run ends with exit code 0, the one-domain field's largest |B| is above `least`,
// and every cut gives the flux density of every element of the one-domain run to 1e-8
// of that largest |B|.
void expect_every_cut_gives_the_one_domain_field(
    const std::string& mesh, const std::function<std::string(const std::string&)>& input,
    const std::vector<std::string>& cuts, double least) {
  const SectorRun one = run_sector(mesh, input("1"), 1);
  ASSERT_EQ(one.exitCode, 0);
  const double largest = largest_magnitude(one.fields);
  ASSERT_GT(largest, least);
  for (const std::string& cut : cuts) {
    const SectorRun run = run_sector(mesh, input(cut), mesh_card(cut).second);
    EXPECT_EQ(run.exitCode, 0) << "cut " << cut;
    const double worst = worst_difference(one.fields, run.fields, largest);
    EXPECT_LT(worst, 1e-8) << "cut " << cut << ": " << worst << " of the largest |B|";
  }
}

// Runs `mesh` with `input` on the processes of `cut`: the run stops with exit code 1
// and "stderr" holds `reason`.
void expect_refused(const std::string& mesh, const std::string& input, const std::string& cut,
                    const std::string& reason) {
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", mesh);
  const int processes = mesh_card(cut).second;
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  EXPECT_EQ(vxtest::run_program(dir.Dir(), processes, {}).exitCode, 1) << "cut " << cut;
  const std::string stderrText = dir.Read("stderr");
  EXPECT_NE(stderrText.find(reason), std::string::npos) << "cut " << cut << ":\n" << stderrText;
}

// One row of the table: a sector's angle, its elements (gmsh's tetrahedra at a mesh size,
// or the structured hexahedral ring when `lc` is 0) and its condition.
struct SectorCase {
  double angle;
  double lc;
  int symmetricity;
};

std::vector<SectorCase> sector_cases() {
  std::vector<SectorCase> cases;
  for (const double angle : {90.0, 120.0, 180.0}) {
    for (const double lc : {0.02, 0.011}) {
      for (const int symmetricity : {0, 1}) cases.push_back({angle, lc, symmetricity});
    }
    // The hexahedral sectors, which agreed before, as the table's control: the half turn
    // both ways, the others one way each.
    if (angle == 180.0) {
      cases.push_back({angle, 0.0, 0});
      cases.push_back({angle, 0.0, 1});
    } else {
      cases.push_back({angle, 0.0, angle == 90.0 ? 1 : 0});
    }
  }
  return cases;
}

std::string sector_case_name(const SectorCase& c) {
  char name[80];
  if (c.lc > 0.0) {
    std::snprintf(name, sizeof name, "Tetrahedra%gDegLc%gMm", c.angle, c.lc * 1000.0);
  } else {
    std::snprintf(name, sizeof name, "Hexahedra%gDeg", c.angle);
  }
  std::string text = std::string(name) + (c.symmetricity ? "Antiperiodic" : "Periodic");
  text.erase(std::remove(text.begin(), text.end(), '.'), text.end());
  return text;
}

class PeriodicSectorSweep : public ::testing::TestWithParam<SectorCase> {};

// The table: gmsh's tetrahedral sectors of 90, 120 and 180 degrees at two mesh sizes
// (about 1,100 to 2,800 tetrahedra), each periodic and antiperiodic, and structured
// hexahedral ring sectors of the same angles (252 hexahedra), on one domain and on every
// block cut of 2, 3 and 4 domains along x, y and z and METIS 2, 3 and 4: every cut run
// ends with exit code 0 and gives the flux density of every element of the one-domain
// run to 1e-8 of its largest |B|. The cuts put the domain boundaries along and across
// the periodic faces in every way the meshes allow: elements that touch a face along an
// edge or at a node only in another domain than the face's own elements, a face's nodes
// and its image's in different domains, the two faces of the half turn in one domain or
// in two. (Before the domains paired the items of their faces that they hold through
// facets of the cut only, 12 of the 144 tetrahedral cut runs were 7e-4 to 1.3e-2 of the
// largest |B| off or stopped unconverged with exit code 1.)
TEST_P(PeriodicSectorSweep, EveryCutGivesTheOneDomainField) {
  const SectorCase c = GetParam();
  RunDirectory gmsh;
  const std::string mesh =
      c.lc > 0.0 ? gmsh_sector(c.angle, c.lc, gmsh.Root())
                 : native_text(hexahedral_ring(c.angle, 6, 0.0, 0.03, 6),
                               [&c](const Point& x) { return sector_material(x, c.angle); });
  ASSERT_FALSE(mesh.empty()) << sector_case_name(c);
  const auto input = [&c](const std::string& cut) {
    return sector_input(c.angle, c.symmetricity, mesh_card(cut).first, "1.0e-6", sector_magnets);
  };
  expect_every_cut_gives_the_one_domain_field(
      mesh, input, {"x2", "y2", "z2", "x3", "y3", "z3", "x4", "y4", "z4", "m2", "m3", "m4"}, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Sectors, PeriodicSectorSweep, ::testing::ValuesIn(sector_cases()),
                         [](const ::testing::TestParamInfo<SectorCase>& info) {
                           return sector_case_name(info.param);
                         });

// The half model of a two-pole rotor: a ring of hexahedra (radii 10 to 80 mm, z -10 to
// 10 mm, 12 cells over the half turn) from `turned` degrees, with a magnet (radii 15 to
// 25 mm, from 15 to 165 degrees of the half, material 1, magnetised across the half
// towards its middle) and an iron block (4: radii 40 to 50 mm, 45 to 90 degrees).
std::string half_turn_mesh(double turned) {
  return native_text(hexahedral_ring(180.0, 12, turned, 0.01, 2), [turned](const Point& c) {
    const double r = std::hypot(c.x, c.y);
    double t = degrees_of(c) - turned;
    t -= 360.0 * std::floor(t / 360.0);
    if (r > 0.015 && r < 0.025 && t > 15.0 && t < 165.0) return 1;
    if (r > 0.04 && r < 0.05 && t > 45.0 && t < 90.0) return 4;
    return 2;
  });
}

std::string half_turn_magnet(double turned) {
  const double t = (turned + 90.0) * pi / 180.0;
  char text[120];
  std::snprintf(text, sizeof text, "MAGNET 1 1 1 0\n1 0 %.17g %.17g 0.0\n", std::cos(t),
                std::sin(t));
  return text;
}

// A half turn whose faces lie at any angle, cut so that its two faces lie in different
// domains (two and three blocks along x: the faces at each angle here lie on both sides
// of the middle cut) and by METIS, periodic and antiperiodic, at DISTANCE_JUDGE 1e-4 m:
// every run gives the one-domain field to 1e-8 of the largest |B|, and the one-domain
// field is that of the model with its faces at 0 and 180 degrees, turned. Each pair of
// face nodes is the other's image; which of the two is the image follows from the face it
// lies on, the same for every node of a face and in every domain. Near 147.3 and 327.3
// degrees the faces are perpendicular to the direction at 1 radian from x along which the
// roles were once decided: at 147.5 and 327.45 degrees the nodes of a face within 14 mm
// of the axis lay within DISTANCE_JUDGE of that perpendicular and took the role opposite
// to that of its outer nodes (0.02 and 0.34 of the largest |B| off on three blocks and
// METIS 2).
TEST(PeriodicSweep, AHalfTurnAtAnyAngleGivesTheOneDomainFieldOnCutsBetweenItsFaces) {
  for (const int symmetricity : {0, 1}) {
    const auto input = [symmetricity](double turned, const std::string& cut) {
      return sector_input(180.0, symmetricity, mesh_card(cut).first, "1.0e-4",
                          half_turn_magnet(turned));
    };
    const SectorRun still = run_sector(half_turn_mesh(0.0), input(0.0, "1"), 1);
    ASSERT_EQ(still.exitCode, 0);
    const double largest = largest_magnitude(still.fields);
    ASSERT_GT(largest, 0.1);
    for (const double turned : {147.3, 147.5, 327.3, 327.45, 30.0}) {
      const std::string condition =
          std::to_string(turned) + " degrees, " + (symmetricity ? "antiperiodic" : "periodic");
      const std::string mesh = half_turn_mesh(turned);
      const SectorRun one = run_sector(mesh, input(turned, "1"), 1);
      ASSERT_EQ(one.exitCode, 0) << condition;
      // The model at rest turned by `turned` degrees, field and all.
      Fields turnedStill;
      const double c = std::cos(turned * pi / 180.0), s = std::sin(turned * pi / 180.0);
      for (const auto& [key, element] : still.fields) {
        const Point& p = element.centre;
        const std::array<double, 3>& b = element.b;
        const Point at = {c * p.x - s * p.y, s * p.x + c * p.y, p.z};
        turnedStill[key_of(at)] = {at, {c * b[0] - s * b[1], s * b[0] + c * b[1], b[2]}};
      }
      EXPECT_LT(worst_difference(turnedStill, one.fields, largest), 1e-8) << condition;
      for (const std::string cut : {"x2", "x3", "m2"}) {
        const SectorRun run = run_sector(mesh, input(turned, cut), mesh_card(cut).second);
        EXPECT_EQ(run.exitCode, 0) << condition << ", cut " << cut;
        const double worst = worst_difference(one.fields, run.fields, largest);
        EXPECT_LT(worst, 1e-8) << condition << ", cut " << cut << ": " << worst
                               << " of the largest |B|";
      }
    }
  }
}

// One periodic condition of a model: its kind (1 translational, 2 rotational), its
// symmetricity (0 periodic, 1 antiperiodic) and its parameter card.
struct Condition {
  int kind;
  int symmetricity;
  std::string parameters;
};

std::string cyclic_cards(const std::vector<Condition>& conditions) {
  std::string text;
  for (size_t k = 0; k < conditions.size(); ++k) {
    const Condition& c = conditions[k];
    text += std::to_string(c.kind) + " " + std::to_string(c.symmetricity);
    text += k == 0 ? " 0 0 0.0 0 " + std::to_string(conditions.size()) + "\n" : "\n";
    text += c.parameters + "\n";
  }
  return text;
}

// The box of 60 x 50 x 40 mm in cells of 10 mm (`copies` boxes along y), the materials
// repeating with the box: a magnet (1) in the corner where the faces x = 0, y = 0 and
// z = 0 meet, another (3) and an iron block (4) off the middle, air (2) around them.
// With `apart`, every node on the faces x = 60, y = 50 and z = 40 mm lies up to 20 um
// off its place, as if those faces were meshed apart from their images.
std::string box_mesh(bool tetrahedra, int copies, bool apart) {
  const int ni = 6, nj = 5 * copies, nk = 4;
  const Mesh mesh = structured_mesh(
      ni, nj, nk,
      [=](int i, int j, int k) {
        Point p = {0.01 * i, 0.01 * j, 0.01 * k};
        if (apart && (i == ni || j == nj || k == nk)) {
          const double seed = 12.9898 * i + 78.233 * j + 37.719 * k;
          p.x += 2e-5 * std::sin(seed);
          p.y += 2e-5 * std::sin(1.7 * seed + 1.0);
          p.z += 2e-5 * std::sin(2.3 * seed + 2.0);
        }
        return p;
      },
      tetrahedra);
  return native_text(mesh, [](const Point& c) {
    const double y = c.y - 0.05 * std::floor(c.y / 0.05);
    if (c.x < 0.02 && y < 0.02 && c.z < 0.02) return 1;
    if (c.x > 0.03 && y > 0.03 && c.z > 0.01) return 3;
    if (c.x > 0.04 && y < 0.02 && c.z > 0.02) return 4;
    return 2;
  });
}

const char* const box_magnets = "MAGNET 1 1 2 0\n1 0 0.3 0.2 1.0\n3 0 -0.5 0.4 -0.2\n";

// A model of two or three periodic conditions and the cuts it is run on.
struct ChainModel {
  std::string name;
  std::string mesh;
  std::vector<Condition> conditions;
  std::string magnets;
  std::string distance;
  int nodeOrder;
  std::vector<std::string> cuts;
};

const std::vector<std::string> every_cut = {"x2", "y2", "z2", "x3", "y3", "z3",
                                            "x4", "y4", "z4", "m2", "m3", "m4"};

ChainModel chain_model(int k) {
  const Condition x = {1, 0, "0.06 0 0"}, y = {1, 0, "0 0.05 0"}, z = {1, 0, "0 0 0.04"};
  const auto anti = [](Condition c) {
    c.symmetricity = 1;
    return c;
  };
  const auto sector = [](bool tetrahedra) {
    return native_text(hexahedral_ring(90.0, 6, 0.0, 0.03, 6, tetrahedra),
                       [](const Point& c) { return sector_material(c, 90.0); });
  };
  const Condition turn = {2, 0, "90"}, axial = {1, 0, "0 0 0.06"};
  switch (k) {
    case 0:
      return {"box_periodic_x_y_hexahedra",
              box_mesh(false, 1, false),
              {x, y},
              box_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 1:
      return {"box_antiperiodic_x_periodic_y_hexahedra",
              box_mesh(false, 1, false),
              {anti(x), y},
              box_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 2:
      return {"box_periodic_x_y_z_tetrahedra",
              box_mesh(true, 1, false),
              {x, y, z},
              box_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 3:
      return {"box_antiperiodic_x_z_periodic_y_tetrahedra",
              box_mesh(true, 1, false),
              {anti(x), y, anti(z)},
              box_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 4:
      return {"sector_periodic_turn_and_z_hexahedra",
              sector(false),
              {turn, axial},
              sector_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 5:
      return {"sector_antiperiodic_turn_and_z_hexahedra",
              sector(false),
              {anti(turn), anti(axial)},
              sector_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 6:
      return {"sector_antiperiodic_turn_periodic_z_tetrahedra",
              sector(true),
              {anti(turn), axial},
              sector_magnets,
              "1.0e-6",
              1,
              every_cut};
    case 7:
      return {"box_antiperiodic_x_y_second_order_tetrahedra",
              box_mesh(true, 1, false),
              {anti(x), anti(y)},
              box_magnets,
              "1.0e-6",
              2,
              {"x2", "y3", "z2", "m3", "m4"}};
    default:
      return {"box_faces_meshed_apart_antiperiodic_y_hexahedra",
              box_mesh(false, 1, true),
              {x, anti(y), z},
              box_magnets,
              "1.0e-4",
              1,
              {"x2", "y2", "z3", "x4", "m2", "m4"}};
  }
}

constexpr int chain_model_count = 9;

class PeriodicChainSweep : public ::testing::TestWithParam<int> {};

// Models of two and three periodic conditions, whose faces meet along lines (and at
// corners) where an item has a chain of images, 4 copies for two translations and 8 for
// three, with the sign the product of the conditions' signs: boxes with two and three
// translations, periodic and antiperiodic, and a sector of 90 degrees with an axial
// translation, of hexahedra, tetrahedra and 10-node tetrahedra, and a box whose image
// faces lie within DISTANCE_JUDGE of their places only. Each on one domain and on block
// cuts along x, y and z and METIS cuts: every cut ends with exit code 0 and gives the
// flux density of every element of the one-domain run to 1e-8 of its largest |B|.
// (Before every copy of a chain shared one unknown with one sign whatever the cut, a
// box of two translations was 8.9e-3 of the largest |B| off on two blocks along x and
// on METIS 2, and did not converge on METIS 4.)
TEST_P(PeriodicChainSweep, EveryCutGivesTheOneDomainField) {
  const ChainModel model = chain_model(GetParam());
  const auto input = [&model](const std::string& cut) {
    return periodic_input(cyclic_cards(model.conditions), mesh_card(cut).first, model.distance,
                          model.magnets, model.nodeOrder);
  };
  expect_every_cut_gives_the_one_domain_field(model.mesh, input, model.cuts, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Models, PeriodicChainSweep, ::testing::Range(0, chain_model_count),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return chain_model(info.param).name;
                         });

// The box of an antiperiodic x and a periodic y condition on one domain is the first
// half of the box twice as long along y with the period doubled: the one-domain field,
// which every cut gives, is the field of the periodic problem.
TEST(PeriodicChains, TheOneDomainFieldIsThatOfTheDoubledPeriod) {
  const std::vector<Condition> conditions = {{1, 1, "0.06 0 0"}, {1, 0, "0 0.05 0"}};
  const std::vector<Condition> doubled = {{1, 1, "0.06 0 0"}, {1, 0, "0 0.1 0"}};
  const std::string card = mesh_card("1").first;
  const SectorRun one =
      run_sector(box_mesh(false, 1, false),
                 periodic_input(cyclic_cards(conditions), card, "1.0e-6", box_magnets), 1);
  const SectorRun two =
      run_sector(box_mesh(false, 2, false),
                 periodic_input(cyclic_cards(doubled), card, "1.0e-6", box_magnets), 1);
  ASSERT_EQ(one.exitCode, 0);
  ASSERT_EQ(two.exitCode, 0);
  const double largest = largest_magnitude(one.fields);
  ASSERT_GT(largest, 0.1);
  Fields half;
  for (const auto& [key, element] : two.fields) {
    if (element.centre.y < 0.05) half[key] = element;
  }
  EXPECT_LT(worst_difference(one.fields, half, largest), 1e-8);
}

// The box of 60 x 50 x 40 mm in cells of 10 mm with its materials moved by `shift`
// (m) along z, periodically over the 40 mm: unmoved, a magnet (1) lies on the face z =
// 0 and an iron block (4) on the face z = 40 mm, each against the reduced-potential air
// (2) of the other face; a second magnet (3) lies off the faces.
std::string box_on_faces(double shift) {
  const Mesh mesh = structured_mesh(
      6, 5, 4, [](int i, int j, int k) { return Point{0.01 * i, 0.01 * j, 0.01 * k}; }, false);
  return native_text(mesh, [shift](const Point& c) {
    const double z = c.z - shift - 0.04 * std::floor((c.z - shift) / 0.04);
    if (z < 0.01 && c.x > 0.01 && c.x < 0.03 && c.y > 0.01 && c.y < 0.03) return 1;
    if (z > 0.03 && c.x > 0.04 && c.y > 0.01 && c.y < 0.04) return 4;
    if (z > 0.01 && z < 0.03 && c.x < 0.01 && c.y > 0.03) return 3;
    return 2;
  });
}

// A coil-driven model, its periodic conditions and sources, and the cuts it is run on.
struct CoilModel {
  std::string name;
  std::function<std::string(const std::string& folder)> mesh;
  std::vector<Condition> conditions;
  std::string sources;
  std::vector<std::string> cuts;
};

const char* const axis_line = "COIL 2 1 1 0 0 1\nLINE 2000.0\n0 0 0 0 0 1\nEND\n";

CoilModel coil_model(int k) {
  const Condition turn90 = {2, 0, "90"}, axial = {1, 0, "0 0 0.06"};
  const Condition z = {1, 0, "0 0 0.04"};
  const auto sector = [](double angle, bool periodicZ) {
    return [=](const std::string& folder) { return gmsh_sector(angle, 0.02, folder, periodicZ); };
  };
  switch (k) {
    case 0:
      return {"sector_turn_and_z_line_on_axis_magnets_iron",
              sector(90.0, true),
              {turn90, axial},
              std::string(sector_magnets) + axis_line,
              {"x2", "y2", "z2", "x3", "z4", "m2", "m3", "m4"}};
    case 1:
      return {"sector_turn_and_z_antiperiodic_line_on_axis_iron",
              sector(90.0, true),
              {turn90, {1, 1, "0 0 0.06"}},
              axis_line,
              {}};
    case 2:
      return {"sector_turn_loop_iron",
              sector(90.0, false),
              {turn90},
              "COIL 2 1 1 0 0 1\nLOOP 500 0.06 0.015 0 0\nEND\n",
              {"x2", "y3", "z2", "m2", "m3", "m4"}};
    case 4:
      return {"box_z_line_magnet_and_iron_on_the_periodic_faces",
              [](const std::string&) { return box_on_faces(0.0); },
              {z},
              std::string(box_magnets) + "COIL 2 1 1 0 0 1\nLINE 1000.0\n0.03 0.02 0 0 0 1\nEND\n",
              {"x2", "z2", "z3", "m2", "m3", "m4"}};
    default:
      return {"box_z_line_magnets_iron",
              [](const std::string&) {
                const Mesh mesh = structured_mesh(
                    6, 5, 4, [](int i, int j, int k) { return Point{0.01 * i, 0.01 * j, 0.01 * k}; },
                    false);
                // The magnets and the iron lie off the periodic faces z = 0 and 40 mm.
                return native_text(mesh, [](const Point& c) {
                  if (c.z < 0.01 || c.z > 0.03) return 2;
                  if (c.x < 0.02 && c.y < 0.02) return 1;
                  if (c.x > 0.04 && c.y > 0.03) return 3;
                  if (c.x > 0.04 && c.y < 0.02) return 4;
                  return 2;
                });
              },
              {z},
              std::string(box_magnets) + "COIL 2 1 1 0 0 1\nLINE 1000.0\n0.03 0.02 0 0 0 1\nEND\n",
              {"x2", "y2", "z2", "x3", "z4", "m2", "m3", "m4"}};
  }
}

constexpr int coil_model_count = 5;

class PeriodicCoilSweep : public ::testing::TestWithParam<int> {};

// Models driven by coils (a line current on the meshed axis of a sector with an axial
// period, a loop about the axis of a sector, a line current through a box with an axial
// period), with and without magnets, of one and two conditions: each on one domain and
// on block and METIS cuts ends with exit code 0 and gives the flux density of every
// element of the one-domain run to 1e-8 of its largest |B|. (Before the chains of images
// signed the unknowns of each kind of potentials alone, every cut of a coil-driven model
// of two conditions stopped on an internal check.) The antiperiodic axial condition,
// whose field the line current does not meet, is refused on one domain and on a cut.
TEST_P(PeriodicCoilSweep, EveryCutGivesTheOneDomainFieldOrTheRefusal) {
  const CoilModel model = coil_model(GetParam());
  RunDirectory folder;
  const std::string mesh = model.mesh(folder.Root());
  ASSERT_FALSE(mesh.empty());
  const auto input = [&model](const std::string& cut) {
    return periodic_input(cyclic_cards(model.conditions), mesh_card(cut).first, "1.0e-6",
                          model.sources, 1, true);
  };
  if (model.cuts.empty()) {
    for (const std::string cut : {"1", "m2"}) {
      expect_refused(mesh, input(cut), cut,
                     "The field of COIL SERIES_NO 2 (with the 1 coil(s) of TIME_ID 1) does not "
                     "repeat under periodic condition 2 (CYCLIC 1, SYMMETRICITY 1)");
    }
    return;
  }
  expect_every_cut_gives_the_one_domain_field(mesh, input, model.cuts, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Models, PeriodicCoilSweep, ::testing::Range(0, coil_model_count),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return coil_model(info.param).name;
                         });

// A periodic face between a total-potential material and the reduced-potential air of
// its image face is an interface of the reduced region, across which the potential
// jumps by the coil's source potential, wherever the cut puts the two faces: on one
// domain the box whose magnet and iron lie on the periodic faces gives the field of the
// box whose window along the period is moved by 20 mm (the same cells and materials,
// none on the faces), element by element. (Before, a face and its image in one domain
// were not taken as an interface: one domain and METIS 2 were 1.2e-2 of the largest
// |B| off, two blocks along z and METIS 3 right.)
TEST(PeriodicCoilSweep, MaterialsOnThePeriodicFacesGiveTheFieldOfTheMovedWindow) {
  const std::string input = periodic_input(
      cyclic_cards({{1, 0, "0 0 0.04"}}), mesh_card("1").first, "1.0e-6",
      std::string(box_magnets) + "COIL 2 1 1 0 0 1\nLINE 1000.0\n0.03 0.02 0 0 0 1\nEND\n", 1,
      true);
  const SectorRun onFaces = run_sector(box_on_faces(0.0), input, 1);
  const SectorRun moved = run_sector(box_on_faces(0.02), input, 1);
  ASSERT_EQ(onFaces.exitCode, 0);
  ASSERT_EQ(moved.exitCode, 0);
  Fields back;
  for (const auto& [key, element] : moved.fields) {
    Point c = element.centre;
    c.z = c.z < 0.02 ? c.z + 0.02 : c.z - 0.02;
    back[key_of(c)] = {c, element.b};
  }
  const double largest = largest_magnitude(onFaces.fields);
  ASSERT_GT(largest, 0.1);
  EXPECT_LT(worst_difference(onFaces.fields, back, largest), 1e-8);
}

std::string ring_sector_with_bore(double angle, int cells, double height, int layers);

// Coil-driven models that have no periodic solution are refused once their meshes are
// made, on one domain and on a cut alike, with the reason: a rectangular coil in a box
// with a translation (its field does not repeat along it), a loop in a sector with an
// axial translation, and a sector of a ring with its bore left out of the mesh and a loop
// about the bore, whose Bn = 0 surface closes through the periodic faces into the
// holed surface of the whole turn. (Before, the first two ran and gave fields that
// depended on the cut, 1.4e-3 of the largest |B| apart, and so did the holed sector, by
// 4 to 6 %, which also differed with the sector's angle.) A line current through nodes
// of one periodic face, with no image on the other, is refused too: the nodes on it are
// passed over, the others still see its field unrepeated.
TEST(PeriodicCoilRefusals, ModelsWithoutAPeriodicSolutionAreRefusedOnEveryCut) {
  const std::string rect =
      "COIL 2 1 1 0 0 1\nRECT 500 0\n0.03 0.025 0.02 0.005 0.005 0.002 0.002 0.002\nEND\n";
  const std::string loop = "COIL 2 1 1 0 0 1\nLOOP 500 0.055 0.0 0 0\nEND\n";
  RunDirectory folder;
  struct Case {
    std::string name;
    std::string mesh;
    std::vector<Condition> conditions;
    std::string sources;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"box with a translation, rectangular coil",
       box_mesh(false, 1, false),
       {{1, 0, "0.06 0 0"}},
       std::string(box_magnets) + rect,
       "The field of COIL SERIES_NO 2 (with the 1 coil(s) of TIME_ID 1) does not repeat under "
       "periodic condition 1 (CYCLIC 1, SYMMETRICITY 0)"},
      {"sector with an axial translation, loop",
       gmsh_sector(90.0, 0.02, folder.Root(), true),
       {{2, 0, "90"}, {1, 0, "0 0 0.06"}},
       loop,
       "does not repeat under periodic condition 2 (CYCLIC 1, SYMMETRICITY 0)"},
      {"ring sector with its bore left out, loop about the bore",
       native_text(hexahedral_ring(45.0, 4, 0.0, 0.015, 3),
                   [](const Point& c) { return sector_material(c, 45.0); }),
       {{2, 0, "45"}},
       loop,
       "MAT_ID 4 is magnetic, COIL SERIES_NO 2 drives the model, and its Bn = 0 boundary holds "
       "a closed surface with 1 hole(s) through it"},
      {"ring sector with its bore meshed, one line current on one periodic face",
       ring_sector_with_bore(120.0, 6, 0.015, 3),
       {{2, 0, "120"}},
       std::string(sector_magnets) + "COIL 2 1 1 0 0 1\nLINE 1000.0\n0.04 0 0 0 0 1\nEND\n",
       "does not repeat under periodic condition 1 (CYCLIC 2, SYMMETRICITY 0)"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.mesh.empty()) << c.name;
    SCOPED_TRACE(c.name);
    for (const std::string cut : {"1", "m2"}) {
      expect_refused(c.mesh,
                     periodic_input(cyclic_cards(c.conditions), mesh_card(cut).first, "1.0e-6",
                                    c.sources, 1, true),
                     cut, c.reason);
    }
  }
}

// The ring sector of the refusals with its bore meshed to the axis: a prism of air per
// cell of the angle and layer between the axis and the ring's inner radius.
std::string ring_sector_with_bore(double angle, int cells, double height, int layers) {
  Mesh mesh = hexahedral_ring(angle, cells, 0.0, height, layers);
  const auto id = [cells](int j, int k) { return 1 + 8 * (j + (cells + 1) * k); };
  const int axis = static_cast<int>(mesh.nodes.size()) + 1;
  for (int k = 0; k <= layers; ++k) {
    mesh.nodes.push_back({0.0, 0.0, -height + 2 * height * k / layers});
  }
  for (int k = 0; k < layers; ++k) {
    for (int j = 0; j < cells; ++j) {
      mesh.solids.push_back({306,
                             {axis + k, id(j, k), id(j + 1, k), axis + k + 1, id(j, k + 1),
                              id(j + 1, k + 1)}});
    }
  }
  return native_text(mesh, [angle](const Point& c) { return sector_material(c, angle); });
}

// The holed ring sector (its Bn = 0 surface closes through the periodic faces into that
// of the whole turn, whose hole the loop's current links) is refused with the same
// message, naming where a path round the hole runs, on one domain and on cuts; with its
// bore meshed the same sector runs and gives the one-domain field on every cut.
TEST(PeriodicCoilRefusals, AHoledSectorIsRefusedAlikeOnEveryCutAndRunsWithItsBoreMeshed) {
  const std::string loop = "COIL 2 1 1 0 0 1\nLOOP 500 0.055 0.0 0 0\nEND\n";
  const auto input = [&loop](const std::string& cut) {
    return periodic_input(cyclic_cards({{2, 0, "45"}}), mesh_card(cut).first, "1.0e-6", loop, 1,
                          true);
  };
  const std::string holed = native_text(hexahedral_ring(45.0, 4, 0.0, 0.015, 3),
                                        [](const Point& c) { return sector_material(c, 45.0); });
  std::string first;
  for (const std::string cut : {"1", "m2", "z2"}) {
    RunDirectory dir;
    dir.Write("input", input(cut));
    dir.Write("pre_geom", holed);
    const int processes = mesh_card(cut).second;
    if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
    EXPECT_EQ(vxtest::run_program(dir.Dir(), processes, {}).exitCode, 1) << "cut " << cut;
    const std::string message = dir.Read("stderr");
    EXPECT_NE(message.find("holds a closed surface with 1 hole(s) through it"), std::string::npos)
        << "cut " << cut << ":\n" << message;
    EXPECT_NE(message.find("a path along that surface round a hole runs within"),
              std::string::npos)
        << message;
    if (first.empty()) first = message;
    EXPECT_EQ(message, first) << "cut " << cut;
  }
  expect_every_cut_gives_the_one_domain_field(ring_sector_with_bore(45.0, 4, 0.015, 3), input,
                                              {"m2", "z2"}, 1e-3);
}

// The three line currents of a whole device at radius r along z, one on each face of a
// 120-degree sector and one beyond, which its condition repeats.
std::string lines_at_the_faces(double r) {
  std::string lines = "COIL 2 1 3 0 0 1\n";
  for (int k = 0; k < 3; ++k) {
    const double t = 120.0 * k * pi / 180.0;
    char line[120];
    std::snprintf(line, sizeof line, "LINE 1000.0\n%.17g %.17g 0 0 0 1\n", r * std::cos(t),
                  r * std::sin(t));
    lines += line;
  }
  return lines + "END\n";
}

// Line currents through nodes of the periodic faces (off the axis) meet the condition,
// though at those nodes the field is only what the rounding of their positions makes of
// it: the 120-degree ring sector with its bore meshed and magnets runs, gives the
// one-domain field on a cut, and the field of the currents moved 1 nm off the nodes to
// 1e-7 of the largest |B| (the nodes on a current carry no interface, so their field does
// not enter). (Before, a node on a current and its image, turned with other rounding,
// were taken for a field that does not repeat, and the run was refused.)
TEST(PeriodicCoilSweep, LineCurrentsThroughNodesOfThePeriodicFacesRun) {
  const std::string mesh = ring_sector_with_bore(120.0, 6, 0.015, 3);
  const auto input = [](double r, const std::string& cut) {
    return periodic_input(cyclic_cards({{2, 0, "120"}}), mesh_card(cut).first, "1.0e-6",
                          std::string(sector_magnets) + lines_at_the_faces(r), 1, true);
  };
  const SectorRun on = run_sector(mesh, input(0.04, "1"), 1);
  const SectorRun cut = run_sector(mesh, input(0.04, "m2"), 2);
  const SectorRun off = run_sector(mesh, input(0.04 + 1e-9, "1"), 1);
  ASSERT_EQ(on.exitCode, 0);
  ASSERT_EQ(cut.exitCode, 0);
  ASSERT_EQ(off.exitCode, 0);
  const double largest = largest_magnitude(on.fields);
  ASSERT_GT(largest, 1e-3);
  EXPECT_LT(worst_difference(on.fields, cut.fields, largest), 1e-8);
  EXPECT_LT(worst_difference(on.fields, off.fields, largest), 1e-7);
}

}  // namespace
