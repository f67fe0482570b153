/*
 * Holds a distributed symmetric matrix as a table with one slot per domain, of which only this
 * process's slot is filled. The values start as the domain's own contributions; Accumulate
 * exchanges the shared blocks so that they carry the full sums, and the accumulated flag records
 * which state holds. Multiply needs the contributions, while a factorisation of the own domain may
 * need the sums. InterfaceCopy therefore saves the shared blocks before Accumulate, and
 * CopyInterfaceBlocks puts them back afterwards.
 */
#include "domain/VX_DomainSymmetricMatrices.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"

template <class T>
VX_DomainSymmetricMatrices<T>::VX_DomainSymmetricMatrices(VX_DomainSymmetricMatrixProfile* profile)
    : profile(profile), numDomains(profile->NumDomains()) {
  domainMatrices.resize(static_cast<size_t>(numDomains));
  if (VX_BlockSymmetricMatrixProfile* own = profile->OwnProfile()) {
    domainMatrices[static_cast<size_t>(process_rank)] =
        std::make_unique<VX_BlockSymmetricMatrix<T>>(own);
  }
}

// Leaves every slot null; InterfaceCopy uses it to build a table that it then fills with a matrix
// holding just the shared blocks.
template <class T>
VX_DomainSymmetricMatrices<T>::VX_DomainSymmetricMatrices(int domains, Empty)
    : numDomains(domains), modified(false) {
  domainMatrices.resize(static_cast<size_t>(numDomains));
}

template <class T>
VX_DomainSymmetricMatrices<T>::~VX_DomainSymmetricMatrices() = default;

// Null both for a rank outside the domain table and for a domain without a block profile, so
// callers test the result before they use it.
template <class T>
VX_BlockSymmetricMatrix<T>* VX_DomainSymmetricMatrices<T>::Own() const {
  if (process_rank < 0 || process_rank >= numDomains) return nullptr;
  return domainMatrices[static_cast<size_t>(process_rank)].get();
}

template <class T>
void VX_DomainSymmetricMatrices<T>::SetOwnMatrix(std::unique_ptr<VX_BlockSymmetricMatrix<T>> m) {
  if (process_rank < 0 || process_rank >= numDomains) return;
  domainMatrices[static_cast<size_t>(process_rank)] = std::move(m);
}

template <class T>
VX_BlockSymmetricMatrix<T>* VX_DomainSymmetricMatrices<T>::GetDomainMatrix(int d) {
  if (d < 0 || static_cast<size_t>(d) >= domainMatrices.size()) return nullptr;
  return domainMatrices[static_cast<size_t>(d)].get();
}

template <class T>
const VX_BlockSymmetricMatrix<T>* VX_DomainSymmetricMatrices<T>::GetDomainMatrix(int d) const {
  // The cast is harmless because the other overload only reads the table.
  return const_cast<VX_DomainSymmetricMatrices*>(this)->GetDomainMatrix(d);
}

// Finds the position in the block profile of the block that g exchanges, or -1 when its row or
// column is out of range or the pattern has no such block. The own matrix must exist, as it is
// used without a test.
template <class T>
int VX_DomainSymmetricMatrices<T>::InterfaceBlock(const VX_PutGet<T>& g) const {
  const VX_BlockSymmetricMatrix<T>* own = Own();
  VX_BlockMatrixProfile* blocks = own->GetBlockProfile();
  const int r = g.Profile().RowBlockNo();
  const int c = g.Profile().ColumnBlockNo();
  const int n = blocks->GetNumBlockRows();
  if (r < 0 || c < 0 || r >= n || c >= n) return -1;
  const int k = blocks->Address(r, c, true);
  return blocks->GetBlockProfile(k) ? k : -1;
}

