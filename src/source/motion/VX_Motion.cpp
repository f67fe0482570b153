/*
 * Reads the motion cards, evaluates each motion at a given time and applies the resulting rigid
 * moves to points and vectors of meshes and coils. read_motions fills motion_table and ties every
 * motion to its time functions; update_motions then stores the displacements, the angle and the
 * matrix R for one time. The functions that move points and turn vectors take no time argument:
 * they use whatever update_motions stored last. Points are shifted and turned, vectors only
 * turned. Meshes find their motion through mesh_motion, and coils through the objects that
 * bind_coil_motion creates.
 */
#include "source/motion/VX_Motion.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_DynamicMotion.h"

// Owns the MOTION records. The pointers from find_motion and mesh_motion, and those inside the
// coil objects, lead into it and end with the next Clear, which read_motions calls first.
VX_MotionTable motion_table;

namespace {

// Factor from degrees to radians: 90 * degree is about 1.5708.
constexpr double degree = 3.14159265358979323846 / 180.0;

// A motion without an axis of its own turns about the ez of the global coordinate system, through
// that system's origin.
const VX_Coordinate& axis_of(const MOTION* motion) {
  return motion->axis ? *motion->axis : *global_coordinate;
}

// out = R v for a row-major 3 x 3 matrix; out may be v.
inline void apply(const double* R, VX_3dVector* v) {
  // The copy is needed because v is read and written: without it the second row would already use
  // the new x.
  const VX_3dVector a = *v;
  v->x = R[0] * a.x + R[1] * a.y + R[2] * a.z;
  v->y = R[3] * a.x + R[4] * a.y + R[5] * a.z;
  v->z = R[6] * a.x + R[7] * a.y + R[8] * a.z;
}

// out = R^T v: the rotation by -phi.
inline void apply_transposed(const double* R, VX_3dVector* v) {
  // The transpose undoes apply only because R is a pure rotation, which needs the unit axis that
  // rotation_matrix relies on.
  const VX_3dVector a = *v;
  v->x = R[0] * a.x + R[3] * a.y + R[6] * a.z;
  v->y = R[1] * a.x + R[4] * a.y + R[7] * a.z;
  v->z = R[2] * a.x + R[5] * a.y + R[8] * a.z;
}

// The rotation c I + s [k]x + (1 - c) k k^T.
void rotation_matrix(const VX_3dVector& k, double c, double s, double* R) {
  // k must have length 1, or R would also stretch. With k = (0, 0, 1), c = 0 and s = 1 this gives
  // R[1] = -1 and R[3] = 1, so (1, 0, 0) goes to (0, 1, 0). With c = 1 and s = 0 it is the
  // identity.
  const double t = 1.0 - c;
  R[0] = c + t * k.x * k.x;
  R[1] = t * k.x * k.y - s * k.z;
  R[2] = t * k.x * k.z + s * k.y;
  R[3] = t * k.y * k.x + s * k.z;
  R[4] = c + t * k.y * k.y;
  R[5] = t * k.y * k.z - s * k.x;
  R[6] = t * k.z * k.x - s * k.y;
  R[7] = t * k.z * k.y + s * k.x;
  R[8] = c + t * k.z * k.z;
}

// The coil's view of the motions. The meshes ride on the global motion and the coil on
// its own, both in the fixed frame: a mesh point is carried forward by the global motion,
// then the coil's own motion is undone; a field vector of the coil's rest frame turns
// forward by the coil's rotation, then back by the global one into the mesh's frame.
class CoilMotion : public VX_CoilMotion {
 public:
  // Either motion may be null and then counts as standing still. The object keeps pointers and no
  // values, so its answers follow each update_motions.
  CoilMotion(const MOTION* global, const MOTION* own) : global(global), own(own) {}
  VX_3dPoint ToRest(const VX_3dPoint& point) const override {
    VX_3dPoint q = point;
    move_point(&q, global);
    inverse_motion_point(&q, own, &q);
    return q;
  }
  VX_3dVector Forward(const VX_3dVector& vector) const override {
    VX_3dVector v = vector;
    rotate_vector_by_motion(&v, own);
    if (global && global->Rotates()) apply_transposed(global->R, &v);
    return v;
  }
  // The inverse of Forward: out of the mesh's frame by the global turn, then back into the coil's
  // rest frame by the transposed own one.
  VX_3dVector Backward(const VX_3dVector& vector) const override {
    VX_3dVector v = vector;
    rotate_vector_by_motion(&v, global);
    if (own && own->Rotates()) apply_transposed(own->R, &v);
    return v;
  }
  // The inverse of ToRest, with the two motions in swapped roles: the coil's own motion is applied
  // and the global one is undone.
  VX_3dPoint Moved(const VX_3dPoint& rest) const override {
    VX_3dPoint q = rest;
    move_point(&q, own);
    inverse_motion_point(&q, global, &q);
    return q;
  }
  // Leaves the global motion in, so the result is the coil point's place in the fixed frame and
  // not in the mesh's.
  VX_3dPoint Displayed(const VX_3dPoint& rest) const override {
    VX_3dPoint q = rest;
    move_point(&q, own);
    return q;
  }

