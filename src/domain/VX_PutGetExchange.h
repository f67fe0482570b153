#pragma once

class VX_MeshSetPotentials;

// An exchange object of a mesh set (its inter-mesh boundary, a periodic condition):
// it lists, for the own domain, the positions of the unknowns that the domain shares
// with each neighbour, in the block vector put/get profile of the potentials
// (VX_MeshSetPotentials::CreateBlockVectorPutGetProfile). The potentials choose which
// of the two lists a system of their kind needs (MakeMatrixPutGetProfiles).
class VX_PutGetExchange {
 public:
  virtual ~VX_PutGetExchange() = default;
  // The shared node unknowns.
  virtual void MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) = 0;
  // The shared edge unknowns; a and b are passed through from the caller of
  // MakeMatrixPutGetProfiles.
  virtual void MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int a, int b) = 0;
};
