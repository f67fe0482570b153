#pragma once

#include <memory>

#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "potential/VX_SystemPotentials.h"

class VX_BinaryFile;
class VX_Mesh;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_PutGetExchange;
class VX_TextFile;
struct VX_PotentialSettings;
template <class T>
class VX_DomainSymmetricMatrices;
template <typename T>
class VX_DomainVectors;
template <typename T>
class VX_Vector;

// The block numbers of the parts of the run's linear system, one record per run: the
// first part (0), the interface block of the mesh set, the field-source unknowns, the
// sliding unknowns (-1 while a part has none) and the next free block number.
struct SystemBlocks {
  int first = 0;
  int meshSet = -1;
  int fieldSources = -1;
  int sliding = -1;
  int next = 1;
};

// The run's record; null until the first global potentials make it. Kept for the whole
// run, so a second analysis keeps the numbers.
extern std::unique_ptr<SystemBlocks> system_blocks;

class VX_MeshSetPotentials;

// The exchange objects of a mesh set (its inter-mesh boundary, then each of its
// periodic conditions), as the mesh-set potentials reach them. The boundary layer's
// objects answer; the run hands them to the analysis's potentials.
class VX_DomainExchanges {
 public:
  virtual ~VX_DomainExchanges() = default;
  // Appends, for the own domain, the index list of the positions that each exchange
  // object shares with each neighbour to the potentials' block vector put/get profile
  // (CreateBlockVectorPutGetProfile). Collective.
  virtual void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const = 0;
};

// The unknowns of a mesh set numbered across the processes. Each process builds the
// mesh potentials of its own domain (process rank = domain number), orders its shared
// unknowns into an interface block, and every shared unknown belongs to the lowest
// domain that shares it. Create, ConnectDomains and GetMatrixProfile are collective:
// every process (one per domain) calls them in the same order.
class VX_MeshSetPotentials : public VX_SystemPotentials {
 public:
  // Makes the mesh potentials of a mesh (the analysis's kind); the caller owns them.
  using MeshPotentialsMaker = std::unique_ptr<VX_MeshPotentials> (*)(VX_Mesh*);

  // Empty: no mesh potentials yet, block numbers 0. The domains are connected through
  // exchanges (not owned); without them, through those of the mesh set's system
  // potentials (meshSet->meshSetPotentials, of which these are a source system), and
  // without either no unknown is shared. The potential settings (not owned) come the
  // same way: without them and without the system's, the default settings hold (node
  // and edge unknowns both shared).
  VX_MeshSetPotentials(VX_MeshSet* meshSet, MeshPotentialsMaker maker,
                       const VX_DomainExchanges* exchanges = nullptr,
                       const VX_PotentialSettings* potential = nullptr);
  ~VX_MeshSetPotentials() override;
  VX_MeshSetPotentials(const VX_MeshSetPotentials&) = delete;
  VX_MeshSetPotentials& operator=(const VX_MeshSetPotentials&) = delete;

