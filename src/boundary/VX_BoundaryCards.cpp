#include "boundary/VX_BoundaryCards.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_FixedLines.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_Geometry.h"

namespace {

bool is_symmetricity(int v) { return v == -1 || v == 0 || v == 1; }

void read_distance_judge(VX_TextFile* input, VX_GeometrySettings& geometry) {
  read_card(input, "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n", "%lf");
  name_card_fields(input, "* DISTANCE_JUDGE(m) *");
  std::sscanf(CARD_INPUT.line, "%lf", &CARD_INPUT.dval[0]);
  // Every coincidence test is strict, so a tolerance of 0 would match nothing.
  if (!(CARD_INPUT.dval[0] > 0.0)) {
    card_named_field_error(input, 1, "DISTANCE_JUDGE(m)", "more than 0");
  }
  set_distance_judge(geometry, CARD_INPUT.dval[0]);
  geometry.distanceJudgeCard = input->cardCount;
  geometry.distanceJudgeFile = input->Name();
  geometry.distanceJudgePlace = card_place(input);
}

// The end faces of a one-layer two-dimensional model: true when they need the periodic
// condition that joins them (electric analyses, or the GEOMETRY card asked for it);
// otherwise adds their two Bn = 0 planes to planes.
bool add_end_face_planes(VX_Bn0Surfaces& planes, bool electric) {
  const VX_Geometry* geometry = model_geometry.get();
  if (!geometry || (geometry->kind != 1 && geometry->kind != 2)) return false;
  if (electric || !geometry->endFacePlanes) return true;
  if (geometry->kind == 1) {
    planes.AddPlane(0.0, 0.0, 1.0, 0.5 * geometry->deltaZ);
    planes.AddPlane(0.0, 0.0, 1.0, -0.5 * geometry->deltaZ);
  } else {
    const double half = 0.5 * geometry->angle;
    planes.AddPlane(std::sin(half), std::cos(half), 0.0, 0.0);
    planes.AddPlane(-std::sin(half), std::cos(half), 0.0, 0.0);
  }
  return false;
}

void read_fixed_lines(VX_TextFile* input) {
  read_card(input, "* NO_A0_LINE *\n", "%d");
  std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
  const int count = CARD_INPUT.ival[0];
  // Each line takes a card of six numbers, so the count is checked against what the rest
  // of the file can hold before it sizes the table.
  require_fields(input, {{1, count >= 0 && count <= remaining_card_bytes(input) / 12 + 1,
                          "0 or more, one SX ... EZ card for each line"}});
  if (count == 0) return;
  auto lines = std::make_unique<A_FixedLines>(count);
  for (int n = 0; n < count; ++n) {
    read_card(input,
              n == 0 ? "*    SX(m) *    SY(m)  *    SZ(m)  *    EX(m)  *    EY(m)  *    EZ(m)  *\n"
                     : nullptr,
              "%lf %lf %lf %lf %lf %lf");
    double* v = CARD_INPUT.dval;
    std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5]);
    lines->Append({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}});
  }
  lines->SetCapacity(lines->Count());
  A_fixed_lines = std::move(lines);
}

struct CyclicCard {
  int kind;
  int symmetricity;
  int division;
  int surfaceMaterial;
  double fitness;
  int lineInput;
  int conditions;
};

