/*
 * Writes the input cards of small magnet models, runs a whole analysis on them and brings the
 * element fields back to the test. CubeModel::Input makes the text, and hysteresis_core_input
 * edits it by exact substrings, so the two must change together. run_model forks a child in which
 * run_phases drives the analysis; FieldCapture collects fields there through element_fields. The
 * child's memory is lost, so results reach the parent as files, such as those of write_fields and
 * read_fields.
 */
#include "ModelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_Equation.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

namespace vxtest {

std::string CubeModel::Input() const {
  std::ostringstream in;
  in << "* A magnetised cube in an air box\n"
        "r9.0 0\n1 1\n1 "
     << (postProcessing ? 1 : 0) << " 0\n"
     << "1 " << (steps > 0 ? 1 : 0)
     << " 0 0 0 0 0 0\n"
        "0 0 0 0 0\n0 "
     << regularization << " 0 0 0 0\n1 1 0 0 0 0 1\n"
     << iccgConvergence
     << " 1.2 1.5 100000 2 0 0 0\n"
        "1.0e-3 1.0 20 0 0 0 0 0\n2 3 "
     << matPoints << "\n0 0 0 0\n"
     << std::max(steps, 1) << " 0.0 " << dt << " 1 0 0 0 0\n1 " << std::max(steps, 1)
     << " 1 3 0 1\n"
        "0 0 "
     << domains << " 0 " << (metis ? 1 : 0)
     << " 0 0 0 0\n"
        "2 1 1 0 0 0 0 0 0\n"
        "1 0 1 0 0 0 0 0 0 0 0 0\n"
        "0 0 0 0 0 0\n0 0 0 0\n0 0 1 0\n"
        "0 0.0 0\n"
        "COORDINATE 0\n"
     << farBoundary << "\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n"
     << elementType << " " << divisionType << " 0 0 " << blocks[0] << " " << blocks[1] << " "
     << blocks[2] << " " << (blocks[0] * blocks[1] * blocks[2] > 1 ? 1 : 0) << "\n";
  // Four coordinates per axis bound three intervals: air, cube, air. The defaults give -0.16 -0.02
  // 0.02 0.16. A bar repeats the box faces along z, so its outer intervals have no width.
  for (int axis = 0; axis < 3; ++axis) {
    const double s = shift[axis];
    if (bar && axis == 2) {
      in << s - box << " " << s - box << " " << s + box << " " << s + box << "\n";
    } else {
      in << s - box << " " << s - half << " " << s + half << " " << s + box << "\n";
    }
  }
  // Cell counts of the same three intervals, 0 for the empty ones of a bar. The defaults 6 4 6
  // make 16 cells per axis.
  for (int axis = 0; axis < 3; ++axis) {
    if (bar && axis == 2) {
      in << "0 " << zCells << " 0\n";
    } else {
      in << air << " " << cube << " " << air << "\n";
    }
  }
  in << "2 0 0\n"
        "1 0 0 0.0 1.0 1.0 0 0\n"
        "2 0 0 0.0 1.0 1.0 0 0\n"
        "SOURCE\n";
  // sourceCards win even when magnetised is set; with neither, END follows SOURCE directly.
  if (!sourceCards.empty()) {
    in << sourceCards;
  } else if (magnetised) {
    in << "MAGNET 1 1 1 0\n1 0 0 0 " << mz << "\n";
  }
  in << "END\n" << (timeFunctions.empty() ? "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n" : timeFunctions);
  return in.str();
}

// Each search text must equal what CubeModel::Input writes, spaces and line ends included; a model
// that alters one of these cards no longer matches it.
std::string hysteresis_core_input(const CubeModel& model, int steps, int stepsPerPeriod,
                                  bool lineSearch, double tolerance) {
  std::string input = model.Input();
  // The sixth number is the nonlinear switch, as in TransientCards::Cards. The searched form needs
  // model.steps 0, since steps > 0 makes the second number 1.
  input = replaced(input, "1 0 0 0 0 0 0 0\n", "1 0 0 0 0 1 0 0\n");
  if (lineSearch) {
    // The next card is part of the search because a row of six zeros also occurs elsewhere in the
    // input. The match needs regularization 0.
    input = replaced(input, "0 0 0 0 0 0\n1 1 0 0 0 0 1\n", "0 0 0 0 1 0\n1 1 0 0 0 0 1\n");
  }
  std::ostringstream newton, time, table;
  newton << tolerance << " 1.0 100 0 1.0e-3 0 0 0\n";
  input = replaced(input, "1.0e-3 1.0 20 0 0 0 0 0\n", newton.str());
  const double dt = stepsPerPeriod > 0 ? 1.0 / stepsPerPeriod : 1.0;
  // With 20 steps per period dt is 0.05 and the table starts at 0.025, between the zeros of the
  // sine.
  time << steps << " " << 0.5 * dt << " " << dt << " 1 0 0 0 0\n1 " << steps << " 1 3 0 1\n";
  table << std::max(model.steps, 1) << " 0.0 " << model.dt << " 1 0 0 0 0\n1 "
        << std::max(model.steps, 1) << " 1 3 0 1\n";
  input = replaced(input, table.str(), time.str());
  input = replaced(input, "2 0 0 0.0 1.0 1.0 0 0\n",
                   "2 0 0 0.0 1.0 0.0 4 0\n0 200 0.0005\n1.6e6 400 0.2 1100 1.6e-3\n"
                   "1.6e6 400 0.2 1100 1.6e-3\n");
  if (stepsPerPeriod > 0) {
    // Moves the coefficient from the constant to the sine term, with a period of 1 s. The search
    // text is the default block, so model.timeFunctions must be empty.
    input = replaced(input, "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n", "1\n1 0\n0 0 0 1.0 0 0 0\n0 1.0\n");
  }
  return input + "0 0 0\n";
}

std::vector<ElementField> element_fields(VX_MeshPotentials& potentials,
                                         const VX_Vector<double>& values) {
  VX_Mesh& mesh = *potentials.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  VX_PotentialValues items(potentials, values);
  std::vector<double> w(static_cast<size_t>(solids.maxEdges));
  std::vector<ElementField> fields(static_cast<size_t>(solids.Count()));
  for (int e = 0; e < solids.Count(); ++e) {
    ref.index = e;
    ref.BindMetric();
    const VX_SolidElementType* type = ref.Type();
    // The sign turns the shared edge unknown into the element's own edge direction. w is not
    // cleared, so entries past num_edges are left from earlier elements.
    for (int i = 0; i < type->num_edges; ++i) {
      w[static_cast<size_t>(i)] = ref.EdgeSign(i) * items.EdgeValue(ref.EdgeIndex(i));
    }
    ElementField& f = fields[static_cast<size_t>(e)];
    B_at_element_center(ref, w.data(), f.B);
    f.center = {0.0, 0.0, 0.0};
    for (int i = 0; i < type->num_nodes; ++i) {
      const VX_Node* node = ref.Node(i);
      f.center.x += node->x / type->num_nodes;
      f.center.y += node->y / type->num_nodes;
      f.center.z += node->z / type->num_nodes;
    }
  }
  return fields;
}

std::vector<ElementField> gather_fields(const std::vector<ElementField>& own) {
  std::ostringstream text;
  // 17 significant digits bring a double back from text unchanged.
  text.precision(17);
  for (const ElementField& f : own) {
    text << f.center.x << ' ' << f.center.y << ' ' << f.center.z << ' ' << f.B[0] << ' ' << f.B[1]
         << ' ' << f.B[2] << '\n';
  }
  const std::vector<std::string> parts = mpi_gather_strings(text.str(), 0);
  std::vector<ElementField> all;
  for (const std::string& part : parts) {
    std::istringstream in(part);
    ElementField f;
    while (in >> f.center.x >> f.center.y >> f.center.z >> f.B[0] >> f.B[1] >> f.B[2]) {
      all.push_back(f);
    }
  }
  // z is compared first and x last, so x runs fastest. Coordinates 0.0049999999 and 0.005 both
  // give 5000 and compare equal.
  const auto key = [](const ElementField& f) {
    return std::make_tuple(std::lround(f.center.z * 1e6), std::lround(f.center.y * 1e6),
                           std::lround(f.center.x * 1e6));
  };
  std::sort(all.begin(), all.end(),
            [&](const ElementField& a, const ElementField& b) { return key(a) < key(b); });
  return all;
}

// Each step overwrites fields, so the last one stays. The vector must be accumulated because
// element_fields reads the domain's own block alone, including edges shared with other domains.
void FieldCapture::EndStep() {
  auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
  ASSERT_TRUE(x && x->Accumulated());
  VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
  if (own) fields = element_fields(*own, *x->GetDomainVector(process_rank));
}

void run_phases(const std::string& dir, const std::function<VX_Analysis*()>& make,
                const std::function<void(VX_Analysis&)>& report) {
  run_directory = dir + "/";
  set_up_allocator(0);
  open_run_files();
  init_bit_arrays();
  std::unique_ptr<VX_Analysis> analysis = VX_Analysis::Create(ffile_input, vxtest::run_services());
  if (make) {
    // Create has already worked on ffile_input, even when make is given. Its analysis is destroyed
    // before make builds the replacement, which is owned here.
    analysis.reset();
    analysis.reset(make());
    // An analysis made with services of its own keeps them.
    if (!analysis->services) analysis->UseServices(vxtest::run_services());
    current_analysis = analysis.get();
  }
  analysis->ReadInput(ffile_input);
  delete ffile_input;
  ffile_input = nullptr;
  mpi_barrier();
  analysis->Preprocessing();
  analysis->MakeSystemMatrices();
  analysis->SolveEquation();
  analysis->PostProcessing(analysis->MeshSet());
  mpi_barrier();
  // report gets a reference, so it must run before the analysis is destroyed; the run files are
  // still open.
  if (report) report(*analysis);
  analysis.reset();
  release_boundaries();
  release_integration_rules();
  // The next run numbers its system blocks afresh, as a new process would.
  system_blocks.reset();
  close_run_files();
}

void run_model(const std::string& dir, const std::string& input, std::function<VX_Analysis*()> make,
               std::function<void(VX_Analysis&)> report) {
  {
    // The inner block closes the stream, so the whole text is written before the child opens the
    // file.
    std::ofstream file(dir + "/input");
    file << input;
  }
  // The child's changes to globals and captured variables do not reach the parent. Its failed
  // expectations would not either, so they become exit code 2, which fails the check for 0.
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        run_phases(dir, make, report);
        std::exit(::testing::Test::HasFailure() ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void write_fields(const std::string& path, const std::vector<ElementField>& fields) {
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  for (const ElementField& f : fields) {
    std::fprintf(file, "%.17g %.17g %.17g %.17g %.17g %.17g\n", f.center.x, f.center.y, f.center.z,
                 f.B[0], f.B[1], f.B[2]);
  }
  std::fclose(file);
}

std::vector<ElementField> read_fields(const std::string& path) {
  std::vector<ElementField> fields;
  std::ifstream in(path);
  ElementField f;
  // Reading ends at the first incomplete row, which is dropped; a missing file gives an empty
  // vector.
  while (in >> f.center.x >> f.center.y >> f.center.z >> f.B[0] >> f.B[1] >> f.B[2]) {
    fields.push_back(f);
  }
  return fields;
}

}  // namespace vxtest
