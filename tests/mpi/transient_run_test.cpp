#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "RunFields.h"
#include "analysis/TransientModel.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_Equation.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodePotential.h"
#include "post/VX_PostField.h"

// Whole transient runs cut into one domain per process, by blocks of the box division
// and by METIS, against the same model as one domain: the flux density of every element
// at every stored step must agree to 1e-8 of the largest.
namespace {

using vxtest::ElementField;
using vxtest::SlabModel;
using vxtest::StepFields;
using vxtest::TransientCapture;

// A conducting slab between two magnet layers, with edge and node unknowns, whose time
// increment changes at step 11.
SlabModel layered_slab() {
  SlabModel model;
  model.magnetLayers = true;
  model.nx = 4;
  model.nLayer = 2;
  model.ny = 4;
  model.nz = 2;
  model.potential = 2;
  model.theta = 2.0 / 3.0;
  model.dt = model.Tau() / 40.0;
  model.steps = 10;
  model.steps2 = 3;
  model.dt2 = model.Tau() / 10.0;
  return model;
}

// The fields of every step, gathered on process 0.
std::vector<std::vector<ElementField>> step_fields(const SlabModel& model) {
  std::vector<StepFields> own;
  vxtest::run_on_all_processes(
      model.Input(), [] { return new TransientCapture(); },
      [&](VX_Analysis& analysis) { own = dynamic_cast<TransientCapture&>(analysis).steps; });
  std::vector<std::vector<ElementField>> all;
  for (const StepFields& s : own) all.push_back(vxtest::gather_fields(s.fields));
  return all;
}

void expect_same_steps(const std::vector<std::vector<ElementField>>& run,
                       const std::vector<std::vector<ElementField>>& reference,
                       const std::string& what) {
  ASSERT_EQ(run.size(), reference.size()) << what;
  for (size_t s = 0; s < run.size(); ++s) {
    vxtest::expect_same_fields(run[s], reference[s], 1e-8,
                               what + ", step " + std::to_string(s + 1));
  }
}

TEST(TransientRuns, EveryDivisionGivesTheOneDomainFieldsAtEveryStep) {
  const SlabModel base = layered_slab();
  const std::vector<std::vector<ElementField>> reference = step_fields(base);
  ASSERT_EQ(reference.size(), 13u);
  if (process_rank == 0) {
    ASSERT_EQ(reference[0].size(), 8u * 4u * 2u);
  }
  const int n = mpi_size();
  if (n == 1) return;
  SlabModel blocks = base;
  blocks.domains = n;
  blocks.blocks[0] = n == 4 ? 2 : 1;
  blocks.blocks[1] = 2;
  expect_same_steps(step_fields(blocks), reference, "blocks");
  SlabModel metis = base;
  metis.domains = n;
  metis.metis = true;
  expect_same_steps(step_fields(metis), reference, "METIS");
}

// The step matrix formed anew at step 11 is scaled and factorised anew: the fields with
// the system scaled equal those without scaling.
TEST(TransientRuns, ScalingLeavesTheFieldsOfARunWhoseIncrementChanges) {
  SlabModel plain = layered_slab();
  plain.domains = mpi_size();
  plain.metis = mpi_size() > 1;
  plain.scaling = -1;
  SlabModel scaled = plain;
  scaled.scaling = 0;
  expect_same_steps(step_fields(scaled), step_fields(plain), "scaled");
}

// The slab as a magnet in air (nothing conducts) whose magnetisation follows
// cos(2 pi t / 20 s), six steps of 1 s: with Ht = 0 on its faces the field is the
// magnetisation itself, B = b0 cos(2 pi t / 20 s) along y, at every step. Nothing
// conducts, so a theta step loads every row with theta times the sources at its own
// time alone, and at step 5 that is cos(pi/2) = 6e-17 times the magnet's load: zero up
// to rounding, which gives the zero field exactly. As one domain and cut into blocks,
// for THETA 1/2 and 2/3, every step holds that field, and the cut run the one-domain
// fields.
TEST(TransientRuns, AMagnetInAirPassingThroughZeroGivesItsFieldAtEveryStepOnEveryDivision) {
  for (const double theta : {0.5, 2.0 / 3.0}) {
    SCOPED_TRACE(theta);
    SlabModel base;
    base.sigma = 0.0;
    base.nx = 4;
    base.ny = 4;
    base.nz = 2;
    base.theta = theta;
    base.iccgConvergence = 1.0e-8;
    base.dt = 1.0;
    base.steps = 6;
    base.timeFunctions = "1\n1 0\n0 0 0 0 1.0 0 0\n0 20\n";
    SlabModel blocks = base;
    const int n = mpi_size();
    blocks.domains = n;
    blocks.blocks[0] = n == 4 ? 2 : 1;
    blocks.blocks[1] = n == 1 ? 1 : 2;
    const std::vector<std::vector<ElementField>> reference = step_fields(base);
    const std::vector<std::vector<ElementField>> cut = step_fields(blocks);
    ASSERT_EQ(reference.size(), 6u);
    ASSERT_EQ(cut.size(), 6u);
    if (process_rank != 0) continue;
    for (size_t k = 0; k < cut.size(); ++k) {
      const std::string step = "step " + std::to_string(k + 1);
      ASSERT_EQ(cut[k].size(), 4u * 4u * 2u);
      if (k + 1 == 5) {
        for (const auto* run : {&cut, &reference}) {
          for (const ElementField& e : (*run)[k]) {
            EXPECT_EQ(e.B[0], 0.0);
            EXPECT_EQ(e.B[1], 0.0);
            EXPECT_EQ(e.B[2], 0.0);
          }
        }
        continue;
      }
      const double b = base.b0 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(k + 1) / 20.0);
      for (const ElementField& e : cut[k]) {
        EXPECT_NEAR(e.B[0], 0.0, 1e-6 * base.b0) << step;
        EXPECT_NEAR(e.B[1], b, 1e-6 * base.b0) << step;
        EXPECT_NEAR(e.B[2], 0.0, 1e-6 * base.b0) << step;
      }
      vxtest::expect_same_fields(cut[k], reference[k], 1e-6, step);
    }
  }
}