CyclicCard read_cyclic_card(VX_TextFile* input, bool sliding) {
  read_card(input,
            "* CYCLIC  *  SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
            "N_CYCLIC *\n",
            "%d %d %d %d %lf %d %d");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %lf %d %d", &iv[0], &iv[1], &iv[2], &iv[3], &dv[0],
              &iv[4], &iv[5]);
  CyclicCard c = {iv[0], iv[1], iv[2], iv[3], dv[0], iv[4], iv[5]};
  if (!sliding) {
    require_fields(
        input,
        {{1, c.kind >= 0 && c.kind <= 4, "0 to 4"},
         {2, c.kind == 0 || is_symmetricity(c.symmetricity), "-1, 0 or 1"},
         {7, c.conditions >= 0 && c.conditions <= VX_PeriodicConditions::maxConditions, "0 to 3"}});
  } else {
    // A sliding model needs its sliding surface: SURFACE_MAT_ID -1 would leave none.
    require_fields(
        input,
        {{1, c.kind >= 1 && c.kind <= 3, "1 to 3 in a stator/rotor run (DISPLACEMENT 2)"},
         {2, is_symmetricity(c.symmetricity), "-1, 0 or 1"},
         {3, c.division >= 1, "1 or more in a stator/rotor run"},
         {4, c.surfaceMaterial >= 1,
          "1 or more in a stator/rotor run (the material of the sliding surface)"},
         {5, c.fitness >= 0.0 && c.fitness < 0.5, "0 or more and less than 0.5"},
         {6, is_zero_or_one(c.lineInput), "0 or 1"},
         {7, c.conditions >= 0 && c.conditions <= VX_PeriodicConditions::maxConditions, "0 to 3"}});
  }
  if (c.conditions == 0) c.conditions = 1;
  return c;
}

// The periodic condition that joins the end faces of a one-layer two-dimensional model:
// the translation by DELTA_Z along z of a planar section (faces z = -DELTA_Z / 2 and
// +DELTA_Z / 2), the turn by DELTA_THETA about the z axis of an axisymmetric wedge (faces
// at -DELTA_THETA / 2 and +DELTA_THETA / 2). The field of such a model is the same on
// both faces: periodic, not antiperiodic.
std::unique_ptr<VX_Cyclic> end_face_condition(const VX_Geometry& geometry) {
  if (geometry.kind == 1) {
    const double shift[3] = {0.0, 0.0, geometry.deltaZ};
    return std::make_unique<VX_TransitionalPeriodicBoundary>(0, shift);
  }
  VX_CHECK(geometry.kind == 2);
  return std::make_unique<VX_RotationalPeriodicBoundary>(0, geometry.angle * 180.0 / M_PI);
}

bool has_helical_condition(const VX_PeriodicConditions& list) {
  for (int k = 0; k < list.Count(); ++k) {
    if (list[k].Kind() == 4) return true;
  }
  return false;
}

void read_sliding_line(VX_TextFile* input, SlideSurfaceData& data) {
  read_card(input,
            "*    SX(m) *    SY(m)  *    SZ(m)  *    EX(m)  *    EY(m)  *    EZ(m)  * MESH_NO *\n",
            "%lf %lf %lf %lf %lf %lf %d");
  double* v = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf %lf %lf %d", &v[0], &v[1], &v[2], &v[3], &v[4],
              &v[5], &CARD_INPUT.ival[0]);
  require_fields(input, {{7, CARD_INPUT.ival[0] >= 0, "0 or more"}});
  data.hasLine = true;
  data.line = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
}

// The infinite elements close a magnetostatic model only: the other analyses assemble
// no element matrices of theirs. The condition reads no card, so its parameters are
// printed to "check" where the user sees them.
std::unique_ptr<FarBoundaryCondition> new_infinite_condition(
    bool magnetostatic, const VX_InfiniteIntegrands* integrands) {
  if (!magnetostatic) {
    stop_run(1, StopLog::errors_and_check,
             "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) closes magnetostatic analyses "
             "only. The AC, transient and electrostatic analyses assemble no matrices of "
             "infinite elements, so their model would have no far boundary at all: close it "
             "with FAR_BOUNDARY_CONDITION 0 (Bn = 0) or 1 (Ht = 0) on an outer surface far "
             "from the sources. Job stops. ****\n");
  }
  auto condition = std::make_unique<InfiniteCondition>(integrands);
  const VX_InfiniteParameters& p = condition->parameters;
  if (check_stream) {
    std::fprintf(check_stream,
                 "  Infinite elements: radial order %d, node unknowns %d, pole at the centre "
                 "of the model, output layers %d\n",
                 p.order, p.nodeUnknowns ? 1 : 0, p.outputLayers ? p.layers : 0);
  }
  return condition;
}

}  // namespace

