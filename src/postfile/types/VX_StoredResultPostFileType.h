#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "basic/VX_Check.h"
#include "io/VX_DataStore.h"
#include "io/VX_TextBuffer.h"
#include "postfile/types/VX_TextPostFileType.h"

// The text post-file types that list a result one component at a time (FEMAP, Mirvo):
// the element and node values of a result are kept in two value stores between
// BeginResult and FlushResult, which has the format write them and releases the
// stores. A three-component store is written with its magnitude as a fourth component.
// The stores' blocks stay with the type for the next result.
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

  // Writes component i of the store's records (as Column gives it): per record the text
  // of its id ("%*d" of idWidth and idSuffix, see IdText), the value in the field of the
  // traits for WIDE, and what end(p) adds after the field's end p, at most 2 characters,
  // returning the record's end.
  template <class End>
  void WriteRecords(VX_TextBuffer& text, const VX_DataStore& store, int i, int idWidth,
                    const char* idSuffix, End end);

  // The text of the ids of a store's records, "%*d" of width (at most 12) followed by
  // suffix (at most 3 characters), for a writer that lists them once per component.
  // Results come mostly in id order, so an id a few above the one before is the text
  // before counted up in place; any other id is formatted afresh.
  class IdText {
   public:
    IdText(int width, const char* suffix);
    // Writes the text of id at out, which has 16 characters of room; returns its end.
    char* Put(char* out, int id) {
      const long long step = static_cast<long long>(id) - last;
      if (last < 0 || step < 1 || step > 9 || !Advance(static_cast<int>(step))) Format(id);
      last = id;
      std::memcpy(out, text, 16);
      return out + length;
    }

   private:
    // Adds step (1 to 9) to the digits of the field; false when the sum needs a column
    // the field does not have.
    bool Advance(int step) {
      char* digit = text + field - 1;
      int sum = *digit - '0' + step;
      while (sum > 9) {
        *digit = static_cast<char>('0' + sum - 10);
        if (digit == text) return false;
        --digit;
        sum = (*digit == ' ' ? 0 : *digit - '0') + 1;
      }
      *digit = static_cast<char>('0' + sum);
      return true;
    }
    void Format(int id);

    const int width;
    char suffix[4] = {};
    int suffixLength = 0;
    // The field (blanks and digits) and the suffix; room for a copy of 16.
    char text[VX_TextBuffer::fieldRoom] = {};
    int field = 0;
    int length = 0;
    // The id of the text; -1 before the first (a negative id is always formatted).
    long long last = -1;
  };
  // Room for the magnitudes of one block (Column).
  std::vector<double> scratch;
};

template <class End>
void VX_StoredResultPostFileType::WriteRecords(VX_TextBuffer& text, const VX_DataStore& store,
                                               int i, int idWidth, const char* idSuffix, End end) {
  const VX_NumberField field = traits.values[out.wide];
  VX_CHECK(field.width >= 0 && field.width <= VX_TextBuffer::maxField);
  constexpr size_t recordRoom = 16 + VX_TextBuffer::fieldRoom + 2;
  static_assert(recordRoom <= VX_TextBuffer::maxClaim, "a record fits a claim");
  IdText ids(idWidth, idSuffix);
  for (int b = 0; b < store.BlockCount(); ++b) {
    const int* blockIds = store.BlockIds(b);
    const double* values = Column(store, b, i);
    const int n = store.BlockSize(b);
    for (int j = 0; j < n; ++j) {
      char* p = ids.Put(text.Claim(recordRoom), blockIds[j]);
      p = VX_TextBuffer::PutExp(p, values[j], field.width, field.precision);
      text.Commit(end(p));
    }
  }
}
