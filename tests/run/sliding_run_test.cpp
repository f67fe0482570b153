#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/PeriodicModels.h"
#include "support/TestSupport.h"

// The executable with a stator and a rotor mesh sliding on a common gap cylinder
// (DISPLACEMENT 2): the sliding boundary is built across the processes, the slide
// unknowns are linked and profiled, and the step solves.
namespace {

using vxtest::GridMesh;
using vxtest::RunDirectory;

// A 90-degree sector about the z axis between the radii, three cells in the angle and two
// in z, all of material `material`; with `chain` the sliding chain as line elements of
// property 3 along the z edges at the inner radius and angle 0.
std::string sector_mesh(const std::vector<double>& radii, int material, bool chain) {
  const std::vector<double> heights = {0.0, 0.01, 0.02};
  GridMesh mesh{static_cast<int>(radii.size()) - 1, 3, 2, false, nullptr, nullptr};
  mesh.place = [&](int i, int j, int k) {
    const double theta = j * (1.5707963267948966 / 3);
    return VX_3dPoint{radii[i] * std::cos(theta), radii[i] * std::sin(theta), heights[k]};
  };
  mesh.material = [=](int, int, int) { return material; };
  std::string text = mesh.Text();
  if (!chain) return text;
  const std::string end = "      -1\n";
  text.resize(text.size() - end.size());
  for (int k = 0; k < mesh.nk; ++k) {
    text += std::to_string(mesh.ni * mesh.nj * mesh.nk + k + 1) + " 102 3 " +
            std::to_string(mesh.NodeId(0, 0, k)) + " " + std::to_string(mesh.NodeId(0, 0, k + 1)) +
            "\n";
  }
  return text + end;
}

// The cards of a linear magnetostatic run of the stator "pre_geom" (air) and the rotor
// "rotor_mesh" (a radially magnetised magnet) on `processes` processes, one domain each
// (METIS cuts each mesh in two on four): DISPLACEMENT 2, Bn = 0 on the outer faces, a
// periodic rotation of 90 degrees whose sliding surface is the line elements of property
// 3, and the rotor turned by a motion of 30 t degrees about the z axis.
std::string stator_rotor_input(int processes) {
  const std::string domains = std::to_string(processes);
  std::string input =
      "* a stator and rotor sector\n"
      "r9.0 0\n1 1\n1 0 0\n"
      "1 0 0 0 2 0 0 0\n"
      "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 " +
      domains +
      "\n"
      "1e-11 1.2 1.5 100000 2 0 0 0\n"
      "1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
      "1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n"
      "2 0 " +
      domains + " 0 " + (processes > 2 ? "1" : "0") +
      " 0 0 0 0\n"
      "2 1 1 0 0 0 0 0 0\n"
      "1 0 0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0.0 0\n"
      "COORDINATE 1\n1 2 0 0 0 0 0 0\n1 0 0\n0 0 1\n"
      "0\n1.0e-6\n0\n0\n0\n"
      "2 0 1 3 0.2 0 0\n90\n"
      "2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"
      "SOURCE\n" +
      std::string(vxtest::ring_magnet) +
      "END\n"
      "2\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n0 30 0 0 0 0 0\n0 0\n"
      "* MOTION * NO_MOTIONS *\nMOTION 1\n1 0 0 0 2 0\n";
  // One motion card per mesh after the first.
  for (int m = 1; m < processes; ++m) input += "* GLOBAL_MOTION_ID *\n1\n";
  return input;
}

// On two processes (stator, rotor) and four (two domains each) every process passes the
// pre-processing, where it receives the sliding edge positions of every other domain (17
// edges of the 3 x 2 gap faces of a mesh, the seam edges of a cut mesh on both of its
// domains), and the matrix phase. The first step then creates the slide unknowns of
// every domain (DIVISION 1 on a chain of two edges: three rings and two columns of one
// edge each, all used by every domain), links them for the rotor's position of the
// step and pairs them with the neighbour domains, adds their block row to the system
// and solves the step.
TEST(SlidingRun, AStatorAndRotorRunLinksItsSlideUnknownsAndSolvesTheStep) {
  const struct {
    int processes;
    std::vector<int> counts;  // of the edge positions each domain sends
    std::vector<int> rotor;   // the rotor flag of each domain
  } cases[] = {{2, {17, 17}, {0, 1}}, {4, {12, 7, 7, 12}, {0, 0, 1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processes);
    RunDirectory dir;
    dir.Write("input", stator_rotor_input(c.processes));
    dir.Write("pre_geom", sector_mesh({0.05, 0.07, 0.09}, 2, true));
    dir.Write("rotor_mesh", sector_mesh({0.02, 0.035, 0.05}, 1, false));
    dir.PrepareSiblings(c.processes, {"input", "pre_geom", "rotor_mesh"});
    const auto result = vxtest::run_program(dir.Dir(), c.processes, {}, 120);
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
    std::string stops;
    for (int p = 0; p < c.processes; ++p) {
      SCOPED_TRACE(p);
      const std::string check = dir.Read("check", p);
      std::string received = "SetSlideContactingElements\n";
      for (int d = 0; d < c.processes; ++d) {
        if (d == p) continue;
        received += "domain=" + std::to_string(d) + ": from=" + std::to_string(d) +
                    ", to=" + std::to_string(p) + ", count=" + std::to_string(c.counts[d]) + "\n";
      }
      EXPECT_NE(check.find(received), std::string::npos) << check;
      EXPECT_LT(check.find(received), check.find("*******  Pre_processing is completed"));
      const std::string domain = std::to_string(p);
      const std::string linked = "Domain " + domain + ": numDOF=5 on slide\nDomain=" + domain +
                                 ", fixed=" + std::to_string(c.rotor[p]) + "\nDomain=" + domain +
                                 ", NumDOF=5\n";
      EXPECT_NE(check.find(linked), std::string::npos) << check;
      EXPECT_LT(check.find("*******  Make_system_matrices is completed"), check.find(linked));
      stops += dir.Read("stderr", p);
    }
    if (c.processes == 2) {
      // Both sides list the five slide unknowns they share.
      EXPECT_NE(dir.Read("check", 1)
                    .find("neighbor from=1 to=0\n--- VariableArray from 1 to 0 "
                          "---\n---  5  5 ---\n"),
                std::string::npos);
      EXPECT_NE(dir.Read("check", 0)
                    .find("neighbor from=0 to=1\n--- VariableArray from 0 to 1 "
                          "---\n---  5  5 ---\n"),
                std::string::npos);
    }
    EXPECT_EQ(stops, "");
    // The slide block row joins the system, and the step at the rotor's 30 degrees solves.
    const std::string output = dir.Read("output", 0);
    EXPECT_NE(output.find("       Number of added unknowns  = 5\n"), std::string::npos) << output;
    EXPECT_NE(output.find("*** ICCG converges ***"), std::string::npos) << output;
  }
}

}  // namespace
