#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_NodePotentials.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/core/calculate_load_vector.h"
#include "source/surface/VX_SurfaceSources.h"
#include "source/surface/VX_WaveGuideMode.h"
#include "support/BoxMesh.h"
#include "support/ItemUnknowns.h"

// Surface sources and the wave-guide port on a port split between the processes: the
// port is the plane x = 0 of a 1 x 4 x 2 box of hexahedra (y in [0, 2], z in [0, 1]),
// and process r of P holds the slab of 4 / P cells from y = 2 r / P.
namespace {

constexpr int kCellsY = 4;
constexpr double kWidth = 2.0;
constexpr int kPortFace = 5;

struct Slab {
  vxtest::BoxMesh box;
  int firstColumn = 0;  // global j of the slab's first node column
  std::unique_ptr<VX_Mesh> mesh = std::make_unique<VX_Mesh>(0);

  // The slab of `columns` cells from cell column first (the whole box: 0, kCellsY), with
  // the port facets at x = 0 (each starting at corner (global facet number mod 4)) and
  // facets of face 6 at x = 1.
  Slab(int first, int columns) : firstColumn(first) {
    box.nx = 1, box.ny = columns, box.nz = 2;
    box.dy = kWidth / kCellsY, box.dz = 0.5;
    box.origin = {0.0, first * box.dy, 0.0};
    box.Fill(mesh.get());
    for (int k = 0; k < box.nz; ++k) {
      for (int j = 0; j < box.ny; ++j) {
        const int id = 100 + k * kCellsY + first + j;
        const int cycle[4] = {box.NodeId(0, j, k), box.NodeId(0, j + 1, k),
                              box.NodeId(0, j + 1, k + 1), box.NodeId(0, j, k + 1)};
        int* nodes = mesh->facets->Append(id, vxtest::types::quadrilateral, kPortFace, 4);
        for (int m = 0; m < 4; ++m) nodes[m] = cycle[(id + m) % 4] - 1;
      }
    }
    box.AddFacetsAtX(mesh.get(), 1, 6, 200);
    mesh->GetEdges();
  }
  // The node index of the whole box of a node index of this slab.
  int GlobalNode(int node) const {
    const int i = node % 2, j = (node / 2) % (box.ny + 1), k = node / (2 * (box.ny + 1));
    return i + 2 * (j + firstColumn) + 2 * (kCellsY + 1) * k;
  }
};

class SurfaceSourcesMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    process_rank = mpi_rank();
    vxtest::record_element_types();
    set_integration_rules(3, 3, 4, 0);
  }
  void TearDown() override { release_integration_rules(); }
  static Slab OwnSlab() {
    const int columns = kCellsY / mpi_size();
    return Slab(process_rank * columns, columns);
  }
};

// The port vector over the item unknowns of a slab (edges, then nodes).
std::vector<double> port_vector(const Slab& slab, const WAVE_GUIDE_MODE& guide) {
  vxtest::ItemUnknowns unknowns(slab.mesh->edges->Count(), slab.mesh->nodes->Count());
  unknowns.mesh = slab.mesh.get();
  const int n = slab.mesh->edges->Count() + slab.mesh->nodes->Count();
  const std::unique_ptr<SPARSE_VECTOR> v = guide.PortVector(unknowns, n, SourceAnalysis{});
  std::vector<double> dense(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < v->count; ++k) dense[static_cast<size_t>(v->index[k])] = v->values[k];
  return dense;
}