 private:
  const MOTION* global;
  const MOTION* own;
};

// A lowest of 0 lets the card say "no motion", which find_motion answers with null; a lowest of 1
// makes a motion compulsory. An unreadable card leaves the ID at 0.
int read_id_card(VX_TextFile* input, const char* title, int lowest) {
  read_card(input, title, "%d");
  int id = 0;
  std::sscanf(CARD_INPUT.line, "%d", &id);
  if (id < lowest)
    card_error(input, (std::string("the ID must be at least ") + std::to_string(lowest)));
  return id;
}

// Works from the TIME_IDs of the card and not from the motion's function pointers, because
// read_motions calls it before bind_time_functions has set those.
VX_MotionComponents components_of(const MOTION& motion, const int ids[4]) {
  VX_MotionComponents c;
  c.x = ids[0] != 0;
  c.y = ids[1] != 0;
  c.z = ids[2] != 0;
  c.phi = ids[3] != 0;
  const VX_Coordinate& axis = axis_of(&motion);
  c.origin = axis.origin;
  c.axis = axis.ez;
  return c;
}

// The first periodic condition of the run must allow the motion: the sliding surface
// runs along that condition's period, so the mesh must move along it. Further
// conditions (an axial period of a turning rotor, say) repeat the model in directions
// the motion need not share. Every process reads the same input, so all stop here
// together and the message names the motion, its mesh and what would be compatible.
void check_periodic_compatibility(const MOTION& motion, const VX_MotionComponents& components,
                                  int meshNumber) {
  if (!run_boundaries || run_boundaries->PeriodicCount() == 0) return;
  const VX_Cyclic& first = run_boundaries->periodicConditions->Condition(0);
  if (first.IsCompatibleMotion(components)) return;
  std::string moves;
  const bool given[4] = {components.x, components.y, components.z, components.phi};
  const char* names[4] = {"X", "Y", "Z", "PHI"};
  // Builds the text for the message: a motion with X and PHI reads "X and PHI", followed by the
  // axis and its origin.
  for (int d = 0; d < 4; ++d) {
    if (given[d]) moves += std::string(moves.empty() ? "" : " and ") + names[d];
  }
  if (components.phi) {
    char axis[160];
    std::snprintf(axis, sizeof axis, " about the axis (%g, %g, %g) through (%g, %g, %g)",
                  components.axis.x, components.axis.y, components.axis.z, components.origin.x,
                  components.origin.y, components.origin.z);
    moves += axis;
  }
  char message[640];
  std::snprintf(message, sizeof message,
                "cyclic data and motion data are not compatible. MOTION ID %d (GLOBAL_MOTION_ID "
                "of mesh %d) moves in %s, and the first periodic condition takes %s: the "
                "sliding surface runs along that condition's period, so the meshes must move "
                "along it. Job is stopped.\n",
                motion.MOTIN_ID, meshNumber, moves.empty() ? "no direction" : moves.c_str(),
                first.CompatibleMotions().c_str());
  stop_run_together(1, StopLog::errors, message);
}

// Replaces the TIME_IDs by their time functions and finds the moving direction.
void bind_time_functions(MOTION& motion, const int ids[4], bool oneDirection) {
  // The slots stand in the order of the card's TIME_IDs, so one index d serves for the ID, the
  // column name and the pointer.
  TIME_EVOLUTION** slots[4] = {&motion.X, &motion.Y, &motion.Z, &motion.PHI};
  static const char* const columns[4] = {"X_TIME_ID", "Y_TIME_ID", "Z_TIME_ID", "PHI_TIME_ID"};
  int given = 0;
  for (int d = 0; d < 4; ++d) {
    *slots[d] = time_evolutions.Find(
        ids[d], std::string(columns[d]) + " of MOTION " + std::to_string(motion.MOTIN_ID));
    if (!*slots[d]) continue;
    ++given;
    // Holds the last given direction for now; unless exactly one was given, it is set back to 0
    // below.
    motion.direction = d + 1;
  }
  // A second pass, because the direction is known only after all four slots have been filled.
  for (int d = 0; d < 4; ++d) {
    if (!*slots[d]) continue;
    auto* dynamic = dynamic_cast<DYNAMIC_MOTION*>((*slots[d])->function.get());
    if (!dynamic) continue;
    dynamic->direction = motion.direction;
    if (d == 3) {
      dynamic->axis = motion.axis;
      // For a rotation the positions are in degrees, so the mass is scaled by pi/180: 2 becomes
      // about 0.0349. The stored value is multiplied in place, so running this again would scale
      // it again.
      dynamic->system->MASS *= degree;
    }
  }
  if (given == 1) return;
  // Reached with no function or with several. motion_value then returns 0 for this motion, which
  // is why a run that needs a single value stops here.
  motion.direction = 0;
  if (oneDirection) {
    stop_runf(1, StopLog::errors,
              "MOTION data is invalid. Motion must be one directional. Job is stopped.\n");
  }
}

// The value of one of the motion's functions at t, stopping on a value that is not
// finite or beyond its bound: such a value sends the model or the coils to infinity,
// where no field is formed and the coil kernels meet overflowing squares. together: every
// process checks the same value at once (the check at input), so all stop together and
// the message shows once; while stepping, the process that meets it stops the job.
void check_motion_value(const MOTION& motion, int component, double t, double value,
                        bool together) {
  const bool angle = component == 3;
  const double bound = angle ? motion_max_angle : motion_max_displacement;
  // A value exactly at the bound passes. NaN and infinity are caught by the first test.
  if (std::isfinite(value) && std::fabs(value) <= bound) return;
  const char* names[4] = {"X", "Y", "Z", "PHI"};
  const TIME_EVOLUTION* functions[4] = {motion.X, motion.Y, motion.Z, motion.PHI};
  char reason[400];
  std::snprintf(reason, sizeof reason,
                "MOTION ID %d gives %s = %g %s at time %g s (%s_TIME_ID %d): a motion's %s must "
                "be finite and at most %g %s in magnitude",
                motion.MOTIN_ID, names[component], value, angle ? "degrees" : "m", t,
                names[component], functions[component]->TIME_ID, angle ? "angle" : "displacement",
                bound, angle ? "degrees" : "m");
  const std::string message = card_error_text(motion.cardNo, motion_table.cardFile, reason, motion.cardPlace);
  if (together) stop_run_together(1, StopLog::errors_and_check, message);
  stop_run(1, StopLog::errors_and_check, message);
}

}  // namespace

