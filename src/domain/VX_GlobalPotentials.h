#pragma once

#include <memory>
#include <vector>

#include "domain/VX_MeshSetPotentials.h"

class VX_TextFile;

// What the global potentials ask of the run's field sources.
class VX_SystemSources {
 public:
  virtual ~VX_SystemSources() = default;
  // Builds the sources' potentials and load vectors on the unknowns of the mesh set.
  virtual void MakeLoadVectors(VX_MeshSetPotentials* potentials) = 0;
  // The sources' own part of the system (the circuit unknowns), or null; the caller
  // owns it.
  virtual std::unique_ptr<VX_SystemPotentials> Potentials() = 0;
  // Prints the interface potentials of the sources' A-source potentials, when they have
  // them.
  virtual void PrintInterfacePotentials(VX_TextFile* file) = 0;
};

// The linear system of an analysis: the unknowns of the mesh set, then those of the
// field sources. Construction builds the mesh-set potentials (collective), lets the
// sources add their unknowns and load vectors, merges their profiles, writes the domain
// matrix profile at the head of "system_matrices" (left open for the matrices) and
// prints the system statistics to "output". The global potentials own the mesh-set
// potentials and the sources' potentials; the domain profiles and put/get lists are
// shared with the mesh-set potentials.
class VX_GlobalPotentials : public VX_SystemPotentials {
 public:
  // sources (borrowed for the construction only) may be null: a run without field
  // sources; maker makes the mesh potentials of the analysis's kind; printPotentials is
  // the MESH value of the print card; exchanges (not owned, null: none) connect the
  // domains of the mesh-set potentials and of the sources' systems over them, by the
  // run's potential settings (not owned; null: the default settings).
  VX_GlobalPotentials(VX_MeshSet* meshSet, VX_SystemSources* sources,
                      VX_MeshSetPotentials::MeshPotentialsMaker maker, int printPotentials,
                      const VX_DomainExchanges* exchanges = nullptr,
                      const VX_PotentialSettings* potential = nullptr);
  ~VX_GlobalPotentials() override;

  VX_MeshSetPotentials* MeshSetPotentials() const { return meshSetPotentials.get(); }
  VX_SystemPotentials* SourcePotentials() const { return sourcePotentials.get(); }

  // Appends the blocks of a part's own vector profile after the global ones and takes
  // over its put/get profiles and dependences, moved up to the part's first block.
  void AddVectorProfile(int block, const VX_DomainVectorProfile* profile,
                        VX_VectorPutGetProfiles* lists);
  // Appends the block rows of a part's own matrix profile (any block profile) to the
  // global one and takes
  // over its matrix put/get profiles, their row block moved up to the part's first
  // block.
  void AddMatrixProfile(int block, const VX_DomainSymmetricMatrixProfile* profile,
                        VX_MatrixPutGetProfiles* lists);
  // Merges the profiles of the sliding sets' potentials (in list order; a null entry is
  // a set without potentials) into the global ones at the run's sliding block, taking
  // the mesh set's profiles first when none are held (the analysis may have released
  // them). A set with profiles while the run has no sliding block number fails the
  // check. With several domains the slide block is then completed across them and
  // gets its matrix put/gets (collective).
  void AddSlidingProfiles(const std::vector<VX_SystemPotentials*>& slidingSets);
  // Takes the sliding block out of the global profiles again: the own vector profile
  // returns to the blocks it had before the first AddSlidingProfiles, and the vector
  // put/get profiles, owner flags and matrix put/get profiles of the sliding block are
  // deleted. The domain matrix profile is left alone (the analysis reads a fresh one).
  // AddSlidingProfiles then merges the sets' profiles of another slide.
  void DropSlidingProfiles();
  // Releases the domain matrix profile once the matrices are assembled.
  void ReleaseDomainMatrixProfile();

  VX_MeshSet* meshSet;  // not owned

 private:
  // Collective: completes the slide block with the couplings of the shared slide
  // unknowns that the neighbours hold and adds its matrix put/get profile.
  void ShareSlidingBlock(int block);
  // Takes the mesh set's vector (matrix) profiles when none are held, then merges a
  // part's at its first block when it has them.
  void MergeVectorProfiles(int block, VX_SystemPotentials* part);
  void MergeMatrixProfiles(int block, VX_SystemPotentials* part);

  std::unique_ptr<VX_MeshSetPotentials> meshSetPotentials;
  std::unique_ptr<VX_SystemPotentials> sourcePotentials;
  // The own block vector profile before the sliding block joined it.
  std::unique_ptr<VX_BlockVectorProfile> blocksWithoutSlide;
};

// The operations through which the analysis reaches its global potentials.
VX_MeshSetPotentials* global_mesh_set_potentials(VX_GlobalPotentials* potentials);
VX_DomainSymmetricMatrixProfile* global_domain_matrix_profile(VX_GlobalPotentials* potentials);
void release_global_domain_matrix_profile(VX_GlobalPotentials* potentials);
// The distinct unknowns of the mesh set (TotalUnknowns).
int mesh_set_unknown_count(VX_MeshSetPotentials* potentials);
// Null is accepted.
void delete_global_potentials(VX_GlobalPotentials* potentials);
// Creates member on first use, laid out like the domain vector profile of the mesh-set
// potentials with their owner flags, and copies v into it with its accumulated state.
void copy_to_domain_vector(VX_DomainVectors<double>*& member, const VX_DomainVectors<double>& v,
                           VX_MeshSetPotentials* potentials);
