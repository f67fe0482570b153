#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RunFields.h"
#include "analysis/ModelRun.h"
#include "analysis/VX_RunServices.h"
#include "analysis/wiring/VX_Run.h"
#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/core/VX_FieldSources.h"
#include "support/TestRun.h"

// The source edge values of a coil on the interface of a reduced air region around a
// total-potential cube, computed inside whole runs (up to the system matrices) cut into
// one domain per process, against the same model as one domain.
namespace {

using vxtest::CubeModel;
using vxtest::run_on_all_processes;

void replace(std::string& text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), by);
}

// The model with the air in reduced region 1, a UNIF coil of that region, the given
// A_SOURCE_METHOD, and no solution phase.
std::string coil_model(const CubeModel& model, int method) {
  std::string input = model.Input();
  replace(input, "r9.0 0\n1 1\n1 0 0\n", "r9.0 0\n1 1\n0 0 0\n");
  replace(input, "\n0 0 0 0 0\n", "\n0 0 0 0 " + std::to_string(method) + "\n");
  replace(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  return input;
}

// One line per interface edge of the own domain: "E", its end points in ascending order
// of (x, y, z) and the coil's value along it in that direction; then one line per
// interface facet: "F", the mean of its corners and the circulation of the values
// around it (the coil's flux through it). Numbers in hexadecimal floating point (exact).
std::string captured;

// Writes kind, the end points of edge e in ascending order of (x, y, z) and the value
// along it in that direction (value runs from the edge's start to its end node).
void write_edge(std::ostringstream& text, char kind, const VX_Mesh& mesh, int e, double value) {
  const VX_EdgeElement& edge = (*mesh.edges)[e];
  const VX_Node& a = (*mesh.nodes)[edge.startNode];
  const VX_Node& b = (*mesh.nodes)[edge.endNode];
  const bool forward = std::make_tuple(a.x, a.y, a.z) < std::make_tuple(b.x, b.y, b.z);
  const VX_Node& p = forward ? a : b;
  const VX_Node& q = forward ? b : a;
  text << kind << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << q.x << ' ' << q.y << ' ' << q.z
       << ' ' << (forward ? value : -value) << '\n';
}

void capture_source_values(int) {
  VX_FieldSources& sources = *current_analysis->fieldSources;
  ASSERT_NE(sources.sourcePotentials, nullptr);
  ASSERT_EQ(sources.sourcePotentials->Count(), 1);
  VX_BnSourcePotentials& bn = *sources.sourcePotentials->Entry(1)->bnPotentials;
  std::unique_ptr<VX_DomainVectors<double>> S =
      bn.UnitSourceValues(*static_cast<VX_COIL*>(sources.Source(0)));
  std::ostringstream text;
  text << std::hexfloat;
  VX_MeshPotentials* own = bn.OwnMeshPotentials();
  if (own && S->Own()) {
    VX_Mesh& mesh = *own->mesh;
    const auto value = [&](int e) { return potential_value(own->EdgePotential(e), *S->Own()); };
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      int count = 0;
      own->EdgePotential(e).Variables(count);
      if (count == 0) continue;
      write_edge(text, 'E', mesh, e, value(e));
    }
    std::map<std::pair<int, int>, int> edgeOf;
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      edgeOf[{(*mesh.edges)[e].startNode, (*mesh.edges)[e].endNode}] = e;
    }
    for_interface_faces(&mesh, 1, [&](const VX_SolidFacetRef& face) {
      const int corners = face.Type()->num_sides;
      double centre[3] = {0.0, 0.0, 0.0};
      double circulation = 0.0;
      for (int c = 0; c < corners; ++c) {
        const VX_Node& n = *face.Node(c);
        centre[0] += n.x / corners;
        centre[1] += n.y / corners;
        centre[2] += n.z / corners;
        const int a = face.NodeIndex(c), b = face.NodeIndex((c + 1) % corners);
        const int e = edgeOf.at({std::min(a, b), std::max(a, b)});
        circulation += ((*mesh.edges)[e].startNode == a ? 1.0 : -1.0) * value(e);
      }
      text << "F " << centre[0] << ' ' << centre[1] << ' ' << centre[2] << " 0 0 0 " << circulation
           << '\n';
    });
  }
  // The coil's load vector ("L", this domain's partial sum) and unit source values ("S")
  // along the edges of its A-source and Bn-source unknowns, as made by the load-vector
  // phase.
  const VX_COIL& loaded = *static_cast<VX_COIL*>(sources.Source(0));
  VX_A_SourceMeshSetPotentials& entry = *sources.sourcePotentials->Entry(1);
  VX_MeshPotentials* analysisOwn =
      current_analysis->MeshSet()->meshSetPotentials->OwnMeshPotentials();
  if (loaded.loadVector && loaded.loadVector->Own() && entry.OwnMeshPotentials() && analysisOwn) {
    const VX_Mesh& mesh = *analysisOwn->mesh;
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      int count = 0;
      entry.OwnMeshPotentials()->EdgePotential(e).Variables(count);
      if (count > 0) {
        const VARIABLE* v = analysisOwn->EdgePotential(e).Variables(count);
        if (count > 0) write_edge(text, 'L', mesh, e, loaded.loadVector->Own()->Get(v[0].position));
      }
      VX_MeshPotentials* bnOwn = entry.bnPotentials->OwnMeshPotentials();
      bnOwn->EdgePotential(e).Variables(count);
      if (count > 0)
        write_edge(text, 'S', mesh, e,
                   potential_value(bnOwn->EdgePotential(e), *loaded.unitSourceValues->Own()));
    }
  }
  // The coil regularisation's phi at the interface nodes ("N", the node and phi).
  SourceAnalysis settings;
  settings.regularization = true;
  settings.iccgConvergence = 1e-11;
  VX_COIL_Regularization regularization(current_analysis->MeshSet(), 1, settings);
  regularization.MakeMatrices(current_analysis->MeshSet());
  ASSERT_NE(regularization.Potentials(), nullptr);
  regularization.SetEquation();
  VX_DomainVectors<double>& b = *regularization.LoadVector();
  b.Zero();
  const VX_COIL& coil = *static_cast<VX_COIL*>(sources.Source(0));
  const double magnitude = add_regularization_load(coil, *regularization.Potentials(), b);
  const VX_DomainVectors<double>& phi = *regularization.Solve(coil, magnitude);
  EXPECT_EQ(regularization.Settings()->status, cg_converged);
  if (VX_MeshPotentials* nodes = regularization.Potentials()->OwnMeshPotentials()) {
    const VX_Mesh& mesh = *nodes->mesh;
    for (int n = 0; n < mesh.nodes->Count(); ++n) {
      int count = 0;
      nodes->NodePotential(n).Variables(count);
      if (count == 0) continue;
      const VX_Node& node = (*mesh.nodes)[n];
      text << "N " << node.x << ' ' << node.y << ' ' << node.z << " 0 0 0 "
           << potential_value(nodes->NodePotential(n), *phi.Own()) << '\n';
    }
  }
  captured = text.str();
}

