#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "TransientModel.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_Equation.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"
#include "support/TestSupport.h"

namespace {

using StepValues = std::map<int, std::map<int, double>>;  // step -> node id -> V

// The transient analysis that keeps V of every node at every step, from the solution
// the step solved.
class NodeValueCapture : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void EndStep() override {
    VX_QuasiStaticMagneticTransientAnalysis::EndStep();
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
    const VX_NodeArray& nodes = *own->mesh->nodes;
    for (int k = 0; k < nodes.Count(); ++k) {
      values[timeSteps->step][nodes[k].id] =
          potential_value(own->NodePotential(k), *x->GetDomainVector(process_rank));
    }
  }
  StepValues values;
};

// The V prints of "output", by the step of the banner before them.
StepValues printed_values(const std::string& output) {
  StepValues printed;
  std::istringstream in(output);
  std::string line;
  int step = 0;
  bool inPrint = false;
  while (std::getline(in, line)) {
    if (line.find("Step No.") != std::string::npos) {
      std::istringstream(line.substr(line.find("Step No.") + 8)) >> step;
    }
    if (line.rfind("***    V (", 0) == 0) {
      inPrint = true;
      std::getline(in, line);
      continue;
    }
    if (line.empty()) inPrint = false;
    if (!inPrint) continue;
    std::istringstream entries(line);
    int id = 0;
    char colon = 0;
    double v = 0.0;
    while (entries >> id >> colon >> v) printed[step][id] = v;
  }
  return printed;
}

// A conducting slab between two magnets with edge and node unknowns: the V print of
// every output step shows the node values of the stored solution of that step, zeros
// left out.
TEST(PotentialPrintRun, TheVPrintShowsTheNodeValuesOfEveryStoredStep) {
  vxtest::SlabModel model;
  model.magnetLayers = true;
  model.nx = 4;
  model.ny = 2;
  model.nz = 2;  // nodes off the Bn = 0 planes carry node unknowns
  model.potential = 2;
  model.theta = 2.0 / 3.0;
  model.dt = model.Tau() / 20.0;
  model.steps = 4;
  model.postProcessing = true;
  model.printV = 1;
  vxtest::RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), model.Input(), [] { return new NodeValueCapture(); },
      [&](VX_Analysis& analysis) {
        std::ofstream out(dir.File("values"));
        out.precision(17);
        for (const auto& step : dynamic_cast<NodeValueCapture&>(analysis).values) {
          for (const auto& node : step.second) {
            out << step.first << " " << node.first << " " << node.second << "\n";
          }
        }
      });
  StepValues solved;
  std::ifstream in(dir.File("values"));
  int step = 0, id = 0;
  double v = 0.0;
  while (in >> step >> id >> v) solved[step][id] = v;
  ASSERT_EQ(solved.size(), 4u);
  const StepValues printed = printed_values(dir.Read("output"));
  ASSERT_EQ(printed.size(), 4u) << dir.Read("output");
  int nonZero = 0;
  for (const auto& s : solved) {
    const auto found = printed.find(s.first);
    ASSERT_TRUE(found != printed.end()) << "step " << s.first;
    for (const auto& node : s.second) {
      const auto entry = found->second.find(node.first);
      if (node.second == 0.0) {
        EXPECT_TRUE(entry == found->second.end()) << "a zero is left out";
        continue;
      }
      ++nonZero;
      ASSERT_TRUE(entry != found->second.end()) << "step " << s.first << ", node " << node.first;
      EXPECT_NEAR(entry->second, node.second, 1e-4 * std::fabs(node.second));
    }
  }
  EXPECT_GT(nonZero, 0);
  EXPECT_EQ(dir.Read("check").find("skipped: V"), std::string::npos);
}

}  // namespace
