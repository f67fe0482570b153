#pragma once

#include <memory>
#include <vector>

#include "matrix/vector/VX_DomainIndex.h"

// Owner flags of one interface block: the block number and one VX_DomainIndex per
// domain, of which only this process's domain is ever filled in. The record owns the
// flags it holds. Header-only, so that the vectors can use it without linking the
// domain layer, which builds and fills these records.
class VX_VariableDependence {
 public:
  // numDomains empty entries for the interface block `block`.
  VX_VariableDependence(int block, int numDomains)
      : block(block), domains(static_cast<size_t>(numDomains > 0 ? numDomains : 0)) {}
  virtual ~VX_VariableDependence() = default;
  VX_VariableDependence(const VX_VariableDependence&) = delete;
  VX_VariableDependence& operator=(const VX_VariableDependence&) = delete;

  int Block() const { return block; }
  // Moves the record to another block (field-source blocks follow the global ones).
  void SetBlock(int b) { block = b; }
  int NumDomains() const { return static_cast<int>(domains.size()); }
  // The flags of domain d, or null when they are not held here.
  VX_DomainIndex* GetDomainIndex(int d) const { return domains[static_cast<size_t>(d)].get(); }
  // Takes over the flags of domain d, releasing any held before.
  void SetDomainIndex(int d, VX_DomainIndex* flags) { domains[static_cast<size_t>(d)].reset(flags); }

 private:
  int block;
  std::vector<std::unique_ptr<VX_DomainIndex>> domains;
};
