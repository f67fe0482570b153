#pragma once

#include <complex>
#include <cstdint>

#include "matrix/vector/VX_Vector.h"
#include "matrix/vector/VX_PotentialRecords.h"

class VX_BinaryFile;
class VX_TextFile;
class VX_MatrixProfile;
class VX_DomainSymmetricMatrixProfile;
template <class T>
class VX_SparseVector;
template <class T>
class VX_BlockVector;
template <class T>
class VX_BlockSymmetricMatrix;
template <class T>
class VX_MatrixScaler;
template <class T>
class VX_PutGets;

// The one interface of every matrix of the system (sparse, dense, block, sliding and
// distributed), over T = double or std::complex<double>. Complex matrices are complex
// symmetric: no product conjugates.
//
// Every class reaches this interface as a virtual base. An operation a class does not
// support keeps the default here, which fails the consistency check "false" in this
// file and ends the process: a programming error, never an input error. Callers
// therefore use only what the concrete class provides. Matrices belong to one process
// and are not collective, except where the distributed matrices say so.
//
// Besides the interface this class supplies the three assembly operations with which
// element loops add the coupling of two potentials (sets of unknowns).
template <class T>
class VX_Matrix {
 public:
  virtual ~VX_Matrix() = default;

  // Entry (i, j) through Entry, and its value through Value.
  virtual T& operator()(int i, int j) { return Entry(i, j); }
  virtual T operator()(int i, int j) const { return Value(i, j); }

