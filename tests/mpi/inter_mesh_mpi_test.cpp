#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MpiStops.h"
#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "mesh/DividerFixtures.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/part/VX_MeshDivider.h"
#include "postfile/results/VX_ResultWriter.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_MeshPotentials.h"
#include "support/InterMeshExchanges.h"
#include "support/JobStop.h"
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
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override { run_directory = savedDirectory; }

  // Divides a 4 x 3 x 2 box of hexahedra into one domain per process, pairs the domains
  // and returns every domain's report on process 0.
  static std::unique_ptr<VX_MeshSet> Divide(int method, const int blocks[3]) {
    const int size = mpi_size();
    const VX_GeometrySettings geometry;
    auto divider = make_mesh_divider(size, method, blocks, geometry);
    int first = 0;
    std::unique_ptr<VX_Mesh> own;
    if (divider) {
      divider->SetPartCount(size);
      own = divider->Distribute(
          first, process_rank == 0 ? vxtest::box_with_centres(4, 3, 2) : nullptr, nullptr);
    } else {
      own = vxtest::box_with_centres(4, 3, 2);
    }
    auto set = std::make_unique<VX_MeshSet>(size);
    set->PutMesh(process_rank, std::move(own));
    VX_Mesh& m = *set->OwnMesh();
    m.GetEdges();
    m.MakeSurfaceFacets();
    return set;
  }

  // The division of the box into one domain per process: blocks along x (2 x 2 for four
  // processes) or METIS.
  static std::unique_ptr<VX_MeshSet> Divide(bool metis) {
    const int size = mpi_size();
    const int blocks[3] = {metis ? 1 : (size == 4 ? 2 : size), metis || size != 4 ? 1 : 2, 1};
    return Divide(metis ? 1 : 2, blocks);
  }

  // The boundary of a divided set, made and paired as the pre-processing does, and
  // kept by the set.
  static VX_InterMeshBoundary& MakeBoundary(VX_MeshSet& set) {
    set.interMeshBoundary =
        VX_InterMeshBoundaryOwner(new VX_InterMeshBoundary, &delete_inter_mesh_boundary);
    set.interMeshBoundary->Setup(&set);
    set.interMeshBoundary->MakePairs(VX_GeometrySettings{});
    return *set.interMeshBoundary;
  }

  std::vector<Domain> Pair(int method, const int blocks[3]) {
    const int size = mpi_size();
    std::unique_ptr<VX_MeshSet> divided = Divide(method, blocks);
    VX_MeshSet& set = *divided;
    VX_Mesh& m = *set.OwnMesh();

    std::ostringstream out;
    VX_SimpleArray<SimpleMesh::Node> nodes;
    m.CollectSurfaceNodes(nodes);
    for (int i = 0; i < nodes.Count(); ++i) out << "S " << node_key(m, nodes[i].index) << "\n";
    for (int f = 0; f < m.surfaceFacets->Count(); ++f) {
      out << "F " << facet_key(m, (*m.surfaceFacets)[f]) << "\n";
    }

    VX_SimpleArray<SimpleMesh::Edge> edges;
    m.CollectSurfaceEdges(edges);
    VX_InterMeshBoundary boundary;
    boundary.Setup(&set);
    boundary.MakePairs(VX_GeometrySettings{});
    EXPECT_EQ(boundary.numDomains, size);
    for (int i = 0; i < edges.Count(); ++i) {
      out << "E " << edge_key(m, edges[i].edge) << "\n";
      if ((*m.edges)[edges[i].edge].flags & VX_EdgeElement::OnInterMeshBoundary) {
        out << "G " << edge_key(m, edges[i].edge) << "\n";
      }
    }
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
      if (n.nodePairs->Count() == 0) {
        // Kept only by the sender of a pair that shares nothing.
        EXPECT_EQ(n.edgePairs->Count(), 0);
        bool sendsTo = false;
        for (int k = 1; k <= boundary.StageCount(); ++k) {
          sendsTo = sendsTo || boundary.Partners(k).destination == n.domain;
        }
        EXPECT_TRUE(sendsTo);
      }
      EXPECT_EQ(extrusion->Neighbour(n.domain), &n);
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
        // A neighbour mesh exactly for each domain it shares nodes with.
        EXPECT_EQ(a.nodePairs.count(d) != 0, !common(a.surfaceNodes, b.surfaceNodes).empty());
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

// Fixes, on the even-numbered domains only, the nodes and edges that lie in the plane
// y = 0: a node or edge there that such a domain shares is fixed on one side of some
// pairs and free on the other.
class FixEvenDomainsAtYZero : public VX_PotentialBoundaryConditions {
 public:
  void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials, int) override {
    if (mesh->meshNumber % 2 != 0) return;
    for (int i = 0; i < mesh->nodes->Count(); ++i) {
      if ((*mesh->nodes)[i].y == 0.0) potentials->FixNode(i);
    }
    for (int i = 0; i < mesh->edges->Count(); ++i) {
      const VX_EdgeElement& e = (*mesh->edges)[i];
      if ((*mesh->nodes)[e.startNode].y == 0.0 && (*mesh->nodes)[e.endNode].y == 0.0) {
        potentials->FixEdge(i);
      }
    }
  }
  int PeriodicCount() const override { return 0; }
  VX_PeriodicItemLists& PeriodicLists(int) override { VX_UNSUPPORTED(); }
};

