/*
 * Keeps element ids and their stored range in step, and creates and frees the boundary facet sets
 * of a mesh.
 */
#include "mesh/VX_ElementArray.h"

template <class T>
void VX_ElementArray<T>::CheckIdRange() const {
  VX_IdRange actual;
  for (int i = 0; i < this->count; ++i) actual.Widen(this->elements[i].id);
  const bool rc = actual.min == min && actual.max == max;
  VX_CHECK(rc);
}

// With ids 3 and 7 and shift 10, the range 3..7 becomes 13..17 and the ids 13 and 17, so
// CheckIdRange still holds.
template <class T>
void VX_ElementArray<T>::ShiftIds(int shift) {
  if (!IsEmpty()) Shift(shift);
  for (int i = 0; i < this->count; ++i) this->elements[i].id += shift;
}

template class VX_ElementArray<VX_SolidElement>;
template class VX_ElementArray<VX_FacetElement>;
template class VX_ElementArray<VX_LineElement>;
template class VX_ElementArray<VX_PointElement>;
template class VX_ElementArray<VX_ControlSolidElement>;

PerKindFacetArrays::PerKindFacetArrays(VX_Mesh* mesh) {
  for (VX_FacetElementArray*& array : arrays) array = new VX_FacetElementArray(mesh);
}

PerKindFacetArrays::~PerKindFacetArrays() {
  for (VX_FacetElementArray*& array : arrays) {
    delete array;
    array = nullptr;
  }
}
