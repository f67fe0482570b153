/*
 * Supplies the default bodies of the matrix interface and the loops that assemble the coupling of
 * two potentials. Each loop turns both references into variable lists, returns without effect when
 * either is unusable, and hands one value per pair to the virtual AddValue or Add. Add falls back
 * on AddValue, and AddValue on Entry, whose default fails, so a class that assembles has to
 * replace one of them. The other defaults only report an unsupported call. Both value types are
 * instantiated at the end.
 */
#include "matrix/vector/VX_Matrix.h"

#include "basic/VX_Check.h"

namespace {

// m f, unconjugated, with the parts written out.
inline double times(double m, double f) { return m * f; }
// Plain product formula with no special step for infinite or NaN parts. Example: (1 + 2i)(3 + 4i)
// gives 1*3 - 4*2 = -5 and 4*1 + 3*2 = 10.
inline std::complex<double> times(const std::complex<double>& m, const std::complex<double>& f) {
  return std::complex<double>(m.real() * f.real() - f.imag() * m.imag(),
                              f.imag() * m.real() + f.real() * m.imag());
}

// A negative zero counts as zero; a NaN compares unequal and so does not.
inline bool is_zero(double v) { return v == 0.0; }
// Both parts must vanish, so a purely imaginary value is kept.
inline bool is_zero(const std::complex<double>& v) { return v.real() == 0.0 && v.imag() == 0.0; }

}  // namespace