using ItemKey = std::tuple<char, long, long, long, long, long, long>;

// On process 0: every interface edge and facet of every domain with its values (one per
// domain that holds it).
std::map<ItemKey, std::vector<double>> interface_values(const CubeModel& model, int method,
                                                        int regularization = 0) {
  captured.clear();
  CubeModel run = model;
  run.regularization = regularization;
  run_on_all_processes(
      coil_model(run, method),
      [] {
        // The run's services, whose load-vector output captures the source values.
        struct Capture : VX_RunAnalysisServices {
          using VX_RunAnalysisServices::VX_RunAnalysisServices;
          void write_load_vectors(int unknowns) override { capture_source_values(unknowns); }
        };
        static Capture capture(vxtest::test_run().Settings());
        static VX_RunServices services;
        services = vxtest::run_services();
        services.analysis = &capture;
        auto* analysis = new vxtest::FieldCapture();
        analysis->UseServices(services);
        return analysis;
      },
      nullptr);
  std::map<ItemKey, std::vector<double>> values;
  for (const std::string& part : mpi_gather_strings(captured, 0)) {
    std::istringstream in(part);
    std::string word[8];
    while (in >> word[0] >> word[1] >> word[2] >> word[3] >> word[4] >> word[5] >> word[6] >>
           word[7]) {
      double v[7];
      for (int k = 0; k < 7; ++k) v[k] = std::strtod(word[k + 1].c_str(), nullptr);
      const auto r = [&](int k) { return std::lround(v[k] * 1e6); };
      values[{word[0][0], r(0), r(1), r(2), r(3), r(4), r(5)}].push_back(v[6]);
    }
  }
  return values;
}