// Every point of a node key ("x,y,z") or edge key ("x,y,z>x,y,z") has y = 0.
bool in_y_zero_plane(const std::string& key) {
  std::istringstream in(key);
  std::string point;
  while (std::getline(in, point, '>')) {
    const size_t comma = point.find(',');
    if (point.substr(comma + 1, point.find(',', comma + 1) - comma - 1) != "0.000000") return false;
  }
  return true;
}

// The inter-mesh boundary as the connection of mesh-set potentials, with the fixing
// above as the run's boundary conditions.
class InterMeshPotentials : public InterMeshMpi {
 protected:
  void SetUp() override {
    InterMeshMpi::SetUp();
    savedConditions = potential_boundary_conditions;
    potential_boundary_conditions = &fixer;
    system_blocks = std::make_unique<SystemBlocks>();
  }
  void TearDown() override {
    system_blocks.reset();
    potential_boundary_conditions = savedConditions;
    InterMeshMpi::TearDown();
  }

  const vxtest::InterMeshExchanges exchanges;
  FixEvenDomainsAtYZero fixer;
  VX_PotentialBoundaryConditions* savedConditions = nullptr;
};

// Edge and node unknowns (A-phi potentials with every node conducting) over the box
// divided by blocks (false) or by METIS (true).
class InterMeshIndexLists : public InterMeshPotentials,
                            public ::testing::WithParamInterface<bool> {
 protected:
  // The own interface unknowns by block position: node (>= 0) or edge (-1 - edge).
  static std::map<int, int> InterfaceItems(const VX_Mesh& m, VX_MeshPotentials& own) {
    const int interior = own.VectorProfile()->BlockSize(0);
    std::map<int, int> items;
    const auto add = [&](const VX_PotentialRef& ref, int item) {
      int count = 0;
      const VARIABLE* v = ref.Variables(count);
      if (v && count > 0 && v[0].position >= interior) items[v[0].position - interior] = item;
    };
    for (int i = 0; i < m.nodes->Count(); ++i) add(own.NodePotential(i), i);
    for (int i = 0; i < m.edges->Count(); ++i) add(own.EdgePotential(i), -1 - i);
    return items;
  }
  // The key of an interface entry: the node's point, or the edge's end points in the
  // direction of the entry's sign.
  static std::string Key(const VX_Mesh& m, const std::map<int, int>& items,
                         const SIGNED_INDEX& entry) {
    const auto found = items.find(entry.index);
    if (found == items.end()) return "?";
    if (found->second >= 0) return node_key(m, found->second);
    const VX_EdgeElement& e = (*m.edges)[-1 - found->second];
    return entry.positive ? node_key(m, e.startNode) + ">" + node_key(m, e.endNode)
                          : node_key(m, e.endNode) + ">" + node_key(m, e.startNode);
  }
};

