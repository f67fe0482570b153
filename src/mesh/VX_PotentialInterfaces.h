#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_Array.h"

class VX_Mesh;

// The number of potential interfaces of the run: the largest POTENTIAL value among the
// solid materials, recorded by the material reader (0 until then).
extern int potential_interface_count;

// One face of an interface: a face of a solid element. The same 12 bytes in memory and
// in the binary mesh file.
struct VX_InterfaceFace {
  int32_t solid = 0;        // index in the mesh's solid array
  int32_t facet = -1;       // index of a facet element on the face, or -1
  uint8_t faceNumber = 0;   // 0-based face number within the solid's element type
  uint8_t padding[3] = {};
};
static_assert(sizeof(VX_InterfaceFace) == 12, "interface face record");

// The faces on the boundary of one potential region of a mesh.
class VX_PotentialInterface {
 public:
  int number = 0;  // the region kind, from 1
  VX_SimpleArray<VX_InterfaceFace> faces;
  VX_Mesh* mesh = nullptr;  // not owned
};

// The potential interfaces of one mesh: interface k is interfaces[k - 1].
class VX_PotentialInterfaces {
 public:
  // count empty interfaces numbered 1 .. count, each naming mesh.
  VX_PotentialInterfaces(VX_Mesh* mesh, int count);
  virtual ~VX_PotentialInterfaces() = default;

  int Count() const { return count; }
  VX_PotentialInterface& Interface(int number) { return interfaces[number - 1]; }

  std::unique_ptr<VX_PotentialInterface[]> interfaces;  // Count() records
  VX_Mesh* mesh;                                        // not owned

 private:
  int count;
};
