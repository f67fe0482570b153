#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/Team7Model.h"
#include "support/TestSupport.h"

// A conductor read in its "-" form is integrated for forces and inductances and gives no
// field: a coil that lists a conductor in its plain form and again in its "-" form (or
// an assembly whose INGEGRAL builds the integrated copies) drives exactly the field of
// the plain conductor alone, and a coil of "-" elements alone drives none and says so.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example's box on a coarse division (8 x 8 x 8 hexahedra) without its
// magnet: the cube (material 1, mu_r 1000) in a total-potential region, the air
// (material 2) in reduced region 1 driven by the coil of the given elements; the element
// flux densities with eight decimals (WIDE 2).
std::string coil_around_iron(const std::string& elements, int count, int processes) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  for (int axis = 0; axis < 3; ++axis) replace_once(input, "\n6 4 6\n", "\n3 2 3\n");
  replace_once(input, "\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 0 0.0 1000.0 1.0 0 0\n");
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               "COIL 5 1 " + std::to_string(count) + " 0 0 1\n" + elements + "END\n");
  replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
  replace_once(input, "\n1.0e-8 1.03", "\n1.0e-10 1.2");
  replace_once(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

struct CoilRunResult {
  std::vector<double> B;  // element flux densities, in element order over the processes
  std::string check;
};

CoilRunResult run_coil(const std::string& elements, int count, int processes) {
  RunDirectory dir;
  dir.Write("input", coil_around_iron(elements, count, processes));
  if (processes > 1) dir.PrepareSiblings(processes, {"input"});
  const auto result = run_program(dir.Dir(), processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  std::map<int, std::vector<double>> all;
  for (int p = 0; p < processes; ++p) vxtest::read_element_B(dir.Read("magnetic", p), &all);
  CoilRunResult run;
  for (const auto& element : all) run.B.insert(run.B.end(), element.second.begin(), element.second.end());
  run.check = dir.Read("check");
  return run;
}

double largest_magnitude(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

const char* const no_field_warning = " **** Warning: COIL 5 adds no field";

// Each conductor kind that has an integrated form: the plain conductor, the same coil
// with the integrated form listed beside it (the card of the plain form with "-" and an
// integration card), and the integrated form alone. The loop and the arc are turned and
// off the axis of the cube, the bar crosses the whole box; the RECT and RACE take
// INGEGRAL 1 instead of a "-" form.
TEST(CoilLoopIntegrationRun, TheIntegratedFormAddsNoFieldToThePlainConductor) {
  const struct {
    const char* kind;
    std::string plain;
    std::string integrated;  // "" for the assemblies, which have no "-" form
    std::string withIntegrated;
  } cases[] = {
      {"LOOP", "LOOP 1000 0.08 0.03 0.01 0.02\n", "LOOP- 1000 0.08 0.03 0.01 0.02\n4 2 2 2\n", ""},
      {"ARC", "ARC 800\n0.01 0 0 0.07 0.02 0.01\n30 20 -180 180\n",
       "ARC- 800\n0.01 0 0 0.07 0.02 0.01\n30 20 -180 180\n-1 2 2 0\n", ""},
      {"GCE", "GCE 600\n-0.3 0.06 0 0.3 0.06 0.02\n0 0.01 0 0 0 0.01\n",
       "GCE- 600\n-0.3 0.06 0 0.3 0.06 0.02\n0 0.01 0 0 0 0.01\n3 2 2 3\n", ""},
      {"RECT", "RECT 1000 0\n0 0 0.03 0.03 0.04 0.02 0.01 0.01\n", "",
       "RECT 1000 1\n0 0 0.03 0.03 0.04 0.02 0.01 0.01\n"},
      {"RACE", "RACE 1000 0\n0 0 -0.03 0.03 0.05 0.01 0.01\n", "",
       "RACE 1000 1\n0 0 -0.03 0.03 0.05 0.01 0.01\n"},
  };
  for (const auto& c : cases) {
    for (int processes : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << c.kind << ", " << processes << " process(es)");
      const CoilRunResult plain = run_coil(c.plain, 1, processes);
      ASSERT_EQ(plain.B.size(), 3u * 8 * 8 * 8);
      const double scale = largest_magnitude(plain.B);
      ASSERT_GT(scale, 1e-3);
      EXPECT_EQ(plain.check.find(no_field_warning), std::string::npos);
      const bool assembly = c.integrated.empty();
      const CoilRunResult both = assembly ? run_coil(c.withIntegrated, 1, processes)
                                          : run_coil(c.plain + c.integrated, 2, processes);
      ASSERT_EQ(both.B.size(), plain.B.size());
      for (size_t k = 0; k < plain.B.size(); ++k)
        ASSERT_NEAR(both.B[k], plain.B[k], 1e-12 * scale) << "element line " << k / 3;
      EXPECT_EQ(both.check.find(no_field_warning), std::string::npos);
      if (assembly) continue;
      const CoilRunResult alone = run_coil(c.integrated, 1, processes);
      EXPECT_EQ(largest_magnitude(alone.B), 0.0);
      EXPECT_NE(alone.check.find(no_field_warning), std::string::npos);
    }
  }
}

// A coil whose every conductor is integrated adds no field but keeps its integrals: the
// coil is a conductor in the field of the other sources. Beside a field-giving element
// (here a uniform field) no warning is written.
TEST(CoilLoopIntegrationRun, AFieldOfAnotherElementSilencesTheWarning) {
  const CoilRunResult run = run_coil("UNIF 0.1 0.2 0.3 0\nLOOP- 1000 0.08 0.03 0.01 0.02\n4 2 2 2\n", 2, 1);
  EXPECT_GT(largest_magnitude(run.B), 0.05);
  EXPECT_EQ(run.check.find(no_field_warning), std::string::npos);
}

// The assemblies have no "-" form: RECT- and RACE- name no coil element.
TEST(CoilLoopIntegrationRun, AssembliesHaveNoMinusForm) {
  for (const char* block : {"RECT- 1000 1\n0 0 0.03 0.03 0.04 0.02 0.01 0.01\n1 2 2 2\n",
                            "RACE- 1000 1\n0 0 -0.03 0.03 0.05 0.01 0.01\n1 2 2 2\n"}) {
    SCOPED_TRACE(block);
    RunDirectory dir;
    dir.Write("input", coil_around_iron(block, 1, 1));
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find("no coil element or coil card is named R"), std::string::npos)
        << dir.Read("stderr");
  }
}

// The plain and the "-" form of one loop are one conductor, each of its full current: a
// LOOP- of another current (before or after its LOOP) integrates inductances and forces of
// a conductor the field does not have, and stops at the later card naming both.
TEST(CoilLoopIntegrationRun, ALoopMinusOfAnotherCurrentThanItsLoopStops) {
  const struct {
    const char* elements;
    const char* stop;
  } cases[] = {
      {"LOOP 1000 0.08 0.03 0.01 0.02\nLOOP- 2000 0.08 0.03 0.01 0.02\n4 2 2 2\n",
       " Line 84 of file input, card \"*LOOP * VARIABLE::CURRENT(A) * RADIUS(m)* CENTER_Z(m)* "
       "RADIAL_W(m)* AXIAL_W(m) *\": LOOP- 2000 0.08 0.03 0.01 0.02\n VARIABLE::CURRENT(A) 2000: "
       "allowed 1000, the current of the LOOP of line 83, the same loop in its plain form: the "
       "plain and the \"-\" form of one conductor each carry its full current\n"},
      {"LOOP- 0 0.08 0.03 0.01 0.02\n4 2 2 2\nLOOP 1000 0.08 0.03 0.01 0.02\n",
       "VARIABLE::CURRENT(A) 1000: allowed 0, the current of the LOOP- of line 83, the same loop "
       "in its integrated form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    RunDirectory dir;
    dir.Write("input", coil_around_iron(c.elements, 2, 1));
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.stop), std::string::npos) << dir.Read("stderr");
  }
}

}  // namespace