template <class T>
std::unique_ptr<VX_DomainSymmetricMatrices<T>> VX_DomainSymmetricMatrices<T>::InterfaceCopy(
    const VX_DomainSymmetricMatrices& A) {
  // After Accumulate the separate contributions are gone from the shared blocks, so a copy taken
  // then could not restore them.
  VX_CHECK_MSG(!A.Accumulated(), "!src->Accumulated()");
  std::unique_ptr<VX_DomainSymmetricMatrices> copy(
      new VX_DomainSymmetricMatrices(A.numDomains, Empty{}));
  const VX_BlockSymmetricMatrix<T>* own = A.Own();
  if (!own) return copy;
  // The copy uses the same block profile as the original, so a block has the same position k in
  // both, which CopyInterfaceBlocks relies on.
  auto blocks = std::make_unique<VX_BlockSymmetricMatrix<T>>(
      own->GetBlockProfile(), typename VX_BlockSymmetricMatrix<T>::WithoutBlocks{});
  if (A.putGets) {
    for (int g = 0; g < A.putGets->Count(); ++g) {
      const VX_PutGet<T>* putGet = (*A.putGets)[g];
      if (!putGet) continue;
      const int k = A.InterfaceBlock(*putGet);
      // Several entries may name the same block; the test for an existing block copies it just
      // once.
      if (k >= 0 && !blocks->SparseBlock(k)) blocks->CopyBlock(*own, k);
    }
  }
  copy->domainMatrices[static_cast<size_t>(process_rank)] = std::move(blocks);
  return copy;
}

// Each process multiplies its own contributions by the full x, so y receives partial sums on
// shared rows. With factor 1, if two domains hold 2 and 3 of a shared diagonal entry and x is 4
// there, they yield 8 and 12, which add up to 20. An accumulated matrix would hold 5 in both and
// give 40.
template <class T>
void VX_DomainSymmetricMatrices<T>::Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                             const T& factor) const {
  VX_CHECK(!Accumulated());
  // Partial sums may be added only to partial sums; in an accumulated y the old part would be
  // counted again when the domains are summed.
  VX_CHECK_MSG(!add || !y.Accumulated(), "!add || !Result->Accumulated()");
  VX_CHECK_MSG(x.Accumulated(), "X->Accumulated()");
  if (const VX_BlockSymmetricMatrix<T>* own = Own()) {
    const VX_BlockVector<T>* xOwn = x.GetDomainVector(process_rank);
    VX_BlockVector<T>* yOwn = y.GetDomainVector(process_rank);
    VX_CHECK(xOwn && yOwn);
    if (!add) yOwn->Zero();
    own->MultiplyAll(*xOwn, *yOwn, factor);
  }
  y.SetAccumulated(false);
}

template <class T>
void VX_DomainSymmetricMatrices<T>::Accumulate() {
  // A second exchange would add the neighbours' shares again to blocks that already hold the sums.
  VX_CHECK(!accumulated);
  if (putGets) {
    VX_BlockSymmetricMatrix<T>* own = Own();
    for (int g = 0; g < putGets->Count(); ++g) {
      VX_PutGet<T>* putGet = (*putGets)[g];
      if (!putGet) continue;
      // A process without a domain matrix shares nothing, so it has no send-receive
      // to take part in.
      if (!own) {
        VX_CHECK(putGet->Neighbours().empty());
        continue;
      }
      putGet->Exchange(*own);
    }
  }
  accumulated = true;
}

template <class T>
void VX_DomainSymmetricMatrices<T>::CopyInterfaceBlocks(const VX_DomainSymmetricMatrices& source,
                                                        const VX_PutGets<T>* list) {
  // Cleared before the early return, because a matrix with nothing to copy back also has to count
  // as not accumulated for the next Multiply.
  accumulated = false;
  VX_BlockSymmetricMatrix<T>* own = Own();
  if (numDomains == 1 || !own || !list) return;
  const VX_BlockSymmetricMatrix<T>* from = source.Own();
  // Blocks are matched by position alone, so both matrices must use the very same profile object.
  VX_CHECK(from && from->GetBlockProfile() == own->GetBlockProfile());
  for (int g = 0; g < list->Count(); ++g) {
    const VX_PutGet<T>* putGet = (*list)[g];
    if (!putGet) continue;
    const int k = InterfaceBlock(*putGet);
    if (k >= 0) own->CopyBlockValues(*from, k);
  }
}

template <class T>
void VX_DomainSymmetricMatrices<T>::CopyOwnDomainFrom(const VX_Matrix<T>& source,
                                                      const VX_PutGets<T>& list) {
  const auto* src = dynamic_cast<const VX_DomainSymmetricMatrices*>(&source);
  VX_CHECK(src);
  CopyInterfaceBlocks(*src, &list);
}

