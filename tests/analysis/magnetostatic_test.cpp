#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ModelRun.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/solver/VX_Equation.h"
#include "support/SolutionRecords.h"
#include "support/TestSupport.h"

namespace {

using vxtest::CubeModel;
using vxtest::ElementField;
using vxtest::FieldCapture;
using vxtest::RunDirectory;

// Loads K a* for a random a* on the unknowns (the fixed boundary edges carry none, so
// a* vanishes there) and keeps the element fields of a* beside those of the solution.
class ManufacturedField : public FieldCapture {
 public:
  void SetStepRHS() override {
    exact = equation->CreateVector();
    auto* a = dynamic_cast<VX_DomainVectors<double>*>(exact.get());
    ASSERT_NE(a, nullptr);
    VX_BlockVector<double>* own = a->GetDomainVector(process_rank);
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int i = 0; i < own->GetDimension(); ++i) own->At(i) = value(random);
    a->SetAccumulated(true);
    StepMatrix()->Multiply(*a, *equation->GetLoadVector(), false, 1.0);
    // The step matrix as the solve will find it, before it is scaled in place.
    VX_BinaryFile record("step_matrix_record");
    record.Open("w");
    StepMatrix()->Write(record);
    record.Close();
  }
  void EndStep() override {
    FieldCapture::EndStep();
    auto* a = dynamic_cast<VX_DomainVectors<double>*>(exact.get());
    exactFields = vxtest::element_fields(*MeshSetPotentials()->OwnMeshPotentials(),
                                         *a->GetDomainVector(process_rank));
  }
  std::unique_ptr<VX_Vector<double>> exact;
  std::vector<ElementField> exactFields;
};

double norm(const double* B) { return std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]); }

TEST(MagnetostaticRun, AManufacturedFieldIsReproducedInEveryElement) {
  RunDirectory dir;
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new ManufacturedField(); },
      [&](VX_Analysis& analysis) {
        auto& run = dynamic_cast<ManufacturedField&>(analysis);
        vxtest::write_fields(dir.File("solved"), run.fields);
        vxtest::write_fields(dir.File("exact"), run.exactFields);
      });
  const auto solved = vxtest::read_fields(dir.File("solved"));
  const auto exact = vxtest::read_fields(dir.File("exact"));
  ASSERT_EQ(solved.size(), 6u * 6u * 6u);
  ASSERT_EQ(exact.size(), solved.size());
  double largest = 0.0;
  for (const ElementField& f : exact) largest = std::max(largest, norm(f.B));
  ASSERT_GT(largest, 0.0);
  for (size_t e = 0; e < solved.size(); ++e) {
    const double d[3] = {solved[e].B[0] - exact[e].B[0], solved[e].B[1] - exact[e].B[1],
                         solved[e].B[2] - exact[e].B[2]};
    EXPECT_LT(norm(d), 1e-8 * largest) << "element " << e;
  }
  // Every file copy of M is complete and holds the matrix the solve started from.
  const std::string record = dir.Read("step_matrix_record");
  ASSERT_GT(record.size(), 1000u);
  EXPECT_EQ(dir.Read("t_matrix"), record);
  EXPECT_EQ(dir.Read("system_t_matrix"), record);
  const std::string matrices = dir.Read("system_matrices");
  ASSERT_GT(matrices.size(), record.size());
  EXPECT_EQ(matrices.substr(matrices.size() - record.size()), record);
}

// The on-axis flux density (T) of a cube of half side a magnetised along z with
// mu0 M = m (T): the field of the charge sheets +M on the top face and -M on the bottom
// face, plus mu0 M inside.
double cube_axis_field(double m, double a, double z) {
  auto sheet = [a](double d) {
    return std::atan2(a * a, std::fabs(d) * std::sqrt(2.0 * a * a + d * d)) * (d < 0 ? -1.0 : 1.0);
  };
  double B = m / std::acos(-1.0) * (sheet(z - a) - sheet(z + a));
  if (std::fabs(z) < a) B += m;
  return B;
}

// Its mean over z0 <= z <= z1 (midpoint rule), the quantity an element's flux density
// approximates where the field falls off steeply along the element.
double mean_cube_axis_field(double m, double a, double z0, double z1) {
  const int n = 400;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += cube_axis_field(m, a, z0 + (z1 - z0) * (i + 0.5) / n);
  return sum / n;
}

// Mean B_z over the elements whose centres lie next to the z axis at height z.
double axis_field(const std::vector<ElementField>& fields, double z, double cell) {
  double sum = 0.0;
  int count = 0;
  for (const ElementField& f : fields) {
    if (std::fabs(f.center.x) < cell && std::fabs(f.center.y) < cell &&
        std::fabs(f.center.z - z) < 0.5 * cell) {
      sum += f.B[2];
      ++count;
    }
  }
  EXPECT_EQ(count, 4) << "at z = " << z;
  return count ? sum / count : 0.0;
}

