#pragma once

#include <cstring>

// Owner flags of one interface block for one domain: one byte per unknown of the
// block, 1 where `domain` counts the unknown in global sums and 0 where another domain
// owns it. Created all 1; the domain layer then clears the unknowns owned elsewhere.
// The record owns its flag array. Header-only, so that the vectors can read the flags
// without linking the domain layer.
class VX_DomainIndex {
 public:
  VX_DomainIndex(int domain, int count)
      : domain(domain), count(count > 0 ? count : 0),
        flags(count > 0 ? new unsigned char[count] : nullptr) {
    if (flags) std::memset(flags, 1, static_cast<size_t>(this->count));
  }
  virtual ~VX_DomainIndex() { delete[] flags; }
  VX_DomainIndex(const VX_DomainIndex&) = delete;
  VX_DomainIndex& operator=(const VX_DomainIndex&) = delete;

  int domain;
  int count;
  unsigned char* flags;
};