void make_every_node_conducting(VX_Mesh& m) {
  for (int i = 0; i < m.nodes->Count(); ++i) (*m.nodes)[i].state |= VX_Node::Conductor;
}

// Through the installed connection of the mesh-set potentials: the two lists of every
// pair name the same node points (or the same edges with the same signed direction)
// in the same order, each once; they hold exactly the items the pair shares, less
// those fixed on either side; and a pair that shares nothing has no list.
TEST_P(InterMeshIndexLists, EveryPairListsTheSameUnknownsInTheSameOrder) {
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two domains";
  std::unique_ptr<VX_MeshSet> set = Divide(GetParam());
  VX_InterMeshBoundary& boundary = MakeBoundary(*set);
  boundary.ExchangeInterfaceMarks();
  VX_Mesh& m = *set->OwnMesh();
  make_every_node_conducting(m);

  VX_MeshSetPotentials potentials(set.get(), &new_A_Phi_potentials, &exchanges);
  potentials.Create();
  potentials.MergePutGetProfiles();
  const std::map<int, int> items = InterfaceItems(m, *potentials.OwnMeshPotentials());

  std::ostringstream out;
  const VX_InterfaceExtruction& extrusion = *boundary.OwnExtrusion();
  for (int i = 0; i < extrusion.neighbours.Count(); ++i) {
    const VX_NeighborMesh& n = *extrusion.neighbours[i];
    for (int p = 0; p < n.nodePairs->Count(); ++p) {
      out << "S " << n.domain << " " << node_key(m, (*n.nodePairs)[p]) << "\n";
    }
    for (int p = 0; p < n.edgePairs->Count(); ++p) {
      const VX_EdgeElement& e = (*m.edges)[(*n.edgePairs)[p].index];
      out << "S " << n.domain << " " << node_key(m, e.startNode) << ">" << node_key(m, e.endNode)
          << "\n";
    }
  }
  // One list per partner, holding its edge and node entries.
  const VX_BlockPutGetProfile::IndexLists& lists =
      (*potentials.vectorPutGetProfiles)[0]->GetLists(process_rank);
  std::set<int> partners;
  for (int k = 0; k < lists.Count(); ++k) {
    const VX_PutGetIndices<SIGNED_INDEX>& list = *lists[k];
    EXPECT_EQ(list.fromDomain, process_rank);
    EXPECT_TRUE(partners.insert(list.toDomain).second);
    for (int j = 0; j < list.Count(); ++j) {
      out << "L " << list.toDomain << " " << Key(m, items, list[j]) << "\n";
    }
  }

  const std::vector<std::string> texts = mpi_gather_strings(out.str(), 0);
  if (process_rank != 0) return;
  // Per domain and partner: the shared items (unordered, undirected) and the list.
  std::vector<std::map<int, std::set<std::string>>> shared(static_cast<size_t>(size));
  std::vector<std::map<int, std::vector<std::string>>> listed(static_cast<size_t>(size));
  for (int r = 0; r < size; ++r) {
    std::istringstream in(texts[static_cast<size_t>(r)]);
    std::string tag, value;
    int partner = 0;
    while (in >> tag >> partner >> value) {
      if (tag == "S") {
        const size_t arrow = value.find('>');
        std::string a = value.substr(0, arrow);
        std::string b = arrow == std::string::npos ? "" : value.substr(arrow + 1);
        shared[static_cast<size_t>(r)][partner].insert(a < b || b.empty() ? value : b + ">" + a);
      } else {
        listed[static_cast<size_t>(r)][partner].push_back(value);
      }
    }
  }
  int entries = 0;
  int leftOut = 0;
  for (int r = 0; r < size; ++r) {
    for (int d = 0; d < size; ++d) {
      if (d == r) continue;
      SCOPED_TRACE("domain " + std::to_string(r) + " partner " + std::to_string(d));
      const std::vector<std::string>& mine = listed[static_cast<size_t>(r)][d];
      EXPECT_EQ(mine, listed[static_cast<size_t>(d)][r]);
      const bool fixedOnOneSide = r % 2 == 0 || d % 2 == 0;
      std::set<std::string> expected;
      for (const std::string& key : shared[static_cast<size_t>(r)][d]) {
        if (fixedOnOneSide && in_y_zero_plane(key)) {
          ++leftOut;
        } else {
          expected.insert(key);
        }
      }
      std::set<std::string> undirected;
      for (const std::string& key : mine) {
        const size_t arrow = key.find('>');
        if (arrow == std::string::npos) {
          undirected.insert(key);
          continue;
        }
        const std::string a = key.substr(0, arrow);
        const std::string b = key.substr(arrow + 1);
        undirected.insert(a < b ? key : b + ">" + a);
      }
      EXPECT_EQ(undirected.size(), mine.size());  // each once
      EXPECT_EQ(undirected, expected);
      entries += static_cast<int>(mine.size());
    }
  }
  EXPECT_GT(entries, 0);
  EXPECT_GT(leftOut, 0);
}

