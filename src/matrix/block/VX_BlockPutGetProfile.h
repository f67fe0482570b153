#pragma once

#include <cstdio>
#include <vector>

#include "matrix/block/VX_PutGetIndices.h"

// Exchange profile of one interface block: for every domain the index lists that the
// domain exchanges with its neighbours (only this process's domain holds lists), each
// with fromDomain that domain and toDomain the neighbour. rowBlockNo is the block of
// the distributed vector, or the row block of a block of the distributed matrix, whose
// column block is columnBlockNo (matrix profiles only; -1 otherwise). The profile owns
// every list it holds; the vector and matrix put/get profiles derive from it and give
// the print. Header-only, so that the matrix layer can hold it without linking the
// domain layer, which builds these profiles.
class VX_BlockPutGetProfile {
 public:
  using IndexLists = VX_SimpleArray<VX_PutGetIndices<SIGNED_INDEX>*>;

  // numDomains empty entries.
  explicit VX_BlockPutGetProfile(int numDomains, int rowBlockNo = 0, int columnBlockNo = -1)
      : rowBlockNo(rowBlockNo), columnBlockNo(columnBlockNo),
        lists(static_cast<size_t>(numDomains > 0 ? numDomains : 0)) {}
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

  // Writes the profile's title line and its per-domain lists to the file's stream.
  virtual void Print(VX_TextFile* file) const = 0;

  int NumDomains() const { return static_cast<int>(lists.size()); }
  int RowBlockNo() const { return rowBlockNo; }
  int ColumnBlockNo() const { return columnBlockNo; }
  // Moves the profile to another block (the global potentials shift the blocks of the
  // field sources by their block offset).
  void SetRowBlockNo(int block) { rowBlockNo = block; }
  void SetColumnBlockNo(int block) { columnBlockNo = block; }
  // The index lists of domain d; the lists appended to it are owned by this profile.
  IndexLists& GetLists(int d) { return lists[static_cast<size_t>(d)]; }
  const IndexLists& GetLists(int d) const { return lists[static_cast<size_t>(d)]; }
  // True when some domain's entry holds a non-null list.
  bool HasLists() const {
    for (const IndexLists& entry : lists) {
      for (int k = 0; k < entry.Count(); ++k) {
        if (entry[k]) return true;
      }
    }
    return false;
  }

 protected:
  // For each domain d from 0: " domain = d, NumColumn = n" (flushed), then the print
  // of each of its non-null lists.
  void PrintDomains(FILE* stream, VX_TextFile* file) const {
    for (int d = 0; d < NumDomains(); ++d) {
      const IndexLists& entry = GetLists(d);
      std::fprintf(stream, " domain = %d, NumColumn = %d\n", d, entry.Count());
      std::fflush(stream);
      for (int k = 0; k < entry.Count(); ++k) {
        if (entry[k]) entry[k]->Print(file);
      }
    }
  }

 private:
  int rowBlockNo;
  int columnBlockNo;
  std::vector<IndexLists> lists;
};