// The processes' port vectors, each mapped to the edges and nodes of the whole box, sum
// to the vector of the whole box; the items on the cuts are shared by two processes.
TEST_F(SurfaceSourcesMpi, PortVectorsOfTheSlabsSumToTheWholePort) {
  if (kCellsY % mpi_size() != 0) GTEST_SKIP() << "the port's cells do not divide evenly";
  VX_CartecianCoordinate system(1, {0.0, 1.0, 0.5});
  system.ex = {0.0, 1.0, 0.0};
  system.ey = {0.0, 0.0, 1.0};
  system.ez = {1.0, 0.0, 0.0};
  WAVE_GUIDE_MODE guide;
  guide.TYPE = 1;
  guide.coordinate = &system;
  guide.mode = {WAVE_GUIDE_MODE::te, 2.0, 1.0, 2, 1};
  guide.SURFACE_MAT_ID = kPortFace;

  const Slab whole(0, kCellsY);
  const std::vector<double> reference = port_vector(whole, guide);
  const int wholeEdges = whole.mesh->edges->Count();
  std::map<std::pair<int, int>, int> edgeOf;
  for (int e = 0; e < wholeEdges; ++e) {
    const VX_EdgeElement& edge = (*whole.mesh->edges)[e];
    edgeOf[{edge.startNode, edge.endNode}] = e;
  }

  const Slab own = OwnSlab();
  const std::vector<double> part = port_vector(own, guide);
  std::vector<double> mapped(reference.size(), 0.0);
  const int edges = own.mesh->edges->Count();
  for (int e = 0; e < edges; ++e) {
    const VX_EdgeElement& edge = (*own.mesh->edges)[e];
    // The slab keeps the order of the whole box's node numbers, so the directions agree.
    const int a = own.GlobalNode(edge.startNode), b = own.GlobalNode(edge.endNode);
    ASSERT_LT(a, b);
    mapped[static_cast<size_t>(edgeOf.at({a, b}))] += part[static_cast<size_t>(e)];
  }
  for (int i = 0; i < own.mesh->nodes->Count(); ++i) {
    mapped[static_cast<size_t>(wholeEdges + own.GlobalNode(i))] +=
        part[static_cast<size_t>(edges + i)];
  }
  const std::vector<double> all = mpi_allgather_doubles(mapped);
  double largest = 0.0;
  for (size_t k = 0; k < reference.size(); ++k) {
    double sum = 0.0;
    for (int p = 0; p < mpi_size(); ++p) sum += all[p * reference.size() + k];
    EXPECT_NEAR(sum, reference[k], 1e-12) << k;
    largest = std::max(largest, std::fabs(reference[k]));
  }
  EXPECT_GT(largest, 0.01);
}

// Node unknowns of the slab: node i at position i.
class NodeUnknowns : public VX_NodePotentials {
 public:
  explicit NodeUnknowns(VX_Mesh* m) : VX_NodePotentials(m) {
    for (int i = 0; i < m->nodes->Count(); ++i) SetNodeVariable(i, i + 1, 1.0);
    numVariables = m->nodes->Count();
  }
};

// Every node of the port facets of every slab carries the one variable of its EPOTSUF,
// the same variable on every process.
TEST_F(SurfaceSourcesMpi, SurfaceUnknownsOnASplitSurface) {
  if (kCellsY % mpi_size() != 0) GTEST_SKIP() << "the port's cells do not divide evenly";
  const Slab own = OwnSlab();
  own.mesh->facets->propertyIds = 1;
  VX_FieldSources sources;
  auto* surface = static_cast<ELECTRIC_POTENTIAL_SURFACE*>(
      sources.Add(std::make_unique<ELECTRIC_POTENTIAL_SURFACE>()));
  surface->SURFACE_MAT_ID = kPortFace;
  surface->POT_OR_CHARGE = 1;
  surface->surfaceNumber = 1;
  NodeUnknowns potentials(own.mesh.get());
  sources.AssignPotentials(&potentials);

  int count = 0;
  const VARIABLE* v = potentials.Ref(surface->ownPotentialIndex).Variables(count);
  ASSERT_EQ(count, 1);
  for (int i = 0; i < own.mesh->nodes->Count(); ++i) {
    if ((*own.mesh->nodes)[i].x == 0.0) {
      EXPECT_EQ(potentials.NodePotentialIndex(i), surface->ownPotentialIndex) << i;
    } else {
      EXPECT_NE(potentials.NodePotentialIndex(i), surface->ownPotentialIndex) << i;
    }
  }
  const std::vector<double> variables =
      mpi_allgather_doubles({static_cast<double>(v->position), static_cast<double>(v->name)});
  for (int p = 0; p < mpi_size(); ++p) {
    EXPECT_EQ(variables[2 * p], 0.0);
    EXPECT_EQ(variables[2 * p + 1], ELECTRIC_POTENTIAL_SURFACE::charge_variable_name);
  }
}

}  // namespace
