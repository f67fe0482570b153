#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TransientModel.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "io/VX_File.h"
#include "support/TestSupport.h"

// The step matrices of a transient run: which steps form, write and read "t_matrix" and
// "r_matrix", and what the stored records hold against M and C of "system_matrices".
namespace {

using vxtest::RunDirectory;
using vxtest::SlabModel;

// The lines "step:file:read" and "step:file:write" of every transfer of bytes through
// the file's stream, step being the time table's current step.
std::vector<std::string> transfer_log;
bool recording = false;

struct Transfer {
  FILE* real;
  std::string name;
};

void log_transfer(const Transfer& t, const char* kind) {
  if (!recording) return;
  const int step = time_steps ? time_steps->step : -1;
  transfer_log.push_back(std::to_string(step) + ":" + t.name + ":" + kind);
}

// A binary run file whose stream passes every read and write through to the file and
// logs it.
class RecordingFile : public VX_BinaryFile {
 public:
  using VX_BinaryFile::VX_BinaryFile;
  FILE* Open(const char* mode) override {
    if (State() != 0) return VX_File::Open(mode);
    FILE* real = VX_File::Open(mode);
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
      auto* t = static_cast<Transfer*>(c);
      const size_t got = std::fread(buffer, 1, size, t->real);
      if (got > 0) log_transfer(*t, "read");
      return static_cast<ssize_t>(got);
    };
    io.write = [](void* c, const char* buffer, size_t size) -> ssize_t {
      auto* t = static_cast<Transfer*>(c);
      if (size > 0) log_transfer(*t, "write");
      return static_cast<ssize_t>(std::fwrite(buffer, 1, size, t->real));
    };
    io.seek = [](void* c, off64_t* offset, int whence) -> int {
      auto* t = static_cast<Transfer*>(c);
      if (fseeko(t->real, *offset, whence) != 0) return -1;
      *offset = ftello(t->real);
      return 0;
    };
    io.close = [](void* c) -> int {
      auto* t = static_cast<Transfer*>(c);
      const int result = std::fclose(t->real);
      delete t;
      return result;
    };
    stream = fopencookie(new Transfer{real, Name()}, OpenMode(mode).c_str(), io);
    return stream;
  }
};

// The transient analysis with recording step-matrix files.
class RecordingTransient : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void SaveMatrices() override {
    VX_QuasiStaticMagneticTransientAnalysis::SaveMatrices();
    tMatrixFile = std::make_unique<RecordingFile>("t_matrix");
    rMatrixFile = std::make_unique<RecordingFile>("r_matrix");
  }
};

// Largest |value| of the own block matrix.
double largest(const VX_DomainSymmetricMatrices<double>& A) {
  const VX_BlockSymmetricMatrix<double>* own = A.GetDomainMatrix(0);
  double most = 0.0;
  if (!own) return most;
  for (uint64_t k = 0; k < own->GetSize(); ++k) {
    const VX_SparseMatrix<double>* block = own->SparseBlock(static_cast<int>(k));
    if (!block) continue;
    const double* v = block->GetValues();
    for (uint64_t i = 0; i < block->GetSize(); ++i) most = std::max(most, std::fabs(v[i]));
  }
  return most;
}

// The records of a finished run: M and C behind the profile of "system_matrices", T of
// "t_matrix" and R of "r_matrix"; |T - (theta M + C/dt)| and |R - ((theta - 1) M +
// C/dt)| relative to |T|, and |C| relative to |M|, written to "records".
void check_records(const std::string& dir, double theta, double dt) {
  VX_BinaryFile stored("system_matrices"), t("t_matrix"), r("r_matrix");
  stored.Open("r");
  VX_DomainSymmetricMatrixProfile profile(1);
  profile.Read(stored);
  VX_DomainSymmetricMatrices<double> M(&profile), C(&profile), T(&profile), R(&profile);
  M.Read(stored);
  C.Read(stored);
  std::ofstream out(dir + "/records");
  out << "rest " << stored.BytesLeft() << "\n";
  t.Open("r");
  T.Read(t);
  r.Open("r");
  R.Read(r);
  const double scale = largest(T);
  // T - theta M - C/dt and R - (theta - 1) M - C/dt, through the records themselves.
  stored.Open("r");
  profile.Skip(stored);
  T.ReadAndAdd(stored, -theta);
  T.ReadAndAdd(stored, -1.0 / dt);
  stored.Open("r");
  profile.Skip(stored);
  R.ReadAndAdd(stored, 1.0 - theta);
  R.ReadAndAdd(stored, -1.0 / dt);
  out << "T " << largest(T) / scale << "\nR " << largest(R) / scale << "\nC "
      << largest(C) / largest(M) << "\n";
}

