#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "io/VX_DataStore.h"
#include "postfile/types/VX_TextPostFileType.h"

// The text post-file types that list a result one component at a time (FEMAP, Mirvo):
// the element and node values of a result are kept in two value stores between
// BeginResult and FlushResult, which has the format write them and releases the
// stores. A three-component store is written with its magnitude as a fourth component.
// The stores' blocks and the writers' scratch stay with the type for the next result.
class VX_StoredResultPostFileType : public VX_TextPostFileType {
  // Declared before the stores, which give their blocks back to it.
  VX_DataStore::Pool pool;

 public:
  void BeginResult(int elementComponents, int nodeComponents) override;
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;

  std::unique_ptr<VX_DataStore> nodeStore;
  std::unique_ptr<VX_DataStore> elementStore;

 protected:
  using VX_TextPostFileType::VX_TextPostFileType;

  // Writes the stored values of the result (the stores may be null or empty).
  virtual void WriteStored(FILE* stream, int step, const char* name, int setNumber, int flag) = 0;

  // The components written of a store: its own, and the magnitude of three.
  static int WrittenComponents(const VX_DataStore& store);
  // Component i of the records of block b of the store: its column, or for i = 3 of a
  // three-component store the magnitudes, computed into scratch.
  const double* Column(const VX_DataStore& store, int b, int i);

  // The ids of a store's records as text, formatted once for all the components a
  // writer lists: "%*d" of width (at most 12) followed by suffix (at most 3 characters),
  // in a slot of 16 characters per record. Its storage is kept for the next store.
  class IdTexts {
   public:
    void Format(const VX_DataStore& store, int width, const char* suffix);
    // Copies the text of record r to out, which has 16 characters of room, and returns
    // its end.
    char* Put(char* out, int r) const {
      const Slot& slot = slots[static_cast<size_t>(r)];
      std::memcpy(out, slot.text, sizeof slot.text);
      return out + slot.length;
    }

   private:
    struct Slot {
      char text[15];
      uint8_t length;
    };
    std::vector<Slot> slots;
  };
  IdTexts idTexts;
  // Room for the magnitudes of one block (Column).
  std::vector<double> scratch;
};
