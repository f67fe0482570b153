#include "post/VX_SolutionAtPoints.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_PostField.h"

VX_SolutionFluxDensity::VX_SolutionFluxDensity(const VX_PostField& field)
    : field(field),
      mesh(field.meshSet ? field.meshSet->OwnMesh() : nullptr),
      locator(mesh),
      metric(kMaxSolidNodes, kMaxSolidEdges) {}

double VX_SolutionFluxDensity::HolderRank(const VX_SolidElement& solid) const {
  // A domain mesh's ids are its file ids shifted to keep them unique over the domains,
  // by a shift that depends on the cut; the file id does not. The files of a stator and
  // a rotor may share ids: the stator's solids come first.
  const double fileId = static_cast<double>(solid.id) - mesh->places.elementShift;
  return mesh->rotorFlag ? fileId + 4294967296.0 : fileId;
}

void VX_SolutionFluxDensity::AtPoints(const std::vector<VX_3dPoint>& points, std::vector<double>* B,
                                      std::vector<char>* found) const {
  // Per point this process holds: its index, the holding solid's rank, Bx, By, Bz.
  std::vector<double> own;
  for (size_t k = 0; k < points.size(); ++k) {
    int e = 0;
    double r[3];
    if (!locator.Locate(points[k], &e, r)) continue;
    VX_MetricSolidRef element(e, mesh, &metric);
    element.BindMetric();
    double b[3];
    field.B_at_a_local_point(element, r[0], r[1], r[2], b);
    const int region = potential_region(element.Element());
    if (region != 0 && field.coils && field.coils->Count() > 0) {
      double coil[3];
      B_source_at_point(field.coils, points[k], region, CoilSelection::sameRegion, coil);
      for (int d = 0; d < 3; ++d) b[d] += coil[d];
    }
    own.insert(own.end(), {static_cast<double>(k), HolderRank(element.Element()), b[0], b[1], b[2]});
  }
  const std::vector<double> all = mpi_allgather_doubles(own);
  VX_CHECK(all.size() % 5 == 0);
  B->assign(3 * points.size(), 0.0);
  found->assign(points.size(), 0);
  std::vector<double> holder(points.size(), 0.0);
  // In rank order; a lower holder rank wins, so does the first process of equal ones.
  for (size_t i = 0; i < all.size(); i += 5) {
    const size_t k = static_cast<size_t>(all[i]);
    VX_CHECK(all[i] >= 0.0 && k < points.size());
    if ((*found)[k] && !(all[i + 1] < holder[k])) continue;
    (*found)[k] = 1;
    holder[k] = all[i + 1];
    for (size_t d = 0; d < 3; ++d) (*B)[3 * k + d] = all[i + 2 + d];
  }
}
