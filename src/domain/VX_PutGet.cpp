/*
 * Moves signed interface values between the own domain's block and one buffer pair per neighbour.
 * The constructor turns the profile's index lists into entries, then derives the neighbour list
 * and the MPI transfers from them. The vector and matrix classes only locate their block and hand
 * its raw values to the shared gather and scatter-add of the base. An exchange has to run in the
 * order gather, send-receive, add, because the buffers are the only link between the steps.
 */
#include "domain/VX_PutGet.h"

#include <type_traits>

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"

static_assert(sizeof(std::complex<double>) == 16, "a complex value travels as a 16-byte record");

template <class T>
VX_PutGet<T>::VX_PutGet(const VX_BlockPutGetProfile& profile)
    : numDomains(profile.NumDomains()), profile(&profile),
      entries(static_cast<size_t>(numDomains)) {
  // The rank doubles as the domain number. A process whose rank is no domain gets no entries, so
  // its neighbour and transfer lists stay empty and its gather and add loops do nothing.
  const int own = process_rank;
  if (own >= 0 && own < numDomains) {
    const VX_BlockPutGetProfile::IndexLists& lists = profile.GetLists(own);
    for (int k = 0; k < lists.Count(); ++k) {
      const VX_PutGetIndices<SIGNED_INDEX>* list = lists[k];
      if (!list) continue;
      // One list per neighbour: a second list for the same neighbour would have no
      // message of its own to travel in.
      VX_CHECK(list->toDomain >= 0 && list->toDomain < numDomains);
      VX_CHECK(!entries[static_cast<size_t>(list->toDomain)]);
      auto entry = std::make_unique<PUT_GET_ENTRY<T>>();
      entry->indices = list;
      entry->sendBuffer.SetCount(list->Count());
      entry->receiveBuffer.SetCount(list->Count());
      // Negative indices are refused here and the largest one is kept, so a single comparison per
      // exchange covers the whole list.
      for (int i = 0; i < list->Count(); ++i) {
        VX_CHECK((*list)[i].index >= 0);
        if ((*list)[i].index > entry->maxIndex) entry->maxIndex = (*list)[i].index;
      }
      entries[static_cast<size_t>(list->toDomain)] = std::move(entry);
    }
  }
  // This second pass runs by domain number, not by list order, which makes the neighbours
  // ascending. The transfers keep raw pointers into the buffers, so it must follow their sizing,
  // and the buffers must not be resized later.
  for (int j = 0; j < numDomains; ++j) {
    PUT_GET_ENTRY<T>* entry = entries[static_cast<size_t>(j)].get();
    if (!entry) continue;
    neighbours.push_back(j);
    transfers.push_back({entry->sendBuffer.Array(), entry->receiveBuffer.Array(),
                         entry->sendBuffer.Count(), j});
  }
}

template <class T>
VX_PutGet<T>::~VX_PutGet() = default;

template <class T>
void VX_PutGet<T>::Exchange(VX_BlockMatrix<T>&) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_PutGet<T>::Exchange(VX_BlockVector<T>&) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_PutGet<T>::Put(const VX_BlockMatrix<T>&) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_PutGet<T>::Put(const VX_BlockVector<T>&) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_PutGet<T>::Add(VX_BlockMatrix<T>&) {
  VX_UNSUPPORTED();
}
template <class T>
void VX_PutGet<T>::Add(VX_BlockVector<T>&) {
  VX_UNSUPPORTED();
}

// Entry k of the list fills position k of the send buffer. With entries (index 4, positive) and
// (index 2, not positive) and values[4] = 1.5, values[2] = 3, the buffer becomes 1.5, -3. The
// block is only read, so an unknown shared with several neighbours goes to each of them with the
// same magnitude.
template <class T>
void VX_PutGet<T>::PutValues(const T* values, int length) {
  for (int j : neighbours) {
    PUT_GET_ENTRY<T>& entry = *entries[static_cast<size_t>(j)];
    // An empty list has maxIndex -1 and passes even for a block of length 0.
    VX_CHECK(entry.maxIndex < length);
    const SIGNED_INDEX* indices = entry.indices->Array();
    T* send = entry.sendBuffer.Array();
    const int n = entry.sendBuffer.Count();
    for (int k = 0; k < n; ++k) {
      const T value = values[indices[k].index];
      send[k] = indices[k].positive ? value : -value;
    }
  }
}

// Adds onto the own contribution, which must still be in the block. If three domains hold 1, 2 and
// 4 for a shared unknown, all with positive entries, the first computes 1 + 2 + 4 = 7. Exchanging
// an already accumulated block would count the shares again.
template <class T>
void VX_PutGet<T>::AddValues(T* values, int length) {
  for (int j : neighbours) {
    PUT_GET_ENTRY<T>& entry = *entries[static_cast<size_t>(j)];
    VX_CHECK(entry.maxIndex < length);
    const SIGNED_INDEX* indices = entry.indices->Array();
    const T* received = entry.receiveBuffer.Array();
    const int n = entry.receiveBuffer.Count();
    for (int k = 0; k < n; ++k) {
      T& value = values[indices[k].index];
      if (indices[k].positive) {
        value += received[k];
      } else {
        value -= received[k];
      }
    }
  }
}

