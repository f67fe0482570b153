/*
 * Carries the unknowns of one mesh from creation to a numbered, block-structured system. Create
 * makes the potentials solid by solid, applies the boundary conditions and then lays out one
 * block, so the block size reflects what fixing and tying leave. Renumber and
 * OrderInterfaceVariables both need that layout and change the positions stored in the VARIABLE
 * records. The matrix profile depends on the numbering, so the methods that change positions drop
 * the kept one, and MakeMatrixProfile builds another when none is kept. Item operations are
 * virtual and answered by the node and edge kinds.
 */
#include "potential/VX_MeshPotentials.h"

#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "element/VX_ElementRef.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockPutGetProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"

VX_PotentialBoundaryConditions* potential_boundary_conditions = nullptr;

// A negative count gives an empty table. The member count is declared before entries, so it is
// already clamped when entries takes its size; swapping the two declarations would size entries
// from an unset value.
VX_PotentialIndices::VX_PotentialIndices(int count_)
    : count(count_ > 0 ? count_ : 0), entries(static_cast<size_t>(count), -1) {}

// Each list of items runs parallel to its list of indices, so entry i of both concerns the same
// item. A kind fills only the lists of the items it has, hence the null tests.
void VX_PotentialBoundaryConditions::SetPeriodicPotentials(VX_Mesh* mesh,
                                                           VX_MeshPotentials* potentials) {
  for (int k = 0; k < PeriodicCount(); ++k) {
    VX_PeriodicItemLists& lists = PeriodicLists(k);
    potentials->SetUpPeriodic(mesh, lists);
    if (lists.nodes) {
      for (int i = 0; i < lists.nodes->Count(); ++i) {
        if ((*lists.nodes)[i]->relationSign == 0) potentials->FixNode((*lists.nodeIndices)[i]);
      }
    }
    if (lists.edges) {
      for (int i = 0; i < lists.edges->Count(); ++i) {
        if ((*lists.edges)[i]->relationSign == 0) potentials->FixEdge((*lists.edgeIndices)[i]);
      }
    }
  }
}

VX_MeshPotentials::VX_MeshPotentials() = default;

VX_MeshPotentials::~VX_MeshPotentials() = default;

void VX_MeshPotentials::Print(VX_TextFile* file) const { Print(file, 0); }

// The order matters. Image items are fixed before Compact and NumberVariables, so they receive no
// number of their own; ApplyPeriodic runs after the numbering because it copies the final position
// of the partner. With several periodic conditions, the count returned by the last one is the
// result.
int VX_MeshPotentials::SetBoundaryConditions() {
  VX_PotentialBoundaryConditions* boundaries = potential_boundary_conditions;
  const bool periodic = boundaries && boundaries->PeriodicCount() > 0;
  if (boundaries) boundaries->FixBoundaryPotentials(mesh, this, 1);
  if (periodic) boundaries->SetPeriodicPotentials(mesh, this);
  Compact();
  int n = NumberVariables(0);
  if (periodic) {
    for (int k = 0; k < boundaries->PeriodicCount(); ++k) {
      n = ApplyPeriodic(mesh, boundaries->PeriodicLists(k));
    }
  }
  return n;
}

VX_PotentialRef VX_MeshPotentials::NodePotential(int) { VX_UNSUPPORTED(); }
VX_PotentialRef VX_MeshPotentials::EdgePotential(int) { VX_UNSUPPORTED(); }
int VX_MeshPotentials::CreateElementPotentials(const VX_SolidRef&) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::SetNodeUnknown(int, int) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::SetEdgeVariable(int, int, double) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::SetNodeVariable(int, int, double) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::SetEdgeNumVariables(int, int) { VX_UNSUPPORTED(); }
int VX_MeshPotentials::AssignEdgePotential(int, int) { VX_UNSUPPORTED(); }
int VX_MeshPotentials::AssignNodePotential(int, int) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::FixNode(int) {}
void VX_MeshPotentials::FixEdge(int) {}
void VX_MeshPotentials::SetNodePotentialIndex(int, int) {}
void VX_MeshPotentials::SetEdgePotentialIndex(int, int) {}
VX_BlockVectorProfile* VX_MeshPotentials::CircuitVectorProfile() { VX_UNSUPPORTED(); }
VX_BlockVectorProfile* VX_MeshPotentials::SourceVectorProfile(VX_MeshPotentials*) {
  VX_UNSUPPORTED();
}
void VX_MeshPotentials::AddElementVariables(const VX_SolidRef&, SORTED_INT_LIST*) {
  VX_UNSUPPORTED();
}
int VX_MeshPotentials::AddConnections(VX_PotentialConnection&) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::SetUpPeriodic(VX_Mesh*, VX_PeriodicItemLists&) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::AssembleMatrix(VX_BlockSymmetricMatrix<double>&) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::AssembleMagneticMatrix(const VX_MagneticMaterialTable&,
                                               VX_BlockSymmetricMatrix<double>&) {
  VX_UNSUPPORTED();
}
void VX_MeshPotentials::AssembleCurrentMatrix(const VX_ConductivityTable&,
                                              VX_BlockSymmetricMatrix<double>&) {
  VX_UNSUPPORTED();
}
int VX_MeshPotentials::ApplyPeriodic(VX_Mesh*, VX_PeriodicItemLists&) { VX_UNSUPPORTED(); }
void VX_MeshPotentials::ExtraHook() { VX_UNSUPPORTED(); }