// Multiplies by R without asking Rotates(), unlike rotate_vector_by_motion.
void MOTION::RotateVector(VX_3dVector* v) const { apply(R, v); }

// R is derived from the axis, cos and sin, so it must be formed again whenever one of them
// changes.
void MOTION::SetRotation() { rotation_matrix(axis_of(this).ez, cos, sin, R); }

VX_MotionTable::VX_MotionTable() : motions("motions") {}

VX_MotionTable::~VX_MotionTable() { Clear(); }

void VX_MotionTable::Clear() {
  // The motions go first, since they point to the axes released below; global and meshMotions
  // point into them and are emptied as well. Only axes made by read_motions are released, not
  // those that a COORD_ID named. Pointers handed out by bind_coil_motion end here too.
  motions.Release();
  global = nullptr;
  meshMotions.clear();
  hasMeshList = false;
  for (VX_Coordinate* axis : createdAxes) release_axis_coordinate(axis);
  createdAxes.clear();
  coilMotions.clear();
}

// Works in three stages: the motion cards, then the cards that assign motions to the model
// according to the displacement kind, and last the time functions. The TIME_IDs are kept aside in
// ids until that last stage.
void read_motions(VX_TextFile* input, const VX_MotionContext& context) {
  VX_MotionTable& table = motion_table;
  table.Clear();
  read_card(input, "* MOTION *  NO_MOTIONS *\n", "%s %d");
  char word[32] = {};
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%31s %d", word, &count);
  // Every motion takes at least one card of a few characters.
  if (!keyword_match_n(word, "MOTION", 5) || count < 1 || count > remaining_card_bytes(input)) {
    card_error(input,
               "the keyword must be MOTION and the count at least 1 and no more than the rest of "
               "the input holds");
  }
  card_keyword_taken(input, "MOTION");
  // Allocated once at full size, so the addresses of the motions stay fixed while global,
  // meshMotions and the deformation take pointers to them.
  table.motions.Allocate(static_cast<size_t>(count));
  table.cardFile = input->Name();
  // Four TIME_IDs for each motion, in the order X, Y, Z, PHI: the PHI of the second motion is at 1
  // * 4 + 3 = 7.
  std::vector<int> ids(static_cast<size_t>(count) * 4);
  // From release 7.9 the motion card names its axis by COORD_ID. Before that, a motion with a PHI
  // function has a second card with centre and direction.
  const bool newLayout = context.release >= 7.9;
  for (int i = 0; i < count; ++i) {
    MOTION& motion = table.motions[static_cast<size_t>(i)];
    int v[6] = {0, 0, 0, 0, 0, 0};
    if (newLayout) {
      read_card(input,
                "*  MOTIN_ID  * X_TIME_ID * Y_TIME_ID * Z_TIME_ID * PHI_TIME_ID * COORD_ID *\n",
                "%d %d %d %d %d %d");
      std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    } else {
      read_card(input, "*  MOTIN_ID  * X_TIME_ID * Y_TIME_ID * Z_TIME_ID * PHI_TIME_ID *\n",
                "%d %d %d %d %d");
      std::sscanf(CARD_INPUT.line, "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]);
    }
    // In the older layout v[5] is never read and stays 0, so the sixth condition holds by itself.
    require_fields(input, {{1, v[0] >= 1, "1 or more"},
                           {2, v[1] >= 0, "0 (no motion) or a TIME_ID of 1 or more"},
                           {3, v[2] >= 0, "0 (no motion) or a TIME_ID of 1 or more"},
                           {4, v[3] >= 0, "0 (no motion) or a TIME_ID of 1 or more"},
                           {5, v[4] >= 0, "0 (no turn) or a TIME_ID of 1 or more"},
                           {6, v[5] >= 0, "0 or a COORD_ID of 1 or more"}});
    motion.MOTIN_ID = v[0];
    // Kept because a bad value may turn up only while stepping, long after this card;
    // check_motion_value then still names its place.
    motion.cardNo = input->cardCount;
    motion.cardPlace = card_place(input);
    for (int d = 0; d < 4; ++d) ids[static_cast<size_t>(i) * 4 + static_cast<size_t>(d)] = v[d + 1];
    if (newLayout) {
      motion.axis = card_coordinate(input, 6, v[5]);
    } else if (v[4] != 0) {
      read_card(input, "* X_CENTER * Y_CENTER * Z_CENTER *  NX  *  NY  *  NZ  *\n",
                "%lf %lf %lf %lf %lf %lf");
      double c[6] = {0, 0, 0, 0, 0, 0};
      std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf %lf %lf", &c[0], &c[1], &c[2], &c[3], &c[4],
                  &c[5]);
      // A zero vector gives no axis to turn about.
      if (c[3] == 0.0 && c[4] == 0.0 && c[5] == 0.0)
        card_error(input, "the axis direction (the last three values) must not be all 0");
      VX_Coordinate* axis = create_axis_coordinate(c[0], c[1], c[2], c[3], c[4], c[5]);
      // The call may return the shared global system itself. It must not enter this list, or Clear
      // would release it.
      if (axis != global_coordinate) table.createdAxes.push_back(axis);
      motion.axis = axis;
    }
    // Forms R before any time is evaluated. A motion without PHI keeps this matrix, since
    // update_motions skips it.
    motion.SetRotation();
  }

  if (context.displacement == 1) {
    // ID 0 is allowed here and leaves global null, so the meshes stand still.
    const int id = read_id_card(input, "* GLOBAL_MOTION_ID *\n", 0);
    table.global = find_motion(id, "GLOBAL_MOTION_ID, " + card_place(input));
  } else if (context.displacement == 2) {
    // The first mesh takes no card and stays at rest, since global remains null. With 3 meshes two
    // cards are read, for meshes 2 and 3, and stored at indices 0 and 1.
    const int further = context.noMeshes - 1;
    table.hasMeshList = true;
    table.meshMotions.assign(static_cast<size_t>(further > 0 ? further : 0), nullptr);
    for (int m = 0; m < further; ++m) {
      int id = 0;
      double slip = 0.0;
      if (context.ac) {
        read_card(input, "* GLOBAL_MOTION_ID * SUBERI_S *\n", "%d%lf");
        std::sscanf(CARD_INPUT.line, "%d%lf", &id, &slip);
        if (id < 1) card_error(input, "GLOBAL_MOTION_ID must be at least 1");
      } else {
        id = read_id_card(input, "* GLOBAL_MOTION_ID *\n", 1);
      }
      MOTION* motion = find_motion(
          id, "GLOBAL_MOTION_ID of mesh " + std::to_string(m + 2) + ", " + card_place(input));
      // The value belongs to the motion and not to the mesh, so meshes that name the same motion
      // share the one read last.
      if (context.ac) motion->SUBERI_S = slip;
      table.meshMotions[static_cast<size_t>(m)] = motion;
      // ids is ordered by card and not by MOTIN_ID, so the place of the motion in the array gives
      // its row. The pointer cannot be null, as the ID is at least 1.
      const int index = static_cast<int>(motion - table.motions.get());
      check_periodic_compatibility(
          *motion, components_of(*motion, &ids[static_cast<size_t>(index) * 4]), m + 2);
    }
  } else if (context.displacement == 3) {
    // The motion places the mesh's nodes at each step, so the mesh stays in the global
    // frame: the deformation holds the motion and no mesh rides on it (table.global
    // stays null), so that no result is turned or moved by it a second time.
    const int id = read_id_card(input, "* GLOBAL_MOTION_ID *\n", 1);
    const MOTION* motion = find_motion(id, "GLOBAL_MOTION_ID, " + card_place(input));
    VX_CHECK(context.deformedMesh != nullptr);
    read_deformed_mesh(input, motion, *context.deformedMesh);
  }

  // When set, this binds every motion of the table, also one that no mesh or coil uses.
  const bool oneDirection = context.displacement == 3 || context.motionInput;
  for (int i = 0; i < count; ++i) {
    bind_time_functions(table.motions[static_cast<size_t>(i)], &ids[static_cast<size_t>(i) * 4],
                        oneDirection);
  }
}