  // Multiplies every stored value by a.
  virtual VX_Matrix<T>& operator*=(const T& a);
  // Sets the stored values from position `from` on to zero.
  virtual void Zero(int from);
  // Adds v to entry (i, j): here Entry(i, j) += v.
  virtual void AddValue(int i, int j, const T& v);
  // Adds the contribution v of a symmetric operator to (i, j): here AddValue(i, j, v);
  // storage of both triangles adds it to (j, i) as well.
  virtual void Add(int i, int j, const T& v);
  // y = factor A x, or y += factor A x when add.
  virtual void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const;
  // y = factor A^T x, or y += factor A^T x when add (transposed, never conjugated).
  virtual void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                  const T& factor) const;

  // Adds (a.coefficient factor) b.coefficient at (a.position, b.position) through
  // AddValue for every variable a of p and every variable b of q, in order. Nothing is
  // skipped, doubled or treated specially when p is q.
  virtual void AddPotentialPair(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                const T& factor);
  // Adds element matrix M (rows: variables of p, columns: variables of q) times factor
  // through Add. When p and q are the same potential only the lower triangle of M
  // (j <= i) is taken. Entries equal to zero are skipped (a NaN is added). A value
  // whose two different variables share one position is doubled: it stands for both
  // (a, b) and (b, a).
  virtual void AddPotentialPairMatrix(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                      const T& factor, const VX_Matrix<T>& M);
  // Adds each unordered pair of variables once for a symmetric operator, through Add:
  // as AddPotentialPair, but when p and q are the same potential only the pairs with
  // j <= i, and with the doubling rule of AddPotentialPairMatrix. Zero values are added.
  virtual void AddPotentialPairSymmetric(const VX_PotentialRef& p, const VX_PotentialRef& q,
                                         const T& factor);

  // Block and distributed matrices: the block (i, j), null when not stored; the block
  // matrix of domain d held by this process.
  virtual VX_Matrix<T>* GetBlock(int i, int j);
  virtual VX_BlockSymmetricMatrix<T>* GetDomainMatrix(int d);
  virtual const VX_BlockSymmetricMatrix<T>* GetDomainMatrix(int d) const;
  // Whether the two triangles are stored with different values.
  virtual bool IsAsymmetric() const;
  // Number of value slots the matrix allocated itself.
  virtual uint64_t GetCapacity() const;
  // Scales the blocks with the factors a block scaler already holds.
  virtual void ApplyScaling(VX_MatrixScaler<T>& scaler);
  // A <- D A D, computing the factors into the scaler's factor array; Unscale divides
  // the rows from fromRow on by the same factors.
  virtual void ScaleSymmetric(VX_MatrixScaler<T>& scaler);
  virtual void Unscale(VX_MatrixScaler<T>& scaler, int fromRow);
  // Overwrites the stored entry (i, j).
  virtual void SetValue(int i, int j, const T& v);
  // Permuted copies; perm holds the 1-based new number of each unknown. CopyPermutedTo
  // writes every stored (i, j) to dest at (perm[i] - 1, perm[j] - 1); CopyPermutedFrom
  // gives every stored (i, j) the value of src at (perm[i] - 1, perm[j] - 1).
  virtual void CopyPermutedTo(VX_Matrix<T>& dest, const int* perm) const;
  virtual void CopyPermutedFrom(const VX_Matrix<T>& src, const int* perm);
  // Copies the first count values of src.GetValues().
  virtual void CopyValuesFrom(const VX_Matrix<T>& src, int count);

  // Distributed matrices: their put/gets, accumulated state, number of domains, domain
  // profile, the interface exchange (collective), block copies, and their flag.
  virtual VX_PutGets<T>* GetPutGets();
  virtual bool Accumulated() const;
  virtual int NumDomains() const;
  virtual VX_DomainSymmetricMatrixProfile* GetDomainProfile();
  virtual void Accumulate();
  // Block matrices: the listed coupling blocks take the values of source's blocks.
  virtual void CopyCouplingBlocks(const VX_Matrix<T>& source, const VX_PutGets<T>& list);
  virtual void CopyOwnDomainFrom(const VX_Matrix<T>& source, const VX_PutGets<T>& list);
  // Domain matrices: the `modified` mark of a matrix whose stored linear part must be
  // read back before its next use (set and cleared by the analyses only).
  virtual void SetFlag(bool flag);
  virtual bool GetFlag() const;
  // Adds factor v into row `row` of block row blockRow, block by block.
  virtual void AddToBlockRow(int blockRow, int row, const VX_BlockVector<T>& v, const T& factor);
  // Adds factor v into row `row`; v's indices must be columns of the row, in their order.
  virtual void AddToRow(int row, const VX_SparseVector<T>& v, const T& factor);

  // Binary values in the machine's byte order (the file must be open).
  virtual void Write(VX_BinaryFile& f) const;
  virtual bool Read(VX_BinaryFile& f, int count);
  virtual void ReadAndAdd(VX_BinaryFile& f, const T& factor);
  // Readable listing to an open text file.
  virtual void Print(VX_TextFile& f) const;
  // Distributed matrices: the values of another matrix of the same kind.
  virtual void Assign(const VX_Matrix<T>* source);

  // The pattern; not owned by the matrix.
  virtual void SetProfile(VX_MatrixProfile* p);
  virtual int GetNumRows() const = 0;
  // Number of stored values.
  virtual uint64_t GetSize() const = 0;
  virtual VX_MatrixProfile* GetProfile() const;
  // The value arrays (owned by the matrix): the array the products work on, the upper
  // triangle of matrices that store both, and the array assembly adds to.
  virtual T* GetValues();
  virtual const T* GetValues() const;
  virtual T* GetUpperValues();
  virtual const T* GetUpperValues() const;
  virtual T* GetData();
  virtual const T* GetData() const;
  // A reference to entry (i, j); no class supports it, so operator() fails wherever it
  // is not replaced.
  virtual T& Entry(int i, int j);
  // Value of entry (i, j).
  virtual T Value(int i, int j) const;

 protected:
  VX_Matrix() = default;
  VX_Matrix(const VX_Matrix&) = default;
  VX_Matrix& operator=(const VX_Matrix&) = default;
};

// Marks square matrices; reached as a virtual base of the interface.
template <class T>
class VX_SquareMatrix : public virtual VX_Matrix<T> {};

// Marks matrices that store one triangle of a symmetric matrix.
template <class T>
class VX_SymmetricMatrix : public VX_SquareMatrix<T> {};

extern template class VX_Matrix<double>;
extern template class VX_Matrix<std::complex<double>>;
