#pragma once

#include <vector>

#include "matrix/block/VX_PutGetIndices.h"

// Exchange profile of one interface block: for every domain the index lists that the
// domain exchanges with its neighbours (only this process's domain holds lists). The
// profile owns every list it holds; the matrix and vector put/get profiles derive from
// it. Header-only, so that the matrix layer can hold it without linking the domain
// layer, which builds these profiles.
class VX_BlockPutGetProfile {
 public:
  using IndexLists = VX_SimpleArray<VX_PutGetIndices<SIGNED_INDEX>*>;

  // numDomains empty entries.
  explicit VX_BlockPutGetProfile(int numDomains)
      : lists(static_cast<size_t>(numDomains > 0 ? numDomains : 0)) {}
  VX_BlockPutGetProfile(const VX_BlockPutGetProfile&) = delete;
  VX_BlockPutGetProfile& operator=(const VX_BlockPutGetProfile&) = delete;
  // Deletes every list of every domain; the entries themselves only hold pointers.
  virtual ~VX_BlockPutGetProfile() {
    for (IndexLists& entry : lists) {
      for (int k = 0; k < entry.Count(); ++k) {
        delete entry[k];
        entry[k] = nullptr;
      }
    }
  }

  int NumDomains() const { return static_cast<int>(lists.size()); }
  // The index lists of domain d; the lists appended to it are owned by this profile.
  IndexLists& GetLists(int d) { return lists[static_cast<size_t>(d)]; }
  const IndexLists& GetLists(int d) const { return lists[static_cast<size_t>(d)]; }

 private:
  std::vector<IndexLists> lists;
};