std::vector<CubeModel> divisions_of(const CubeModel& base) {
  const int n = mpi_size();
  if (n == 1) return {};
  CubeModel blocks = base;
  blocks.domains = n;
  const int shapes[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {3, 1, 1}, {2, 2, 1}};
  for (int k = 0; k < 3; ++k) blocks.blocks[k] = shapes[n][k];
  CubeModel metis = base;
  metis.domains = n;
  metis.metis = true;
  if (n < 3) return {blocks, metis};
  CubeModel fewer = metis;
  fewer.domains = n - 1;
  return {blocks, metis, fewer};
}

// The magnet-cube model of 2 x 2 x 2 cells in 6 x 6 x 6 with the coil cards in place of
// the magnet.
CubeModel small_model(const char* coil) {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.iccgConvergence = 1e-11;
  model.sourceCards = coil;
  return model;
}

// The values of method 1 are a least-squares fit whose system is singular on the closed
// interface: they are fixed only up to a surface gradient, which depends on the
// preconditioner of the division, so for it only the facet fluxes are compared.
TEST(CoilSourceValues, SharedInterfaceEdgesAgreeAndEqualTheOneDomainRun) {
  const CubeModel base = small_model("COIL 1 0 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n");
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    const auto reference = interface_values(base, method);
    double scale[2] = {0.0, 0.0};
    if (process_rank == 0) {
      // The surface of the cube of 2 x 2 x 2 cells: 48 edges and 24 facets, whose
      // fluxes are those of the uniform B.
      int counts[2] = {0, 0};
      for (const auto& [key, held] : reference) {
        if (std::get<0>(key) != 'E' && std::get<0>(key) != 'F') continue;
        const int facet = std::get<0>(key) == 'F';
        ++counts[facet];
        scale[facet] = std::max(scale[facet], std::fabs(held[0]));
      }
      EXPECT_EQ(counts[0], 48);
      EXPECT_EQ(counts[1], 24);
      EXPECT_NEAR(scale[1], 0.3 * 0.02 * 0.02, 1e-9 * scale[1]);
    }
    for (const CubeModel& model : divisions_of(base)) {
      SCOPED_TRACE(std::string(model.metis ? "METIS" : "blocks") + ", " +
                   std::to_string(model.domains) + " domains");
      const auto values = interface_values(model, method);
      if (process_rank != 0) continue;
      ASSERT_EQ(values.size(), reference.size());
      for (const auto& [key, held] : values) {
        ASSERT_EQ(reference.count(key), 1u);
        if (std::get<0>(key) != 'E' && std::get<0>(key) != 'F') continue;
        const bool facet = std::get<0>(key) == 'F';
        EXPECT_EQ(held.size(), 1u + !facet * (held.size() - 1));
        const double expected = reference.at(key)[0];
        for (double v : held) {
          EXPECT_EQ(v, held[0]) << "a shared edge differs between its domains";
          if (method == 0) {
            EXPECT_EQ(v, expected);
          } else if (facet || method == 2) {
            EXPECT_NEAR(v, expected, 1e-9 * scale[facet]);
          }
        }
      }
    }
  }
}

