#pragma once

#include <memory>

#include "basic/VX_Array.h"
#include "basic/VX_HeapVector.h"
#include "potential/VX_Potentials.h"

class VX_BlockPutGetProfile;
class VX_BlockSymmetricMatrixProfile;
class VX_BlockVectorProfile;
class VX_Mesh;
class VX_MeshPotentials;
class VX_MeshSet;
class VX_PotentialConnection;
class VX_SolidRef;
struct SORTED_INT_LIST;
struct VX_ConductivityTable;
struct VX_MagneticMaterialTable;
template <class T>
class VX_BlockSymmetricMatrix;
struct VX_EdgeElement;
struct VX_Node;

// The item table of a kind of mesh potentials: entry i is the POTENTIAL index of item i
// (node or edge) or -1 when the item has no potential. Created with every entry -1.
class VX_PotentialIndices {
 public:
  explicit VX_PotentialIndices(int count);

  int Count() const { return count; }
  int* Array() { return entries.data(); }
  const int* Array() const { return entries.data(); }
  int& operator[](int i) { return entries[static_cast<size_t>(i)]; }
  int operator[](int i) const { return entries[static_cast<size_t>(i)]; }

 private:
  int count;
  VX_HeapVector<int> entries;
};

// The item lists that the mesh potentials make in one periodic condition between
// SetUpPeriodic and ApplyPeriodic: the periodic nodes (pointers and indices, in node
// order) and the periodic edges. Null outside that interval; the lists are owned here
// while they exist.
struct VX_PeriodicItemLists {
  std::unique_ptr<VX_SimpleArray<VX_Node*>> nodes;
  std::unique_ptr<VX_SimpleArray<VX_EdgeElement*>> edges;
  std::unique_ptr<VX_SimpleArray<int>> nodeIndices;
  std::unique_ptr<VX_SimpleArray<int>> edgeIndices;
};

// What the mesh potentials ask of the run's boundary conditions when they set them up.
// The boundaries of the run install their object in potential_boundary_conditions;
// while none is installed nothing is fixed and no item is periodic.
class VX_PotentialBoundaryConditions {
 public:
  virtual ~VX_PotentialBoundaryConditions() = default;

  // Fixes the unknowns of the mesh's far boundaries and, with withPlanes set, those on
  // the Bn = 0 and Ht = 0 planes (FixNode / FixEdge of the potentials).
  virtual void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials,
                                     int withPlanes) = 0;
  // The run's periodic conditions: their number and the item lists of condition k.
  virtual int PeriodicCount() const = 0;
  virtual VX_PeriodicItemLists& PeriodicLists(int k) = 0;
  // For every periodic condition: the potentials' SetUpPeriodic, then FixNode and
  // FixEdge on every listed node and edge whose relation byte is 0 (the image items,
  // which take their partner's unknown in ApplyPeriodic).
  virtual void SetPeriodicPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials);
};

// The boundary conditions of the run (not owned); null while the run has none.
extern VX_PotentialBoundaryConditions* potential_boundary_conditions;

// The potential settings of the run, filled once from the analysis cards. A plain
// record: a test resets it with one assignment.
struct VX_PotentialSettings {
  // 1: the magnetic unknowns of the meshes are edge values only (no node potentials).
  int edge_only_option = 0;
};

// The unknowns of one domain mesh: a set of potentials bound to the mesh, with the
// block vector profile that groups them into blocks of the domain's part of the linear
// system (owned; null until Create). The node and edge kinds answer the item
// operations; an item operation that a kind does not answer is a consistency failure.
// The kinds derive virtually, so a kind that holds both node and edge unknowns has one
// set of potentials for both.
class VX_MeshPotentials : public VX_Potentials {
 public:
  VX_MeshPotentials();
  ~VX_MeshPotentials() override;

  // Forwards to Print(file, 0).
  void Print(VX_TextFile* file) const override;
  using VX_Potentials::Print;

