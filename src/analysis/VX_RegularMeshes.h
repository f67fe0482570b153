#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VX_SolidRef;
class VX_TextFile;

// A conductor region that moves with a constant velocity through a mesh that repeats
// periodically (a rotating conductor of a steady-current run), described in the
// periodic coordinate of the run's first periodic condition.
struct VX_RegularMesh {
  int32_t ndiv = 1;            // REGULAR_NDIV: element pitches in one period
  double pitch = 0.0;          // the period over ndiv (radians or metres)
  std::vector<int> regionIds;  // the material numbers of the region (MAT_ID_NOS)
  std::string place;           // where the MAT_ID_NOS list stands in the input (card_place)
  double velocity = 0.0;       // VELOCITY in the periodic coordinate (per second)
  double pitchVelocity = 0.0;  // velocity / pitch: pitches per second
  int32_t fullTurn = 0;        // 1 when the period is a full turn
};

// The regular meshes of the run in card order, and for each solid material (by its
// index in the property set) the regular mesh it belongs to (null for none).
struct VX_RegularMeshes {
  std::vector<VX_RegularMesh> meshes;
  std::vector<const VX_RegularMesh*> byMaterial;
};

// The run's regular meshes; null until read.
extern std::unique_ptr<VX_RegularMeshes> regular_meshes;

// Reads "* NO_REGULAR_MESH *" (at least 0) and per mesh "* VELOCITY * REGULAR_NDIV *
// REGULAR_NMAT *" (NDIV and NMAT at least 1) with its "* MAT_ID_NOS *" list (each at
// least 1). The velocity and the pitch come from the run's first periodic condition,
// which must be translational or rotational: regular meshes in a run without such a
// condition are a card error at NO_REGULAR_MESH.
void read_regular_meshes(VX_TextFile* input);
// Links every material a regular mesh names to that mesh (the later mesh when two name
// it); a number without material stops the job.
void link_regular_meshes_to_materials();
// The pitch velocity of the regular mesh of the element's material, 0 for none.
double regular_mesh_velocity(const VX_SolidRef& element);
