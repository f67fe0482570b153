#include "boundary/intermesh/VX_PeriodicChains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_NodePotentials.h"

namespace {

// A half of a pair between two domains, as one of the two lists holds it: the list's
// kind (-1 the copies of one item, k >= 0 condition k), the domain whose items are the
// sources and the domain whose items are the images (for copies: the lower and the
// higher domain), the position in the list, the item's number over all domains and, for
// an edge, whether it runs along the list's direction (1) or against it (0).
using Half = std::array<int64_t, 6>;

// Groups of items with the sign of each against its group's root: a disjoint-set
// forest whose links carry the parity of the sign, and a conflict mark for a group
// that holds an item and its negative.
class SignedSets {
 public:
  explicit SignedSets(size_t n) : parent(n), parity(n, 0), conflict(n, 0) {
    std::iota(parent.begin(), parent.end(), size_t{0});
  }
  // The root of x and the parity of x against it.
  std::pair<size_t, int> Find(size_t x) {
    int sum = 0;
    size_t root = x;
    while (parent[root] != root) {
      sum ^= parity[root];
      root = parent[root];
    }
    // Path compression: every item on the way links to the root with its parity.
    int left = sum;
    while (parent[x] != root) {
      const size_t next = parent[x];
      const int own = parity[x];
      parent[x] = root;
      parity[x] = static_cast<int8_t>(left);
      left ^= own;
      x = next;
    }
    return {root, sum};
  }
  void Join(size_t a, size_t b, int negative) {
    const auto [ra, pa] = Find(a);
    const auto [rb, pb] = Find(b);
    if (ra == rb) {
      if ((pa ^ pb) != negative) conflict[ra] = 1;
      return;
    }
    parent[rb] = ra;
    parity[rb] = static_cast<int8_t>(pa ^ pb ^ negative);
    conflict[ra] = static_cast<int8_t>(conflict[ra] | conflict[rb]);
  }
  bool Conflict(size_t root) const { return conflict[root] != 0; }

 private:
  std::vector<size_t> parent;
  std::vector<int8_t> parity;
  std::vector<int8_t> conflict;
};

// The first number of every process's items (nodes or edges of its own mesh), and the
// total last.
std::vector<int64_t> item_offsets(int count) {
  const std::vector<int64_t> counts = mpi_allgather_int64s({count});
  std::vector<int64_t> offsets(counts.size() + 1, 0);
  for (size_t k = 0; k < counts.size(); ++k) offsets[k + 1] = offsets[k] + counts[k];
  return offsets;
}

// The process that holds an item of the given number.
int holder(const std::vector<int64_t>& offsets, int64_t item) {
  return static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), item) -
                          offsets.begin()) -
         1;
}

// What one kind of item (nodes or edges) needs to be joined into chains.
struct ItemKind {
  int count = 0;
  const std::vector<VX_Mesh::PeriodicPair>* ownPairs = nullptr;
  // Whether an item of the own mesh is on a periodic face (paired within the mesh or
  // between domains).
  std::function<bool(int)> periodic;
  // The halves of the pair lists of a neighbour mesh: the own item at each position
  // and its direction against the list's (1 for nodes).
  std::function<std::vector<std::pair<int, int>>(const VX_NeighborMesh&)> listed;
};

// A chain of the own mesh: its root's place in the sorted items, its copies here (own
// item indices, the first the smallest), each copy's sign, and the other domains that
// hold a copy.
struct OwnChain {
  size_t root = 0;
  bool conflict = false;
  std::vector<std::pair<int, int>> copies;  // (item, sign)
  std::vector<int> partners;
};

