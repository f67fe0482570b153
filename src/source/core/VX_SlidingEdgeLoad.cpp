/*
 * Collects the source load on sliding edges that have no unknown, then spreads it onto slide
 * unknowns or dots it with a solution. Recording accepts only edges whose potential in own has no
 * variables. Spreading and dotting read the variables own holds by then, so the slide potentials
 * must be set in between.
 */
#include "source/core/VX_SlidingEdgeLoad.h"

#include "basic/VX_Check.h"
#include "element/VX_ElementRef.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"

namespace {

// A sliding edge without an unknown of its own: the load that the field vector loses.
bool unheld_sliding_edge(int edge, VX_MeshPotentials& own) {
  VX_CHECK(own.mesh && own.mesh->edges);
  if (!((*own.mesh->edges)[edge].state & VX_EdgeElement::SlidingMarksMask)) return false;
  int count = 0;
  own.EdgePotential(edge).Variables(count);
  return count == 0;
}

}  // namespace

void VX_SlidingEdgeLoad::AddElementVector(const VX_SolidRef& element, const double* entries,
                                          VX_MeshPotentials& own) {
  if (!(element.Element().flags & VX_SolidElement::SlidingMark)) return;
  const int edges = element.Type()->num_edges;
  // The sign turns each entry along the mesh edge, so contributions of elements sharing it add up:
  // 2 at sign -1 adds -2.
  for (int i = 0; i < edges; ++i)
    AddEdgeValue(element.EdgeIndex(i), element.EdgeSign(i) * entries[i], own);
}

void VX_SlidingEdgeLoad::AddEdgeValue(int edge, double value, VX_MeshPotentials& own) {
  // Testing for zero first keeps values[edge] from inserting an entry that holds no load, which
  // would make Empty() false.
  if (value != 0.0 && unheld_sliding_edge(edge, own)) values[edge] += value;
}

void VX_SlidingEdgeLoad::Scale(double factor) {
  for (auto& entry : values) entry.second *= factor;
}

void VX_SlidingEdgeLoad::AddToSlideUnknowns(VX_MeshPotentials& own, double factor,
                                            const int* compactIndex, double* slideValues) const {
  VX_CHECK(compactIndex && slideValues);
  for (const auto& [edge, value] : values) {
    int count = 0;
    const VARIABLE* v = own.EdgePotential(edge).Variables(count);
    for (int k = 0; k < count; ++k) {
      if (v[k].name != sliding_variable_name) continue;
      const int used = compactIndex[v[k].position];
      VX_CHECK(used >= 0);
      // Factor 2, value 3 and coefficient 0.5 add 3.
      slideValues[used] += factor * value * v[k].coefficient;
    }
  }
}

double VX_SlidingEdgeLoad::Dot(VX_MeshPotentials& own, const VX_Vector<double>& unknowns) const {
  double sum = 0.0;
  for (const auto& [edge, value] : values)
    sum += value * potential_value(own.EdgePotential(edge), unknowns);
  return sum;
}