// ID 0 means no motion and gives null; an unknown ID stops the job, so callers test for null only
// where 0 is allowed. If two cards share an ID, the first one is found.
MOTION* find_motion(int id, const std::string& asker) {
  if (id == 0) return nullptr;
  VX_MotionTable& table = motion_table;
  for (size_t i = 0; i < table.motions.size(); ++i) {
    if (table.motions[i].MOTIN_ID == id) return &table.motions[i];
  }
  const std::string by = asker.empty() ? std::string() : " (the " + asker + ")";
  stop_runf(1, StopLog::errors_and_check,
            "**** MOTION ID %d is not found%s: no MOTION card has MOTIN_ID %d. *******\n", id,
            by.c_str(), id);
}

// Index 0 is the global motion, index m the entry m - 1 of the mesh list. Without a list, or past
// its end, the answer is null, meaning no motion. The index must not be negative;
// sliding_list_shift tests that before it calls.
MOTION* mesh_motion(int motionIndex) {
  const VX_MotionTable& table = motion_table;
  if (motionIndex == 0) return table.global;
  if (!table.hasMeshList || motionIndex > static_cast<int>(table.meshMotions.size())) {
    return nullptr;
  }
  return table.meshMotions[static_cast<size_t>(motionIndex - 1)];
}

double sliding_list_shift(const EdgePositionArray& list, int coordinateKind) {
  const MOTION* motion = list.motion >= 0 ? mesh_motion(list.motion) : nullptr;
  if (!motion) return 0.0;
  // A rotating motion gives its angle in radians whatever the coordinate kind, so 90 degrees
  // returns about 1.5708. The kind picks a component only for a motion that does not turn.
  if (motion->Rotates()) return motion->phi * (3.14159265358979323846 / 180.0);
  switch (coordinateKind) {
    case 0:
      return motion->x;
    case 1:
      return motion->y;
    case 2:
      return motion->z;
    case 3:
      return motion->phi;
    default:
      return 0.0;
  }
}