INSTANTIATE_TEST_SUITE_P(BlocksAndMetis, InterMeshIndexLists, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Metis" : "Blocks");
                         });

// The lists of a pair that fall out of step when each side removes its repeated
// unknowns on its own stop the job on every process, naming the two domains.
TEST_F(InterMeshPotentials, ListsOutOfStepAfterRepeatsAreRemovedStopTheJob) {
  if (mpi_size() < 2) GTEST_SKIP() << "needs two domains";
  std::unique_ptr<VX_MeshSet> set = Divide(false);
  MakeBoundary(*set);
  make_every_node_conducting(*set->OwnMesh());
  VX_MeshSetPotentials potentials(set.get(), &new_A_Phi_potentials, &exchanges);
  potentials.Create();
  // Domains 0 and 1 each add one entry to their list towards the other: domain 0
  // repeats its first entry, domain 1 adds one it did not list.
  if (process_rank < 2) {
    VX_BlockPutGetProfile::IndexLists& lists =
        potentials.BlockVectorPutGetProfile()->GetLists(process_rank);
    VX_PutGetIndices<SIGNED_INDEX>* list = nullptr;
    for (int k = 0; k < lists.Count(); ++k) {
      if (lists[k]->toDomain == 1 - process_rank) list = lists[k];
    }
    ASSERT_NE(list, nullptr);
    std::set<int> listed;
    for (int j = 0; j < list->Count(); ++j) listed.insert((*list)[j].index);
    int extra = 0;
    while (listed.count(extra)) ++extra;
    list->Append(signed_index(process_rank == 0 ? (*list)[0].index : extra, true));
  }
  vxtest::ThrowingStops stops;
  EXPECT_STOP(potentials.MergePutGetProfiles(), 1,
              "domains 0 and 1 are out of step.*domain 0 lists [0-9]+ towards domain 1, "
              "domain 1 lists [0-9]+ towards domain 0");
}