template <class T>
void VX_DomainSymmetricMatrices<T>::RecordMismatch(const VX_BinaryFile& file) const {
  stop_runf(1, StopLog::errors,
            "*** The domain matrix record in file %s does not fit the matrix of domain %d\n",
            file.Name().c_str(), process_rank);
}

// Reads the flag that Write puts before the values and requires it to agree with the own matrix. A
// true result thus means that Own() is not null, which Read and ReadAndAdd depend on.
template <class T>
bool VX_DomainSymmetricMatrices<T>::ReadPresence(VX_BinaryFile& file) const {
  int32_t present = 0;
  if (std::fread(&present, sizeof present, 1, file.Stream()) != 1) RecordMismatch(file);
  if ((present != 0) != (Own() != nullptr)) RecordMismatch(file);
  return present != 0;
}

template <class T>
void VX_DomainSymmetricMatrices<T>::Write(VX_BinaryFile& file) const {
  if (process_rank < 0 || process_rank >= numDomains) return;
  const VX_BlockSymmetricMatrix<T>* own = Own();
  // A domain without a matrix still writes its 0, since the readers expect a flag from each rank
  // inside the table.
  file.WriteInt(own ? 1 : 0);
  if (own) own->Write(file);
}

template <class T>
void VX_DomainSymmetricMatrices<T>::Read(VX_BinaryFile& file) {
  if (process_rank < 0 || process_rank >= numDomains) return;
  VX_CHECK(file.Stream());
  if (ReadPresence(file) && !Own()->Read(file, 0)) RecordMismatch(file);
  accumulated = false;
}

template <class T>
void VX_DomainSymmetricMatrices<T>::ReadAndAdd(VX_BinaryFile& file, const T& factor) {
  if (process_rank < 0 || process_rank >= numDomains) return;
  VX_CHECK(file.Stream());
  // Unlike Read, this leaves the accumulated flag alone, so the record's values should be in the
  // same state as the matrix they are added to.
  if (ReadPresence(file)) Own()->ReadAndAdd(file, factor);
}

template <class T>
void VX_DomainSymmetricMatrices<T>::Print(VX_TextFile& file) const {
  FILE* stream = file.Stream();
  VX_CHECK(stream);
  std::fputs("VX_DomainSymmetricMatrices \n", stream);
  if (const VX_BlockSymmetricMatrix<T>* own = Own()) {
    std::fprintf(stream, "  domain %d\n", process_rank);
    own->Print(file);
  }
}

template <class T>
void VX_DomainSymmetricMatrices<T>::Assign(const VX_Matrix<T>* source) {
  const auto* src = dynamic_cast<const VX_DomainSymmetricMatrices*>(source);
  VX_CHECK(src);
  VX_BlockSymmetricMatrix<T>* own = Own();
  if (!own) return;
  const VX_BlockSymmetricMatrix<T>* from = src->Own();
  // A source without an own matrix counts as zero here, so old values do not survive.
  if (!from) {
    own->Zero(0);
    return;
  }
  VX_CHECK(from->GetBlockProfile() == own->GetBlockProfile());
  const int blocks = static_cast<int>(own->GetBlockProfile()->NumEntries());
  for (int k = 0; k < blocks; ++k) {
    // Blocks that this matrix does not hold, as in an interface copy, are passed over and not
    // created.
    if (own->SparseBlock(k)) own->CopyBlockValues(*from, k);
  }
}

template <class T>
int VX_DomainSymmetricMatrices<T>::GetNumRows() const {
  const VX_BlockSymmetricMatrix<T>* own = Own();
  // The sum is taken over the processes, so each must make this call, and one without a matrix
  // adds 0.
  return global_sum(own ? own->GetNumRows() : 0);
}

template <class T>
uint64_t VX_DomainSymmetricMatrices<T>::GetSize() const {
  VX_UNSUPPORTED();
}

template class VX_DomainSymmetricMatrices<double>;
template class VX_DomainSymmetricMatrices<std::complex<double>>;