// Must run for a time before anything is moved to it. Each value is checked before it is used
// further, so R is never formed from an angle that is not finite.
void update_motions(double t) {
  VX_MotionTable& table = motion_table;
  for (size_t i = 0; i < table.motions.size(); ++i) {
    MOTION& m = table.motions[i];
    m.x = time_evolution_value(t, m.X, 0);
    m.y = time_evolution_value(t, m.Y, 0);
    m.z = time_evolution_value(t, m.Z, 0);
    check_motion_value(m, 0, t, m.x, false);
    check_motion_value(m, 1, t, m.y, false);
    check_motion_value(m, 2, t, m.z, false);
    if (!m.PHI) continue;
    m.phi = time_evolution_value(t, m.PHI, 0);
    check_motion_value(m, 3, t, m.phi, false);
    m.cos = std::cos(m.phi * degree);
    m.sin = std::sin(m.phi * degree);
    // Has to follow the new cos and sin; otherwise points would shift to the new time but still
    // turn by the old angle.
    m.SetRotation();
  }
}

// Evaluates without storing, so the current state of the motions is untouched.
void check_motions_at(double t) {
  const VX_MotionTable& table = motion_table;
  for (size_t i = 0; i < table.motions.size(); ++i) {
    const MOTION& m = table.motions[i];
    const TIME_EVOLUTION* functions[4] = {m.X, m.Y, m.Z, m.PHI};
    for (int d = 0; d < 4; ++d) {
      const TIME_EVOLUTION* f = functions[d];
      // A mechanical system has no positions of its own to evaluate. Once load_motion_time_tables
      // has put a table in its place, the cast fails and the values are checked like others.
      if (!f || dynamic_cast<const DYNAMIC_MOTION*>(f->function.get())) continue;
      check_motion_value(m, d, t, time_evolution_value(t, f, 0), true);
    }
  }
}