double VX_MeshPotentials::NodeValue(int node) { return Value(NodePotential(node)); }
double VX_MeshPotentials::EdgeValue(int edge) { return Value(EdgePotential(edge)); }

// The count is read after the impedance and far boundary steps, so it includes whatever unknowns
// they add to those of the solids.
int VX_MeshPotentials::CreatePotentials() {
  const int count = mesh->solids->Count();
  for (int e = 0; e < count; ++e) CreateElementPotentials(VX_SolidRef(e, mesh));
  if (mesh->impedanceBoundary) {
    mesh->Run().AddImpedanceFaceUnknowns(*mesh->impedanceBoundary, *this);
  }
  if (VX_MeshRunServices* run = mesh->RunServices()) run->AddFarBoundaryUnknowns(*mesh, *this);
  return numVariables;
}

void VX_MeshPotentials::Create() {
  renumberedProfile.reset();
  CreatePotentials();
  SetBoundaryConditions();
  vectorProfile = std::make_unique<VX_BlockVectorProfile>();
  vectorProfile->AppendBlock(numVariables);
}

// Records that share a position move together, so tied items stay tied. Negative positions hold no
// unknown and must not be used as an index into the table. With table {2, 0, 1}, position 0
// becomes 2 and -1 stays -1.
void VX_MeshPotentials::PermutePositions(const int* table) {
  renumberedProfile.reset();
  VARIABLE* v = variables->Array();
  for (int i = 0; i < variables->Count(); ++i) {
    if (v[i].position >= 0) v[i].position = table[v[i].position];
  }
}

// Positions from length upwards belong to later blocks and keep their number. With length 3 and
// table {3, 1, 2}, position 0 becomes 2, position 1 becomes 0 and position 5 is unchanged.
void VX_MeshPotentials::ApplyRenumbering(int length, const int* table) {
  renumberedProfile.reset();
  VARIABLE* v = variables->Array();
  for (int i = 0; i < variables->Count(); ++i) {
    const int p = v[i].position;
    if (p >= 0 && p < length) v[i].position = table[p] - 1;
  }
}

// The move leaves renumberedProfile null, so the kept profile is handed out once and a second call
// builds a new one.
std::unique_ptr<VX_BlockSymmetricMatrixProfile> VX_MeshPotentials::MakeMatrixProfile() {
  if (renumberedProfile) return std::move(renumberedProfile);
  return BuildMatrixProfile();
}

void VX_MeshPotentials::ConnectUnknowns(VX_PotentialConnection& connection) {
  StopWatch* watch = stop_watch_at(watch_set_matrix_profile);
  if (watch) watch->Start();
  AddConnections(connection);
  if (VX_MeshRunServices* run = mesh->RunServices()) {
    run->ConnectFarBoundaryUnknowns(*mesh, *this, connection);
  }
  if (watch) watch->Stop();
}

// Without unknowns the result is null even before Create; otherwise the block layout must already
// exist.
std::unique_ptr<VX_BlockSymmetricMatrixProfile> VX_MeshPotentials::BuildMatrixProfile() {
  if (numVariables == 0) return nullptr;
  VX_CHECK(VectorProfile());
  auto profile = std::make_unique<VX_BlockSymmetricMatrixProfile>(*vectorProfile);
  VX_PotentialConnection connection(numVariables);
  ConnectUnknowns(connection);
  StopWatch* watch = stop_watch_at(watch_profile_set_index);
  if (watch) watch->Start();
  profile->SetFromConnections(connection, 0);
  if (watch) watch->Stop();
  return profile;
}

