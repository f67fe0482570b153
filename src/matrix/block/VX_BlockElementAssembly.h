#pragma once

#include <memory>
#include <vector>

#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/vector/VX_PotentialRecords.h"

// Adds symmetric element matrices, given over the potentials of the element's items
// (edges, nodes), into the lower triangle of a block symmetric matrix. It adds exactly
// what AddPotentialPairSymmetric(p_i, p_j, s_i s_j M(i, j)) adds for every item i whose
// potential has variables and every j <= i, in the same order, so every stored value
// receives the same terms in the same order and the result is the same to the bit.
//
// The work per entry is what assembly cannot avoid: each variable's block row and
// row within it are found once per element, and the stored positions of all the
// element's entries in one row by a single merge of that row with the element's
// variables sorted by position, over the raw profile and value arrays; the additions
// then go straight to those positions. No virtual call and no allocation happens per
// element or per entry (the scratch grows only when an element has more variables than
// any element before it).
//
// The matrix is borrowed and its block profile must not change while the assembly
// lives. An entry that lies outside the stored blocks, or a pair that a block's
// profile lacks, stops the job with the location error of the matrix's own Add.
class VX_BlockElementAssembly {
 public:
  explicit VX_BlockElementAssembly(VX_BlockSymmetricMatrix<double>& matrix);
  VX_BlockElementAssembly(const VX_BlockElementAssembly&) = delete;
  VX_BlockElementAssembly& operator=(const VX_BlockElementAssembly&) = delete;

  // n items with their potentials and signs (+1 or -1), and the element matrix M as
  // its packed lower triangle: M(i, j), j <= i, at i (i + 1) / 2 + j.
  void AddSymmetric(int n, const VX_PotentialRef* potentials, const double* signs,
                    const double* packed);
  // Asks the memory for the rows that AddSymmetric of these n items will read, and
  // changes nothing: called before the element matrix is formed, the rows arrive while
  // it is.
  void Prefetch(int n, const VX_PotentialRef* potentials) const;

 private:
  // The raw arrays of one stored block.
  struct Block {
    const unsigned long long* rowHeads = nullptr;
    const unsigned int* columns = nullptr;
    double* values = nullptr;
    VX_MatrixProfile* profile = nullptr;
    int rows = 0;  // the profile's
  };
  // One variable of the current element with its place in the matrix.
  struct Place {
    const VARIABLE* variable;
    int blockRow;        // -1 outside every block row
    int row;             // within its block row
    int position;        // the variable's
    double coefficient;  // the variable's
  };

  // Adds v at global (i, j), i >= j, of variables a and b, searching the row; the
  // way of pairs the profile lacks, which reports them.
  void AddAt(const Place& a, const Place& b, double v);
  // targets[a * count + b] (and [b * count + a]): the stored value of the pair of
  // places a and b, null when the pattern lacks it.
  void LocatePairs(int count);
  // The additions of AddSymmetric when every item has exactly one variable, place i
  // that of item i, after LocatePairs.
  void AddOneVariableEach(int n, const double* signs, const double* packed);
  // Adds scaled x pb's coefficient (doubled for two variables of one position) at the
  // located value stored, or through AddAt where the pattern lacks the pair.
  void AddPair(const Place& pa, const Place& pb, double scaled, double* stored);
  int BlockRowOf(int position) const;
  // Prefetches the first lines of the columns and values of the row in its block row's
  // diagonal block (nothing for blockRow -1 or a row the block lacks).
  void PrefetchRow(int blockRow, int row) const;
  [[noreturn]] void LocationError(const Place& a, const Place& b) const;

  int blockRows;
  const unsigned int* shift;
  // Stored block (i, j), j <= i, at i (i + 1) / 2 + j; null pointers when not stored.
  std::vector<Block> blocks;
  // The current element's variables, item by item; first[i] is the first of item i.
  std::vector<Place> places;
  std::vector<int> first;
  // The places in ascending position, each with what the merges read of it; the
  // order of the last element, of sortedCount places, is where the next sort starts.
  struct Sorted {
    int position;
    int blockRow;
    int row;
    int place;
  };
  std::vector<Sorted> sorted;
  int sortedCount = 0;
  // The stored value of every pair of places.
  std::vector<double*> targets;
};
