#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "team7_run.h"

namespace {

using vxtest::run_team7;
using vxtest::Team7Model;
using vxtest::Team7Run;

std::string example() { return vxtest::read_file(vxtest::source_path("examples/input")); }

// The input with A_SOURCE_METHOD and REGULARIZATION set.
std::string with_method(std::string input, int method, int regularization) {
  const auto set = [&input](const std::string& what, const std::string& by) {
    const size_t at = input.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    input.replace(at, what.size(), by);
  };
  set("A_SOURCE_METHOD *\n0 0 0 0 0\n",
      "A_SOURCE_METHOD *\n0 0 0 0 " + std::to_string(method) + "\n");
  set("MATRIX_ASYMMETRICITY *\n0 0 ",
      "MATRIX_ASYMMETRICITY *\n0 " + std::to_string(regularization) + " ");
  return input;
}

// The TEAM 7 coil over the plate with mu_r 1, where the exact field is the coil's own:
// over the plate (curl A) and the air along it (the reaction field plus the coil's) the
// RMS error against the Biot-Savart reference is under 5 % with 10 mm cells and falls at
// least 1.5-fold when the cells are halved, for every way of forming the source edge
// values, with and without the regularisation. Without it the solve of a coil in the
// reduced region does not converge: the run ends with code 1, its best iterate written.
TEST(CoilTeam7Run, TheFieldOfTheCoilConvergesOverThePlate) {
  const Team7Model coarse(1), fine(2);
  const auto coarseList = coarse.ComparedElements();
  const auto fineList = fine.ComparedElements();
  const std::vector<double> coarseReference = coarse.ReferenceB(coarseList);
  const std::vector<double> fineReference = fine.ReferenceB(fineList);
  const std::string input = vxtest::team7_input(example(), Team7Model::CoilBlock());
  for (int method : {0, 1, 2}) {
    for (int regularization : {0, 1}) {
      SCOPED_TRACE(::testing::Message()
                   << "A_SOURCE_METHOD " << method << ", REGULARIZATION " << regularization);
      const std::string cards = with_method(input, method, regularization);
      const int exitCode = regularization == 0 ? 1 : 0;
      const double e1 = vxtest::team7_rms_error(coarseList, coarseReference,
                                                run_team7(coarse, cards, 1, exitCode).B);
      const double e2 = vxtest::team7_rms_error(fineList, fineReference,
                                                run_team7(fine, cards, 1, exitCode).B);
      std::printf("method %d regularisation %d: RMS error %.4f (10 mm), %.4f (5 mm)\n", method,
                  regularization, e1, e2);
      EXPECT_LT(e1, 0.05);
      EXPECT_GT(e1 / e2, 1.5);
    }
  }
}

// The edge values of a one-step "solution" file: after the step and time, the domain
// and block counts, per block a count and the values.
std::vector<double> solution_values(const std::string& bytes) {
  std::vector<double> values;
  size_t at = 4 + 8;
  const auto next_int = [&] {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  next_int();
  const int blocks = next_int();
  for (int b = 0; b < blocks && at < bytes.size(); ++b) {
    const int count = next_int();
    for (int i = 0; i < count && at + 8 <= bytes.size(); ++i, at += 8) {
      double v;
      std::memcpy(&v, bytes.data() + at, 8);
      values.push_back(v);
    }
  }
  return values;
}

// The coil's field does not depend on how the model is cut: four processes of a METIS
// partition give the one-process flux densities to 1e-7 of the largest; and the field is
// linear in the amplitude: a time function of value 2 doubles every edge value.
TEST(CoilTeam7Run, FourProcessesAndATimeFunctionOfTwoGiveTheOneProcessField) {
  const Team7Model model(1);
  // The regularised load is divergence-free, so the solves converge, far below the
  // compared difference.
  const auto input = [](int processes, double c0) {
    std::string cards =
        with_method(vxtest::team7_input(example(), Team7Model::CoilBlock(), processes, c0), 0, 1);
    cards.replace(cards.find("\n1.0e-11 1.2"), 12, "\n1.0e-13 1.2");
    return cards;
  };
  const Team7Run one = run_team7(model, input(1, 1.0));
  ASSERT_EQ(one.B.size(), static_cast<size_t>(model.Nx() * model.Ny() * model.Nz()));
  double largest = 0.0;
  for (const auto& entry : one.B)
    largest = std::fmax(largest, std::hypot(entry.second[0], entry.second[1], entry.second[2]));
  ASSERT_GT(largest, 0.0);

  const Team7Run four = run_team7(model, input(4, 1.0), 4);
  ASSERT_EQ(four.B.size(), one.B.size());
  for (const auto& entry : one.B) {
    const auto found = four.B.find(entry.first);
    ASSERT_NE(found, four.B.end()) << "element " << entry.first;
    for (int m = 0; m < 3; ++m)
      ASSERT_NEAR(found->second[m], entry.second[m], 1e-7 * largest) << "element " << entry.first;
  }

  const Team7Run twice = run_team7(model, input(1, 2.0));
  const std::vector<double> x1 = solution_values(one.solution);
  const std::vector<double> x2 = solution_values(twice.solution);
  ASSERT_EQ(x1.size(), x2.size());
  ASSERT_FALSE(x1.empty());
  double scale = 0.0;
  for (double v : x1) scale = std::fmax(scale, std::fabs(v));
  for (size_t i = 0; i < x1.size(); ++i) ASSERT_NEAR(x2[i], 2.0 * x1[i], 1e-14 * scale) << i;
}

// The rectangle coil's resistance, (4A + 4B + 2 pi R) I^2 / (W H sigma) with INGEGRAL 1 and
// a CONDUCTIVITY, is the coil's entry of the resistance matrix that "load_vector" holds;
// without the conductivity it is 0. Regularised, so that the field solve converges.
TEST(CoilTeam7Run, TheRectangleCoilsResistanceIsItsEntryOfTheLoadVectorFile) {
  const Team7Model model(1);
  const double sigma = 5.8e7;
  const double expected =
      (4 * 0.05 + 4 * 0.05 + 2 * M_PI * 0.0375) * 2742.0 * 2742.0 / (0.025 * 0.1 * sigma);
  const struct {
    const char* cards;
    double resistance;
  } cases[] = {{"CONDUCTIVITY 5.8e7\n", expected}, {"", 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    std::string block = Team7Model::CoilBlock(c.cards);
    block.replace(block.find("RECT 2742 0"), 11, "RECT 2742 1");
    const Team7Run run = run_team7(model, with_method(vxtest::team7_input(example(), block), 0, 1));
    const std::vector<double> r = vxtest::load_vector_block(run.loadVector, 1, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0], c.resistance, 1e-12 * expected);
  }
}

// The model's plate as iron in a Newton run (head card NON_LINEAR 1, NON_LINEAR_CONV as
// given, at most 30 iterations), of B-H curve 1 with the given points; regularised.
std::string iron_plate_input(const std::string& points, int count, const char* conv) {
  std::string input = with_method(vxtest::team7_input(example(), Team7Model::CoilBlock()), 0, 1);
  const auto set = [&input](const std::string& what, const std::string& by) {
    const size_t at = input.find(what);
    ASSERT_NE(at, std::string::npos) << what;
    input.replace(at, what.size(), by);
  };
  set("\n1 0 0 0 0 0 0 0\n", "\n1 0 0 0 0 1 0 0\n");
  set("\n1.0e-3 1.0 20 0 0 0 0 0\n", std::string("\n") + conv + " 1.0 30 0 0 0 0 0\n");
  set("\n1 0 0 0.0 1.0 1.0 0 0\n", "\n1 0 1 0.0 1.0 1.0 0 0\n");
  return input + "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n1 " +
         std::to_string(count) + " 0 0.0\n" + points;
}

// The Newton iterations of a run's "output": the error of each.
std::vector<double> newton_errors(const std::string& output) {
  std::vector<double> errors;
  for (size_t at = output.find("Non_linear iteration No."); at != std::string::npos;
       at = output.find("Non_linear iteration No.", at + 1)) {
    errors.push_back(std::atof(output.c_str() + output.find("error =", at) + 7));
  }
  return errors;
}

// An iron plate in the coil's field: with a saturating B-H curve the Newton run
// converges, and with a straight-line curve of mu_r 1000 it gives the field of the
// linear run with MU 1000 to 1e-7 of the largest flux density.
TEST(CoilTeam7Run, AnIronPlateConvergesInTheNewtonRunAndAStraightCurveIsTheLinearRun) {
  const Team7Model model(1);
  {
    vxtest::RunDirectory dir;
    dir.Write("input", iron_plate_input("0 0\n40 0.447\n80 0.759\n120 0.953\n190 1.142\n"
                                        "340 1.319\n700 1.472\n1500 1.613\n3500 1.784\n"
                                        "15520 2.0\n69050 2.149\n",
                                        11, "1.0e-6"));
    dir.Write("pre_geom", model.NativeMesh());
    const auto result = vxtest::run_program(dir.Dir(), 1, {}, 300);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> errors = newton_errors(dir.Read("output"));
    ASSERT_GE(errors.size(), 2u);
    EXPECT_LT(errors.size(), 30u);
    EXPECT_LT(errors.back(), 1e-6);
  }
  const double mu = 1000 * 4e-7 * M_PI;
  char points[200];
  std::snprintf(points, sizeof points, "0 0\n1000 %.17g\n100000 %.17g\n10000000 %.17g\n", 1e3 * mu,
                1e5 * mu, 1e7 * mu);
  const Team7Run curve = run_team7(model, iron_plate_input(points, 4, "1.0e-9"));
  std::string linear = with_method(vxtest::team7_input(example(), Team7Model::CoilBlock()), 0, 1);
  const std::string plate = "\n1 0 0 0.0 1.0 1.0 0 0\n";
  linear.replace(linear.find(plate), plate.size(), "\n1 0 0 0.0 1000.0 1.0 0 0\n");
  const Team7Run expected = run_team7(model, linear);
  ASSERT_EQ(curve.B.size(), expected.B.size());
  double largest = 0.0;
  for (const auto& entry : expected.B)
    largest = std::fmax(largest, std::hypot(entry.second[0], entry.second[1], entry.second[2]));
  ASSERT_GT(largest, 0.0);
  for (const auto& entry : expected.B) {
    const std::vector<double>& b = curve.B.at(entry.first);
    for (int m = 0; m < 3; ++m)
      ASSERT_NEAR(b[m], entry.second[m], 1e-7 * largest) << "element " << entry.first;
  }
}

}  // namespace