  // Fixes the boundary unknowns, ties the periodic items, drops what is unused and
  // numbers the unknowns 0 .. n - 1 in order of first appearance; returns n.
  virtual int SetBoundaryConditions();
  virtual VX_PotentialRef NodePotential(int node);
  virtual VX_PotentialRef EdgePotential(int edge);
  // Gives the element's items their potentials; returns the number of unknowns.
  virtual int CreateElementPotentials(const VX_SolidRef& element);
  // CreateElementPotentials for every solid of the mesh, in array order; returns the
  // number of unknowns. A mesh with a surface-impedance boundary then gives the edges of
  // its impedance facets the extra unknowns of their materials.
  virtual int CreatePotentials();
  virtual void SetNodeUnknown(int node, int position);
  virtual void SetEdgeVariable(int edge, int position, double coefficient);
  virtual void SetNodeVariable(int node, int position, double coefficient);
  virtual void SetEdgeNumVariables(int edge, int n);
  virtual int AssignEdgePotential(int edge, int index);
  virtual int AssignNodePotential(int node, int index);
  // Fixing and index setting do nothing for a kind without such items.
  virtual void FixNode(int node);
  virtual void FixEdge(int edge);
  virtual void SetNodePotentialIndex(int node, int value);
  virtual void SetEdgePotentialIndex(int edge, int value);
  // Renumbers the unknowns of the first block for a small matrix bandwidth (reverse
  // Cuthill-McKee on the first diagonal block of the matrix profile). Requires Create.
  // The profile it orders by is carried into the new numbering and kept for the next
  // MakeMatrixProfile, which then need not build it again.
  virtual void Renumber();
  // Every position p becomes table[p] (0-based new numbers). Drops a kept profile.
  virtual void PermutePositions(const int* table);
  // Every position p below length becomes table[p] - 1 (1-based new numbers). Drops a
  // kept profile.
  virtual void ApplyRenumbering(int length, const int* table);
  virtual VX_BlockVectorProfile* CircuitVectorProfile();
  // The source kinds: the profile, over the unknowns of the analysis's mesh potentials
  // of the same mesh, of the unknowns that carry this source. Kept by these potentials.
  virtual VX_BlockVectorProfile* SourceVectorProfile(VX_MeshPotentials* analysisPotentials);
  // Inserts the positions of the element's unknowns into the sorted list.
  virtual void AddElementVariables(const VX_SolidRef& element, SORTED_INT_LIST* collector);
  // Adds the couplings of the unknowns to the connection; returns the number of
  // elements visited.
  virtual int AddConnections(VX_PotentialConnection& connection);
  // The symmetric block profile of the unknowns over the block vector profile; null
  // without unknowns. The caller owns it. The first call after Renumber hands over the
  // profile Renumber carried into the new numbering; any other call builds it from
  // AddConnections.
  virtual std::unique_ptr<VX_BlockSymmetricMatrixProfile> MakeMatrixProfile();
  virtual double NodeValue(int node);
  virtual double EdgeValue(int edge);
  // Makes the periodic item lists of one condition / ties the image items to their
  // partners' unknowns and releases the lists.
  virtual void SetUpPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition);
  // Add the mesh's magnetic terms (the curl-curl matrices of the elements with a
  // linear, not deformable material) and its conductivity terms into the own domain's
  // block matrix; the tables are the solid materials by property index. Kinds without
  // magnetic unknowns fail the check "false".
  // The auxiliary kinds (the Poisson and regularisation systems) add their own matrix
  // into the own domain's block matrix; the others fail the check "false".
  virtual void AssembleMatrix(VX_BlockSymmetricMatrix<double>& matrix);
  virtual void AssembleMagneticMatrix(const VX_MagneticMaterialTable& materials,
                                      VX_BlockSymmetricMatrix<double>& matrix);
  virtual void AssembleCurrentMatrix(const VX_ConductivityTable& conductivities,
                                     VX_BlockSymmetricMatrix<double>& matrix);
  virtual int ApplyPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition);
  virtual void ExtraHook();

  // CreatePotentials, SetBoundaryConditions, then a block vector profile of one block
  // of all the unknowns (replacing an earlier one and dropping a kept profile).
  void Create();
  VX_BlockVectorProfile* VectorProfile() const { return vectorProfile.get(); }
  // Orders the unknowns shared with other domains after the interior ones: block 0
  // the interior unknowns, block 1 the shared ones, both in order of first
  // appearance. The put/get lists of this mesh's domain in profile are renumbered to
  // count from the start of the shared block.
  void OrderInterfaceVariables(const VX_MeshSet* meshSet, VX_BlockPutGetProfile& profile);

  VX_Mesh* mesh = nullptr;  // not owned

 protected:
  std::unique_ptr<VX_BlockVectorProfile> vectorProfile;

 private:
  // AddConnections and the far boundary's couplings, timed as the profile's couplings.
  void ConnectUnknowns(VX_PotentialConnection& connection);
  // The profile built from AddConnections over the current numbering.
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> BuildMatrixProfile();

  // The profile of the current numbering that Renumber leaves for MakeMatrixProfile;
  // null once taken or when the numbering or the blocks change.
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> renumberedProfile;
};
