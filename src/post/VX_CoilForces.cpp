#include "post/VX_CoilForces.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_BIntegration.h"
#include "post/VX_SolutionAtPoints.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Element.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The whole field of the step at a conductor point: that of the solution where a solid
// of the model holds the point (every source's field, the iron's and the magnets'
// included), else the field of the B-integration card's coils and materials. The
// solution's values are taken for many points at once: a pass of the integrals asks for
// points, gets 0 where it is not known yet and notes them; Resolve then gathers all the
// noted points in one exchange, and the next pass finds them known. Every process asks
// for the same points, so every one makes the same exchanges.
class SolutionField : public VX_CoilForceField {
 public:
  SolutionField(const VX_PostField* field, const VX_MeshSet* meshSet) : meshSet(meshSet) {
    if (field) solution = std::make_unique<VX_SolutionFluxDensity>(*field);
  }
  VX_3dVector FluxDensityAt(const VX_3dPoint& point) const override {
    if (!solution) return B_at_a_point(point, meshSet);
    const Key key = KeyOf(point);
    const auto at = known.find(key);
    if (at != known.end()) return at->second;
    if (noted.insert(key).second) pending.push_back(point);
    return {0.0, 0.0, 0.0};
  }
  // Collective: takes the field at the points noted since the last call; false when
  // there were none, so that the last pass used known values alone.
  bool Resolve() {
    if (pending.empty()) return false;
    std::vector<double> B;
    std::vector<char> found;
    solution->AtPoints(pending, &B, &found);
    for (size_t k = 0; k < pending.size(); ++k) {
      known[KeyOf(pending[k])] = found[k] ? VX_3dVector{B[3 * k], B[3 * k + 1], B[3 * k + 2]}
                                          : B_at_a_point(pending[k], meshSet);
    }
    pending.clear();
    noted.clear();
    return true;
  }

 private:
  // A point by the bits of its coordinates: a point asked for again is the same point.
  using Key = std::array<uint64_t, 3>;
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return static_cast<size_t>(k[0] * 0x9E3779B97F4A7C15ull ^ k[1] * 0xC2B2AE3D27D4EB4Full ^
                                 k[2] * 0x165667B19E3779F9ull);
    }
  };
  static Key KeyOf(const VX_3dPoint& p) {
    Key key;
    std::memcpy(&key[0], &p.x, sizeof(double));
    std::memcpy(&key[1], &p.y, sizeof(double));
    std::memcpy(&key[2], &p.z, sizeof(double));
    return key;
  }

  std::unique_ptr<VX_SolutionFluxDensity> solution;
  const VX_MeshSet* meshSet;
  mutable std::unordered_map<Key, VX_3dVector, KeyHash> known;
  mutable std::unordered_set<Key, KeyHash> noted;
  mutable std::vector<VX_3dPoint> pending;
};

template <class Visit>
void for_each_coil(const VX_FieldSources& sources, Visit visit) {
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode == coil_source) visit(static_cast<const VX_COIL&>(*source));
  }
}

}  // namespace

int count_COIL_division_points(const VX_FieldSources& sources) {
  int n = 0;
  for_each_coil(sources, [&](const VX_COIL& coil) { n += coil.NumDivisionPoints(); });
  return n;
}

void calculatet_COIL_forces(double* forces, const VX_FieldSources& sources,
                            const VX_PostField* solution, const VX_MeshSet* meshSet, FILE* output,
                            FILE* check) {
  StopWatch watch;
  watch.Start();
  SolutionField field(solution, meshSet);
  // Passes until one finds every point it asks for known (the first pass with a fixed
  // rule; an adaptive rule may ask for more points once it sees the field).
  do {
    coil_force_evaluations = 0;
    std::fill(forces, forces + 3 * count_COIL_division_points(sources), 0.0);
    double* position = forces;
    for_each_coil(sources, [&](const VX_COIL& coil) {
      position = coil.ForceIntegrals(coil.amplitude, position, field);
    });
  } while (field.Resolve());
  if (output) {
    std::fputs(
        "*** COIL Forces "
        "**************************************************************************************"
        "**\n",
        output);
    std::fputs("  Ser. Type Div.    Fx(N)          Fy(N)          Fz(N)\n", output);
    const double* part = forces;
    for_each_coil(sources, [&](const VX_COIL& coil) {
      coil.PrintForces(output, coil.ID, part);
      part += 3 * coil.NumDivisionPoints();
    });
    std::fputc('\n', output);
    std::fflush(output);
  }
  const double seconds = watch.Stop();
  if (check) {
    std::fprintf(check, "*** Time for force calculation %15.5e (sec) , Evaluation points: %d ***\n",
                 seconds, coil_force_evaluations);
    std::fflush(check);
  }
}

void write_COIL_element_forces(const double* forces, FILE* file, int step, double time,
                               const VX_FieldSources& sources, VX_MeshSet* meshSet) {
  VX_CHECK(post_file_type);
  VX_PostFileType& type = *post_file_type;
  type.BeginResult(4, 0);
  if (!sources.coilsPresent) return;
  // The display cells of "post_geom": the coil mesh's hexahedra first, then the cells
  // of the other coils, all above the finite-element ids.
  int property = 0, node = 0, cell = 0;
  coil_post_ids(meshSet, &property, &node, &cell);
  type.BeginStep(file, step, time);
  type.WriteStepTitle(file, step, 6, time);
  type.BeginElementResults(file, step, 6, time, "ELEMENT - FX, FY, FZ, |F| _ JXB", 4);
  const double* position = forces;
  for_each_coil(sources,
                [&](const VX_COIL& coil) { coil.WriteForces(type, file, &position, &cell); });
  type.EndResultBlock(file);
  type.FlushResult(file, step, "LFOR", 60, 0, time);
  type.EndStep(file);
  std::fflush(file);
}
