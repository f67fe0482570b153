#include "analysis/VX_PeriodicSourceCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_FieldSources.h"

namespace {

constexpr double allowed_deviation = 1e-3;

// The coils of one time function.
struct CoilGroup {
  int timeId = 0;
  std::vector<const VX_COIL*> coils;
};

std::vector<CoilGroup> coil_groups(const VX_FieldSources& sources) {
  std::vector<CoilGroup> groups;
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [source](const CoilGroup& g) { return g.timeId == source->TIME_ID; });
    if (group == groups.end()) group = groups.insert(groups.end(), CoilGroup{source->TIME_ID, {}});
    group->coils.push_back(static_cast<const VX_COIL*>(source));
  }
  return groups;
}

VX_3dVector group_field(const CoilGroup& group, const VX_3dPoint& point) {
  VX_3dVector b = {0.0, 0.0, 0.0};
  for (const VX_COIL* coil : group.coils) b = b + coil->FluxDensityAt(point);
  return b;
}

bool finite(const VX_3dVector& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the position of `point` within the run's tolerance does not fix the group's
// field there (b): on a line current (a LINE, a filament), whose kernels give at the
// line only what the rounding of the position makes of it. A step of a thousandth of
// DISTANCE_JUDGE along each axis changes the field near a line current at distance rho
// by about step / rho of itself, so this holds within DISTANCE_JUDGE of one; a field
// that varies over the model's lengths changes by about step / length. The change is
// judged against `reference` too (the field the node is compared with at its image), so
// that a node where a smooth field passes through zero is not taken for one.
bool on_a_line_current(const CoilGroup& group, const VX_3dPoint& point, const VX_3dVector& b,
                       double reference, double distanceJudge) {
  const double step = 1e-3 * distanceJudge;
  for (int axis = 0; axis < 3; ++axis) {
    VX_3dPoint moved = point;
    (axis == 0 ? moved.x : axis == 1 ? moved.y : moved.z) += step;
    const VX_3dVector c = group_field(group, moved);
    if (!finite(c)) return true;
    const VX_3dVector d = c - b;
    if (vector_length(&d) >
        allowed_deviation * std::max({vector_length(&b), vector_length(&c), reference})) {
      return true;
    }
  }
  return false;
}

}  // namespace

