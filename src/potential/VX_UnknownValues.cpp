/*
 * Evaluates the potentials of edges and nodes on a vector of unknowns: a potential is a list of
 * variables, and its value is the coefficient-weighted sum of the vector entries they point to.
 * The single-item functions go through Get, while edge_potential_values runs over many edges with
 * direct array reads. Slide variables are numbered by their interface, so RowOf turns them into
 * domain unknowns before the read. The edge source functions apply the same sum to the source
 * unknowns.
 */
#include "potential/VX_UnknownValues.h"

#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_HeapVector.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_Potentials.h"

double potential_value(const VX_PotentialRef& ref, const VX_Vector<double>& values) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    if (v[i].position >= 0) sum += v[i].coefficient * values.Get(v[i].position);
  }
  return sum;
}

void edge_potential_values(VX_MeshPotentials& potentials, const VX_Vector<double>& values,
                           int count, double* out) {
  const auto* blocks = dynamic_cast<const VX_BlockVector<double>*>(&values);
  // Block 0 is read in place; the unknowns shared with other domains, a few, come
  // from one copy.
  const int split = blocks && blocks->NumBlocks() > 0
                        ? static_cast<int>(blocks->BlockProfile().Shifts()[1])
                        : 0;
  // Positions from split up to size live in `rest`, shifted down: with split 8 and size 10 it
  // holds two entries, and position 9 reads rest[1].
  const int size = values.GetDimension();
  VX_HeapBuffer<double> rest(blocks && size > split ? static_cast<size_t>(size - split) : 0);
  const double* first = nullptr;
  // A vector that is not a block vector, or that yields no dense values, takes the slower path
  // through Get with the same sums.
  if (!blocks || !blocks->DenseValues(&first, rest.data())) {
    for (int e = 0; e < count; ++e) out[e] = potential_value(potentials.EdgePotential(e), values);
    return;
  }
  for (int e = 0; e < count; ++e) {
    int n = 0;
    const VARIABLE* v = potentials.EdgePotential(e).Variables(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const int position = v[i].position;
      if (position < 0) continue;
      // Get ends the job for an entry beyond the vector; so does this read.
      VX_CHECK_MSG(position < size, "a");
      sum += v[i].coefficient * (position < split ? first[position] : rest[position - split]);
    }
    out[e] = sum;
  }
}

int VX_SlideRows::RowOf(const VARIABLE& v) const {
  if (v.name != sliding_variable_name) return v.position;
  VX_CHECK(compactIndex && v.position >= 0 && v.position < compactIndex->Count());
  // With offset 100 and compactIndex[3] = 2, slide variable 3 gives row 102. A negative entry
  // marks a slide variable without a domain unknown, for which the sum below would name a foreign
  // row.
  const int used = (*compactIndex)[v.position];
  VX_CHECK(used >= 0);
  return offset + used;
}

double potential_value(const VX_PotentialRef& ref, const VX_Vector<double>& values,
                       const VX_SlideRows& slide) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  double sum = 0.0;
  for (int i = 0; i < count; ++i) {
    const int row = slide.RowOf(v[i]);
    if (row >= 0) sum += v[i].coefficient * values.Get(row);
  }
  return sum;
}

std::complex<double> potential_value(const VX_PotentialRef& ref,
                                     const VX_Vector<std::complex<double>>& values) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  std::complex<double> sum = 0.0;
  for (int i = 0; i < count; ++i) {
    if (v[i].position >= 0) sum += v[i].coefficient * values.Get(v[i].position);
  }
  return sum;
}

double VX_PotentialValues::EdgeValue(int edge) {
  const VX_PotentialRef ref = potentials.EdgePotential(edge);
  return slide ? potential_value(ref, values, *slide) : potential_value(ref, values);
}

// Nodes are read without slide rows even when `slide` is set; only edges are translated.
double VX_PotentialValues::NodeValue(int node) {
  return potential_value(potentials.NodePotential(node), values);
}

int edge_source_selection(const VX_ItemRef& edge) {
  return ((*edge.mesh->edges)[edge.index].flags & VX_EdgeElement::InterfaceKindMask) >> 2;
}

double edge_source_value(VX_ASourcePotentials* set, const VX_ItemRef& edge) {
  if (!set) return 0.0;
  const int k = edge_source_selection(edge);
  if (k == 0) return 0.0;
  VX_MeshPotentials* potentials = set->SourcePotentials(k, edge.mesh->meshNumber);
  // Asked for with the same k and mesh number as the potentials, since their positions index this
  // vector.
  const VX_Vector<double>* values = set->SourceValues(k, edge.mesh->meshNumber);
  if (!potentials || !values) return 0.0;
  return potential_value(potentials->EdgePotential(edge.index), *values);
}

void append_positions(const VX_PotentialRef& ref, int key, IndexList& list) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  for (int i = 0; i < count; ++i) {
    // The + 1 turns the -1 of a blank variable into 0; repeated positions are kept.
    if (v[i].name == key) list.Append(v[i].position + 1);
  }
}
