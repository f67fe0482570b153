#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RunFields.h"
#include "analysis/ModelRun.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"
#include "support/TestSupport.h"

// Whole magnetostatic runs of an element-current bar fed by an external circuit, on one
// domain and cut into one domain per process: the supply current follows Ohm's law with
// the bar's own resistance, the field is that of the bar at that current, and the flux
// linkage gives the inductance that the field energy gives.
namespace {

using vxtest::CubeModel;
using vxtest::ElementField;
using vxtest::FieldCapture;

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4e-7 * pi;

// The bar |x|, |y| <= 2 cm through the box (length 32 cm) with a current density of
// 1 A over its section at amplitude 1 and conductivity 100 S/m: its resistance is
// 0.32 / (100 x 0.04^2) = 2 ohm.
CubeModel bar_model(const std::string& circuit) {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.bar = true;
  model.zCells = 4;
  model.postProcessing = true;
  model.sourceCards = "ELMCUR 1 1 1 0\n1 1 2 625.0 100.0\n" + circuit;
  return model;
}
constexpr double bar_resistance = 2.0;

// The integral of |B|^2 / mu0 over the own domain's elements, by the 2 x 2 x 2 Gauss
// rule (exact for the curls of the edge functions of box-shaped hexahedra).
double own_field_energy_integral(VX_MeshPotentials& potentials, const VX_Vector<double>& values) {
  VX_Mesh& mesh = *potentials.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  VX_PotentialValues items(potentials, values);
  const double g = 1.0 / std::sqrt(3.0);
  double total = 0.0;
  for (int e = 0; e < solids.Count(); ++e) {
    ref.index = e;
    ref.BindMetric();
    const int edges = ref.Type()->num_edges;
    for (int p = 0; p < 8; ++p) {
      metric.Evaluate(p & 1 ? g : -g, p & 2 ? g : -g, p & 4 ? g : -g);
      metric.ComputeEdgeCurls();
      double B[3] = {0.0, 0.0, 0.0};
      for (int i = 0; i < edges; ++i) {
        const double a = ref.EdgeSign(i) * items.EdgeValue(ref.EdgeIndex(i));
        for (int k = 0; k < 3; ++k) B[k] += a * metric.edge_curls[3 * i + k];
      }
      total += (B[0] * B[0] + B[1] * B[1] + B[2] * B[2]) / mu0 * std::fabs(metric.Determinant());
    }
  }
  return total;
}

struct CircuitRun {
  std::vector<ElementField> fields;  // on process 0: every element's
  double supplyCurrent = 0.0;
  double barCurrent = 0.0;
  double fluxLinkage = 0.0;
  double energyIntegral = 0.0;  // of |B|^2 / mu0 over the model
  double resistance = 0.0;      // the bar's, from its load vector
  std::string output;           // process 0's "output"
};

CircuitRun circuit_run(const CubeModel& model) {
  CircuitRun result;
  vxtest::run_on_all_processes(
      model.Input(), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) {
        result.fields = vxtest::gather_fields(dynamic_cast<FieldCapture&>(analysis).fields);
        const VX_FieldSources& sources = *analysis.fieldSources;
        ASSERT_NE(sources.circuit, nullptr);
        result.supplyCurrent = sources.circuit->supplies[0]->current.real();
        result.barCurrent = sources.Source(0)->circuit->current;
        result.fluxLinkage = sources.Source(0)->circuit->fluxLinkage;
        result.resistance = (*sources.resistance)(0, 0);
        double own = 0.0;
        if (VX_MeshPotentials* potentials = analysis.MeshSetPotentials()->OwnMeshPotentials()) {
          own = own_field_energy_integral(*potentials,
                                          *analysis.solution->GetDomainVector(process_rank));
        }
        result.energyIntegral = global_sum(own);
        if (process_rank == 0) {
          std::fflush(ffile_print_out->Stream());
          result.output = vxtest::read_file(run_directory + "output");
        }
      });
  return result;
}

// The model on one domain, and from two processes on cut by METIS into one domain per
// process.
std::vector<CubeModel> divisions(const CubeModel& base) {
  std::vector<CubeModel> models = {base};
  if (mpi_size() > 1) {
    CubeModel metis = base;
    metis.domains = mpi_size();
    metis.metis = true;
    models.push_back(metis);
  }
  return models;
}

// A 1 V supply (TIME_ID 1) with 3 ohm outside drives I = 1 / (3 + 2) A through the bar;
// the field equals that of a 1 A current-driven supply times I, the flux linkage over
// the current equals the field energy integral over the current squared (L = 2 W / I^2),
// and the supply line of "output" shows the current and voltage.
TEST(CircuitRuns, AVoltageDrivenBarCarriesOhmsCurrentAndItsFieldsInductance) {
  const CubeModel driven = bar_model("CIRCUIT\n1 1 0 2 1 1\n1\n3.0\n1 1 1 0.0\nEND\n");
  const CubeModel given = bar_model("CIRCUIT\n1 1 0 2 2 1\n1\n1 0 1 0.0\nEND\n");
  const double expected = 1.0 / (3.0 + bar_resistance);
  const std::vector<CubeModel> cuts = divisions(driven);
  for (size_t d = 0; d < cuts.size(); ++d) {
    const CircuitRun run = circuit_run(cuts[d]);
    CubeModel givenCut = given;
    givenCut.domains = cuts[d].domains;
    givenCut.metis = cuts[d].metis;
    const CircuitRun unit = circuit_run(givenCut);
    EXPECT_NEAR(run.resistance, bar_resistance, 1e-12);
    EXPECT_NEAR(run.supplyCurrent, expected, 1e-12);
    EXPECT_NEAR(run.barCurrent, expected, 1e-12);
    const double L = run.fluxLinkage / run.supplyCurrent;
    EXPECT_GT(L, 0.0);
    EXPECT_NEAR(run.energyIntegral / (run.supplyCurrent * run.supplyCurrent), L, 1e-6 * L);
    EXPECT_NEAR(unit.fluxLinkage, L, 1e-6 * L);
    if (process_rank != 0) continue;
    ASSERT_EQ(run.fields.size(), unit.fields.size());
    double largest = 0.0;
    for (const ElementField& f : unit.fields) {
      largest = std::max(largest, std::sqrt(f.B[0] * f.B[0] + f.B[1] * f.B[1] + f.B[2] * f.B[2]));
    }
    ASSERT_GT(largest, 0.0);
    for (size_t e = 0; e < run.fields.size(); ++e) {
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(run.fields[e].B[k], expected * unit.fields[e].B[k], 1e-12 * expected * largest);
      }
    }
    char line[128];
    std::snprintf(line, sizeof line, "       %5d       %13.5e      %13.5e\n", 1, expected, 1.0);
    EXPECT_NE(run.output.find(std::string("***  Power Sources   ****************************"
                                          "***********************\n"
                                          "       ID No.         Current            Voltage  \n") +
                              line),
              std::string::npos)
        << run.output;
  }
}

}  // namespace
