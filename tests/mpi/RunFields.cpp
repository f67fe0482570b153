/*
 * Gives each process its own directory with the model's files, sets the process globals and runs
 * the phases there. The comparison then pairs two field lists by index on process 0 and measures
 * differences against one global scale.
 */
#include "RunFields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "support/TestSupport.h"

namespace vxtest {

namespace {

double norm(const double* B) { return std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]); }

}  // namespace

void run_on_all_processes(const std::string& input, const std::function<VX_Analysis*()>& make,
                          const std::function<void(VX_Analysis&)>& report,
                          const std::map<std::string, std::string>& files) {
  vxtest::RunDirectory dir;
  dir.Write("input", input);
  for (const auto& [name, text] : files) dir.Write(name, text);
  // Set before the phases start, because report callbacks and expect_same_fields read
  // process_rank.
  process_count = mpi_size();
  process_rank = mpi_rank();
  vxtest::run_phases(dir.Dir(), make, report);
}

void expect_same_fields(const std::vector<ElementField>& fields,
                        const std::vector<ElementField>& reference, double tolerance,
                        const std::string& what) {
  if (process_rank != 0) return;
  ASSERT_EQ(fields.size(), reference.size()) << what;
  double largest = 0.0;
  for (const ElementField& f : reference) largest = std::max(largest, norm(f.B));
  // Fails for an empty reference too; with largest at 0 the strict bound below could never hold.
  ASSERT_GT(largest, 0.0) << what;
  for (size_t e = 0; e < fields.size(); ++e) {
    const ElementField& f = fields[e];
    const ElementField& r = reference[e];
    ASSERT_NEAR(f.center.x, r.center.x, 1e-9) << what << ", element " << e;
    ASSERT_NEAR(f.center.y, r.center.y, 1e-9) << what << ", element " << e;
    ASSERT_NEAR(f.center.z, r.center.z, 1e-9) << what << ", element " << e;
    const double d[3] = {f.B[0] - r.B[0], f.B[1] - r.B[1], f.B[2] - r.B[2]};
    // The bound is the same for every element, so weak-field elements are not held to their own
    // small values: tolerance 1e-8 and largest 2 allow differences below 2e-8.
    EXPECT_LT(norm(d), tolerance * largest) << what << ", element " << e << " at (" << f.center.x
                                            << ", " << f.center.y << ", " << f.center.z << ")";
  }
}

}  // namespace vxtest