// The failing defaults that have a result type contain no return statement: they rely on
// VX_UNSUPPORTED never coming back.
template <class T>
VX_Matrix<T>& VX_Matrix<T>::operator*=(const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Zero(int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::AddValue(int i, int j, const T& v) {
  Entry(i, j) += v;
}

// The call is virtual, so replacing AddValue alone also changes where Add puts its values.
template <class T>
void VX_Matrix<T>::Add(int i, int j, const T& v) {
  AddValue(i, j, v);
}

template <class T>
void VX_Matrix<T>::Multiply(const VX_Vector<T>&, VX_Vector<T>&, bool, const T&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::MultiplyTransposed(const VX_Vector<T>&, VX_Vector<T>&, bool, const T&) const {
  VX_UNSUPPORTED();
}

// With p equal to q the full square is visited, (i, j) as well as (j, i). Example: factor 2, one
// variable of p with coefficient 3, and q with coefficients 0.5 and -1, gives scaled = 6 and adds
// 3 and -6.
template <class T>
void VX_Matrix<T>::AddPotentialPair(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                    const T& factor) {
  int np = 0;
  int nq = 0;
  const VARIABLE* vp = p.Variables(np);
  const VARIABLE* vq = q.Variables(nq);
  if (!vp || !vq) return;
  for (int i = 0; i < np; ++i) {
    const T scaled = factor * vp[i].coefficient;
    for (int j = 0; j < nq; ++j) {
      AddValue(vp[i].position, vq[j].position, scaled * vq[j].coefficient);
    }
  }
}

// The coefficients of the variables are not applied here; M has to contain them already. M is read
// through its const operator(), so its class must provide Value or replace that operator.
template <class T>
void VX_Matrix<T>::AddPotentialPairMatrix(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                          const T& factor, const VX_Matrix<T>& M) {
  int np = 0;
  int nq = 0;
  const VARIABLE* vp = p.Variables(np);
  const VARIABLE* vq = q.Variables(nq);
  if (!vp || !vq) return;
  // When this holds, vp and vq point to the same records, which is what makes the address
  // comparison below recognise a diagonal pair.
  const bool same = p.SameRecord(q);
  for (int i = 0; i < np; ++i) {
    const VARIABLE& a = vp[i];
    // For three variables this visits 6 of the 9 pairs. The values of M above the diagonal are
    // never read, so M must be symmetric in this case.
    const int last = same ? i + 1 : nq;
    for (int j = 0; j < last; ++j) {
      const VARIABLE& b = vq[j];
      T value = times(M(i, j), factor);
      // The test is on the product and comes before Add, so a zero coupling does not ask the
      // matrix for a position its pattern may lack.
      if (is_zero(value)) continue;
      // Example: two variables of one potential both sit at position 5 and M(1, 0) times factor is
      // 4. The pair (0, 1) is not visited, so 8 goes to (5, 5). With different positions the
      // mirrored entry is left to Add.
      if (a.position == b.position && &a != &b) value += value;
      Add(a.position, b.position, value);
    }
  }
}

// Builds the values from the coefficients as a product, so no element matrix is needed. Without a
// zero test, Add must accept the position of every pair visited.
template <class T>
void VX_Matrix<T>::AddPotentialPairSymmetric(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                             const T& factor) {
  int np = 0;
  int nq = 0;
  const VARIABLE* vp = p.Variables(np);
  const VARIABLE* vq = q.Variables(nq);
  if (!vp || !vq) return;
  const bool same = p.SameRecord(q);
  for (int i = 0; i < np; ++i) {
    const VARIABLE& a = vp[i];
    const T scaled = factor * a.coefficient;
    const int last = same ? i + 1 : nq;
    for (int j = 0; j < last; ++j) {
      const VARIABLE& b = vq[j];
      T value = scaled * b.coefficient;
      // Example: factor 1 and coefficients 2 and 3, both at position 5, add 4, then 2 * 6 = 12,
      // then 9. The sum 25 equals (2 + 3) squared, as the full square of pairs would give.
      if (a.position == b.position && &a != &b) value += value;
      Add(a.position, b.position, value);
    }
  }
}

// Fails instead of returning null, because null is a valid answer that means the block is not
// stored.
template <class T>
VX_Matrix<T>* VX_Matrix<T>::GetBlock(int, int) {
  VX_UNSUPPORTED();
}

template <class T>
VX_BlockSymmetricMatrix<T>* VX_Matrix<T>::GetDomainMatrix(int) {
  VX_UNSUPPORTED();
}

template <class T>
const VX_BlockSymmetricMatrix<T>* VX_Matrix<T>::GetDomainMatrix(int) const {
  VX_UNSUPPORTED();
}

template <class T>
bool VX_Matrix<T>::IsAsymmetric() const {
  VX_UNSUPPORTED();
}

template <class T>
uint64_t VX_Matrix<T>::GetCapacity() const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::ApplyScaling(VX_MatrixScaler<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::ScaleSymmetric(VX_MatrixScaler<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Unscale(VX_MatrixScaler<T>&, int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::SetValue(int, int, const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::CopyPermutedTo(VX_Matrix<T>&, const int*) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::CopyPermutedFrom(const VX_Matrix<T>&, const int*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::CopyValuesFrom(const VX_Matrix<T>&, int) {
  VX_UNSUPPORTED();
}

template <class T>
VX_PutGets<T>* VX_Matrix<T>::GetPutGets() {
  VX_UNSUPPORTED();
}

template <class T>
bool VX_Matrix<T>::Accumulated() const {
  VX_UNSUPPORTED();
}

template <class T>
int VX_Matrix<T>::NumDomains() const {
  VX_UNSUPPORTED();
}

template <class T>
VX_DomainSymmetricMatrixProfile* VX_Matrix<T>::GetDomainProfile() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Accumulate() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::CopyCouplingBlocks(const VX_Matrix<T>&, const VX_PutGets<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::CopyOwnDomainFrom(const VX_Matrix<T>&, const VX_PutGets<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::SetFlag(bool) {
  VX_UNSUPPORTED();
}

template <class T>
bool VX_Matrix<T>::GetFlag() const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::AddToBlockRow(int, int, const VX_BlockVector<T>&, const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::AddToRow(int, const VX_SparseVector<T>&, const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Write(VX_BinaryFile&) const {
  VX_UNSUPPORTED();
}

template <class T>
bool VX_Matrix<T>::Read(VX_BinaryFile&, int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::ReadAndAdd(VX_BinaryFile&, const T&) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Print(VX_TextFile&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::Assign(const VX_Matrix<T>*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Matrix<T>::SetProfile(VX_MatrixProfile*) {
  VX_UNSUPPORTED();
}

template <class T>
VX_MatrixProfile* VX_Matrix<T>::GetProfile() const {
  VX_UNSUPPORTED();
}

// The const and non-const getters are separate virtuals and neither calls the other. A class that
// replaces only one of a pair leaves the other failing; this holds for GetUpperValues, GetData and
// GetDomainMatrix too.
template <class T>
T* VX_Matrix<T>::GetValues() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_Matrix<T>::GetValues() const {
  VX_UNSUPPORTED();
}

template <class T>
T* VX_Matrix<T>::GetUpperValues() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_Matrix<T>::GetUpperValues() const {
  VX_UNSUPPORTED();
}

template <class T>
T* VX_Matrix<T>::GetData() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_Matrix<T>::GetData() const {
  VX_UNSUPPORTED();
}

// Reached from the non-const operator() and from the default AddValue.
template <class T>
T& VX_Matrix<T>::Entry(int, int) {
  VX_UNSUPPORTED();
}

// Reached from the const operator(), hence also when a matrix serves as the element matrix M of
// AddPotentialPairMatrix.
template <class T>
T VX_Matrix<T>::Value(int, int) const {
  VX_UNSUPPORTED();
}

// These two lines match the extern template declarations in the header. The member bodies exist
// only here, so another value type would need its own line.
template class VX_Matrix<double>;
template class VX_Matrix<std::complex<double>>;
