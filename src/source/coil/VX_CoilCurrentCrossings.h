#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "basic/VX_3dVector.h"

class VX_Mesh;

// Finds the solids of a mesh that a coil's current passes through, from the coil's own
// field alone: the circulation of B around a face of the solid (along its corner-to-corner
// edges) is mu0 times the current through the face, so a solid holds current when, for
// one of its faces, the circulation exceeds a hundredth of the integral of |B| |dl| around
// that face. Each edge's integrals (five Gauss points) are taken once per coil and kept,
// so faces shared by solids cost one evaluation. Local; the mesh and the field outlive it.
class VX_CoilCurrentCrossings {
 public:
  // The flux density (T) of coil `coil` at a global point (m), for any fixed amplitude.
  using Field = std::function<void(int coil, const VX_3dPoint& point, double* B)>;

  VX_CoilCurrentCrossings(const VX_Mesh& mesh, Field field)
      : mesh(mesh), field(std::move(field)) {}

  // Whether coil `coil` carries current through solid `solid` of the mesh.
  bool HoldsCurrent(int coil, int solid);

 private:
  void AddEdge(int coil, int a, int b, double& circulation, double& scale);
  std::array<double, 2> Integrate(int coil, int a, int b) const;

  const VX_Mesh& mesh;
  Field field;
  std::unordered_map<uint64_t, std::array<double, 2>> integrals;
};