// Joins the items of all processes into chains; returns the chains that the own mesh
// holds a copy of, in the order of their roots (the same on every process).
std::vector<OwnChain> own_chains(const VX_MeshSet& set, const VX_PeriodicConditions& conditions,
                                 const ItemKind& kind) {
  const std::vector<int64_t> offsets = item_offsets(kind.count);
  const int64_t first = offsets[static_cast<size_t>(process_rank)];
  // Six entries per half; three per pair of items of one chain: their numbers and
  // whether their values are opposite.
  std::vector<int64_t> halves;
  std::vector<int64_t> joins;
  if (kind.ownPairs) {
    for (const VX_Mesh::PeriodicPair& pair : *kind.ownPairs) {
      joins.insert(joins.end(), {first + pair.item, first + pair.image, pair.negative});
    }
  }
  const auto add_halves = [&](const VX_InterfaceExtruction* own, int list, bool sources,
                              bool copies) {
    if (!own) return;
    const VX_PointerArray<VX_NeighborMesh>& neighbours =
        sources ? own->neighbours : own->imageNeighbours;
    for (int n = 0; n < neighbours.Count(); ++n) {
      const VX_NeighborMesh* neighbour = neighbours[n];
      if (!neighbour) continue;
      const int other = neighbour->domain;
      if (copies && !set.interMeshBoundary->SameBody(other, process_rank)) continue;
      const int from = copies ? std::min(other, process_rank) : sources ? process_rank : other;
      const int to = copies ? std::max(other, process_rank) : sources ? other : process_rank;
      const std::vector<std::pair<int, int>> items = kind.listed(*neighbour);
      for (size_t p = 0; p < items.size(); ++p) {
        const int item = items[p].first;
        if (copies && !kind.periodic(item)) continue;
        halves.insert(halves.end(),
                      {list, from, to, static_cast<int64_t>(p), first + item, items[p].second});
      }
    }
  };
  if (set.interMeshBoundary) add_halves(set.interMeshBoundary->OwnExtrusion(), -1, true, true);
  for (int k = 0; k < conditions.Count(); ++k) {
    const VX_InterfaceExtruction* own = conditions.Condition(k).OwnExtrusion();
    add_halves(own, k, true, false);
    add_halves(own, k, false, false);
  }

  // Every process joins all items alike.
  const std::vector<int64_t> allHalves = mpi_allgather_int64s(halves);
  std::vector<int64_t> allJoins = mpi_allgather_int64s(joins);
  std::vector<Half> sorted(allHalves.size() / 6);
  for (size_t h = 0; h < sorted.size(); ++h) {
    std::copy_n(allHalves.begin() + static_cast<std::ptrdiff_t>(6 * h), 6, sorted[h].begin());
  }
  std::sort(sorted.begin(), sorted.end());
  for (size_t h = 0; h + 1 < sorted.size(); ++h) {
    const Half& a = sorted[h];
    const Half& b = sorted[h + 1];
    if (!std::equal(a.begin(), a.begin() + 4, b.begin())) continue;
    const int antiperiodic =
        a[0] >= 0 && conditions.Condition(static_cast<int>(a[0])).symmetricity == 1 ? 1 : 0;
    allJoins.insert(allJoins.end(), {a[4], b[4], antiperiodic ^ (a[5] != b[5] ? 1 : 0)});
    ++h;
  }
  std::vector<int64_t> items;
  items.reserve(allJoins.size() / 3 * 2);
  for (size_t j = 0; j < allJoins.size(); j += 3) {
    items.push_back(allJoins[j]);
    items.push_back(allJoins[j + 1]);
  }
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  const auto place = [&items](int64_t item) {
    return static_cast<size_t>(std::lower_bound(items.begin(), items.end(), item) - items.begin());
  };
  SignedSets sets(items.size());
  for (size_t j = 0; j < allJoins.size(); j += 3) {
    sets.Join(place(allJoins[j]), place(allJoins[j + 1]), static_cast<int>(allJoins[j + 2]));
  }

  // Per root, the domains that hold a copy; per root of the own items, its copies here.
  std::vector<std::pair<size_t, int>> holders(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    holders[i] = {sets.Find(i).first, holder(offsets, items[i])};
  }
  std::sort(holders.begin(), holders.end());
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
  std::vector<OwnChain> chains;
  const size_t begin = place(first);
  const size_t end = place(offsets[static_cast<size_t>(process_rank) + 1]);
  std::vector<std::pair<size_t, std::pair<int, int>>> own;
  for (size_t i = begin; i < end; ++i) {
    const auto [root, parity] = sets.Find(i);
    own.push_back({root, {static_cast<int>(items[i] - first), parity ? -1 : 1}});
  }
  std::sort(own.begin(), own.end());
  for (size_t i = 0; i < own.size(); ++i) {
    if (i == 0 || own[i].first != own[i - 1].first) {
      OwnChain chain;
      chain.root = own[i].first;
      chain.conflict = sets.Conflict(own[i].first);
      for (auto h =
               std::lower_bound(holders.begin(), holders.end(), std::make_pair(chain.root, -1));
           h != holders.end() && h->first == chain.root; ++h) {
        if (h->second != process_rank) chain.partners.push_back(h->second);
      }
      chains.push_back(std::move(chain));
    }
    chains.back().copies.push_back(own[i].second);
  }
  return chains;
}

