#pragma once

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_OwnedArray.h"

class EdgePositionArray;
class VX_Coordinate;
class VX_CoilMotion;
class VX_Mesh;
class VX_MeshSet;
class VX_TextFile;
struct TIME_EVOLUTION;
struct VX_DeformationInput;

// One rigid motion: a translation along x, y, z and a rotation about the z axis of a
// coordinate system, each following a time function. Lengths in metres, the angle in
// degrees. The current values change only in update_motions; every transform uses the
// values of its last call (zero before the first, as allocated). A plain record: the
// motion table holds the records in one named block ("motions").
struct MOTION {
  int MOTIN_ID = 0;
  // Time functions of the displacement along x, y, z and of the angle; null when the
  // card gives TIME_ID 0.
  TIME_EVOLUTION* X = nullptr;
  TIME_EVOLUTION* Y = nullptr;
  TIME_EVOLUTION* Z = nullptr;
  TIME_EVOLUTION* PHI = nullptr;
  double x = 0.0, y = 0.0, z = 0.0;  // current displacement (m)
  double phi = 0.0;                  // current angle (degrees)
  double cos = 0.0, sin = 0.0;       // of phi
  double SUBERI_S = 0.0;             // slip of a rotor mesh in an AC analysis
  // The single moving direction: 1 x, 2 y, 3 z, 4 rotation; 0 unless exactly one of
  // X, Y, Z, PHI is given.
  int direction = 0;
  // Origin and z axis of the rotation; null without rotation and COORD_ID. Not owned.
  const VX_Coordinate* axis = nullptr;
  // R(+phi) about the axis (row-major), kept with cos and sin so that a transform
  // takes no trigonometric function.
  double R[9] = {};
  // Number of the motion's card in the card file and its place there (card_place), for
  // the messages of later checks.
  int cardNo = 0;
  std::string cardPlace;

  bool Rotates() const { return PHI != nullptr; }
  // v = R(+phi) v; the caller guarantees a rotating motion.
  void RotateVector(VX_3dVector* v) const;
  // Recomputes R from cos, sin and the axis.
  void SetRotation();
};

// What the motion reader needs of the run beyond the cards.
struct VX_MotionContext {
  double release = 0.0;  // release number of the input data
  bool ac = false;       // an AC analysis (DISPLACEMENT 2 cards carry SUBERI_S)
  // DISPLACEMENT of the head cards: 1 a global motion of the sources, 2 stator and rotor
  // meshes, 3 a deformed mesh (0: no motion).
  int displacement = 0;
  int noMeshes = 0;      // NO_MESH of the mesh-file card
  // A mechanical system was read: every motion must then move in one direction.
  bool motionInput = false;
  // The run's deformation input, which the deformation cards of DISPLACEMENT 3 set.
  VX_DeformationInput* deformedMesh = nullptr;
};

// The motions of the run: the records in card order, the global motion and the
// motion of each further mesh (DISPLACEMENT 2). Filled once by read_motions; the coil
// bindings and the axes that the older card layout creates live as long as the table.
struct VX_MotionTable {
  VX_MotionTable();
  ~VX_MotionTable();
  // Empties the table (axes and coil bindings released).
  void Clear();

  VX_OwnedArray<MOTION> motions;
  // The motion of the first mesh's frame (DISPLACEMENT 1): results of that mesh are
  // turned by it into the global frame. Null under DISPLACEMENT 3, whose motion moves
  // the nodes themselves (the deformation record holds it).
  MOTION* global = nullptr;
  // Item i - 1 belongs to mesh i; empty unless DISPLACEMENT 2.
  std::vector<MOTION*> meshMotions;
  bool hasMeshList = false;
  std::vector<VX_Coordinate*> createdAxes;
  std::vector<std::unique_ptr<VX_CoilMotion>> coilMotions;
  std::string cardFile;  // the card file the motions were read from, for messages
};

