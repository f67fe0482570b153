#pragma once

#include <vector>

#include "basic/VX_3dVector.h"
#include "element/VX_SolidLocator.h"
#include "element/VX_SolidMetric.h"

class VX_Mesh;
class VX_PostField;
struct VX_SolidElement;

// The flux density (T) of the step's solution bound to a post field at global points,
// as the element results give it: curl A of the solid that holds the point, plus, in a
// reduced-potential region, the own field of the region's coils at the point.
class VX_SolutionFluxDensity {
 public:
  // Borrows the field, which must keep its step bound while this object is used.
  explicit VX_SolutionFluxDensity(const VX_PostField& field);

  // Collective: every process calls it with the same points, and all of them are
  // gathered in one exchange. For point k, found[k] is 1 and B[3k..3k+2] (T) the flux
  // density at it from the solid of lowest element id of the mesh file (a stator's
  // before a rotor's) over all processes that holds it, the same on every process and
  // for every cut of the model; where no mesh holds the point found[k] is 0 and its B 0.
  void AtPoints(const std::vector<VX_3dPoint>& points, std::vector<double>* B,
                std::vector<char>* found) const;

 private:
  // The order in which the solids holding one point are preferred: the lowest first.
  double HolderRank(const VX_SolidElement& solid) const;

  const VX_PostField& field;
  const VX_Mesh* mesh;
  VX_SolidLocator locator;
  mutable VX_SolidMetric<VX_MetricSolidRef> metric;
};