// For each chain of the own mesh: the sign of every copy into signs; a chain whose
// signs conflict has its copies fixed (fix); otherwise every copy but the first becomes
// the image of the first, with the relative sign (link(copy, first, negative)), the
// first their source (keep(first, another copy)), and the first copy is listed towards
// each partner domain (share(partner, first)).
template <class Fix, class Link, class Keep, class Share>
void tie_copies(const std::vector<OwnChain>& chains, std::vector<int8_t>& signs, Fix fix, Link link,
                Keep keep, Share share) {
  for (const OwnChain& chain : chains) {
    for (const auto& [item, sign] : chain.copies) {
      signs[static_cast<size_t>(item)] = static_cast<int8_t>(sign);
    }
    if (chain.conflict) {
      for (const auto& copy : chain.copies) fix(copy.first);
      continue;
    }
    const auto [first, firstSign] = chain.copies.front();
    if (chain.copies.size() > 1) {
      for (size_t c = 1; c < chain.copies.size(); ++c) {
        link(chain.copies[c].first, first, chain.copies[c].second != firstSign);
      }
      keep(first, chain.copies[1].first);
    }
    for (const int partner : chain.partners) share(partner, first);
  }
}

}  // namespace

VX_PeriodicChains::VX_PeriodicChains(VX_MeshSet* set, const VX_PeriodicConditions& conditions) {
  VX_CHECK(set != nullptr);
  meshSet = set;
  numDomains = set->DomainCount();
  domainCount = std::make_unique<int32_t>(numDomains);
  extrusions =
      std::make_unique<std::unique_ptr<VX_InterfaceExtruction>[]>(static_cast<size_t>(numDomains));
  VX_Mesh* mesh = process_rank < numDomains ? set->Mesh(process_rank) : nullptr;
  VX_InterfaceExtruction* own = nullptr;
  if (mesh) {
    extrusions[static_cast<size_t>(process_rank)] =
        std::make_unique<VX_InterfaceExtruction>(mesh, numDomains);
    own = extrusions[static_cast<size_t>(process_rank)].get();
  }
  const auto partner_list = [own](int partner) {
    VX_NeighborMesh* neighbour = own->Neighbour(partner);
    if (!neighbour) {
      neighbour = new VX_NeighborMesh(process_rank, partner);
      own->neighbours.Append(neighbour);
    }
    return neighbour;
  };

  ItemKind nodes;
  nodes.count = mesh ? mesh->nodes->Count() : 0;
  nodes.ownPairs = mesh ? &mesh->periodicNodePairs : nullptr;
  nodes.periodic = [mesh](int n) {
    return ((*mesh->nodes)[n].linkFlags & (VX_Node::OnPeriodic | VX_Node::OnInterMeshPeriodic)) !=
           0;
  };
  nodes.listed = [](const VX_NeighborMesh& neighbour) {
    std::vector<std::pair<int, int>> items;
    for (int p = 0; p < neighbour.nodePairs->Count(); ++p)
      items.push_back({(*neighbour.nodePairs)[p], 1});
    return items;
  };
  nodeSigns.assign(static_cast<size_t>(nodes.count), 0);
  tie_copies(
      own_chains(*set, conditions, nodes), nodeSigns,
      [mesh](int n) {
        VX_Node& node = (*mesh->nodes)[n];
        node.linkFlags &= static_cast<uint8_t>(~VX_Node::OnPeriodic);
        node.boundaryFlags |= VX_Node::OnBn0Plane;
        node.boundaryFlags &= static_cast<uint8_t>(~VX_Node::OnFarBoundary);
      },
      [mesh](int n, int root, bool negative) {
        VX_Node& node = (*mesh->nodes)[n];
        node.linkFlags |= VX_Node::OnPeriodic;
        node.relationSign = 0;
        node.relatedNode = &(*mesh->nodes)[root];
        node.state =
            static_cast<uint16_t>((node.state & ~VX_Node::PeriodicSignMask) | (negative ? 1 : 0));
      },
      [mesh](int root, int other) {
        VX_Node& node = (*mesh->nodes)[root];
        node.linkFlags |= VX_Node::OnPeriodic;
        node.relationSign = 1;
        node.relatedNode = &(*mesh->nodes)[other];
        node.state &= static_cast<uint16_t>(~VX_Node::PeriodicSignMask);
      },
      [&partner_list](int partner, int root) { partner_list(partner)->nodePairs->Append(root); });

  ItemKind edges;
  edges.count = mesh ? mesh->edges->Count() : 0;
  edges.ownPairs = mesh ? &mesh->periodicEdgePairs : nullptr;
  edges.periodic = [mesh](int e) {
    return ((*mesh->edges)[e].flags &
            (VX_EdgeElement::OnPeriodic | VX_EdgeElement::OnInterMeshPeriodic)) != 0;
  };
  edges.listed = [](const VX_NeighborMesh& neighbour) {
    std::vector<std::pair<int, int>> items;
    for (int p = 0; p < neighbour.edgePairs->Count(); ++p) {
      items.push_back(
          {(*neighbour.edgePairs)[p].index, (*neighbour.edgePairs)[p].positive ? 1 : 0});
    }
    return items;
  };
  edgeSigns.assign(static_cast<size_t>(edges.count), 0);
  constexpr uint16_t linkBits = VX_EdgeElement::PeriodicSignMask | VX_EdgeElement::PeriodicReversed;
  tie_copies(
      own_chains(*set, conditions, edges), edgeSigns,
      [mesh](int e) {
        VX_EdgeElement& edge = (*mesh->edges)[e];
        edge.flags &=
            static_cast<uint8_t>(~(VX_EdgeElement::OnPeriodic | VX_EdgeElement::OnFarBoundary));
        edge.flags |= VX_EdgeElement::OnBn0Plane;
      },
      [mesh](int e, int root, bool negative) {
        VX_EdgeElement& edge = (*mesh->edges)[e];
        edge.flags |= VX_EdgeElement::OnPeriodic;
        edge.relationSign = 0;
        edge.relatedEdge = &(*mesh->edges)[root];
        edge.state = static_cast<uint16_t>((edge.state & ~linkBits) | (negative ? 1 : 0));
      },
      [mesh](int root, int other) {
        VX_EdgeElement& edge = (*mesh->edges)[root];
        edge.flags |= VX_EdgeElement::OnPeriodic;
        edge.relationSign = 1;
        edge.relatedEdge = &(*mesh->edges)[other];
        edge.state &= static_cast<uint16_t>(~linkBits);
      },
      [&partner_list](int partner, int root) {
        partner_list(partner)->edgePairs->Append(signed_index(root, true));
      });
}

