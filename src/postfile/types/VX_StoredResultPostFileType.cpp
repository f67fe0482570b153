#include "postfile/types/VX_StoredResultPostFileType.h"

#include <cmath>

void VX_StoredResultPostFileType::BeginResult(int elementComponents, int nodeComponents) {
  elementStore = VX_DataStoreBase::Create(elementComponents);
  nodeStore = VX_DataStoreBase::Create(nodeComponents);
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

int VX_StoredResultPostFileType::WrittenComponents(const VX_DataStoreBase& store) {
  const int c = store.NumComponents();
  return c == 3 ? 4 : c;
}

double VX_StoredResultPostFileType::Component(const VX_DataStoreBase& store, const double* values,
                                              int i) {
  if (store.NumComponents() == 3 && i == 3) {
    return std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
  }
  return values[i];
}
