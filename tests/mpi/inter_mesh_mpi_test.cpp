#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_InterMeshBoundary.h"
#include "mesh/DividerFixtures.h"
#include "mesh/VX_MeshDivider.h"
#include "mesh/VX_MeshSet.h"
#include "support/TestSupport.h"

namespace {

std::string key(double x, double y, double z) {
  char text[96];
  std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f", x, y, z);
  return text;
}
std::string node_key(const VX_Mesh& m, int node) {
  const VX_Node& n = (*m.nodes)[node];
  return key(n.x, n.y, n.z);
}
std::string edge_key(const VX_Mesh& m, int edge) {
  const VX_EdgeElement& e = (*m.edges)[edge];
  const VX_Node& a = (*m.nodes)[e.startNode];
  const VX_Node& b = (*m.nodes)[e.endNode];
  return key((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}
std::string facet_key(const VX_Mesh& m, const VX_IncidentFacetElement& f) {
  double c[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < f.cornerCount; ++k) {
    const VX_Node& n = (*m.nodes)[f.corners[k]];
    c[0] += n.x / f.cornerCount;
    c[1] += n.y / f.cornerCount;
    c[2] += n.z / f.cornerCount;
  }
  return key(c[0], c[1], c[2]);
}

// What one domain reports: its surface nodes, edges and facets before the pairing, the
// edge flags, its inter-mesh and remaining surface facets after it, and per partner
// the node points and the edges oriented by their pair sign, in pair order.
struct Domain {
  std::set<std::string> surfaceNodes, surfaceEdges, flaggedEdges, facetsBefore, interFacets,
      facetsAfter;
  std::map<int, std::vector<std::string>> nodePairs, edgePairs;
};

Domain parse(const std::string& text) {
  Domain d;
  std::istringstream in(text);
  std::string tag, value;
  int partner = 0;
  while (in >> tag) {
    if (tag == "N" || tag == "P") {
      in >> partner >> value;
      (tag == "N" ? d.nodePairs : d.edgePairs)[partner].push_back(value);
      continue;
    }
    in >> value;
    std::set<std::string>* sets[] = {&d.surfaceNodes, &d.surfaceEdges, &d.flaggedEdges,
                                     &d.facetsBefore, &d.interFacets,  &d.facetsAfter};
    sets[std::string("SEGFIR").find(tag)]->insert(value);
  }
  return d;
}

std::set<std::string> common(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> both;
  for (const std::string& s : a) {
    if (b.count(s)) both.insert(s);
  }
  return both;
}

class InterMeshMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    process_rank = mpi_rank();
    process_count = mpi_size();
    savedDirectory = run_directory;
    savedJudge = distance_judge;
    run_directory = dir.Dir() + "/";
    set_distance_judge(1e-4);
  }
  void TearDown() override {
    run_directory = savedDirectory;
    set_distance_judge(savedJudge);
  }

  // Divides a 4 x 3 x 2 box of hexahedra into one domain per process, pairs the domains
  // and returns every domain's report on process 0.
  std::vector<Domain> Pair(int method, const int blocks[3]) {
    const int size = mpi_size();
    auto divider = make_mesh_divider(size, method, blocks);
    divider->SetPartCount(size);
    int first = 0;
    std::unique_ptr<VX_Mesh> own = divider->Distribute(
        first, process_rank == 0 ? vxtest::box_with_centres(4, 3, 2) : nullptr, nullptr);
    VX_MeshSet set(size);
    set.PutMesh(process_rank, std::move(own));
    VX_Mesh& m = *set.OwnMesh();
    m.GetEdges();
    m.MakeSurfaceFacets();

    std::ostringstream out;
    VX_SimpleArray<SimpleMesh::Node> nodes;
    m.CollectSurfaceNodes(nodes);
    for (int i = 0; i < nodes.Count(); ++i) out << "S " << node_key(m, nodes[i].index) << "\n";
    for (int f = 0; f < m.surfaceFacets->Count(); ++f) {
      out << "F " << facet_key(m, (*m.surfaceFacets)[f]) << "\n";
    }

    VX_InterMeshBoundary boundary;
    boundary.Setup(&set);
    boundary.ExchangeNodes();
    EXPECT_EQ(boundary.ExchangeEdges(), size);
    VX_SimpleArray<SimpleMesh::Edge> edges;
    m.CollectSurfaceEdges(edges);
    for (int i = 0; i < edges.Count(); ++i) {
      out << "E " << edge_key(m, edges[i].edge) << "\n";
      if ((*m.edges)[edges[i].edge].flags & VX_EdgeElement::OnInterMeshBoundary) {
        out << "G " << edge_key(m, edges[i].edge) << "\n";
      }
    }
    boundary.ExchangeFacets();
    const VX_FacetElementArray& inter = *(*m.perKindFacets)[FacetKind::InterMesh];
    for (int f = 0; f < inter.Count(); ++f) out << "I " << facet_key(m, inter[f]) << "\n";
    for (int f = 0; f < m.surfaceFacets->Count(); ++f) {
      out << "R " << facet_key(m, (*m.surfaceFacets)[f]) << "\n";
    }

    const VX_InterfaceExtruction* extrusion = boundary.OwnExtrusion();
    EXPECT_NE(extrusion, nullptr);
    EXPECT_EQ(extrusion->nodes, nullptr);  // released after the node pairing
    for (int i = 0; i < extrusion->neighbours.Count(); ++i) {
      const VX_NeighborMesh& n = *extrusion->neighbours[i];
      EXPECT_EQ(n.nodePairs->fromDomain, process_rank);
      EXPECT_EQ(n.edgePairs->toDomain, n.domain);
      for (int p = 0; p < n.nodePairs->Count(); ++p) {
        const int node = (*n.nodePairs)[p];
        EXPECT_TRUE((*m.nodes)[node].boundaryFlags & VX_Node::OnInterMeshBoundary);
        out << "N " << n.domain << " " << node_key(m, node) << "\n";
      }
      for (int p = 0; p < n.edgePairs->Count(); ++p) {
        const VX_EdgeElement& e = (*m.edges)[(*n.edgePairs)[p].index];
        const bool positive = (*n.edgePairs)[p].positive;
        out << "P " << n.domain << " " << node_key(m, positive ? e.startNode : e.endNode) << ">"
            << node_key(m, positive ? e.endNode : e.startNode) << "\n";
      }
    }
    std::vector<Domain> domains;
    for (const std::string& text : mpi_gather_strings(out.str(), 0)) domains.push_back(parse(text));
    return domains;
  }

  // The pairing agrees with the geometry: each pair of domains lists exactly the
  // surface nodes and edges they share, position by position in the same order and
  // with the same signed directions; every shared surface edge is flagged and no other;
  // the shared faces, and only they, left the surface facets for the inter-mesh facets.
  static void CheckPairs(const std::vector<Domain>& domains) {
    const int n = static_cast<int>(domains.size());
    int sharedEdges = 0;
    for (int r = 0; r < n; ++r) {
      SCOPED_TRACE("domain " + std::to_string(r));
      const Domain& a = domains[static_cast<size_t>(r)];
      std::set<std::string> onInterface, sharedFacets;
      for (int d = 0; d < n; ++d) {
        if (d == r) continue;
        SCOPED_TRACE("partner " + std::to_string(d));
        const Domain& b = domains[static_cast<size_t>(d)];
        const auto list = [](const std::map<int, std::vector<std::string>>& m, int k) {
          auto it = m.find(k);
          return it == m.end() ? std::vector<std::string>() : it->second;
        };
        const std::vector<std::string> nodes = list(a.nodePairs, d);
        const std::vector<std::string> edges = list(a.edgePairs, d);
        EXPECT_EQ(nodes, list(b.nodePairs, r));
        EXPECT_EQ(edges, list(b.edgePairs, r));
        const std::set<std::string> nodeSet(nodes.begin(), nodes.end());
        EXPECT_EQ(nodeSet.size(), nodes.size());
        EXPECT_EQ(nodeSet, common(a.surfaceNodes, b.surfaceNodes));
        const std::set<std::string> shared = common(a.surfaceEdges, b.surfaceEdges);
        EXPECT_EQ(edges.size(), shared.size());
        sharedEdges += static_cast<int>(shared.size());
        onInterface.insert(shared.begin(), shared.end());
        const std::set<std::string> faces = common(a.facetsBefore, b.facetsBefore);
        sharedFacets.insert(faces.begin(), faces.end());
      }
      EXPECT_EQ(a.flaggedEdges, onInterface);
      EXPECT_EQ(a.interFacets, sharedFacets);
      std::set<std::string> left;
      for (const std::string& f : a.facetsBefore) {
        if (!sharedFacets.count(f)) left.insert(f);
      }
      EXPECT_EQ(a.facetsAfter, left);
    }
    EXPECT_GT(sharedEdges, 0);
  }

  vxtest::RunDirectory dir;
  std::string savedDirectory;
  double savedJudge = 0.0;
};

TEST_F(InterMeshMpi, BlockDomainsPairTheirSharedNodesEdgesAndFacets) {
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two domains";
  const int blocks[3] = {size == 4 ? 2 : size, size == 4 ? 2 : 1, 1};
  const std::vector<Domain> domains = Pair(2, blocks);
  if (process_rank == 0) CheckPairs(domains);
}

TEST_F(InterMeshMpi, MetisDomainsPairTheirSharedNodesEdgesAndFacets) {
  if (mpi_size() < 2) GTEST_SKIP() << "needs two domains";
  const int blocks[3] = {1, 1, 1};
  const std::vector<Domain> domains = Pair(1, blocks);
  if (process_rank == 0) CheckPairs(domains);
}

}  // namespace
