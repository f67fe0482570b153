/*
 * Collects a result's values in two stores and lets the derived format write them at the end.
 * BeginResult makes the stores, the value calls append to them, and FlushResult passes them to
 * WriteStored and releases them. Values that arrive outside that span find no store and are
 * dropped.
 */
#include "postfile/types/VX_StoredResultPostFileType.h"

#include <cmath>

#include "basic/VX_Check.h"

void VX_StoredResultPostFileType::BeginResult(int elementComponents, int nodeComponents) {
  elementStore = VX_DataStore::Create(elementComponents, &pool);
  nodeStore = VX_DataStore::Create(nodeComponents, &pool);
}

void VX_StoredResultPostFileType::WriteElementValues(FILE*, int id, int, const double* values,
                                                     int) {
  if (elementStore) elementStore->Append(id, values);
}

void VX_StoredResultPostFileType::WriteNodeValues(FILE*, int id, int, const double* values) {
  if (nodeStore) nodeStore->Append(id, values);
}

void VX_StoredResultPostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  // Displacements share the node store, which therefore needs three components for them, as Append
  // gets no count.
  WriteNodeValues(stream, id, 3, d);
}

void VX_StoredResultPostFileType::FlushResult(FILE* stream, int step, const char* name,
                                              int setNumber, int flag, double) {
  WriteStored(stream, step, name, setNumber, flag);
  elementStore.reset();
  nodeStore.reset();
}

int VX_StoredResultPostFileType::WrittenComponents(const VX_DataStore& store) {
  const int c = store.NumComponents();
  return c == 3 ? 4 : c;
}

// A magnitude column lives in scratch, so the next such call overwrites it; use the pointer before
// asking for another block. A record (3, 4, 0) gives 5.
const double* VX_StoredResultPostFileType::Column(const VX_DataStore& store, int b, int i) {
  if (store.NumComponents() != 3 || i != 3) return store.BlockValues(b, i);
  scratch.resize(static_cast<size_t>(store.BlockRecords()));
  const double* x = store.BlockValues(b, 0);
  const double* y = store.BlockValues(b, 1);
  const double* z = store.BlockValues(b, 2);
  const int n = store.BlockSize(b);
  for (int r = 0; r < n; ++r) scratch[r] = std::sqrt(x[r] * x[r] + y[r] * y[r] + z[r] * z[r]);
  return scratch.data();
}

VX_StoredResultPostFileType::IdText::IdText(int width, const char* suffix) : width(width) {
  suffixLength = static_cast<int>(std::strlen(suffix));
  // At most 12 and 3 characters make 15, within the 16 that Put copies.
  VX_CHECK(width >= 0 && width <= 12 && suffixLength <= 3);
  std::memcpy(this->suffix, suffix, static_cast<size_t>(suffixLength));
}

void VX_StoredResultPostFileType::IdText::Format(int id) {
  // The field's length is taken from the end PutInt returns, and Advance counts back from there to
  // find the last digit.
  field = static_cast<int>(VX_TextBuffer::PutInt(text, id, width) - text);
  std::memcpy(text + field, suffix, static_cast<size_t>(suffixLength));
  length = field + suffixLength;
}