void VX_MeshPotentials::Renumber() {
  VX_CHECK(VectorProfile());
  const VX_ShiftSum<unsigned int>& shifts = vectorProfile->Shifts();
  // Without a block, with an empty first block or without unknowns there is nothing to order, and
  // the numbering stays as it is.
  if (vectorProfile->NumBlocks() == 0 || shifts[0] == shifts[1] || numVariables == 0) return;
  auto profile = std::make_unique<VX_BlockSymmetricMatrixProfile>(*vectorProfile);
  VX_MatrixProfile* block = profile->GetBlock(0, 0);
  VX_CHECK(block);
  VX_PotentialConnection connection(numVariables);
  ConnectUnknowns(connection);
  StopWatch* watch = stop_watch_at(watch_profile_set_index);
  int32_t* table = nullptr;
  if (vectorProfile->NumBlocks() == 1 && connection.HoldsOnlySets()) {
    // One block of couplings that all come from whole sets: the renumbered profile is
    // made straight from the sets, without the profile of the old numbering.
    VX_SymmetricMatrixProfile* diagonal = block->AsSymmetric();
    // The rows of the sets index the diagonal block directly, so the block must span all rows of
    // the connection.
    VX_CHECK(diagonal && diagonal->GetDimension() == connection.NumRows());
    if (watch) watch->Start();
    table = diagonal->FillRenumbered(connection.Sets());
    if (watch) watch->Stop();
    // Without a table the positions stay untouched and the local profile is discarded.
    if (!table) return;
  } else {
    if (watch) watch->Start();
    profile->SetFromConnections(connection, 0);
    if (watch) watch->Stop();
    table = block->Renumber();
    if (!table) return;
    // Carrying the profile over costs far less than filling it again from the couplings.
    profile->PermuteFirstBlock(table);
  }
  // This must come before renumberedProfile is set, since ApplyRenumbering clears it and would
  // throw away the profile just made.
  ApplyRenumbering(block->GetDimension(), table);
  named_free(table, "VX_SymmetricMatrixProfile::Renumber::index");
  renumberedProfile = std::move(profile);
}

// Suppose n is 4, the records hold positions 2, 0, 3, 1 and the lists share 0 and 3. The first
// pass numbers 2 and 1 as 0 and 1, the second numbers 0 and 3 as 2 and 3. The blocks then have
// size 2 and 2, and the list entries 0 and 3 become 0 and 1, counted from the start of the shared
// block.
void VX_MeshPotentials::OrderInterfaceVariables(const VX_MeshSet* meshSet,
                                                VX_BlockPutGetProfile& profile) {
  renumberedProfile.reset();
  const int n = numVariables;
  VX_CHECK(VectorProfile());
  if (n == 0) {
    // Create left one block of size zero; a second one keeps the layout of interior and shared
    // blocks for an empty mesh too.
    vectorProfile->AppendBlock(0);
    return;
  }
  const int d = mesh->meshNumber;
  const int domains = meshSet->DomainCount();
  VX_BlockPutGetProfile::IndexLists& lists = profile.GetLists(d);
  auto listTo = [&lists](int neighbour) -> VX_PutGetIndices<SIGNED_INDEX>* {
    for (int k = 0; k < lists.Count(); ++k) {
      if (lists[k] && lists[k]->toDomain == neighbour) return lists[k];
    }
    return nullptr;
  };

  // A position may stand in the lists of several neighbours; the flag makes it count once.
  std::vector<unsigned char> shared(static_cast<size_t>(n), 0);
  for (int i = 0; i < domains; ++i) {
    const VX_PutGetIndices<SIGNED_INDEX>* list = listTo(i);
    if (!list) continue;
    for (int k = 0; k < list->Count(); ++k) {
      const int p = (*list)[k].index;
      VX_CHECK(p >= 0 && p < n);
      shared[static_cast<size_t>(p)] = 1;
    }
  }

  // The entry -1 means not yet numbered, so a position met again through another record keeps its
  // first number.
  std::vector<int> table(static_cast<size_t>(n), -1);
  const VARIABLE* v = variables->Array();
  const int records = variables->Count();
  int next = 0;
  // The pass number is compared with the flag: pass 0 takes interior positions, pass 1 shared
  // ones.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < records; ++i) {
      const int p = v[i].position;
      if (p < 0 || shared[static_cast<size_t>(p)] != pass) continue;
      int& number = table[static_cast<size_t>(p)];
      if (number == -1) number = next++;
    }
    if (pass == 0) {
      // At the end of pass 0, next equals the number of interior unknowns, which is the size of
      // the new first block.
      vectorProfile = std::make_unique<VX_BlockVectorProfile>();
      vectorProfile->AppendBlock(next);
    }
  }
  const int interior = vectorProfile->BlockSize(0);
  vectorProfile->AppendBlock(next - interior);
  PermutePositions(table.data());

  // The list addressed to the index just past the last domain is translated as well when the mesh
  // has a periodic list. It takes no part in the marking above.
  const int neighbours = domains + (mesh->periodicList ? 1 : 0);
  for (int i = 0; i < neighbours; ++i) {
    VX_PutGetIndices<SIGNED_INDEX>* list = listTo(i);
    if (!list) continue;
    for (int k = 0; k < list->Count(); ++k) {
      SIGNED_INDEX& entry = (*list)[k];
      VX_CHECK(entry.index >= 0 && entry.index < n);
      entry.index = table[static_cast<size_t>(entry.index)] - interior;
    }
  }
}
