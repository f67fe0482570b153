/*
 * Gives the abstract vector its fallback behaviour: an operation that a family does not override
 * ends in the unsupported check instead of returning a made-up value. Two bodies differ: setting
 * the accumulated state is accepted and ignored, and printing to a text file forwards to the
 * stream overload, where the family's override takes over.
 */
#include "matrix/vector/VX_Vector.h"

#include "basic/VX_Check.h"
#include "io/VX_File.h"

template <class T>
VX_VectorProfile* VX_Vector<T>::GetProfile() {
  VX_UNSUPPORTED();
}

template <class T>
T* VX_Vector<T>::GetData() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_Vector<T>::GetData() const {
  VX_UNSUPPORTED();
}

template <class T>
T VX_Vector<T>::Get(int) const {
  VX_UNSUPPORTED();
}

template <class T>
T& VX_Vector<T>::At(int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::SetAccumulated(bool) {}

template <class T>
bool VX_Vector<T>::Accumulated() const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::Accumulate() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::Zero() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::SetAll(const T&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_Vector<T>::CopyFrom(const T*) {
  VX_UNSUPPORTED();
}

// A derived class's implicit copy assignment calls this base operator, so a family that relies on
// the generated one ends here; it must define its own assignment.
template <class T>
VX_Vector<T>& VX_Vector<T>::operator=(const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>& VX_Vector<T>::ScaleAndAdd(const T&, const VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
T VX_Vector<T>::Dot(const VX_Vector<T>&, const VX_DomainIndex&) const {
  VX_UNSUPPORTED();
}

template <class T>
double VX_Vector<T>::SquaredNorm(const VX_DomainIndex&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::AssignBlock(int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::ScaleBy(const VX_MatrixScaler<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
double VX_Vector<T>::ScaledSquaredNorm(const VX_MatrixScaler<T>&, VX_Vector<T>&) const {
  VX_UNSUPPORTED();
}

template <class T>
VX_Vector<T>* VX_Vector<T>::Compress(VX_VectorProfile&) {
  VX_UNSUPPORTED();
}

// The inner call is virtual, so a family that overrides only the stream overload can also print to
// a file.
template <class T>
void VX_Vector<T>::Print(VX_TextFile& file) const {
  VX_CHECK(file.Stream() != nullptr);
  Print(file.Stream());
}

template <class T>
void VX_Vector<T>::Print(FILE*) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Vector<T>::Write(VX_BinaryFile&) const {
  VX_UNSUPPORTED();
}

template <class T>
bool VX_Vector<T>::Read(VX_BinaryFile&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_BlockVector<T>* VX_Vector<T>::GetDomainVector(int) {
  VX_UNSUPPORTED();
}

template <class T>
const VX_BlockVector<T>* VX_Vector<T>::GetDomainVector(int) const {
  VX_UNSUPPORTED();
}

template <class T>
VX_VariableDependence* VX_Vector<T>::FindBlockOwnerFlags(int) {
  VX_UNSUPPORTED();
}

// The header declares these two instantiations extern, so other units link to the bodies here; a
// further scalar type needs its own line.
template class VX_Vector<double>;
template class VX_Vector<std::complex<double>>;
