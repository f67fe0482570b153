/*
 * Makes a mesh's empty potential interfaces: slot k gets number k + 1, and a count of 0 leaves the
 * array null.
 */
#include "mesh/VX_PotentialInterfaces.h"

#include "basic/VX_Check.h"

int potential_interface_count = 0;

VX_PotentialInterfaces::VX_PotentialInterfaces(VX_Mesh* owner, int interfaceCount)
    : mesh(owner), count(interfaceCount) {
  VX_CHECK(count >= 0);
  if (count > 0) interfaces = std::make_unique<VX_PotentialInterface[]>(count);
  for (int k = 0; k < count; ++k) {
    interfaces[k].number = k + 1;
    interfaces[k].mesh = owner;
  }
}
