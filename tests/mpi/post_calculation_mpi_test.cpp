#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_MagneticResult.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"

namespace {

// The domains here share no unknowns: each process numbers its own edges.
class NoSharedUnknowns : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const override {
    if (meshSet->OwnMesh()) potentials->CreateBlockVectorPutGetProfile();
  }
};

// Bz of the field in the cell at x: b(i) = 0.5 + i in cell i (0.5 m per cell along x);
// A = (0, g(x), 0) with g continuous.
double g(double x) {
  double value = 0.0;
  int i = 0;
  for (; x > 1.0 * (i + 1); ++i) value += 0.5 + i;
  return value + (0.5 + i) * (x - i);
}

// Cells [r0, r0 + cells) of a row of unit cubes of tetrahedra as this process's domain
// of a mesh set of `domains` domains, with A potentials and the solution of g; element
// ids numbered as in the whole row.
struct Domain {
  Domain(int domains, int r0, int cells) : meshSet(domains) {
    system_blocks = std::make_unique<SystemBlocks>();
    vxtest::BoxMesh box;
    box.nx = cells;
    box.origin = {1.0 * r0, 0.0, 0.0};
    box.cells = vxtest::BoxCells::Tetrahedra;
    VX_Mesh* mesh = meshSet.OwnMesh();
    box.Fill(mesh);
    for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].id += 6 * r0;
    mesh->GetEdges();
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials, &exchanges);
    potentials->Create();
    meshSet.meshSetPotentials = potentials.get();
    solution = std::make_unique<VX_DomainVectors<double>>(potentials->DomainVectorProfile());
    VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      int count = 0;
      const VARIABLE* v = own.EdgePotential(e).Variables(count);
      solution->GetDomainVector(process_rank)->At(v[0].position) =
          g(0.5 * (p.x + q.x)) * (q.y - p.y) / v[0].coefficient;
    }
    solution->SetAccumulated(true);
  }
  ~Domain() {
    meshSet.meshSetPotentials = nullptr;
    solution.reset();
    potentials.reset();
    system_blocks.reset();
  }
  const NoSharedUnknowns exchanges;
  VX_MeshSet meshSet;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  std::unique_ptr<VX_DomainVectors<double>> solution;
};

// Keeps the element lines of a result as text, one line per element.
class ElementLines : public VX_PostFileType {
 public:
  void WriteElementValues(FILE*, int id, int count, const double* v, int) override {
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %.15e %.15e %.15e %.15e\n", id, count, v[0], v[1], v[2],
                  v[3]);
    text += line;
  }
  std::string text;
};

// The element lines of the BMAG result of the domain.
std::string element_lines(Domain& domain) {
  auto type = std::make_unique<ElementLines>();
  ElementLines* lines = type.get();
  post_file_type = std::move(type);
  PostFileOut card{};
  card.elem_out = 1;
  card.node_out = 1;
  const VX_PotentialSettings settings;
  const VX_AnalysisType analysisType;
  VX_PostField field(&domain.meshSet, domain.potentials.get(), VX_FluxDensityOptions{}, settings,
                     analysisType);
  field.SetVectors(domain.solution.get(), nullptr);
  VX_OwnEdgeValues edgeValues(field);
  output_magnetic_file(field, edgeValues, nullptr, 1, 0.0, &domain.meshSet, 1,
                       VX_GeometrySettings{}, card);
  std::string text = lines->text;
  post_file_type.reset();
  return text;
}

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

class PostCalculationMpi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vxtest::record_element_types(); }
  void SetUp() override {
    process_rank = mpi_rank();
    process_count = mpi_size();
  }
  void TearDown() override {
    process_rank = savedRank;
    process_count = savedCount;
  }
  int savedRank = process_rank;
  int savedCount = process_count;
};

// One cell per process: the element values gathered from all processes are those of
// the whole row computed by one domain.
TEST_F(PostCalculationMpi, MergedElementValuesEqualTheSingleDomainOnes) {
  const int processes = mpi_size();
  std::string merged;
  {
    Domain own(processes, process_rank, 1);
    const std::vector<std::string> parts = mpi_gather_strings(element_lines(own), 0);
    for (const std::string& part : parts) merged += part;
  }
  if (process_rank != 0) return;
  process_rank = 0;
  std::string whole;
  {
    Domain all(1, 0, processes);
    whole = element_lines(all);
  }
  EXPECT_EQ(sorted_lines(merged), sorted_lines(whole));
  EXPECT_EQ(sorted_lines(whole).size(), static_cast<size_t>(6 * processes));
}

// Every process has the same nonlinear change: the largest change is reported with the
// element of rank 0, on every process, and the counts add up.
TEST_F(PostCalculationMpi, EqualLargestChangesReportTheLowerRank) {
  // The same cell on every process, its elements numbered from 100 x rank + 1.
  Domain own(mpi_size(), 0, 1);
  VX_Mesh& mesh = *own.meshSet.OwnMesh();
  for (int k = 0; k < mesh.solids->Count(); ++k) (*mesh.solids)[k].id += 100 * process_rank;
  VX_PropertiesSet properties{MaterialAnalysis{}};
  auto material = std::make_unique<VX_MagneticSolidProperty>();
  material->id = 1;
  material->model = std::make_unique<VX_MagneticProperty>(2);
  properties.solids->Add(std::move(material));
  for (int k = 0; k < mesh.solids->Count(); ++k) (*mesh.solids)[k].property = 0;
  VX_PropertiesSet* saved = current_properties;
  current_properties = &properties;
  int count = 0, id = 0;
  double largest = 0.0;
  check_max_delta_B(&own.meshSet, *own.solution, 1.0, 0.0, count, largest, id);
  current_properties = saved;
  EXPECT_NEAR(largest, 0.5, 1e-12);
  std::vector<int> ids(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(id, ids.data());
  for (int other : ids) EXPECT_EQ(other, id);
  EXPECT_LE(id, 6);
  EXPECT_EQ(count, 6 * mpi_size());
}

}  // namespace