struct Records {
  double rest, T, R, C;
};

Records read_records(const RunDirectory& dir) {
  std::istringstream in(dir.Read("records"));
  Records r{-1, 1, 1, -1};
  std::string word;
  in >> word >> r.rest >> word >> r.T >> word >> r.R >> word >> r.C;
  return r;
}

struct Case {
  const char* name;
  double theta;
  double sigma;
  int steps2;  // steps of the second dt (0: constant dt)
  bool nonlinear;
  const char* log;  // the transfers of "t_matrix" and "r_matrix", in order
};

// The edge cases of the step matrices: the first step is implicit (theta 1), so T and
// R are formed and written at step 1 and, with a THETA below 1, once more at step 2;
// with a constant dt never again; a linear run never reads "t_matrix" back, a Newton
// run restores T from it at every iteration, no run reads "r_matrix"; a new dt at step
// 11 rewrites both; THETA 1 gives R = C/dt; without conductors C is zero and
// T = theta M.
TEST(TransientMatrices, StepMatricesAreFormedWrittenAndReadAsTheIncrementAsks) {
  const std::string straight = "1 0 0\n1 2 0 0.0\n0.0 0.0\n7957.747 10.0\n";
  const Case cases[] = {
      {"constant dt", 2.0 / 3.0, 1e6, 0, false,
       "1:r_matrix:write,1:t_matrix:write,2:r_matrix:write,2:t_matrix:write"},
      {"dt changes at step 11", 2.0 / 3.0, 1e6, 3, false,
       "1:r_matrix:write,1:t_matrix:write,2:r_matrix:write,2:t_matrix:write,"
       "11:r_matrix:write,11:t_matrix:write"},
      {"theta 1", 1.0, 1e6, 0, false, "1:r_matrix:write,1:t_matrix:write"},
      {"no conductor", 0.5, 0.0, 0, false,
       "1:r_matrix:write,1:t_matrix:write,2:r_matrix:write,2:t_matrix:write"},
      {"newton", 2.0 / 3.0, 1e6, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    SlabModel model;
    model.nx = 4;
    model.theta = c.theta;
    model.sigma = c.sigma;
    model.steps = 10;
    model.dt = 1e-6;
    model.steps2 = c.steps2;
    model.dt2 = 3e-6;
    if (c.nonlinear) {
      model.steps = 2;
      model.magnetLayers = true;
      model.curve = straight;
    }
    const double lastDt = c.steps2 ? model.dt2 : model.dt;
    const std::string logPath = dir.File("transfers");
    vxtest::run_model(
        dir.Dir(), model.Input(),
        [] {
          recording = true;
          return new RecordingTransient();
        },
        [&](VX_Analysis&) {
          std::ofstream out(logPath);
          for (size_t i = 0; i < transfer_log.size(); ++i) {
            out << (i ? "," : "") << transfer_log[i];
          }
          check_records(dir.Dir(), c.theta, lastDt);
        });
    std::string log = dir.Read("transfers");
    const Records r = read_records(dir);
    EXPECT_EQ(r.rest, 0) << "the profile, M and C, nothing more";
    EXPECT_LT(r.T, 1e-13);
    EXPECT_LT(r.R, 1e-13);
    if (c.sigma == 0.0) {
      EXPECT_EQ(r.C, 0.0);
    } else {
      EXPECT_GT(r.C, 0.0);
    }
    if (!c.nonlinear) {
      EXPECT_EQ(log, c.log);
      continue;
    }
    // Newton: both written at step 1 (theta 1) and at step 2 (THETA); T read back at
    // every restore, R never.
    EXPECT_EQ(log.rfind("1:r_matrix:write,1:t_matrix:write", 0), 0u) << log;
    EXPECT_EQ(log.find("r_matrix:read"), std::string::npos) << log;
    EXPECT_NE(log.find("1:t_matrix:read"), std::string::npos) << log;
    EXPECT_NE(log.find("2:t_matrix:read"), std::string::npos) << log;
    EXPECT_NE(log.find("2:r_matrix:write,2:t_matrix:write"), std::string::npos) << log;
  }
}

}  // namespace