// The result is in metres for directions 1 to 3 and in degrees for 4. The motion must not be null.
double motion_value(const MOTION* motion) {
  switch (motion->direction) {
    case 1:
      return motion->x;
    case 2:
      return motion->y;
    case 3:
      return motion->z;
    case 4:
      return motion->phi;
    default:
      return 0.0;
  }
}

// Undoes move_point, so the steps run backwards: the shift comes off first, then the turn. With a
// 90 degree turn about z through the origin and x = 1, (1, 1, 0) becomes (0, 1, 0) and then (1, 0,
// 0). p and q may be the same point, as p is not read after the copy.
void inverse_motion_point(const VX_3dPoint* p, const MOTION* motion, VX_3dPoint* q) {
  *q = *p;
  if (!motion) return;
  q->x -= motion->x;
  q->y -= motion->y;
  q->z -= motion->z;
  if (!motion->Rotates()) return;
  const VX_3dPoint& o = axis_of(motion).origin;
  VX_3dVector d = *q - o;
  apply_transposed(motion->R, &d);
  *q = o + d;
}

// Shifts first and then turns, so the shift is turned as well. For a 90 degree turn about z
// through the origin and x = 1, (1, 0, 0) goes to (0, 2, 0), where move_point gives (1, 1, 0). The
// two agree when the motion only shifts or only turns.
void motion_point(const VX_3dPoint* p, const MOTION* motion, VX_3dPoint* q) {
  *q = *p;
  if (!motion) return;
  q->x += motion->x;
  q->y += motion->y;
  q->z += motion->z;
  if (!motion->Rotates()) return;
  const VX_3dPoint& o = axis_of(motion).origin;
  VX_3dVector d = *q - o;
  apply(motion->R, &d);
  *q = o + d;
}

