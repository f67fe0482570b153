/*
 * Raises solids to their selected types in place, guided by a global table of rules that must be
 * filled before the conversion runs. Each converted element gets a larger segment at the tail of
 * the shared node list, holding its old nodes and then the interpolated ones. A search tree over
 * the mesh nodes lives just as long as the element loop and lets later elements find nodes that
 * earlier ones created. A last pass packs the list again, because the loop leaves cleared segments
 * behind.
 */
#include "mesh/gen/VX_SecondOrder.h"

#include <climits>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_CylindricalMap.h"
#include "basic/VX_Geometry.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_NodeSearchTree.h"

VX_SecondOrderRules second_order_rules;

void VX_SecondOrderRules::Set(int typeIndex, VX_SecondOrderRule rule) {
  VX_CHECK(typeIndex >= 0 && typeIndex < VX_ElementTypeTable::solidCapacity);
  // Weights are checked only for a type that gains nodes: going from 4 to 10 nodes needs 6 rows of
  // 4, so 24 values.
  const bool converts = rule.selectedType >= 0 && rule.nodes < rule.selectedNodes;
  VX_CHECK(rule.nodes > 0 && (!converts || rule.weights.size() ==
                                               static_cast<size_t>(rule.selectedNodes - rule.nodes) *
                                                   static_cast<size_t>(rule.nodes)));
  // Slots skipped by the resize hold default rules with 0 nodes, which Find reports as null; hence
  // a published rule must have a positive node count.
  if (static_cast<size_t>(typeIndex) >= rules.size()) rules.resize(static_cast<size_t>(typeIndex) + 1);
  rules[static_cast<size_t>(typeIndex)] = std::move(rule);
}

const VX_SecondOrderRule* VX_SecondOrderRules::Find(int typeIndex) const {
  if (typeIndex < 0 || static_cast<size_t>(typeIndex) >= rules.size()) return nullptr;
  const VX_SecondOrderRule& rule = rules[static_cast<size_t>(typeIndex)];
  return rule.nodes > 0 ? &rule : nullptr;
}

namespace {

// The largest node count of a solid type.
constexpr int kMaxSolidNodes = 27;

// Rebuilds the node list with the segments in element order, without gaps: the layout
// the element arrays keep. The converted elements' segments were appended at the end
// and their old segments cleared, so list order no longer follows element order when
// only some elements were converted.
void rebuild_node_list(VX_SolidElementArray& solids) {
  VX_SimpleArray<int>& list = solids.nodeList;
  // The copy is needed because segments are written from the front of the same list and could
  // overwrite ones not yet read.
  const std::vector<int> old(list.Array(), list.Array() + list.Count());
  int position = 0;
  for (int i = 0; i < solids.Count(); ++i) {
    VX_SolidElement& solid = solids[i];
    // A converted element already carries its new type here, so this is the enlarged count.
    const int n = element_type_table.Solid(solid.typeIndex).nodes;
    VX_CHECK(solid.nodeStart >= 0 && static_cast<size_t>(solid.nodeStart) + n <= old.size());
    for (int k = 0; k < n; ++k) list[position + k] = old[static_cast<size_t>(solid.nodeStart + k)];
    solid.nodeStart = position;
    position += n;
  }
  list.SetCount(position);
  list.SetCapacity(position);
}

// The added node of weights (one per corner, in element order) in the modified
// cylindrical map, over the corners of non-zero weight taken in ascending node-index
// order; false when the map does not suit those corners.
bool cylindrical_interpolation(const int* corners, const double (*positions)[3],
                               const double* weights, int linear,
                               const VX_GeometrySettings& geometry, double* p) {
  int order[kMaxSolidNodes];
  int count = 0;
  for (int k = 0; k < linear; ++k) {
    // Leaving out zero weights keeps corners off the node's edge or face from influencing the map.
    if (weights[k] == 0.0) continue;
    // Insertion sort of corner positions by node index: corners 9, 4, 7 give the order 1, 2, 0.
    int at = count++;
    for (; at > 0 && corners[order[at - 1]] > corners[k]; --at) order[at] = order[at - 1];
    order[at] = k;
  }
  VX_3dPoint points[kMaxSolidNodes];
  double taken[kMaxSolidNodes];
  for (int i = 0; i < count; ++i) {
    const double* c = positions[order[i]];
    points[i] = {c[0], c[1], c[2]};
    taken[i] = weights[order[i]];
  }
  if (!cylindrical_map_suits(points, count, geometry)) return false;
  const VX_3dPoint q = cylindrical_weighted_point(points, taken, count);
  p[0] = q.x;
  p[1] = q.y;
  p[2] = q.z;
  return true;
}

}  // namespace

