#pragma once

#include <utility>
#include <vector>

class VX_MeshSet;
class VX_PeriodicConditions;
struct VX_GeometrySettings;

// The periodic partners of the own domain's nodes, for node values that the elements
// around a node add up (nodal forces, volume weights): a node on a periodic face meets
// in the model the elements of one side of the face only, those of the other side being
// the images of the elements at its partner on the opposite face. Pairs within the own
// mesh are found here once from the node coordinates, under every condition of the run;
// pairs across domains are the conditions' own node pairs. A stator domain and a rotor
// domain of a stator/rotor run pair no node: they hold two bodies (as with
// VX_InterMeshBoundary::SumSharedNodeValues).
class VX_PeriodicNodeRows {
 public:
  // set: the run's mesh set (borrowed; its own mesh may be null); conditions: the run's
  // periodic conditions (borrowed; null for none). Nodes pair within the tolerance of
  // geometry. Not collective.
  VX_PeriodicNodeRows(const VX_MeshSet* set, const VX_PeriodicConditions* conditions,
                      const VX_GeometrySettings& geometry);

  // Collective. Completes node rows across the periodic faces. values holds width
  // doubles per node of the own mesh; with vector the first three of a row are a vector
  // (a force), the others scalars. Every domain holding a node must hold the same row
  // (rows summed over the domains first). Condition by condition, each node adds its
  // partner's row as the row stood before that condition, the vector carried from the
  // partner's place to the node's by the condition's map (forward from a source to its
  // image, backward from an image to its source), so that afterwards both nodes of a
  // pair hold the value of the elements of both sides, each in its own place. An
  // antiperiodic condition gives no sign here: the rows are products of two
  // antiperiodic quantities (field and field, current and field) or volumes. Where
  // several domains hold the partner, their rows are averaged.
  void AddPartnerRows(double* values, int width, bool vector) const;

  // Whether a node of the own mesh has a partner under some condition.
  bool Partnered(int node) const {
    return node >= 0 && static_cast<size_t>(node) < partnered.size() &&
           partnered[static_cast<size_t>(node)] != 0;
  }

 private:
  // Whether the stator/rotor side of domain matches the own one.
  bool SameBody(int domain) const;

  const VX_MeshSet* set;
  const VX_PeriodicConditions* conditions;
  int nodeCount = 0;
  // Per condition, the pairs of the own mesh as (source, image) node indices, the image
  // at the map of the source.
  std::vector<std::vector<std::pair<int, int>>> ownPairs;
  std::vector<char> partnered;  // per own node
};
