#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "team7_run.h"

// The formulation card's POTENTIAL with a coil in reduced-potential air over a block of
// the total potential, and with magnets: the formulations that solve it give one field,
// and those that cannot are refused before any mesh is made.
namespace {

using vxtest::run_team7;
using vxtest::Team7Model;
using vxtest::Team7Run;

using FieldMap = std::map<int, std::vector<double>>;

const char* const formulation_card = "A_SOURCE_METHOD *\n0 0 0 0 0\n";

std::string with_potential(int potential) {
  return "A_SOURCE_METHOD *\n" + std::to_string(potential) + " 0 0 0 0\n";
}

// The TEAM 7 coil over the plate of relative permeability mu (total potential) in air of
// the reduced potential, regularised so that the solve converges, on the given number
// of processes, with the formulation card's POTENTIAL.
std::string team7_cards(int potential, double mu, int processes) {
  std::string input = vxtest::team7_input(vxtest::example(), Team7Model::CoilBlock(), processes);
  vxtest::replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
  vxtest::replace_once(input, formulation_card, with_potential(potential));
  char plate[64];
  std::snprintf(plate, sizeof plate, "\n1 0 0 0.0 %.17g 1.0 0 0\n", mu);
  vxtest::replace_once(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", plate);
  return input;
}

double largest_B(const FieldMap& B) {
  double largest = 0.0;
  for (const auto& entry : B)
    largest = std::max(largest, std::hypot(entry.second[0], entry.second[1], entry.second[2]));
  return largest;
}

// Every element of `expected` has the same B in `actual` to tolerance x its largest |B|.
void expect_same_field(const FieldMap& actual, const FieldMap& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  const double largest = largest_B(expected);
  ASSERT_GT(largest, 0.0);
  for (const auto& [id, b] : expected) {
    const auto found = actual.find(id);
    ASSERT_NE(found, actual.end()) << "element " << id;
    for (int m = 0; m < 3; ++m)
      ASSERT_NEAR(found->second[static_cast<size_t>(m)], b[static_cast<size_t>(m)],
                  tolerance * largest)
          << "element " << id << ", component " << m;
  }
}

// POTENTIAL 4 gives the field of POTENTIAL 0 on the same mesh, in the total block (whose
// elements along the interface share their edges with the reduced air), across the
// interface layer and in the air, on one process and on two: with the plate at mu_r 1,
// where both are the coil's own Biot-Savart field over the plate and the air along it
// (0.075 % RMS of the largest with these 10 mm cells), and with an iron plate of mu_r
// 1000.
TEST(CoilIronFormulationRun, PotentialFourGivesTheFieldOfPotentialZero) {
  const Team7Model model(1);
  const auto compared = model.ComparedElements();
  const std::vector<double> reference = model.ReferenceB(compared);
  const struct {
    const char* name;
    double mu;
    int processes;
  } cases[] = {{"mu_r 1, 1 process", 1.0, 1},
               {"mu_r 1, 2 processes", 1.0, 2},
               {"iron, 1 process", 1000.0, 1},
               {"iron, 2 processes", 1000.0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Team7Run total = run_team7(model, team7_cards(0, c.mu, c.processes), c.processes);
    const Team7Run reduced = run_team7(model, team7_cards(4, c.mu, c.processes), c.processes);
    ASSERT_EQ(total.B.size(), static_cast<size_t>(model.Nx() * model.Ny() * model.Nz()));
    expect_same_field(reduced.B, total.B, 1e-9);
    if (c.mu == 1.0) {
      const double e0 = vxtest::team7_rms_error(compared, reference, total.B);
      const double e4 = vxtest::team7_rms_error(compared, reference, reduced.B);
      std::printf("%s: RMS error against Biot-Savart %.4f (POTENTIAL 0), %.4f (POTENTIAL 4)\n",
                  c.name, e0, e4);
      EXPECT_LT(e0, 0.005);
      EXPECT_LT(e4, 0.005);
    }
  }
}

// The line number of the first line of text that equals card.
int line_of(const std::string& text, const std::string& card) {
  const size_t at = text.find("\n" + card + "\n");
  EXPECT_NE(at, std::string::npos) << card;
  return 2 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

std::string refusal(int material, int potential, int line) {
  return "**** POTENTIAL 1 and 3 of the formulation card take a reduced-potential region as a "
         "region of the reduced scalar potential, which this program does not solve, and "
         "MAT_ID " +
         std::to_string(material) + " is one (POTENTIAL " + std::to_string(potential) +
         " on its material card, line " + std::to_string(line) +
         " of file input): no coil would drive the field there and B there could not be "
         "formed. Take POTENTIAL 0 or 2, which solve the same material cards with the reduced "
         "vector potential in those regions, or give every material POTENTIAL 0. Job stops. "
         "****\n";
}

// POTENTIAL 1 and 3 would take the reduced-potential regions as regions of the reduced
// scalar potential, which the program does not solve (a coil there loaded nothing and
// magnets gave a zero field, with exit 0): a run with such a region, driven by a coil or
// by magnets, on one process or two, stops once its input is read, before any mesh or
// matrix, naming the material and what to take instead.
TEST(CoilIronFormulationRun, PotentialOneOrThreeWithAReducedRegionIsRefusedAtInput) {
  const std::string reducedAir = "2 1 0 0.0 1.0 1.0 0 0";
  const auto magnets = [&reducedAir](int potential) {
    return vxtest::example_with(
        {{formulation_card, with_potential(potential)},
         {"\n2 0 0 0.0 1.0 1.0 0 0\n", "\n" + reducedAir + "\n"}});
  };
  const struct {
    const char* name;
    std::string input;
    int potential;
    int processes;
    bool team7;
  } cases[] = {{"coil, POTENTIAL 1, 1 process", team7_cards(1, 1.0, 1), 1, 1, true},
               {"coil, POTENTIAL 1, 2 processes", team7_cards(1, 1.0, 2), 1, 2, true},
               {"magnets, POTENTIAL 1", magnets(1), 1, 1, false},
               {"magnets, POTENTIAL 3", magnets(3), 1, 1, false}};
  const Team7Model model(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::RunDirectory dir;
    dir.Write("input", c.input);
    std::vector<std::string> files = {"input"};
    if (c.team7) {
      dir.Write("pre_geom", model.NativeMesh());
      files.push_back("pre_geom");
    }
    if (c.processes > 1) dir.PrepareSiblings(c.processes, files);
    const auto result = vxtest::run_program(dir.Dir(), c.processes, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string message = refusal(2, c.potential, line_of(c.input, reducedAir));
    EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), message), 1) << dir.Read("stderr");
    EXPECT_EQ(vxtest::count_of(result.err, message), 1) << result.err;
    for (int p = 0; p < c.processes; ++p) {
      EXPECT_FALSE(dir.Exists("mesh_data", p));
      EXPECT_FALSE(dir.Exists("system_matrices", p));
    }
  }
}

// Without a reduced-potential region POTENTIAL 1 has the unknowns of POTENTIAL 0: the
// magnet cube of the bundled example runs and gives its field.
TEST(CoilIronFormulationRun, PotentialOneWithoutAReducedRegionGivesTheFieldOfPotentialZero) {
  const auto field = [](int potential) {
    vxtest::RunDirectory dir;
    dir.Write("input", vxtest::example_with({{formulation_card, with_potential(potential)}}));
    const auto result = vxtest::run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    FieldMap B;
    vxtest::read_element_B(dir.Read("magnetic"), &B);
    return B;
  };
  const FieldMap total = field(0);
  ASSERT_FALSE(total.empty());
  expect_same_field(field(1), total, 1e-9);
}

}  // namespace