// Write then Read of the pairs in the same run gives every pair list back unchanged,
// also over lists that were emptied in between.
TEST_F(InterMeshMpi, WriteThenReadGivesEveryPairListBack) {
  if (mpi_size() < 2) GTEST_SKIP() << "needs two domains";
  std::unique_ptr<VX_MeshSet> set = Divide(true);
  VX_InterMeshBoundary& boundary = MakeBoundary(*set);
  VX_InterfaceExtruction& own = *boundary.OwnExtrusion();
  ASSERT_GT(own.neighbours.Count(), 0);
  std::vector<int> domains;
  std::vector<std::vector<int>> nodes, edges;
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    VX_NeighborMesh& n = *own.neighbours[i];
    domains.push_back(n.domain);
    nodes.emplace_back();
    edges.emplace_back();
    for (int p = 0; p < n.nodePairs->Count(); ++p) nodes.back().push_back((*n.nodePairs)[p]);
    for (int p = 0; p < n.edgePairs->Count(); ++p) {
      edges.back().push_back((*n.edgePairs)[p].index * 2 + (*n.edgePairs)[p].positive);
    }
  }
  const std::string name = "mesh_data" + std::to_string(process_rank);
  {
    VX_BinaryFile file(name.c_str());
    file.Open("w");
    boundary.Write(file);
    file.Close();
  }
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    own.neighbours[i]->nodePairs->SetCount(0);
    own.neighbours[i]->edgePairs->SetCount(0);
    own.neighbours[i]->domain = -1;
  }
  VX_BinaryFile file(name.c_str());
  file.Open("r");
  boundary.Read(file);
  file.Close();
  ASSERT_EQ(own.neighbours.Count(), static_cast<int>(domains.size()));
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    const VX_NeighborMesh& n = *own.neighbours[i];
    EXPECT_EQ(n.domain, domains[static_cast<size_t>(i)]);
    EXPECT_EQ(n.nodePairs->toDomain, n.domain);
    std::vector<int> readNodes, readEdges;
    for (int p = 0; p < n.nodePairs->Count(); ++p) readNodes.push_back((*n.nodePairs)[p]);
    for (int p = 0; p < n.edgePairs->Count(); ++p) {
      readEdges.push_back((*n.edgePairs)[p].index * 2 + (*n.edgePairs)[p].positive);
    }
    EXPECT_EQ(readNodes, nodes[static_cast<size_t>(i)]);
    EXPECT_EQ(readEdges, edges[static_cast<size_t>(i)]);
  }
  // A pairing with one partner more than the file holds does not take it.
  own.neighbours.Append(new VX_NeighborMesh(process_rank, -1));
  vxtest::ThrowingStops stops;
  VX_BinaryFile again(name.c_str());
  again.Open("r");
  EXPECT_STOP(boundary.Read(again), 1, "holds [0-9]+ neighbour meshes of domain [0-9]+");
  again.Close();
}

