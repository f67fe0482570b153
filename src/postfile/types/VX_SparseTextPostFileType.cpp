/*
 * Filters value records by block: WriteNow either lets a record through, holds it or drops it, and
 * EndResultBlock writes what is still held.
 */
#include "postfile/types/VX_SparseTextPostFileType.h"

bool VX_SparseTextPostFileType::WriteNow(int id, int count, const double* values) {
  if (!AllZero(count, values)) {
    if (!nonzero) DropZeroRecords();
    return true;
  }
  if (nonzero) return false;
  heldIds.push_back(id);
  heldCounts.push_back(count);
  heldValues.insert(heldValues.end(), values, values + count);
  return false;
}

void VX_SparseTextPostFileType::DropZeroRecords() {
  nonzero = true;
  heldIds.clear();
  heldCounts.clear();
  heldValues.clear();
}

void VX_SparseTextPostFileType::EndResultBlock(FILE* stream) {
  const double* values = heldValues.data();
  for (size_t k = 0; k < heldIds.size(); ++k) {
    WriteRecord(stream, heldIds[k], heldCounts[k], values);
    // Records may differ in value count, so the pointer advances by each record's own count.
    values += heldCounts[k];
  }
  DropZeroRecords();
  // This has to follow DropZeroRecords, which sets the flag to true; the next block must start
  // with it false.
  nonzero = false;
  VX_TextPostFileType::EndResultBlock(stream);
}
