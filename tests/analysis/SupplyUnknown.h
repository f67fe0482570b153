#pragma once

#include "domain/VX_DomainVectors.h"
#include "matrix/block/VX_BlockVector.h"
#include "source/circuit/VX_Circuit.h"
#include "source/circuit/VX_CircuitPotentials.h"

namespace vxtest {

// The unknown of voltage-driven supply j (its current) in the solution x, in the process
// of domain 0, which holds the supply unknowns; 0 in every other process. Local.
template <class T>
T supply_unknown(const VX_Circuit& circuit, VX_DomainVectors<T>& x, int j) {
  const VX_CircuitMeshPotentials* own = circuit.potentials ? circuit.potentials->Own() : nullptr;
  if (!own || own->domain != 0 || own->SupplyPosition(j) < 0) return T(0.0);
  return x.Own()->GetBlock(own->blockNumber)->Get(own->SupplyPosition(j));
}

}  // namespace vxtest
