#pragma once

#include <memory>

#include "basic/VX_Array.h"

// The values of one result, buffered entity by entity for the formats that write a
// result component by component: every value call of a result appends one record
// {id, values}, and the flush reads the records back in the order they came. A store
// never merges or sorts.
class VX_DataStoreBase {
 public:
  // The largest number of values per record; the current result with its V column
  // carries six values per node.
  static constexpr int maxComponents = 6;

  virtual ~VX_DataStoreBase() = default;

  // A new empty store of `components` values per record (owned by the caller); null
  // for 0. A count outside 0 .. maxComponents fails the consistency check: no result
  // of the system has more values per entity.
  static std::unique_ptr<VX_DataStoreBase> Create(int components);

  // Appends {id, values[0 .. NumComponents()-1]}; exactly NumComponents() values are
  // copied.
  virtual void Append(int id, const double* values) = 0;
  virtual int Count() const = 0;
  virtual int NumComponents() const = 0;
  // For 0 <= index < Count(): the record's id (also returned) and its first value.
  virtual int Get(int index, int* id, const double** values) const = 0;
};

template <int N>
class VX_DataStore : public VX_DataStoreBase {
 public:
  struct Data {
    int id;
    double value[N];
  };

  // The values are copied before the array grows, so they may be those of a record of
  // this store.
  void Append(int id, const double* values) override {
    Data record;
    record.id = id;
    for (int k = 0; k < N; ++k) record.value[k] = values[k];
    records.Append(record);
  }
  int Count() const override { return records.Count(); }
  int NumComponents() const override { return N; }
  int Get(int index, int* id, const double** values) const override {
    const Data& record = records[index];
    *id = record.id;
    *values = record.value;
    return record.id;
  }

 private:
  VX_SimpleArray<Data> records;
};

extern template class VX_DataStore<1>;
extern template class VX_DataStore<2>;
extern template class VX_DataStore<3>;
extern template class VX_DataStore<4>;
extern template class VX_DataStore<5>;
extern template class VX_DataStore<6>;