// Per step, the current of the circuit's supply, gathered from the process of domain 0.
std::vector<double> supply_currents(const SlabModel& model) {
  std::vector<double> currents;
  vxtest::run_on_all_processes(
      model.Input(), [] { return new vxtest::SupplyCapture(); },
      [&](VX_Analysis& analysis) {
        for (const std::vector<double>& row : dynamic_cast<vxtest::SupplyCapture&>(analysis).rows) {
          currents.push_back(row[1]);
        }
      });
  return currents;
}

// A voltage-driven coil between conducting plates, switched on at t = 0: cut across the
// coil into blocks and by METIS (the supply unknown in domain 0, the coil's load vector
// over several domains), every step's supply current equals that of the model as one
// domain (on a process with no domain under several processes) to 1e-8.
TEST(TransientRuns, ACoilCutAcrossDomainsDrawsTheOneDomainSupplyCurrentAtEveryStep) {
  SlabModel base = vxtest::coil_in_circuit_model();
  base.layerSigma = 1.0e6;
  base.ny = 4;
  base.nz = 2;
  base.theta = 0.5;
  base.thetaNetwork = 0.5;
  base.dt = 2.0e-6;
  base.steps = 8;
  const std::vector<double> reference = supply_currents(base);
  ASSERT_EQ(reference.size(), 8u);
  const auto [smallest, largest] = std::minmax_element(reference.begin(), reference.end());
  ASSERT_GT(*largest - *smallest, 0.01 * *largest);
  const int n = mpi_size();
  SlabModel blocks = base;
  blocks.domains = n;
  blocks.blocks[0] = n == 4 ? 2 : n;
  blocks.blocks[1] = n == 4 ? 2 : 1;
  SlabModel metis = base;
  metis.domains = n;
  metis.metis = n > 1;
  for (const SlabModel& cut : {blocks, metis}) {
    const std::vector<double> currents = supply_currents(cut);
    ASSERT_EQ(currents.size(), reference.size());
    for (size_t k = 0; k < currents.size(); ++k) {
      EXPECT_NEAR(currents[k], reference[k], 1e-8 * *largest)
          << "step " << k + 1 << (cut.metis ? ", METIS" : ", blocks");
    }
  }
}