int convert_to_second_order(VX_Mesh* mesh, const VX_GeometrySettings& geometry,
                            bool curvedCells) {
  VX_CHECK(mesh != nullptr);
  VX_NodeArray& nodes = *mesh->nodes;
  VX_SolidElementArray& solids = *mesh->solids;
  VX_SimpleArray<int>& list = solids.nodeList;
  VX_CHECK(solids.secondList.Count() == 0);

  nodes.searchTree = NodeSearchTree::Build(nodes);
  NodeSearchTree& tree = *nodes.searchTree;
  double corners[kMaxSolidNodes][3];
  for (int i = 0; i < solids.Count(); ++i) {
    VX_SolidElement& solid = solids[i];
    const VX_SecondOrderRule* rule = second_order_rules.Find(solid.typeIndex);
    const bool type2 = rule != nullptr && rule->selectedType >= 0;
    VX_CHECK(type2);
    const int linear = rule->nodes;
    const int total = rule->selectedNodes;
    // Such an element keeps its segment for now; the rebuild moves it into place.
    if (linear >= total) continue;
    VX_CHECK(total <= kMaxSolidNodes &&
             element_type_table.Solid(solid.typeIndex).nodes == linear &&
             element_type_table.Solid(rule->selectedType).nodes == total);

    const int oldStart = solid.nodeStart;
    const int newStart = list.Count();
    VX_CHECK(oldStart >= 0 && oldStart + linear <= newStart);
    list.SetCount(newStart + total);
    for (int k = 0; k < linear; ++k) {
      const int node = list[oldStart + k];
      VX_CHECK(node >= 0 && node < nodes.Count());
      corners[k][0] = nodes[node].x;
      corners[k][1] = nodes[node].y;
      corners[k][2] = nodes[node].z;
      list[newStart + k] = node;
      list[oldStart + k] = -1;
    }
    const double* weights = rule->weights.data();
    // Taken after SetCount, which may move the storage; the list does not grow again while this
    // pointer is in use.
    const int* cornerNodes = &list[newStart];
    for (int j = linear; j < total; ++j, weights += linear) {
      double p[3] = {0.0, 0.0, 0.0};
      // A refused map leaves p untouched, so the Cartesian sum still starts from zero.
      if (!curvedCells ||
          !cylindrical_interpolation(cornerNodes, corners, weights, linear, geometry, p)) {
        for (int k = 0; k < linear; ++k) {
          p[0] += weights[k] * corners[k][0];
          p[1] += weights[k] * corners[k][1];
          p[2] += weights[k] * corners[k][2];
        }
      }
      VX_CHECK(nodes.max < INT_MAX);
      const int id = nodes.max + 1;
      // Done before the lookup, so a merged candidate uses up its id too: with a maximum of 100 it
      // takes 101, and the next created node gets 102.
      nodes.Widen(id);
      int used = tree.FindCoincident(p, geometry.distanceJudge);
      if (used < 0) {
        VX_Node node;
        node.x = p[0];
        node.y = p[1];
        node.z = p[2];
        node.id = id;
        // The index is the count before the append, and the tree receives it once the node is
        // stored.
        used = nodes.Count();
        nodes.Append(node);
        tree.Insert(used);
      }
      // The list holds node indices, not ids.
      list[newStart + j] = used;
    }
    solid.typeIndex = rule->selectedType;
    solid.nodeStart = newStart;
  }
  nodes.searchTree.reset();

  rebuild_node_list(solids);
  solids.ComputeMaxSizes();
  mesh->UpdateIdRanges();
  return 1;
}
