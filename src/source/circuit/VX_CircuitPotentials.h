#pragma once

#include <memory>

#include "domain/VX_MeshSetPotentials.h"
#include "potential/VX_MeshPotentials.h"

class VX_BlockMatrixProfile;
class VX_Circuit;

// The owner name of the circuit unknowns' variables.
constexpr int circuit_variable_name = 8;

// The circuit unknowns of one domain: one unknown per voltage-driven power supply that
// this domain needs (domain 0 holds every one; another domain those that feed a series
// with load-vector entries or loads on sliding edges here), each the supply's current in amperes, and per series
// the potential sum_j C(s, j) I_j over the supplies with an unknown here. The circuit
// and the field's mesh potentials are borrowed.
class VX_CircuitMeshPotentials : public VX_MeshPotentials {
 public:
  VX_CircuitMeshPotentials(VX_Circuit* circuit, VX_MeshPotentials* field, int domain);

  // The supply unknowns, then the series potentials; in domain 0 each series' source
  // records its potential index. Returns the number of unknowns.
  int CreatePotentials() override;
  // Create, keeping a vector profile (one dense block of the unknowns) only when there
  // are unknowns.
  void CreateUnknowns();
  // Circuit unknowns are neither fixed nor tied nor renumbered.
  int SetBoundaryConditions() override { return numVariables; }
  // "Circuit potentials" with every supply's and every series' variables.
  void Print(VX_TextFile* file, int option) const override;
  using VX_MeshPotentials::Print;

  // The circuit rows of the domain's matrix profile: row p holds the field unknowns of
  // the own-domain part of the load vector of the supply whose unknown is p, and the
  // circuit block (at block column `block`) couples two supplies whose L_ps or R_ps
  // entry is not zero. Null without unknowns; the caller owns it.
  std::unique_ptr<VX_BlockMatrixProfile> MakeCircuitMatrixProfile(int block) const;

  // The position of supply j's unknown in the circuit block, or -1 when it has none
  // here.
  int SupplyPosition(int j) const;

  int domain;
  VX_Circuit* circuit;       // not owned
  VX_MeshPotentials* field;  // not owned
  VX_PotentialIndices supplyIndices;
  VX_PotentialIndices seriesIndices;
  int blockNumber = -1;  // the system block of the circuit unknowns
};

// The circuit unknowns of an AC or transient run as one part of the distributed linear
// system: the own domain's VX_CircuitMeshPotentials, one dense block of them (row block
// 0 of its vectors, the run's field-source block in the system), the put/get lists that
// join the copies of a supply's unknown held by several domains, and the matrix
// profile of the circuit rows. Construction is collective over the processes (the
// put/get exchange), as is MakeDomainMatrixProfile. The field's mesh-set potentials
// and the circuit are borrowed.
class VX_CircuitPotentials : public VX_MeshSetPotentials {
 public:
  // Builds the unknowns, the domain vector profile, the put/get profiles, the matrix
  // profile and the circuit block's matrix put/get lists, in that order. Collective.
  VX_CircuitPotentials(VX_MeshSetPotentials* field, VX_Circuit* circuit);
  ~VX_CircuitPotentials() override;

  void Create() override;
  void Renumber() override {}
  // On its first call the field-source block takes the next free block number.
  void AssignBlockNumber() override;
  int ConnectDomains(VX_MeshSet*) override { return 0; }
  std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) override;
  // The own domain's one dense block of unknowns; a process without unknowns has none
  // and gives the field-source block number back.
  void MakeDomainVectorProfile();
  // With several domains: every process sends the positions of its supply unknowns to
  // every other domain before it receives theirs, and lists, for each other domain
  // that holds some of the same supplies, the positions they share. Collective.
  void MakePutGetProfiles();
  // The own entry is the circuit mesh potentials' circuit rows.
  VX_DomainSymmetricMatrixProfile* GetMatrixProfile() override;
  // With several domains: the matrix put/get lists of the circuit block, the couplings
  // among the supply unknowns that the own domain shares with each other domain, so
  // that the copies of a supply's row add up to its whole diagonal (which only
  // domain 0's lumped terms fill) where the system is scaled or a domain's matrix is
  // accumulated. Local.
  void MakeCircuitBlockPutGetProfile();

  // The own domain's circuit unknowns, or null.
  VX_CircuitMeshPotentials* Own() const;

  VX_MeshSetPotentials* field;  // not owned
  VX_Circuit* circuit;          // not owned

 private:
  bool blockReserved = false;
  bool blockGivenBack = false;
};
