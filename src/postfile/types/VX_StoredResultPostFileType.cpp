#include "postfile/types/VX_StoredResultPostFileType.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "io/VX_TextBuffer.h"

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

void VX_StoredResultPostFileType::IdTexts::Format(const VX_DataStore& store, int width,
                                                  const char* suffix) {
  const size_t tail = std::strlen(suffix);
  VX_CHECK(width >= 0 && width <= 12 && tail <= 3);
  slots.resize(static_cast<size_t>(store.Count()));
  size_t r = 0;
  char field[VX_TextBuffer::fieldRoom];
  for (int b = 0; b < store.BlockCount(); ++b) {
    const int* ids = store.BlockIds(b);
    for (int j = 0; j < store.BlockSize(b); ++j, ++r) {
      char* end = VX_TextBuffer::PutInt(field, ids[j], width);
      std::memcpy(end, suffix, tail);
      end += tail;
      Slot& slot = slots[r];
      slot.length = static_cast<uint8_t>(end - field);
      std::memcpy(slot.text, field, sizeof slot.text);
    }
  }
}