// The marks of paired items after the exchange, by the marks the sender and the
// receiver of the pair held before: the sender's unless it is 0.
TEST_F(InterMeshMpi, PairedItemsTakeTheSendersMarkUnlessItIsZero) {
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two domains";
  struct Row {
    uint32_t sender, receiver, result;
  };
  const Row table[] = {{2, 0, 2}, {0, 1, 1}, {1, 2, 1}, {3, 3, 3}, {0, 0, 0}};
  const int rows = static_cast<int>(sizeof table / sizeof table[0]);
  std::unique_ptr<VX_MeshSet> set = Divide(false);
  VX_InterMeshBoundary& boundary = MakeBoundary(*set);
  VX_Mesh& m = *set->OwnMesh();
  const VX_InterfaceExtruction& own = *boundary.OwnExtrusion();
  // Items in exactly one pair list (shared by two domains only) get the mark of their
  // row; the row is the pair position modulo the table size.
  std::map<int, int> nodeLists, edgeLists;
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    const VX_NeighborMesh& n = *own.neighbours[i];
    for (int p = 0; p < n.nodePairs->Count(); ++p) ++nodeLists[(*n.nodePairs)[p]];
    for (int p = 0; p < n.edgePairs->Count(); ++p) ++edgeLists[(*n.edgePairs)[p].index];
  }
  const auto sends = [&boundary](int partner) {
    for (int stage = 1; stage <= boundary.StageCount(); ++stage) {
      if (boundary.Partners(stage).destination == partner) return true;
    }
    return false;
  };
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    const VX_NeighborMesh& n = *own.neighbours[i];
    const bool sender = sends(n.domain);
    for (int p = 0; p < n.nodePairs->Count(); ++p) {
      VX_Node& node = (*m.nodes)[(*n.nodePairs)[p]];
      if (nodeLists[(*n.nodePairs)[p]] != 1) continue;
      const Row& row = table[p % rows];
      node.boundaryFlags = static_cast<uint8_t>((node.boundaryFlags & ~VX_Node::InterfaceKindMask) |
                                                (sender ? row.sender : row.receiver) << 5);
    }
    for (int p = 0; p < n.edgePairs->Count(); ++p) {
      VX_EdgeElement& edge = (*m.edges)[(*n.edgePairs)[p].index];
      if (edgeLists[(*n.edgePairs)[p].index] != 1) continue;
      const Row& row = table[p % rows];
      edge.flags = static_cast<uint8_t>((edge.flags & ~VX_EdgeElement::InterfaceKindMask) |
                                        (sender ? row.sender : row.receiver) << 2);
    }
  }
  boundary.ExchangeInterfaceMarks();
  int checked = 0;
  for (int i = 0; i < own.neighbours.Count(); ++i) {
    const VX_NeighborMesh& n = *own.neighbours[i];
    for (int p = 0; p < n.nodePairs->Count(); ++p) {
      if (nodeLists[(*n.nodePairs)[p]] != 1) continue;
      const uint8_t flags = (*m.nodes)[(*n.nodePairs)[p]].boundaryFlags;
      EXPECT_EQ((flags & VX_Node::InterfaceKindMask) >> 5, table[p % rows].result) << p;
      EXPECT_TRUE(flags & VX_Node::OnInterMeshBoundary);
      ++checked;
    }
    for (int p = 0; p < n.edgePairs->Count(); ++p) {
      if (edgeLists[(*n.edgePairs)[p].index] != 1) continue;
      const uint8_t flags = (*m.edges)[(*n.edgePairs)[p].index].flags;
      EXPECT_EQ((flags & VX_EdgeElement::InterfaceKindMask) >> 2, table[p % rows].result) << p;
      ++checked;
    }
  }
  EXPECT_GT(checked, 2 * rows);
}

}  // namespace