// The regularisation of a loop's field: phi at every interface node is the same on every
// domain that holds the node and equals the one-domain phi up to a constant (the surface
// Laplacian of the closed interface is singular; the load correction takes only the
// surface gradient of phi). A uniform field gives phi = 0.
TEST(CoilSourceValues, TheRegularisationPotentialEqualsTheOneDomainRun) {
  const CubeModel base =
      small_model("COIL 1 0 1 0 0 1\nFARC 1000\n0.01 0.02 -0.03 0.1\n20 30 0 360\nEND\n");
  const auto phiOf = [](const std::map<ItemKey, std::vector<double>>& all) {
    std::map<ItemKey, std::vector<double>> nodes;
    for (const auto& entry : all) {
      if (std::get<0>(entry.first) == 'N') nodes.insert(entry);
    }
    return nodes;
  };
  const auto reference = phiOf(interface_values(base, 0));
  double scale = 0.0;
  if (process_rank == 0) {
    EXPECT_EQ(reference.size(), 26u);  // the nodes of the cube's surface
    for (const auto& entry : reference) scale = std::max(scale, std::fabs(entry.second[0]));
    EXPECT_GT(scale, 0.0);
  }
  for (const CubeModel& model : divisions_of(base)) {
    SCOPED_TRACE(std::string(model.metis ? "METIS" : "blocks") + ", " +
                 std::to_string(model.domains) + " domains");
    const auto values = phiOf(interface_values(model, 0));
    if (process_rank != 0) continue;
    ASSERT_EQ(values.size(), reference.size());
    const double offset = values.begin()->second[0] - reference.begin()->second[0];
    for (const auto& [key, held] : values) {
      ASSERT_EQ(reference.count(key), 1u);
      for (double v : held) {
        // A node of several domains sums their parts in each domain's own order.
        EXPECT_NEAR(v, held[0], 1e-13 * scale) << "a shared node differs between its domains";
        EXPECT_NEAR(v - offset, reference.at(key)[0], 1e-9 * scale);
      }
    }
  }
}

// The coil load vectors of a loop over the same divisions: the partial sums of every
// domain that holds an edge add up to the one-domain load, and the unit source values
// are the same on every domain and equal the one-domain values, for the line integrals
// and the projection, with the regularisation on and off. A process without a domain
// joins the collective solves.
TEST(CoilSourceValues, LoadVectorsAndSourceValuesEqualTheOneDomainRun) {
  const CubeModel base =
      small_model("COIL 1 0 1 0 0 1\nFARC 1000\n0.01 0.02 -0.03 0.1\n20 30 0 360\nEND\n");
  for (int method : {0, 2}) {
    for (int regularization : {0, 1}) {
      SCOPED_TRACE("method " + std::to_string(method) + ", REGULARIZATION " +
                   std::to_string(regularization));
      const auto pick = [](const std::map<ItemKey, std::vector<double>>& all, char kind) {
        std::map<ItemKey, std::vector<double>> items;
        for (const auto& entry : all) {
          if (std::get<0>(entry.first) == kind) items.insert(entry);
        }
        return items;
      };
      const auto reference = interface_values(base, method, regularization);
      double scale[2] = {0.0, 0.0};  // L, S
      if (process_rank == 0) {
        for (const auto& [key, held] : pick(reference, 'L'))
          scale[0] = std::max(scale[0], std::fabs(held[0]));
        for (const auto& [key, held] : pick(reference, 'S'))
          scale[1] = std::max(scale[1], std::fabs(held[0]));
        EXPECT_GT(scale[0], 0.0);
        EXPECT_GT(scale[1], 0.0);
        EXPECT_EQ(pick(reference, 'S').size(), 48u);
      }
      for (const CubeModel& model : divisions_of(base)) {
        SCOPED_TRACE(std::string(model.metis ? "METIS" : "blocks") + ", " +
                     std::to_string(model.domains) + " domains");
        const auto values = interface_values(model, method, regularization);
        if (process_rank != 0) continue;
        int k = 0;
        for (char kind : {'L', 'S'}) {
          const auto items = pick(values, kind);
          const auto expected = pick(reference, kind);
          ASSERT_EQ(items.size(), expected.size()) << kind;
          for (const auto& [key, held] : items) {
            ASSERT_EQ(expected.count(key), 1u);
            const double one = expected.at(key)[0];
            if (kind == 'L') {
              double sum = 0.0;
              for (double v : held) sum += v;
              EXPECT_NEAR(sum, one, 1e-9 * scale[k]);
            } else {
              for (double v : held) EXPECT_NEAR(v, one, 1e-9 * scale[k]);
            }
          }
          ++k;
        }
      }
    }
  }
}

}  // namespace