// The largest displacement a motion may give, m: far beyond any model, while the
// squares and differences of moved coordinates stay well inside the range of doubles.
constexpr double motion_max_displacement = 1.0e4;
// The largest angle a motion may give, degrees: millions of turns, while the angle
// still resolves far below a degree.
constexpr double motion_max_angle = 1.0e9;

extern VX_MotionTable motion_table;

// The MOTION card block and its assignment by DISPLACEMENT, with the deformation cards
// for DISPLACEMENT 3. Reads from the current card position; card errors stop the job.
void read_motions(VX_TextFile* input, const VX_MotionContext& context);
// Null for id 0; the first record with the id; an unknown id writes "**** MOTION ID %d
// is not found (the ASKER) ... *******\n" to "stderr" and "check" and stops the job with
// code 1; asker names the card field that gave the id, empty leaves it out.
MOTION* find_motion(int id, const std::string& asker = std::string());
// The motion that moves a mesh's frame: index 0 the global motion, k the item k - 1 of
// the mesh list when there is one; null otherwise (under DISPLACEMENT 3 too, whose
// meshes are deformed in place and stay in the global frame).
MOTION* mesh_motion(int motionIndex);
// Evaluates every motion's functions at t (s); without PHI the angle keeps its value.
// A value that is not finite or beyond motion_max_displacement (motion_max_angle for
// the angle) is a card error of the motion naming its TIME_ID and t.
void update_motions(double t);
// The same check of the values the motions' time functions give at t, without moving
// anything; functions that a mechanical system drives are known only while stepping
// and are left to update_motions. Collective: every process checks the same times and
// stops together.
void check_motions_at(double t);
// x, y, z or phi for direction 1 .. 4; 0 otherwise.
double motion_value(const MOTION* motion);
// The current slide of the mesh that owns a sliding surface's edge-position list: its
// motion (mesh_motion of the list's motion index) along the sliding direction, the angle
// in radians for a motion that turns, else the displacement along x, y or z for
// coordinateKind 0, 1, 2 (the angle as it is for 3). 0 for a list without a motion.
double sliding_list_shift(const EdgePositionArray& list, int coordinateKind);

// Rest position of a moved point: the translation undone, then the rotation.
void inverse_motion_point(const VX_3dPoint* p, const MOTION* motion, VX_3dPoint* q);
// A rest point moved, translation first, then the rotation.
void motion_point(const VX_3dPoint* p, const MOTION* motion, VX_3dPoint* q);
// Moves a point in place, rotation first; the exact inverse of inverse_motion_point.
void move_point(VX_3dPoint* p, const MOTION* motion);
// v = c v + (1 - c) k (k.v) - s (k x v) about the z axis k of the system: R(-theta)
// for c = cos theta, s = sin theta. No translation.
void rotate_vector(VX_3dVector* v, const VX_Coordinate* system, double c, double s);
// v = R(+phi) v for a rotating motion; otherwise v is unchanged.
void rotate_vector_by_motion(VX_3dVector* v, const MOTION* motion);
// Turns v by the motion of the node's mesh (mesh number in bits 7-9 of the node's
// state) and returns that motion (null when the mesh has none).
const MOTION* rotate_element_vector(VX_3dVector* v, int node, const VX_Mesh& mesh,
                                    const VX_MeshSet& set);
// One 3-vector per node of every mesh of the set, mesh after mesh: the vectors of a
// mesh whose motion rotates are turned by R(+phi); the position advances by the mesh's
// node count either way.
void rotate_mesh_vectors(double* vectors, const VX_MeshSet& set);
// The rotation (3 x 3, row-major) that turns vectors of a mesh's own frame into the
// global frame; null when the mesh does not turn.
const double* motion_rotation_of_mesh(const VX_Mesh& mesh);
// The motion of a coil of a DISPLACEMENT 1 run: the global motion and the coil's own
// (MOTIN_ID, 0 for none); null when neither exists. Owned by the motion table.
const VX_CoilMotion* bind_coil_motion(int MOTIN_ID);
