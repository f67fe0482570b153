#pragma once

#include <vector>

class VX_Mesh;
struct VX_GeometrySettings;

// How the solids of one element type become their selected type (the type the
// element-order settings chose for their shape).
struct VX_SecondOrderRule {
  int selectedType = -1;  // registry index of the selected type; -1 when there is none
  int nodes = 0;          // node count L of the type
  int selectedNodes = 0;  // node count N of the selected type
  // For every added node j = L .. N-1, the L values of the type's shape functions at
  // the reference coordinates of node j of the selected type: (N - L) rows of L. The
  // selected type lists the type's L nodes first, in the same order.
  std::vector<double> weights;
};

// The rules by solid registry index. The element-type code publishes them whenever it
// selects the types; the mesh code, which cannot reach the types, reads them here.
class VX_SecondOrderRules {
 public:
  void Set(int typeIndex, VX_SecondOrderRule rule);
  // The rule of a solid type; null when none was published for it.
  const VX_SecondOrderRule* Find(int typeIndex) const;
  void Clear() { rules.clear(); }

 private:
  std::vector<VX_SecondOrderRule> rules;
};

extern VX_SecondOrderRules second_order_rules;

// Converts every solid whose type has fewer nodes than its selected type: appends a new
// node-list segment of the selected type's size with the old nodes first, then one node
// per added position, placed by interpolating the element's geometry. For curved cells
// (curvedCells: METRIC_MOD 1) the interpolation runs in the modified cylindrical map
// wherever that map suits the nodes it weighs (those of the added node's edge or face,
// or the whole element: cylindrical_map_suits), taken in ascending node-index order, so
// that mid-side nodes lie on the arcs of the curved cell and every element that shares
// the edge or face places its node alike; elsewhere, and always with METRIC_MOD 0, the
// node is the Cartesian interpolation. An added node that
// coincides with a node of the mesh (every coordinate within DISTANCE_JUDGE of geometry,
// read anew for each node) is not created: the element takes that node, so neighbouring elements
// share the nodes on their common edges and faces. A created node gets the id above the
// node array's highest id, which is also used up by a candidate that was merged, so
// the ids of a converted mesh can skip numbers. Afterwards the node list is rebuilt in
// element order, the solid array's size maxima are raised to the new types and the
// mesh's id ranges are updated. Facet, line and point elements keep their nodes; the
// edges are numbered later, so the solid array must not have an edge list yet.
// A solid type without a published rule or a selected type fails the consistency check
// "type2". Returns 1.
int convert_to_second_order(VX_Mesh* mesh, const VX_GeometrySettings& geometry,
                            bool curvedCells = false);