// Uses the buffers as they stand, so the gather must have run before. Doubles have their own call;
// complex values go as records of sizeof(T) bytes, with the transfer's count still in values.
template <class T>
void VX_PutGet<T>::SendReceive() {
  const int n = static_cast<int>(transfers.size());
  if constexpr (std::is_same<T, double>::value) {
    mpi_sendrecv_doubles(transfers.data(), n, 0);
  } else {
    mpi_sendrecv_records(transfers.data(), n, static_cast<int>(sizeof(T)), 0);
  }
}

namespace {

// Block b of a block vector, which must be present.
template <class V>
auto vector_block(V& vector, int b) {
  // The range is checked before the lookup, so a wrong block number stops here.
  VX_CHECK(b >= 0 && b < vector.NumBlocks());
  auto* block = vector.GetBlock(b);
  VX_CHECK(block);
  return block;
}

// The stored block (row, column) of a block matrix.
template <class M>
auto matrix_block(M& matrix, int row, int column) {
  auto* block = matrix.GetBlock(row, column);
  VX_CHECK(block);
  return block;
}

}  // namespace

template <class T>
void VX_VectorPutGet<T>::Put(const VX_BlockVector<T>& vector) {
  const VX_Vector<T>* block = vector_block(vector, this->Profile().RowBlockNo());
  this->PutValues(block->GetData(), block->GetDimension());
}

template <class T>
void VX_VectorPutGet<T>::Add(VX_BlockVector<T>& vector) {
  VX_Vector<T>* block = vector_block(vector, this->Profile().RowBlockNo());
  this->AddValues(block->GetData(), block->GetDimension());
}

// Put has to finish before Add changes the block; otherwise a neighbour would receive sums instead
// of this domain's own share.
template <class T>
void VX_VectorPutGet<T>::Exchange(VX_BlockVector<T>& vector) {
  StopWatch* watch = start_watch_at(watch_put_add);
  Put(vector);
  stop_watch(watch);
  StopWatch* sendrecv = start_watch_at(watch_sendrecv);
  this->SendReceive();
  stop_watch(sendrecv);
  watch = start_watch_at(watch_put_add);
  Add(vector);
  stop_watch(watch);
}

// The length passed on is the number of stored values, so the list indices of a matrix profile are
// positions in the block's value array, not row or column numbers.
template <class T>
void VX_MatrixPutGet<T>::Put(const VX_BlockMatrix<T>& matrix) {
  const VX_Matrix<T>* block = matrix_block(matrix, this->Profile().RowBlockNo(), this->Profile().ColumnBlockNo());
  this->PutValues(block->GetValues(), static_cast<int>(block->GetSize()));
}

template <class T>
void VX_MatrixPutGet<T>::Add(VX_BlockMatrix<T>& matrix) {
  VX_Matrix<T>* block = matrix_block(matrix, this->Profile().RowBlockNo(), this->Profile().ColumnBlockNo());
  this->AddValues(block->GetValues(), static_cast<int>(block->GetSize()));
}

template <class T>
void VX_MatrixPutGet<T>::Exchange(VX_BlockMatrix<T>& matrix) {
  Put(matrix);
  this->SendReceive();
  Add(matrix);
}

// Null profiles are skipped, so positions can shift: profiles A, null, B give put/gets at 0 and 1.
template <class T>
VX_PutGets<T>::VX_PutGets(const VX_VectorPutGetProfiles& profiles) {
  this->Reserve(profiles.Count());
  for (int k = 0; k < profiles.Count(); ++k) {
    if (profiles[k]) this->Append(new VX_VectorPutGet<T>(*profiles[k]));
  }
}

template <class T>
VX_PutGets<T>::VX_PutGets(const VX_MatrixPutGetProfiles& profiles) {
  this->Reserve(profiles.Count());
  for (int k = 0; k < profiles.Count(); ++k) {
    if (profiles[k]) this->Append(new VX_MatrixPutGet<T>(*profiles[k]));
  }
}

template <class T>
void VX_PutGets<T>::Print(VX_TextFile* file) const {
  for (int k = 0; k < this->Count(); ++k) {
    if ((*this)[k]) (*this)[k]->Profile().Print(file);
  }
}

// The member definitions live in this source file, so these instantiations have to match the
// extern declarations in the header. A further value type needs a line in both places.
template class VX_PutGet<double>;
template class VX_PutGet<std::complex<double>>;
template class VX_VectorPutGet<double>;
template class VX_VectorPutGet<std::complex<double>>;
template class VX_MatrixPutGet<double>;
template class VX_MatrixPutGet<std::complex<double>>;
template class VX_PutGets<double>;
template class VX_PutGets<std::complex<double>>;