void VX_PeriodicChains::SetChainSigns(VX_MeshSetPotentials& potentials) const {
  VX_MeshPotentials* unknowns = potentials.OwnMeshPotentials();
  if (!unknowns) return;
  const auto set_sign = [](VX_PotentialRef potential, int sign) {
    int count = 0;
    const VARIABLE* v = potential.Variables(count);
    if (count == 0) return;
    VX_SimpleArray<VARIABLE>& variables = *potential.owner->variables;
    VARIABLE& first = variables[static_cast<int>(v - variables.Array())];
    first.coefficient = sign * std::fabs(first.coefficient);
  };
  // A coil's source potentials have edge unknowns only, its regularisation node
  // unknowns only: each takes the signs of its own kind of item.
  const bool edgeUnknowns = dynamic_cast<const VX_EdgePotentials*>(unknowns) != nullptr;
  const bool nodeUnknowns = dynamic_cast<const VX_NodePotentials*>(unknowns) != nullptr;
  if (edgeUnknowns) {
    for (size_t e = 0; e < edgeSigns.size(); ++e) {
      if (edgeSigns[e] != 0) set_sign(unknowns->EdgePotential(static_cast<int>(e)), edgeSigns[e]);
    }
  }
  if (!nodeUnknowns || (edgeUnknowns && potentials.EdgeOnlyOption())) return;
  for (size_t n = 0; n < nodeSigns.size(); ++n) {
    if (nodeSigns[n] != 0) set_sign(unknowns->NodePotential(static_cast<int>(n)), nodeSigns[n]);
  }
}

void VX_PeriodicChains::MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials != nullptr);
  ListSharedValues(*potentials, false);
}

void VX_PeriodicChains::MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int, int) {
  VX_CHECK(potentials != nullptr);
  ListSharedValues(*potentials, true);
}
