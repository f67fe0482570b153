#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/AcModel.h"
#include "analysis/ImpedanceColumn.h"
#include "analysis/ModelRun.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "support/TestSupport.h"

// Whole AC runs of the conducting magnet cube cut into one domain per process, by blocks
// of the box division and by METIS, against the same model as one domain: the complex
// flux density of every element (so its value at every phase) must agree to 1e-8 of the
// largest. The complex ICCG runs distributed over the domains.
namespace {

using vxtest::AcModel;
using vxtest::ComplexElementField;

std::vector<ComplexElementField> gather(const std::vector<ComplexElementField>& own) {
  std::vector<ComplexElementField> all;
  for (const std::string& part : mpi_gather_strings(vxtest::complex_fields_text(own), 0)) {
    const std::vector<ComplexElementField> fields = vxtest::parse_complex_fields(part);
    all.insert(all.end(), fields.begin(), fields.end());
  }
  const auto key = [](const ComplexElementField& f) {
    return std::make_tuple(std::lround(f.center.z * 1e6), std::lround(f.center.y * 1e6),
                           std::lround(f.center.x * 1e6));
  };
  std::sort(
      all.begin(), all.end(),
      [&](const ComplexElementField& a, const ComplexElementField& b) { return key(a) < key(b); });
  return all;
}

std::vector<ComplexElementField> ac_cube_fields(const AcModel& model) {
  vxtest::RunDirectory dir;
  dir.Write("input", model.Input());
  process_count = mpi_size();
  process_rank = mpi_rank();
  std::vector<ComplexElementField> fields;
  vxtest::run_phases(dir.Dir(), nullptr,
                     [&](VX_Analysis& analysis) { fields = vxtest::stored_ac_fields(analysis); });
  return gather(fields);
}

double norm(const std::complex<double>* B) {
  return std::sqrt(std::norm(B[0]) + std::norm(B[1]) + std::norm(B[2]));
}

TEST(AcRuns, TheConductingCubeOnSeveralDomainsEqualsTheOneDomainRun) {
  AcModel base;
  base.frequency = 1.0e4;  // skin depth 5 mm against the 40 mm cube
  base.iccgConvergence = 1e-11;
  base.phase = 40.0;
  const std::vector<ComplexElementField> reference = ac_cube_fields(base);
  double largest = 0.0;
  double imaginary = 0.0;
  for (const ComplexElementField& f : reference) {
    largest = std::max(largest, norm(f.B));
    imaginary = std::max(imaginary, std::abs(std::imag(f.B[2] * std::polar(1.0, -0.7))));
  }
  if (process_rank == 0) {
    ASSERT_EQ(reference.size(), 6u * 6u * 6u);
    ASSERT_GT(largest, 0.1);
    // The eddy currents shift the phase of the field away from the source's.
    EXPECT_GT(imaginary, 0.01 * largest);
  }
  const int n = mpi_size();
  if (n == 1) return;
  struct Division {
    const char* name;
    AcModel model;
  };
  std::vector<Division> divisions;
  Division blocks{"blocks", base};
  blocks.model.domains = n;
  const int shapes[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {3, 1, 1}, {2, 2, 1}};
  for (int k = 0; k < 3; ++k) blocks.model.blocks[k] = shapes[n][k];
  divisions.push_back(blocks);
  Division metis{"METIS", base};
  metis.model.domains = n;
  metis.model.metis = true;
  divisions.push_back(metis);
  if (n >= 3) {
    Division fewer{"METIS, one process without a domain", metis.model};
    fewer.model.domains = n - 1;
    divisions.push_back(fewer);
  }
  for (const Division& division : divisions) {
    const std::vector<ComplexElementField> fields = ac_cube_fields(division.model);
    if (process_rank != 0) continue;
    ASSERT_EQ(fields.size(), reference.size()) << division.name;
    for (size_t e = 0; e < fields.size(); ++e) {
      const std::complex<double> d[3] = {fields[e].B[0] - reference[e].B[0],
                                         fields[e].B[1] - reference[e].B[1],
                                         fields[e].B[2] - reference[e].B[2]};
      EXPECT_LT(norm(d), 1e-8 * largest) << division.name << ", element " << e;
    }
  }
}

// The impedance column with four impedance facets cut into domains by METIS: each
// domain holds exactly the facets on its own solids (together all of them, once), and
// the gap field is the one-domain run's.
TEST(AcRuns, ImpedanceFacetsStayWithTheirDomains) {
  vxtest::ImpedanceColumn column;
  column.impedance = true;
  column.cross = 2;
  const int n = mpi_size();
  std::complex<double> reference;
  for (int domains : {1, n}) {
    vxtest::RunDirectory dir;
    column.domains = domains;
    dir.Write("input", column.Input());
    dir.Write("pre_geom", column.Mesh());
    process_count = n;
    process_rank = mpi_rank();
    std::vector<ComplexElementField> fields;
    int own = 0;
    int onOwnSolids = 0;
    int total = 0;
    vxtest::run_phases(dir.Dir(), nullptr, [&](VX_Analysis& analysis) {
      fields = vxtest::stored_ac_fields(analysis);
      VX_MeshSet* set = analysis.meshSet.get();
      total = set->impedanceFacetTotal;
      VX_Mesh* mesh = set->OwnMesh();
      if (!mesh || !mesh->impedanceBoundary) return;
      const VX_ImpedanceBoundary& boundary = *mesh->impedanceBoundary;
      own = boundary.faces.Count();
      for (int f = 0; f < own; ++f) {
        // A facet of this domain: its nodes are the corners of one of its solids' faces.
        const VX_FacetElement& facet = (*mesh->facets)[boundary.faces[f]];
        const int* nodes = mesh->facets->nodeList.Array() + facet.nodeStart;
        for (int e = 0; e < mesh->solids->Count(); ++e) {
          const int* solid = mesh->solids->nodeList.Array() + (*mesh->solids)[e].nodeStart;
          int shared = 0;
          for (int a = 0; a < 4; ++a) {
            for (int b = 0; b < 8; ++b) shared += nodes[a] == solid[b];
          }
          if (shared == 4) {
            ++onOwnSolids;
            break;
          }
        }
      }
    });
    std::vector<int> counts(static_cast<size_t>(n), 0);
    mpi_allgather_int(own, counts.data());
    int sum = 0;
    for (int c : counts) sum += c;
    EXPECT_EQ(sum, 4) << domains << " domains";
    EXPECT_EQ(total, 4);
    EXPECT_EQ(onOwnSolids, own);
    if (domains == n && n > 1) {
      int holders = 0;
      for (int c : counts) holders += c > 0;
      EXPECT_GE(holders, 1);
    }
    const std::vector<ComplexElementField> all = gather(fields);
    if (process_rank != 0) continue;
    // Against the magnet's flux density mu0 M, whatever phase the time function table
    // of an earlier run in this process left behind.
    std::complex<double> magnet = 0.0;
    for (const ComplexElementField& f : all) {
      if (std::fabs(f.center.x + column.L - 0.5 * column.L / column.airCells) < 1e-9) {
        magnet = f.B[1];
      }
    }
    const std::complex<double> gap = column.GapField(all) / (magnet - column.GapField(all));
    if (domains == 1) {
      reference = gap;
      EXPECT_LT(std::abs(gap - column.Exact()), 0.01 * std::abs(column.Exact()));
    } else {
      EXPECT_LT(std::abs(gap - reference), 1e-8 * std::abs(reference));
    }
  }
}

// The Joule-heat table of a run's "output" (from its head to the total).
std::string heat_table(const std::string& output) {
  const size_t begin = output.find("*** Total Joule heatin loss in regions");
  const size_t end = output.find("        Total", begin);
  if (begin == std::string::npos || end == std::string::npos) return "";
  return output.substr(begin, output.find('\n', end) - begin);
}

// The heat values Q*V of the element lines of a Noryx HEAT result.
std::vector<double> heat_lines(const std::string& text) {
  std::vector<double> values;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("EVAL", 0) == 0 || line.rfind("STEP", 0) == 0) {
      inside = line.rfind("EVAL", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    double q = 0.0, qv = 0.0;
    if (inside && fields >> id >> q >> qv) values.push_back(qv);
  }
  return values;
}

// The conducting cube's Joule heat at one phase sample on one domain per process: every
// process prints the one-domain table, and the HEAT blocks of all processes together
// hold the one-domain element heats.
TEST(AcRuns, EveryProcessPrintsTheOneDomainHeatTable) {
  AcModel model;
  model.frequency = 1.0e4;
  model.iccgConvergence = 1e-12;
  model.postProcessing = true;
  model.printHeat = 1;
  model.heat = 1;
  const int n = mpi_size();
  std::string reference;
  std::vector<double> referenceLines;
  for (int domains : {1, n}) {
    AcModel run = model;
    run.domains = domains;
    const int shapes[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {3, 1, 1}, {2, 2, 1}};
    for (int k = 0; k < 3; ++k) run.blocks[k] = shapes[domains][k];
    vxtest::RunDirectory dir;
    dir.Write("input", run.Input());
    process_count = n;
    process_rank = mpi_rank();
    vxtest::run_phases(dir.Dir(), nullptr, nullptr);
    const std::string table = heat_table(dir.Read("output"));
    std::vector<double> lines;
    for (const std::string& part : mpi_gather_strings(dir.Read("heat"), 0)) {
      const std::vector<double> own = heat_lines(part);
      lines.insert(lines.end(), own.begin(), own.end());
    }
    std::sort(lines.begin(), lines.end());
    if (domains == 1) {
      reference = table;
      referenceLines = lines;
      ASSERT_NE(table.find("            1"), std::string::npos) << table;
      continue;
    }
    EXPECT_EQ(table, reference);
    if (process_rank != 0) continue;
    ASSERT_EQ(lines.size(), referenceLines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_NEAR(lines[k], referenceLines[k], 1e-6 * referenceLines.back()) << k;
    }
  }
}

// The impedance column with four TYPE 1 faces cut into domains by METIS: the Joule heat
// of the faces (the row of surface material 5) sums over the processes that hold them,
// so every process prints the one-domain table at the sample, a process without faces
// included. Facets of an undeclared surface material on one end of the column lie in
// one domain only, so the domains make different face materials: the table is still
// formed alike on every process.
TEST(AcRuns, EveryProcessPrintsTheOneDomainHeatOfTheImpedanceFaces) {
  vxtest::ImpedanceColumn column;
  column.impedance = true;
  column.endFacets = true;
  column.cross = 2;
  column.postProcessing = true;
  column.printHeat = 1;
  const int n = mpi_size();
  std::string reference;
  for (int domains : {1, n}) {
    vxtest::RunDirectory dir;
    column.domains = domains;
    dir.Write("input", column.Input());
    dir.Write("pre_geom", column.Mesh());
    process_count = n;
    process_rank = mpi_rank();
    vxtest::run_phases(dir.Dir(), nullptr, nullptr);
    const std::string table = heat_table(dir.Read("output"));
    if (domains == 1) {
      reference = table;
      ASSERT_NE(table.find("\n            5      "), std::string::npos) << table;
      continue;
    }
    EXPECT_EQ(table, reference);
  }
}

}  // namespace
