/*
 * Implements the index lists of sparse vectors and their merging, copying and printing. A list is
 * filled by appending after construction, and vectors built over it hold copies of its token;
 * while any exist, a merge may only confirm the list, not change it. The base class versions of
 * merge, print and entry count end in the unsupported check.
 */
#include "matrix/vector/VX_VectorProfile.h"

#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "io/VX_File.h"

VX_VectorProfile* VX_VectorProfile::AddProfile(const VX_VectorProfile&) {
  VX_UNSUPPORTED();
}

void VX_VectorProfile::Print(VX_TextFile&) const {
  VX_UNSUPPORTED();
}

int VX_VectorProfile::NumEntries() const {
  VX_UNSUPPORTED();
}

// The profile itself holds one reference to the token, which is why NumVectors subtracts one and a
// new profile reports 0.
VX_SparseVectorProfile::VX_SparseVectorProfile(int dimension, int capacity)
    : dimension(dimension), vectorToken(std::make_shared<const char>(0)) {
  VX_CHECK(dimension >= 0);
  Reserve(capacity);
}

VX_VectorProfile* VX_SparseVectorProfile::AddProfile(const VX_VectorProfile& profile) {
  if (&profile == this) return this;
  const auto* sparse = dynamic_cast<const VX_SparseVectorProfile*>(&profile);
  VX_CHECK_MSG(sparse, "&prof");
  const VX_SparseVectorProfile& prof = *sparse;
  VX_CHECK(dimension==prof.dimension);

  std::vector<unsigned char> present(static_cast<size_t>(dimension), 0);
  const unsigned int limit = static_cast<unsigned int>(dimension);
  const VX_SparseVectorProfile* const lists[] = {this, sparse};
  for (const VX_SparseVectorProfile* list : lists) {
    for (int k = 0; k < list->count; ++k) {
      const unsigned int index = list->elements[k];
      VX_CHECK(index < limit);
      present[index] = 1;
    }
  }
  int m = 0;
  for (unsigned char flag : present) m += flag;

  // The list stays as it is exactly when it is already the ascending union.
  bool unchanged = m == count;
  // Equal counts alone do not prove it: {1, 1} merged with {2} gives m = 2 = count, and only the
  // order test finds the repeat.
  for (int k = 1; unchanged && k < count; ++k) unchanged = elements[k - 1] < elements[k];
  // Vectors pair value k with index k, so a changed list would misplace their values.
  if (!unchanged) VX_CHECK(NumVectors() == 0);

  SetCapacity(m);
  Empty();
  for (int i = 0; i < dimension; ++i) {
    if (present[static_cast<size_t>(i)]) Append(static_cast<unsigned int>(i));
  }
  return this;
}

VX_VectorProfile* VX_SparseVectorProfile::Clone() const {
  auto* copy = new VX_SparseVectorProfile(dimension, count);
  for (int k = 0; k < count; ++k) copy->Append(elements[k]);
  return copy;
}

void VX_SparseVectorProfile::Print(VX_TextFile& file) const {
  FILE* stream = file.Stream();
  VX_CHECK(stream != nullptr);
  std::fprintf(stream, "VX_SparseVectorProfile dimension = %d\n", dimension);
  std::fprintf(stream, "VX_SparseVectorProfile size      = %d\n", NumEntries());
  for (int k = 0; k < count; ++k) std::fprintf(stream, "    %d \n", static_cast<int>(elements[k]));
  std::fprintf(stream, "\n");
}

void VX_SparseVectorProfile::Print(VX_TextFile* file) const {
  VX_CHECK(file != nullptr);
  Print(*file);
}
