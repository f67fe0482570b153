#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_PutGet.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/vector/VX_Matrix.h"

// The distributed system matrix: one block symmetric matrix per domain, of which only
// this process's domain (its rank) is held, laid out by the own block profile of the
// domain profile. The global matrix is the sum of the domain matrices over the shared
// interface unknowns.
//
// Element matrices go into the own block matrix (GetDomainMatrix), so after assembly
// the matrix is distributed: a shared value holds only this domain's contributions. In
// that state Multiply needs no communication (an accumulated factor gives a
// distributed product). Accumulate sums the shared values over the sharing domains
// through the matrix put/gets, once: it refuses a matrix that is already accumulated.
// The solve of the additive-Schwarz preconditioner saves the distributed interface
// blocks in an interface copy, accumulates and factorises, and puts them back with
// CopyInterfaceBlocks, which leaves the matrix distributed again.
//
// The profile and the put/gets are borrowed (the put/gets belong to the domain
// equation that takes the matrix); the matrix owns its own block matrix. Collective:
// GetNumRows (a global sum) and Accumulate (neighbour exchanges); every process calls
// them in the same order. Everything else is local. Element-level operations of the
// matrix interface are not supported on the distributed form (check "false").
template <class T>
class VX_DomainSymmetricMatrices : public VX_SquareMatrix<T> {
 public:
  using VX_Matrix<T>::Read;

  // Distributed, zero values, flagged modified, no put/gets; the own block matrix
  // exists when the profile holds the own block profile.
  explicit VX_DomainSymmetricMatrices(VX_DomainSymmetricMatrixProfile* profile);
  ~VX_DomainSymmetricMatrices() override;
  VX_DomainSymmetricMatrices(const VX_DomainSymmetricMatrices&) = delete;
  VX_DomainSymmetricMatrices& operator=(const VX_DomainSymmetricMatrices&) = delete;

  // The interface copy of a distributed matrix A ("!src->Accumulated()"): the same
  // number of domains and the own block matrix's layout, holding copies of just the
  // blocks that A's put/gets exchange (a block pair the block profile lacks stops the
  // job with the profile's location error). It has no profile and no put/gets; it
  // serves only as the source of A's CopyInterfaceBlocks and of the scaler's
  // ApplyScaling.
  static std::unique_ptr<VX_DomainSymmetricMatrices> InterfaceCopy(
      const VX_DomainSymmetricMatrices& A);

  // y = factor A x, or y += factor A x with add, on the own domain. The matrix must be
  // distributed, x accumulated, and with add y distributed; y leaves distributed.
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;

  // Replaces the own block matrix by another kind over the same block profile (the
  // sliding matrix of a stator/rotor run); nothing on a process without a domain.
  void SetOwnMatrix(std::unique_ptr<VX_BlockSymmetricMatrix<T>> matrix);
  // Null for a domain outside the table (the own domain of a process without one).
  VX_BlockSymmetricMatrix<T>* GetDomainMatrix(int d) override;
  const VX_BlockSymmetricMatrix<T>* GetDomainMatrix(int d) const override;
  VX_PutGets<T>* GetPutGets() override { return putGets; }
  bool Accumulated() const override { return accumulated; }
  int NumDomains() const override { return numDomains; }
  VX_DomainSymmetricMatrixProfile* GetDomainProfile() override { return profile; }
  // Sums the shared values over the sharing domains (put/gets in list order), then
  // marks the matrix accumulated. The matrix must be distributed ("!accumulated"): a
  // second exchange would add the neighbours' contributions once more.
  void Accumulate() override;
  // Marks the matrix distributed and, with more than one domain and an own block
  // matrix, gives every block named by a put/get of the list the values of the same
  // block of source's own block matrix (a pair the block profile lacks stops the job
  // with its location error). source is normally this matrix's interface copy.
  void CopyInterfaceBlocks(const VX_DomainSymmetricMatrices& source, const VX_PutGets<T>* list);
  // The matrix interface's form of CopyInterfaceBlocks; source must be a domain
  // symmetric matrix of this type ("src").
  void CopyOwnDomainFrom(const VX_Matrix<T>& source, const VX_PutGets<T>& list) override;
  // The analyses' mark of a matrix whose stored linear part must be read back.
  void SetFlag(bool flag) override { modified = flag; }
  bool GetFlag() const override { return modified; }
  bool Modified() const { return modified; }
  // The put/gets through which the matrix accumulates (not owned; null for none).
  void SetPutGets(VX_PutGets<T>* list) { putGets = list; }

  // int32 present (1 with an own block matrix, else 0), then the own block matrix's
  // record. Each process writes its own file.
  void Write(VX_BinaryFile& file) const override;
  // Reads a record written by Write for this domain; the matrix is then distributed
  // (records hold distributed values). A record that does not fit this matrix (presence differs
  // from the own block matrix, or the file ends inside the record) stops the job with a message
  // naming the file.
  void Read(VX_BinaryFile& file);
  // Adds factor times the record's values to the own block matrix; a record with
  // present 0 reads nothing more. A record that does not fit stops the job as Read.
  void ReadAndAdd(VX_BinaryFile& file, const T& factor) override;
  // "VX_DomainSymmetricMatrices \n", then "  domain d\n" and the own block matrix.
  void Print(VX_TextFile& file) const override;
  // The values of source, a domain symmetric matrix of this type ("src") on the same
  // own block layout; a source without an own block matrix gives zero values.
  void Assign(const VX_Matrix<T>* source) override;
  // The own block matrix's rows summed over the processes (a shared row counts once
  // per domain). Collective.
  int GetNumRows() const override;
  uint64_t GetSize() const override;

 private:
  struct Empty {};
  VX_DomainSymmetricMatrices(int numDomains, Empty);
  // The own block matrix, or null (also when the rank has no domain here).
  VX_BlockSymmetricMatrix<T>* Own() const;
  // Position of the block that put/get g names in the own block profile, or -1 when
  // it lies outside the block rows or has no storage profile.
  int InterfaceBlock(const VX_PutGet<T>& g) const;
  // Stops the job: the record in the file does not fit this matrix.
  [[noreturn]] void RecordMismatch(const VX_BinaryFile& file) const;
  // Reads the int32 presence flag and checks it against the own block matrix.
  bool ReadPresence(VX_BinaryFile& file) const;

  VX_DomainSymmetricMatrixProfile* profile = nullptr;
  std::vector<std::unique_ptr<VX_BlockSymmetricMatrix<T>>> domainMatrices;
  VX_PutGets<T>* putGets = nullptr;
  int numDomains = 0;
  bool accumulated = false;
  bool modified = true;
};

extern template class VX_DomainSymmetricMatrices<double>;
extern template class VX_DomainSymmetricMatrices<std::complex<double>>;