std::vector<ElementField> cube_fields(const CubeModel& model) {
  RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(dir.File("fields"), dynamic_cast<FieldCapture&>(analysis).fields);
      });
  return vxtest::read_fields(dir.File("fields"));
}

// Relative errors of B_z at the centre (against 2 mu0 M / 3, from the elements around
// the origin) and on the axis above the cube (from the elements of the first air layer
// around the axis, against the closed form's mean over that layer).
struct CubeErrors {
  double centre;
  double outside;
};

CubeErrors cube_errors(const CubeModel& model) {
  const auto fields = cube_fields(model);
  const double a = model.half;
  const double cell = 2.0 * a / model.cube;
  const double airCell = (model.box - a) / model.air;
  const double centre = axis_field(fields, 0.5 * cell, cell);
  const double outside = axis_field(fields, a + 0.5 * airCell, cell);
  const double exact = mean_cube_axis_field(model.mz, a, a, a + airCell);
  return {std::fabs(centre - 2.0 * model.mz / 3.0) / (2.0 * model.mz / 3.0),
          std::fabs(outside - exact) / exact};
}

TEST(MagnetostaticRun, AMagnetisedCubeHasTheFieldOfItsClosedForm) {
  EXPECT_NEAR(cube_axis_field(1.0, 0.02, 0.0), 2.0 / 3.0, 1e-15);
  CubeModel coarse;
  coarse.cube = 4;
  coarse.air = 6;
  CubeModel fine = coarse;
  fine.cube = 8;
  fine.air = 12;
  const CubeErrors c = cube_errors(coarse);
  const CubeErrors f = cube_errors(fine);
  EXPECT_LT(f.centre, 0.03);
  EXPECT_LT(f.outside, 0.05);
  EXPECT_LT(f.centre, 0.5 * c.centre);
  EXPECT_LT(f.outside, 0.5 * c.outside);
}

TEST(MagnetostaticRun, ARunWithoutSourcesWarnsAndStoresTheZeroSolution) {
  RunDirectory dir;
  CubeModel model;
  model.cube = 2;
  model.air = 1;
  model.magnetised = false;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) {
        vxtest::write_fields(dir.File("fields"), dynamic_cast<FieldCapture&>(analysis).fields);
      });
  EXPECT_NE(dir.Read("check").find(" *** warning *** RHS of equation=0. \n"), std::string::npos);
  for (const ElementField& f : vxtest::read_fields(dir.File("fields"))) {
    EXPECT_EQ(norm(f.B), 0.0);
  }
  // The stored record after the stamp: step 1, time 0, then the domain vector (domain
  // count, block count, and per block its size and values), all values zero.
  const std::string solution = vxtest::stored_records(dir.Read("solution"));
  size_t at = 0;
  auto take = [&](void* to, size_t bytes) {
    ASSERT_LE(at + bytes, solution.size());
    std::memcpy(to, solution.data() + at, bytes);
    at += bytes;
  };
  int32_t step = 0, domains = 0, blocks = 0;
  double time = -1.0;
  take(&step, 4);
  take(&time, 8);
  take(&domains, 4);
  take(&blocks, 4);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(time, 1.0);  // initial time 0 plus one increment of 1 s
  EXPECT_EQ(domains, 1);
  ASSERT_GE(blocks, 1);
  int32_t values = 0;
  for (int b = 0; b < blocks; ++b) {
    int32_t n = 0;
    take(&n, 4);
    values += n;
    for (int i = 0; i < n; ++i) {
      double v = 1.0;
      take(&v, 8);
      EXPECT_EQ(v, 0.0);
    }
  }
  EXPECT_GT(values, 0);
  EXPECT_EQ(at, solution.size());
}

// A stepped run whose magnet follows sin(2 pi t) over steps of 0.25 s: at t = 0.5 and
// 1 s its load is zero up to rounding while the previous step left a field. Every step
// converges (those two with the zero solution and the zero-load warning) and nothing is
// reported as failed.
TEST(MagnetostaticRun, ASourcePassingThroughZeroConvergesToTheZeroField) {
  RunDirectory dir;
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.steps = 4;
  model.dt = 0.25;
  model.timeFunctions = "1\n1 0\n0 0 0 1.0 0 0 0\n0 1.0\n";
  vxtest::run_model(dir.Dir(), model.Input(), nullptr, nullptr);
  const std::string check = dir.Read("check");
  EXPECT_EQ(vxtest::count_of(check, "*** ICCG converges ***\n"), 4) << check;
  EXPECT_EQ(vxtest::count_of(check, " *** warning *** RHS of equation=0. \n"), 2);
  EXPECT_EQ(check.find("doesn't converge"), std::string::npos);
  EXPECT_EQ(dir.Read("output").find("doesn't converge"), std::string::npos);
  EXPECT_EQ(dir.Read("stderr"), "");
}

}  // namespace
