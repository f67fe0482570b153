/*
 * Computes start ids for post files from the largest ids in use, combining the caller's values,
 * the own mesh and the other processes.
 */
#include <algorithm>

#include "basic/VX_MPI_Impl.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"

namespace {

// The result always exceeds a non-negative value: 999 gives 1000, 1000 gives 2000.
int above_thousands(int value) { return (value / 1000) * 1000 + 1000; }

}  // namespace

void VX_MeshSet::PostMaxIds(int* property, int* nodeStart, int* elementStart) const {
  const int solidMaterialMaxId = Settings().solidMaterialMaxId;
  *property = std::max(*property, solidMaterialMaxId);
  int material = 0;
  int node = 0;
  int element = 0;
  // Without a mesh the zeros stand, and the process still joins both reductions below.
  if (const VX_Mesh* mesh = OwnMesh()) mesh->MaxIds(solidMaterialMaxId, material, node, element);
  *nodeStart = std::max(*nodeStart, mpi_largest_int(node));
  *elementStart = std::max(*elementStart, mpi_largest_int(element));
  *nodeStart = above_thousands(*nodeStart);
  *elementStart = above_thousands(*elementStart);
}