void read_far_boundary_condition(VX_Boundaries* boundaries, VX_TextFile* input,
                                 VX_BoundarySettings& settings, bool magnetostatic,
                                 const VX_InfiniteIntegrands* integrands) {
  read_card(input, "* FAR_BOUNDARY_CONDITION \n", "%d");
  std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
  const int kind = CARD_INPUT.ival[0];
  std::unique_ptr<FarBoundaryCondition> condition;
  switch (kind) {
    case 0:
      condition = std::make_unique<Bn0Condition>();
      break;
    case 1:
      condition = std::make_unique<Ht0Condition>();
      break;
    case 3:
      condition = std::make_unique<HtCondition>();
      break;
    case 2:
      condition = new_infinite_condition(magnetostatic, integrands);
      break;
    default:
      card_field_error(input, 1, "0, 1, 2 or 3");
  }
  settings.far_boundary_condition = kind;
  condition->ReadParameters(input);
  boundaries->condition = std::move(condition);
}

void read_boundary_conditions(VX_TextFile* input, const BoundaryCardAnalysis& analysis,
                              VX_BoundarySettings& settings, VX_GeometrySettings& geometry) {
  install_boundaries(std::make_unique<VX_Boundaries>());
  VX_Boundaries& boundaries = *run_boundaries;
  boundaries.settings = &settings;
  read_far_boundary_condition(&boundaries, input, settings, analysis.magnetostatic,
                              analysis.infiniteIntegrands);
  read_distance_judge(input, geometry);
  boundaries.bn0Planes->Read(input, "* NO_BN0_PLANES *\n");
  const bool periodicEndFaces = add_end_face_planes(*boundaries.bn0Planes, analysis.electric);
  boundaries.ht0Planes->Read(input, "* NO_HT0_PLANES *\n");
  read_fixed_lines(input);
  const CyclicCard cyclic = read_cyclic_card(input, analysis.sliding);
  auto periodic = std::make_unique<VX_PeriodicConditions>();
  periodic->Read(input, cyclic.kind, cyclic.symmetricity, cyclic.conditions, analysis.sliding);
  // The end faces' condition comes after the card's: a sliding surface runs along the
  // first condition's period, and a motion answers to that one only.
  if (periodicEndFaces) {
    std::unique_ptr<VX_Cyclic> condition = end_face_condition(*model_geometry);
    condition->place = "the end faces of the one-layer two-dimensional model (GEOMETRY card)";
    periodic->Append(std::move(condition));
  }
  // The periodic pairing joins an edge's first unknown only, so the further radial
  // unknowns of the infinite elements on a periodic face would stay unpaired: a wrong field
  // with no sign of it. Such a model is refused.
  if (settings.far_boundary_condition == 2 && periodic->Count() > 0) {
    stop_run(1, StopLog::errors_and_check,
             "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) cannot be combined with "
             "periodic or cyclic conditions (CYCLIC). The periodic pairing joins only the "
             "first unknown of an edge, so the further radial unknowns of the infinite "
             "elements on a periodic face would stay unpaired and the field would be wrong: "
             "mesh the whole model without CYCLIC, or close it with FAR_BOUNDARY_CONDITION 0 "
             "(Bn = 0) or 1 (Ht = 0). Job stops. ****\n");
  }
  if (periodic->Count() > 0) boundaries.periodicConditions = std::move(periodic);
  if (analysis.sliding) {
    auto data = std::make_unique<SlideSurfaceData>();
    data->division = cyclic.division;
    data->surfaceMaterial = cyclic.surfaceMaterial;
    data->fitness = cyclic.fitness;
    data->lineInput = cyclic.lineInput;
    if (cyclic.lineInput == 1) read_sliding_line(input, *data);
    boundaries.slideSurface = std::move(data);
  }

  if (analysis.sliding && boundaries.periodicConditions &&
      has_helical_condition(*boundaries.periodicConditions)) {
    stop_run(1, StopLog::errors_and_check,
             "**** A helical periodic condition (CYCLIC 4) has no period step for sliding "
             "boundaries. Job stops. ****\n");
  }
}