  // Block numbers, the own mesh potentials (created, fixed, numbered, with their
  // one-block vector profile as the own entry of the domain vector profile), the
  // connection of the domains and, with the renumbering switch of the solver
  // settings, the renumbering of the own interior unknowns.
  virtual void Create();
  virtual void Renumber();
  virtual int IsSourceSystem() { return 0; }
  // With more than one domain, the own unknowns shared with other domains form block 1.
  virtual void OrderInterfaceVariables();
  // New distributed matrices over the domain matrix profile (GetMatrixProfile must have
  // run): zero and distributed, then the own mesh potentials add their own matrix
  // (AssembleMatrix) into the own domain's block. Each call makes new matrices; the
  // caller owns them, and they borrow the profile.
  virtual std::unique_ptr<VX_DomainSymmetricMatrices<double>> AssembleMatrices();
  // Called back by an exchange object (from VX_DomainExchanges) to list the
  // unknowns of this system that the domains share: its edge lists (with a and b), then,
  // unless the magnetic unknowns are edge values only (edge_only_option of the potential
  // settings), its node lists.
  virtual void MakeMatrixPutGetProfiles(VX_PutGetExchange* exchange, int a, int b);
  // Whether the magnetic unknowns are edge values only: 1 when Create found mesh
  // potentials without node unknowns in every domain of several, else the potential settings of
  // these potentials or of the mesh set's system potentials; 0 without either.
  int EdgeOnlyOption() const;
  // The domain matrix profile: the own block profile of the mesh potentials and, with
  // several domains, its interface couplings completed with the neighbours' and the
  // matrix put/get profile. Writes its trace lines to "check". Collective.
  virtual VX_DomainSymmetricMatrixProfile* GetMatrixProfile();
  // The owner flags of interface block `block`: the own domain owns every unknown of
  // the block except those it shares with a lower domain. Handed to
  // AddVariableDependence, which keeps it.
  virtual VX_VariableDependence* MakeVariableDependence(VX_BlockVectorPutGetProfile* profile,
                                                        int block);
  using VX_SystemPotentials::DomainVectorProfile;
  // For a source system (these potentials) the profile of its vectors over the unknowns
  // of the analysis's mesh-set potentials `analysis`: as many domains as `analysis`
  // has, and as the own entry a copy of the own mesh potentials' SourceVectorProfile
  // for the own mesh potentials of `analysis` (no entry when either is missing). The
  // caller owns it.
  virtual std::unique_ptr<VX_DomainVectorProfile> DomainVectorProfile(
      VX_MeshSetPotentials* analysis);
  // Takes the mesh-set block number from the run's block record (the first mesh set
  // with an inter-mesh boundary takes the next free one); row block 1.
  virtual void AssignBlockNumber();
  // Lets the exchange objects list the shared unknowns, orders them, and with several
  // domains and a mesh-set block gathers the number of distinct unknowns over all
  // domains, which it returns (0 otherwise). Collective: a process without a domain
  // takes part with no unknowns.
  virtual int ConnectDomains(VX_MeshSet* meshSet);
  virtual std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh);

  // The block vector put/get profile into which the exchange objects put their lists
  // (made on the first call).
  VX_BlockVectorPutGetProfile* CreateBlockVectorPutGetProfile();
  // Moves the block vector put/get profile into the vector put/get profiles when it
  // holds a list, then removes repeated indices from every list. With several domains
  // it then checks that the two lists of every pair of domains are still equally long
  // (each side removed its repeats on its own), and stops the job when they are not.
  // Collective.
  void MergePutGetProfiles();
  // Collective: gathers, for the given block profile, the length of every domain's
  // lists towards every other and stops the job, naming the two domains and their
  // lengths, when the two directions of a pair differ. A null profile has no lists.
  void CheckPairListLengths(const VX_BlockVectorPutGetProfile* profile) const;
  // Appends a profile that holds a list to the vector (matrix) put/get profiles,
  // creating the list; a profile without lists stays with the caller (false).
  bool AddVectorPutGetProfiles(VX_BlockVectorPutGetProfile* profile);
  bool AddMatrixPutGetProfile(VX_BlockMatrixPutGetProfile* profile);
  void RemoveDuplicatePutGetIndices();
  // Keeps the dependence in the vector put/get profiles (creating both lists).
  void AddVariableDependence(VX_VariableDependence* dependence);
  // The interface completion of GetMatrixProfile: the domain profile's Build and the
  // matrix put/get profile. Nothing with one domain. Collective.
  void MakeDomainMatrixProfile();

  int NumDomains() const { return numDomains; }
  // The mesh potentials of a domain (null unless it is this process's).
  VX_MeshPotentials* MeshPotentials(int domain) const;
  VX_MeshPotentials* OwnMeshPotentials() const;
  // The potential of an item of the mesh numbered meshNumber (no potential for a mesh
  // not held here).
  VX_PotentialRef EdgePotential(int meshNumber, int edge) const;
  VX_PotentialRef NodePotential(int meshNumber, int node) const;
  // Attaches the own block of v to the own mesh potentials as their values and returns
  // it. A null v fails the consistency check "v".
  VX_Vector<double>* SetSolution(VX_DomainVectors<double>* v);
  void SkipPotentials(VX_BinaryFile* file);
  // The own mesh potentials' print, then "\n\n" (nothing on a process without a
  // domain).
  void Print(VX_TextFile* file);
  // The distinct unknowns of the mesh set: the gathered total with several domains, the
  // own count with one.
  int TotalUnknowns() const;
  VX_BlockVectorPutGetProfile* BlockVectorPutGetProfile() const { return putGetProfile.get(); }
  int RowBlockNo() const { return rowBlockNo; }
  int ColumnBlockNo() const { return columnBlockNo; }

  VX_MeshSet* meshSet;  // not owned

 protected:
  int numDomains;
  std::unique_ptr<std::unique_ptr<VX_MeshPotentials>[]> meshPotentials;
  int interMesh;
  int totalUnknowns = 0;
  std::unique_ptr<VX_BlockVectorPutGetProfile> putGetProfile;
  int rowBlockNo = 0;
  int columnBlockNo = 0;

 private:
  // The exchange objects that connect the domains of the mesh set; null when none do.
  const VX_DomainExchanges* Exchanges(const VX_MeshSet* set) const;

  MeshPotentialsMaker maker;
  const VX_DomainExchanges* exchanges;
  const VX_PotentialSettings* potentialSettings;
  // Whether some domain's mesh potentials hold node unknowns (set by Create, collective
  // with more than one domain; true until then and with one domain).
  bool nodeUnknowns = true;
};
