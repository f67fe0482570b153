#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_RigidMove.h"

struct MOTION;
struct VX_ControlSolidElement;
class VX_SolidRef;
struct VX_DeformationInput;
struct VX_Node;
class VX_Mesh;
class VX_MeshSet;
class VX_TextFile;
struct VX_GeometrySettings;

// The deformation of a mesh by the run's global motion (DISPLACEMENT 3): every node
// that lies only in rigid or deformable materials has a position at the motion value
// POSITION0 (the mesh itself) and one at POSITION1 (from the run file "deform_mesh"),
// and is placed by linear interpolation between them. For a rotating motion the
// positions are cylindrical (r, theta, z) about the motion's axis.
struct VX_DeformedMesh {
  std::vector<VX_Node*> nodes;                // the deformable nodes, in node order
  std::vector<std::array<double, 3>> nodes1;  // at POSITION0
  std::vector<std::array<double, 3>> nodes2;  // at POSITION1
  double POSITION0 = 0.0;
  double POSITION1 = 0.0;
  const MOTION* motion = nullptr;  // the motion of GLOBAL_MOTION_ID; not owned
  int CONTROL_VOLUME_ID = 0;       // not 0: the pre-processing asks for the written mesh
  int writeFlag = 0;
  bool prepared = false;  // the node flags are set and the second positions read
  // The process's mesh that the deformable nodes belong to (not owned), the indices of
  // its solids that hold a deformable node, and the path of the positions file: what
  // the check of every step's positions walks and names.
  VX_Mesh* mesh = nullptr;
  std::vector<int> solids;
  // For each node of that mesh its index in nodes, -1 for a node that does not move.
  std::vector<int> slot;
  // For each deformable node the rounding of its second position as the file writes it
  // (half a unit of its coarsest last digit, m): 0 for a node the file does not give.
  std::vector<double> rounding;
  // For each deformable node whether the file gives its second position.
  std::vector<bool> given;
  std::string fileName;
  // The control volumes of the first mesh (not owned), with their boxes.
  int controlCount = 0;
  VX_ControlSolidElement* controls = nullptr;
};

// The run's deformation record; null without a deformation card block.
extern std::unique_ptr<VX_DeformedMesh> deformed_mesh;

// The deformation card block (read by the motion reader for DISPLACEMENT 3): the
// positions, the rigid and deformable materials (bits 4 and 5 of their flags) and the
// control-volume material. It records the deformation in the run's deformation input
// (the one place the motion code writes the run's settings).
void read_deformed_mesh(VX_TextFile* input, const MOTION* motion, VX_DeformationInput& deformation);
// Flags (state bit 5) every node of the set's meshes whose elements are all of rigid or
// deformable materials.
void set_deform_node_flags(VX_MeshSet* set);
// Collects the flagged nodes of the own mesh and reads their second positions from the
// file (the GRID blocks of "deform_mesh"); meshUnit is the UNIT of the mesh-file card,
// the unit of positions before any UNIT line. A UNIT line that names M, MM or UM gives
// the unit of the positions after it; another word stops the job naming it. For a
// rotating motion the positions are held in its cylindrical system, each node's turn on
// the branch that turn_between picks.
void read_deform_mesh(VX_MeshSet* set, VX_TextFile* file, int meshUnit);
// The turn (radians) of a node about the rotating motion's axis from angle `from` at
// POSITION0 to angle `to` at POSITION1: of the values of to - from modulo 2 pi, the one
// nearest the motion's own turn `expected` (POSITION1 - POSITION0, radians), so turns of
// half a turn and more keep their sense. A difference within `tolerance` (the angle
// the positions' rounding spans at the node's radius) of a whole number of turns is no
// turn, except under a motion that itself turns by whole turns (360 degrees and its
// multiples), whose turn it then takes. Of two values equally near `expected` (within
// the tolerance) the smaller is taken: nodes of one body turned alike take one branch
// whichever side of the angle's cut at +-pi their angles fall on.
double turn_between(double from, double to, double expected, double tolerance);
// Once per run, before the first step that moves the nodes (the solution's or, without
// it, the post-processing's): the node flags of the set (set_deform_node_flags) and the
// second positions from the run file "deform_mesh" (read_deform_mesh). Later calls,
// and runs without a deformation, do nothing.
void prepare_deformed_mesh(VX_MeshSet* set, int meshUnit);
// Places every deformable node for the current value of the motion (not clamped).
void interpolate_deformed_mesh();
// After interpolate_deformed_mesh for output or solution step `step`: every solid of the
// own mesh with a deformable node must still be well-shaped at its new node positions
// (VX_SolidFoldFinder::Any: volume, corners, and for second-order solids integration
// points and nodes). A fold stops the job naming the positions file, the step, the
// motion value and the element. A solid of a rigid material must keep its shape: an
// edge whose length changes by more than the rounding of the positions stops the job
// the same way. Runs once per such element per step.
void check_deformed_solids(int step);
// The global position at POSITION0 of deformable node k of the record (its stored
// cylindrical coordinates converted for a rotating motion).
VX_3dPoint undeformed_position(const VX_DeformedMesh& d, size_t k);
// The rigid move of solid `element` of the own deformed mesh from its place in the mesh
// as read (POSITION0) to its place at the present node positions: R the turn that fits its
// nodes' present positions to their first ones best (least squares about their centres,
// exact for a rigid solid, which check_deformed_solids keeps within the rounding of the
// positions), shift that of their centre. False, leaving move alone, in a run without
// a deformation, for a solid of another mesh, for one that is not of a rigid material
// and for one none of whose nodes the deformation moves. What was formed once on the
// mesh as read, a magnet's load and the matrices of the rigid solids, acts at the
// solid's present place turned by R: the run installs this as element_rigid_move, so
// the material models turn their axes with the solid.
bool moved_solid(const VX_SolidRef& element, VX_RigidMove* move);
// The mesh pre-processing step for CONTROL_VOLUME_ID not 0: the control-volume boxes
// of the first mesh, widened by the distance judgement of geometry. The user's
// "deform_mesh" is the input of the deformation and is never written.
void write_deform_mesh(VX_MeshSet* set, const VX_GeometrySettings& geometry);
// Keeps the control volumes that a mesh publishes.
void publish_control_volumes(int count, VX_ControlSolidElement* records);