namespace {

// A smooth field of the element centre (three components and one extra column), so
// that every element adds a different value at its nodes.
void centre_field(const VX_Mesh& m, int solid, double value[4]) {
  const VX_SolidElementArray& solids = *m.solids;
  double c[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < 8; ++k) {
    const VX_Node& n = (*m.nodes)[solids.nodeList[solids[solid].nodeStart + k]];
    c[0] += n.x / 8;
    c[1] += n.y / 8;
    c[2] += n.z / 8;
  }
  value[0] = std::sin(3.0 * c[0] + c[1]);
  value[1] = std::cos(2.0 * c[1] - c[2]);
  value[2] = c[0] * c[1] * c[2];
  value[3] = 1.0 + c[0];
}

// Per node of the mesh ("x,y,z"): the node averages of the centre field over the
// mesh's elements, after ShareOverDomains with the set, as "count mean0 .. mean3".
std::map<std::string, std::string> node_means(const VX_Mesh* m, const VX_MeshSet& set) {
  const int nodes = m ? m->nodes->Count() : 0;
  VX_NodeAverages averages(nodes, 1);
  if (m) {
    const VX_SolidElementArray& solids = *m->solids;
    for (int s = 0; s < solids.Count(); ++s) {
      double value[4];
      centre_field(*m, s, value);
      for (int k = 0; k < 8; ++k) averages.Add(solids.nodeList[solids[s].nodeStart + k], value);
    }
  }
  averages.ShareOverDomains(set);
  std::map<std::string, std::string> means;
  for (int i = 0; i < nodes; ++i) {
    double mean[4];
    if (!averages.Mean(i, mean)) continue;
    char text[160];
    std::snprintf(text, sizeof text, "%d %.17g %.17g %.17g %.17g", averages.Count(i), mean[0],
                  mean[1], mean[2], mean[3]);
    means[node_key(*m, i)] = text;
  }
  return means;
}

struct SharedNodeCase {
  const char* name;
  bool metis;
  bool domainless;  // one domain fewer than processes: the last process holds none
};

class SharedNodeAverages : public InterMeshMpi,
                           public ::testing::WithParamInterface<SharedNodeCase> {};

// The node averages of the result writers, on a box cut into domains, equal those of
// the uncut box at every node of every domain (to rounding): a node on a cut takes
// the elements of all domains around it (four at the line where 2 x 2 blocks meet), and
// a process without a domain takes part in the exchange with nothing.
TEST_P(SharedNodeAverages, EqualTheUncutBoxOnEveryDomain) {
  const SharedNodeCase& c = GetParam();
  const int size = mpi_size();
  const int parts = c.domainless ? size - 1 : size;
  if (parts < 1 || (c.domainless && size < 3)) GTEST_SKIP() << "needs three processes";
  const int blocks[3] = {c.metis ? 1 : (parts == 4 ? 2 : parts), !c.metis && parts == 4 ? 2 : 1, 1};
  const VX_GeometrySettings geometry;
  auto divider = make_mesh_divider(parts, c.metis ? 1 : 2, blocks, geometry);
  ASSERT_NE(divider, nullptr);
  divider->SetPartCount(parts);
  int first = 0;
  std::unique_ptr<VX_Mesh> own = divider->Distribute(
      first, process_rank == 0 ? vxtest::box_with_centres(4, 3, 2) : nullptr, nullptr);
  // Default settings: no stator and rotor split, so every domain pairs with every other.
  const VX_MeshSettings settings;
  VX_MeshSet set(parts, nullptr, &settings);
  ASSERT_EQ(own != nullptr, process_rank < parts);
  if (own) {
    set.PutMesh(process_rank, std::move(own));
    set.OwnMesh()->GetEdges();
    set.OwnMesh()->MakeSurfaceFacets();
  }
  if (parts > 1) MakeBoundary(set);

  std::ostringstream out;
  for (const auto& [point, line] : node_means(set.OwnMesh(), set))
    out << point << " " << line << "\n";
  const std::vector<std::string> texts = mpi_gather_strings(out.str(), 0);
  if (process_rank != 0) return;

  std::unique_ptr<VX_Mesh> whole = vxtest::box_with_centres(4, 3, 2);
  VX_MeshSet uncut(1, nullptr, &settings);
  const std::map<std::string, std::string> reference = node_means(whole.get(), uncut);
  std::map<std::string, int> holders;
  for (const std::string& text : texts) {
    std::istringstream in(text);
    std::string point, line;
    while (in >> point && std::getline(in, line)) {
      ++holders[point];
      ASSERT_EQ(reference.count(point), 1u) << point;
      std::istringstream got(line), expected(reference.at(point));
      int count = 0, expectedCount = 0;
      ASSERT_TRUE(got >> count && expected >> expectedCount);
      EXPECT_EQ(count, expectedCount) << c.name << ", node " << point;
      for (int k = 0; k < 4; ++k) {
        double a = 0.0, b = 0.0;
        ASSERT_TRUE(got >> a && expected >> b);
        EXPECT_NEAR(a, b, 1e-12) << c.name << ", node " << point << ", column " << k;
      }
    }
  }
  EXPECT_EQ(holders.size(), reference.size());
  int sharedByMore = 0;
  for (const auto& entry : holders) sharedByMore += entry.second > 2 ? 1 : 0;
  if (!c.metis && parts == 4) {
    EXPECT_GT(sharedByMore, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Divisions, SharedNodeAverages,
    ::testing::Values(SharedNodeCase{"blocks", false, false}, SharedNodeCase{"METIS", true, false},
                      SharedNodeCase{"METIS with a process without a domain", true, true}),
    [](const ::testing::TestParamInfo<SharedNodeCase>& info) {
      return std::string(info.param.metis ? "Metis" : "Blocks") +
             (info.param.domainless ? "WithAProcessWithoutADomain" : "");
    });

}  // namespace