// Turns about the axis at its fixed place and shifts afterwards, so the axis does not travel with
// the displacement. inverse_motion_point depends on this order.
void move_point(VX_3dPoint* p, const MOTION* motion) {
  if (!motion) return;
  if (motion->Rotates()) {
    const VX_3dPoint& o = axis_of(motion).origin;
    VX_3dVector d = *p - o;
    apply(motion->R, &d);
    *p = o + d;
  }
  p->x += motion->x;
  p->y += motion->y;
  p->z += motion->z;
}

void rotate_vector(VX_3dVector* v, const VX_Coordinate* system, double c, double s) {
  double R[9];
  // The sine is negated, so the turn is by minus the angle of c and s. With c = 0 and s = 1 about
  // (0, 0, 1), the vector (1, 0, 0) goes to (0, -1, 0), against the sense of a motion's R.
  rotation_matrix((system ? system : global_coordinate)->ez, c, -s, R);
  apply(R, v);
}

void rotate_vector_by_motion(VX_3dVector* v, const MOTION* motion) {
  if (motion && motion->Rotates()) apply(motion->R, v);
}

const MOTION* rotate_element_vector(VX_3dVector* v, int node, const VX_Mesh& mesh,
                                    const VX_MeshSet& set) {
  const VX_Node& record = (*mesh.nodes)[node];
  // The number of the mesh that owns the node is packed into the state word from bit 7 upwards.
  const int number = (record.state & VX_Node::MeshNumberMask) >> 7;
  const VX_Mesh* owner = number < set.DomainCount() ? set.Mesh(number) : nullptr;
  // A number outside the set, or a mesh that is not present, falls back to index 0, the global
  // motion.
  const MOTION* motion = mesh_motion(owner ? owner->motionIndex : 0);
  rotate_vector_by_motion(v, motion);
  return motion;
}

// The array holds three doubles for each node, mesh after mesh in domain order. A mesh that is not
// present takes no room in it.
void rotate_mesh_vectors(double* vectors, const VX_MeshSet& set) {
  double* position = vectors;
  for (int i = 0; i < set.DomainCount(); ++i) {
    const VX_Mesh* mesh = set.Mesh(i);
    if (!mesh) continue;
    const int nodes = mesh->nodes ? mesh->nodes->Count() : 0;
    const MOTION* motion = mesh_motion(mesh->motionIndex);
    if (motion && motion->Rotates()) {
      for (int k = 0; k < nodes; ++k)
        apply(motion->R, reinterpret_cast<VX_3dVector*>(position + 3 * k));
    }
    // Advances for meshes that do not turn as well, or the following ones would be read from the
    // wrong place. After a first mesh of 10 nodes the second starts at double 30.
    position += 3 * static_cast<size_t>(nodes);
  }
}

// Null stands for no turn. Otherwise the pointer leads to the motion's own R, whose contents
// change with the next update_motions.
const double* motion_rotation_of_mesh(const VX_Mesh& mesh) {
  const MOTION* motion = mesh_motion(mesh.motionIndex);
  return motion && motion->Rotates() ? motion->R : nullptr;
}

// The global motion is taken as it stands now, so this must come after read_motions. Null tells
// the caller that neither the model nor the coil moves.
const VX_CoilMotion* bind_coil_motion(int MOTIN_ID) {
  VX_MotionTable& table = motion_table;
  const MOTION* own = find_motion(MOTIN_ID, "MOTION_ID of a coil");
  if (!table.global && !own) return nullptr;
  // The table owns the object. Growing the vector moves only the unique_ptrs, so pointers returned
  // earlier stay good until Clear.
  table.coilMotions.push_back(std::make_unique<CoilMotion>(table.global, own));
  return table.coilMotions.back().get();
}
