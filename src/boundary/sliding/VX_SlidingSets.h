#pragma once

#include <memory>
#include <vector>

#include "boundary/sliding/VX_SlidingPotentials.h"
#include "domain/VX_MeshSetPotentials.h"

class VX_BinaryFile;
class VX_SlidingBoundary;
struct VX_SlideRows;

// The slide unknowns of one sliding boundary over the mesh set: a system of their own
// (the run's sliding block) beside the run's mesh-set potentials. This process holds the
// sliding mesh potentials of its own domain, over the ordinary mesh potentials of the
// same domain in the run's mesh-set potentials. Construction and ConnectDomains are
// collective.
class VX_SlidingSetPotentials : public VX_MeshSetPotentials {
 public:
  // Takes the sliding block number, lets the boundary's domains agree on the end rings
  // that take slide unknowns (collective) and creates the own domain's slide unknowns,
  // which follow the domain's ordinary unknowns and its sourceUnknowns unknowns of the
  // field sources.
  VX_SlidingSetPotentials(VX_SlidingBoundary* boundary, VX_MeshSetPotentials* runPotentials,
                          int sourceUnknowns = 0);

  // The first call of the run takes the next free block number as the sliding block;
  // every set keeps it as its column block, with row block 0.
  void AssignBlockNumber() override;
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;
  // Collective: the put/get lists of the shared slide unknowns through the sliding
  // boundary (one pair of lists per neighbour domain). Returns 0.
  int ConnectDomains(VX_MeshSet* set) override;

  // The own domain's new links for the current slide (nothing on a process without a
  // domain); returns the number of used slide unknowns.
  int ShiftConnections(const SlideShiftOf& shiftOf);
  // Collective: the numbering and profiles of the slide unknowns for the current slide,
  // in this order: ShiftConnections, the vector profile of the used slide unknowns with
  // the put/get lists of the shared ones (UpdateVectorProfile), their merge
  // (MergePutGetProfiles) and the matrix profile of the slide block row
  // (GetMatrixProfile). Each profile is built from the one before, so only this order
  // gives the profiles of the new links. The last step, completing the couplings of the
  // shared slide unknowns across the domains with their matrix put/gets, follows once
  // the global potentials hold the slide block row beside the other blocks
  // (VX_GlobalPotentials::AddSlidingProfiles, which every caller runs next).
  void UpdateProfiles(const SlideShiftOf& shiftOf);
  // Collective: the domain vector profile (one block of the used slide unknowns on the
  // own domain) and the put/get lists of the shared ones (ConnectDomains).
  void UpdateVectorProfile();
  // The own entry is the slide block row over the ordinary unknowns of the own domain.
  // The slide potentials then are released (the ordinary sliding edges fixed and every
  // slide index -1): each restore of the step matrix links them anew. The owner flags of
  // the shared slide unknowns (the lowest domain owns) go to the put/get profiles.
  VX_DomainSymmetricMatrixProfile* GetMatrixProfile() override;
  // The slide state of the own domain into / from a stored step.
  void WriteSlide(VX_BinaryFile* file) const;
  void ReadSlide(VX_BinaryFile* file);
  // Forgets the slide potentials of the finished step.
  void UpdateStep();
  VX_SlidingMeshPotentials* OwnSlidePotentials() const;

  VX_SlidingBoundary* boundary;         // not owned
  VX_MeshSetPotentials* runPotentials;  // not owned
  int sourceUnknowns = 0;  // of the own domain, in the field-source block

 private:
  // The put/get lists of the shared slide unknowns, held by the vector put/get profiles
  // once merged.
  VX_BlockVectorPutGetProfile* slideLists = nullptr;
};

// One sliding set of the run: its boundary and, once the first step has made them, its
// slide unknowns.
struct SlidingMeshSet {
  int number = 0;
  VX_SlidingBoundary* boundary = nullptr;  // not owned
  std::unique_ptr<VX_SlidingSetPotentials> potentials;
};

// The sliding sets of the run, one per sliding boundary, in boundary order; null unless
// the run slides and its first step has created them.
struct SlidingMotionData {
  std::vector<SlidingMeshSet> sets;
};
extern std::unique_ptr<SlidingMotionData> sliding_motion_data;

// Collective: one sliding set per sliding boundary of the run with its slide unknowns
// over the run's mesh-set potentials (replacing earlier sets), after the own domain's
// sourceUnknowns unknowns of the field sources.
void create_sliding_sets(VX_MeshSetPotentials* runPotentials, int sourceUnknowns = 0);
// Releases the sliding sets and the sliding boundaries of the run.
void release_sliding_sets();
// Where the slide variables that the current links tie to the own domain's sliding edges
// stand among the domain's unknowns: those of the set whose slide unknowns the domain
// uses (at most one set does). False when the run has no sliding sets or the own domain
// uses no slide unknowns.
bool own_slide_rows(VX_SlideRows& rows);