void refuse_coils_that_break_periodic_conditions(const VX_MeshSet& meshSet,
                                                 const VX_FieldSources* sources,
                                                 const VX_GeometrySettings& geometry) {
  const VX_PeriodicConditions* conditions =
      run_boundaries ? run_boundaries->periodicConditions.get() : nullptr;
  if (!sources || !conditions || conditions->Count() == 0) return;
  const std::vector<CoilGroup> groups = coil_groups(*sources);
  if (groups.empty()) return;
  const int count = conditions->Count();
  VX_CHECK(count <= VX_PeriodicConditions::maxConditions);
  // Per group and condition the largest deviation over the own face nodes; per group
  // the largest |B| met, from which the smallest field judged follows.
  std::vector<double> own(groups.size() * static_cast<size_t>(count), 0.0);
  std::vector<double> largest(groups.size(), 0.0);
  // The condition's image of the field at a node, and the field at the node's image.
  struct Sample {
    VX_3dVector expected, found;
  };
  std::vector<std::vector<Sample>> samples(groups.size() * static_cast<size_t>(count));
  if (const VX_Mesh* mesh = meshSet.OwnMesh()) {
    constexpr uint8_t onFace = VX_Node::OnPeriodic | VX_Node::OnInterMeshPeriodic;
    for (int n = 0; n < mesh->nodes->Count(); ++n) {
      const VX_Node& node = (*mesh->nodes)[n];
      if ((node.linkFlags & onFace) == 0) continue;
      const VX_3dPoint point = {node.x, node.y, node.z};
      for (size_t g = 0; g < groups.size(); ++g) {
        const VX_3dVector b = group_field(groups[g], point);
        if (!finite(b)) continue;
        Sample nodeSamples[VX_PeriodicConditions::maxConditions];
        bool judged[VX_PeriodicConditions::maxConditions] = {};
        bool apart = false;
        double reference = 0.0;
        for (int k = 0; k < count; ++k) {
          const VX_Cyclic& condition = conditions->Condition(k);
          const VX_3dVector image = group_field(groups[g], condition.Image(point));
          if (!finite(image)) continue;
          double turned[3];
          const double in[3] = {b.x, b.y, b.z};
          condition.TransformVector(in, turned, true);
          const double sign = condition.symmetricity == 1 ? -1.0 : 1.0;
          const Sample sample = {{sign * turned[0], sign * turned[1], sign * turned[2]}, image};
          const VX_3dVector d = sample.found - sample.expected;
          const double larger =
              std::max(vector_length(&sample.expected), vector_length(&sample.found));
          apart = apart || vector_length(&d) > allowed_deviation * larger;
          reference = std::max(reference, larger);
          nodeSamples[k] = sample;
          judged[k] = true;
        }
        // A node on a line current whose field differs from its image's is passed over:
        // when the coils repeat, its image lies on the image of that current.
        if (apart && on_a_line_current(groups[g], point, b, reference, geometry.distanceJudge)) {
          continue;
        }
        largest[g] = std::max(largest[g], vector_length(&b));
        for (int k = 0; k < count; ++k) {
          if (judged[k]) {
            samples[g * static_cast<size_t>(count) + static_cast<size_t>(k)].push_back(
                nodeSamples[k]);
          }
        }
      }
    }
  }
  const std::vector<double> everyLargest = mpi_allgather_doubles(largest);
  for (size_t g = 0; g < groups.size(); ++g) {
    double scale = 0.0;
    for (size_t i = g; i < everyLargest.size(); i += groups.size()) {
      scale = std::max(scale, everyLargest[i]);
    }
    // Fields below a millionth of the group's largest are judged against that.
    const double floor = 1e-6 * scale;
    for (int k = 0; k < count; ++k) {
      const size_t slot = g * static_cast<size_t>(count) + static_cast<size_t>(k);
      for (const Sample& s : samples[slot]) {
        const VX_3dVector d = s.found - s.expected;
        const double size =
            std::max({vector_length(&s.expected), vector_length(&s.found), floor});
        if (size > 0.0) own[slot] = std::max(own[slot], vector_length(&d) / size);
      }
    }
  }
  const std::vector<double> every = mpi_allgather_doubles(own);
  for (size_t slot = 0; slot < own.size(); ++slot) {
    double worst = 0.0;
    for (size_t i = slot; i < every.size(); i += own.size()) worst = std::max(worst, every[i]);
    if (worst <= allowed_deviation) continue;
    const CoilGroup& group = groups[slot / static_cast<size_t>(count)];
    const int k = static_cast<int>(slot % static_cast<size_t>(count));
    const VX_Cyclic& condition = conditions->Condition(k);
    char message[1200];
    std::snprintf(
        message, sizeof message,
        "**** The field of COIL SERIES_NO %d (with the %d coil(s) of TIME_ID %d) does not "
        "repeat under periodic condition %d (CYCLIC %d, SYMMETRICITY %d): at the image of a "
        "node of a periodic face its flux density differs from the condition's image of the "
        "flux density at the node by up to %.3g of the larger of the two (%.0e allowed). "
        "The unknowns of a periodic model repeat with the period, so the coils' field must "
        "as well: give every coil of the whole device (each period's coils, the whole turn "
        "of a coil), or model the device without this condition. Job stops. ****\n",
        group.coils.front()->ID, static_cast<int>(group.coils.size()), group.timeId, k + 1,
        condition.Kind(), condition.symmetricity, worst, allowed_deviation);
    stop_run_together(1, StopLog::errors_and_check, message);
  }
}