// The node potentials of the last step, from the solved vector through V_at_a_node, by
// node position (micrometres) on this process.
class NodePotentialCapture : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void EndStep() override {
    VX_QuasiStaticMagneticTransientAnalysis::EndStep();
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    ASSERT_TRUE(x != nullptr && x->Accumulated());
    VX_PostField field(MeshSet(), MeshSetPotentials(), VX_FluxDensityOptions{},
                       Settings().potential, AnalysisType());
    field.SetVectors(x, x);
    values.clear();
    const VX_Mesh* mesh = MeshSet()->OwnMesh();
    if (!mesh) return;
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      const VX_Node& n = (*mesh->nodes)[k];
      const std::tuple<long, long, long> at{std::lround(n.x * 1e6), std::lround(n.y * 1e6),
                                            std::lround(n.z * 1e6)};
      values[at] = V_at_a_node(field, VX_ItemRef{k, mesh});
    }
  }
  std::map<std::tuple<long, long, long>, double> values;
};

using NodeValues = std::vector<std::pair<std::tuple<long, long, long>, double>>;

// The node potentials of the last step of a run of the model on every process that holds
// a domain, gathered on process 0 (empty elsewhere): one row per node of each domain, by
// node position (micrometres).
NodeValues node_potentials(const SlabModel& model) {
  std::vector<std::string> parts;
  vxtest::run_on_all_processes(
      model.Input(), [] { return new NodePotentialCapture(); },
      [&](VX_Analysis& analysis) {
        std::ostringstream text;
        text.precision(17);
        for (const auto& [at, v] : dynamic_cast<NodePotentialCapture&>(analysis).values) {
          text << std::get<0>(at) << ' ' << std::get<1>(at) << ' ' << std::get<2>(at) << ' ' << v
               << '\n';
        }
        parts = mpi_gather_strings(text.str(), 0);
      });
  NodeValues rows;
  for (const std::string& part : parts) {
    std::istringstream in(part);
    long x = 0, y = 0, z = 0;
    double v = 0.0;
    while (in >> x >> y >> z >> v) rows.push_back({{x, y, z}, v});
  }
  return rows;
}

// The node potential of a node that several domains hold is the same on each of them
// (V itself depends on the gauge the solver reaches, so it is compared between the
// domains of one run, not with another division), also where a domain holds the node of
// a conductor's face through elements that conduct nothing only.
TEST(TransientRuns, ANodeOnTheDomainBorderHasTheSamePotentialOnEveryDomain) {
  SlabModel model = layered_slab();
  model.steps = 3;
  model.steps2 = 0;
  model.domains = mpi_size();
  // Cuts through the conductor (x = 0 on 4 processes) and across the slab and its
  // magnet layers (y = 0); then along the slab's faces (x = -a, 0 and a on 4 processes:
  // the outer domains hold the faces' nodes through the magnet layers only).
  const int cuts[2][2] = {{mpi_size() == 4 ? 2 : 1, mpi_size() > 1 ? 2 : 1},
                          {mpi_size() == 4 ? 4 : 1, mpi_size() == 2 ? 2 : 1}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(std::to_string(cut[0]) + " x " + std::to_string(cut[1]) + " blocks");
    model.blocks[0] = cut[0];
    model.blocks[1] = cut[1];
    const NodeValues rows = node_potentials(model);
    if (process_rank != 0) continue;
    int nonZero = 0;
    std::map<std::tuple<long, long, long>, double> seen;
    for (const auto& [at, v] : rows) {
      const auto before = seen.find(at);
      if (before != seen.end()) {
        if (v != 0.0) ++nonZero;
        EXPECT_NEAR(v, before->second, 1e-12 * std::fabs(v))
            << std::get<0>(at) << " " << std::get<1>(at) << " " << std::get<2>(at);
      }
      seen[at] = v;
    }
    EXPECT_FALSE(seen.empty());
    if (mpi_size() > 1) {
      EXPECT_GT(nonZero, 0) << "no node of the border has a potential";
    }
  }
}

}  // namespace
