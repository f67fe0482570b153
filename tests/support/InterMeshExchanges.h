#pragma once

#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "domain/VX_MeshSetPotentials.h"

namespace vxtest {

// The inter-mesh boundary of the mesh set as the only exchange object of its potentials.
class InterMeshExchanges : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const override {
    connect_mesh_set_domains(meshSet, potentials);
  }
};

}  // namespace vxtest
