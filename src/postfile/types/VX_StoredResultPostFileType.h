#pragma once

#include <memory>

#include "io/VX_DataStore.h"
#include "postfile/types/VX_TextPostFileType.h"

// The text post-file types that list a result one component at a time (FEMAP, Mirvo):
// the element and node values of a result are kept in two value stores between
// BeginResult and FlushResult, which has the format write them and releases the
// stores. A three-component store is written with its magnitude as a fourth component.
class VX_StoredResultPostFileType : public VX_TextPostFileType {
 public:
  void BeginResult(int elementComponents, int nodeComponents) override;
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;

  std::unique_ptr<VX_DataStoreBase> nodeStore;
  std::unique_ptr<VX_DataStoreBase> elementStore;

 protected:
  using VX_TextPostFileType::VX_TextPostFileType;

  // Writes the stored values of the result (the stores may be null or empty).
  virtual void WriteStored(FILE* stream, int step, const char* name, int setNumber, int flag) = 0;

  // The components written of a store: its own, and the magnitude of three.
  static int WrittenComponents(const VX_DataStoreBase& store);
  // Component i of a record of the store, i = 3 the magnitude of three components.
  static double Component(const VX_DataStoreBase& store, const double* values, int i);
};
