/*
 * Keeps potentials as index ranges into one shared VARIABLE array and edits them by appending. A
 * potential that grows gets a fresh range at the end of the array, and its old range becomes a
 * hole, so its index stays the same while its variables move. Pointers into the VARIABLE array
 * therefore have to be fetched again after any call that can append. Holes and abandoned
 * potentials pile up until Compact, which relies on the derived kind's RenumberPotentials to learn
 * which potentials are still held. New unknowns are drawn from numVariables, and NumberVariables
 * closes gaps in the numbering.
 */
#include "potential/VX_Potentials.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_HeapVector.h"
#include "io/VX_File.h"
#include "potential/VX_UnknownValues.h"

namespace {

// Largest variable count a POTENTIAL record can hold.
constexpr int max_potential_variables = 65535;

[[noreturn]] void bad_potentials_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad potentials record in file %s: %s ***\n",
            file->Name().c_str(), what);
}

// Reads a record count and checks that count records of the size fit in the rest of
// the file; a count of 0 or less reads as 0.
int read_record_count(VX_BinaryFile* file, size_t recordSize) {
  // The count is compared with the file in 64 bits: 200 million records of 16 bytes are 3.2e9
  // bytes, more than an int holds. A negative BytesLeft skips the comparison.
  const int count = file->ReadInt();
  if (count <= 0) return 0;
  const int64_t left = file->BytesLeft();
  if (left >= 0 && static_cast<int64_t>(count) * static_cast<int64_t>(recordSize) > left) {
    bad_potentials_record(file, "a record count larger than the rest of the file");
  }
  return count;
}

// Reads one section (count, then raw records) into the array, which takes exactly the
// count read as capacity and count.
template <class Record>
void read_records(VX_BinaryFile* file, VX_SimpleArray<Record>& records, const char* cutShort) {
  const int count = read_record_count(file, sizeof(Record));
  // The arrays are sized first because fread fills them directly. Records are raw memory images,
  // so the layout of POTENTIAL and VARIABLE is the file format, and changing either struct makes
  // existing files unreadable.
  records.SetCapacity(count);
  records.SetCount(count);
  if (count > 0 && std::fread(records.Array(), sizeof(Record), static_cast<size_t>(count),
                              file->Stream()) != static_cast<size_t>(count)) {
    bad_potentials_record(file, cutShort);
  }
}

void write_raw(VX_BinaryFile* file, const void* records, size_t size, int count) {
  if (count > 0) std::fwrite(records, size, static_cast<size_t>(count), file->Stream());
}

}  // namespace

VX_Potentials::VX_Potentials() {
  potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
  variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
}

bool VX_Potentials::IsValid(const VX_PotentialRef& ref) {
  return ref.index != -1 && ref.owner && ref.owner->potentials && ref.index >= 0 &&
         ref.index < ref.owner->potentials->Count();
}

int VX_Potentials::AppendBlankPotential() {
  potentials->Append(blank_potential);
  return potentials->Count() - 1;
}

void VX_Potentials::AppendBlankVariables(int n) {
  if (n <= 0) return;
  const int start = variables->Count();
  // Grow by the array's own steps: potentials are made one variable at a time.
  if (start + n > variables->Capacity()) {
    variables->Reserve(std::max(start + n, variables->NewCapacity()));
  }
  variables->SetCount(start + n);
  std::fill(variables->Array() + start, variables->Array() + start + n, blank_variable);
}

VX_PotentialRef VX_Potentials::Extend(VX_PotentialRef& ref, int n) {
  if (!IsValid(ref)) {
    // The new potential's index is valid by construction, so the call below recurses only once.
    ref = Ref(AppendBlankPotential());
    return Extend(ref, n);
  }
  VX_CHECK(ref.index < potentials->Count());
  // This reference survives the growth below, which reallocates only the VARIABLE array.
  POTENTIAL& p = (*potentials)[ref.index];
  const int c = p.count;
  // The count is stored in 16 bits, so the sum must fit. A negative n shortens the potential, down
  // to no variables at most.
  VX_CHECK(n >= -c && c + n <= max_potential_variables);
  const int e = variables->Count();
  AppendBlankVariables(c + n);
  // Fetched after the append, which may have moved the array. With 10 variables stored and a
  // potential of 2 at first 4, n = 1 copies records 4 and 5 to 10 and 11, leaves 12 blank, and
  // sets first to 10 and count to 3.
  VARIABLE* v = variables->Array();
  if (p.first >= 0) {
    for (int i = 0; i < c && i < c + n; ++i) {
      v[e + i] = v[p.first + i];
      v[p.first + i] = blank_variable;
    }
  }
  p.count = static_cast<uint16_t>(c + n);
  p.first = e;
  ref = Ref(ref.index);
  return ref;
}

int VX_Potentials::RenumberPotentials(int*, int) { VX_UNSUPPORTED(); }

// The table has to arrive filled with -1, which marks a potential not yet numbered. If potentials
// 4 and 2 have variables, items {4, -1, 4, 2} with next = 0 become {0, -1, 0, 1} and 2 is
// returned, so items sharing a potential go on sharing it.
int VX_Potentials::RenumberItemPotentials(int* items, int itemCount, int* table,
                                          int next) const {
  for (int i = 0; i < itemCount; ++i) {
    int count = 0;
    const VX_PotentialRef ref{items[i], const_cast<VX_Potentials*>(this)};
    if (!ref.Variables(count)) {
      items[i] = -1;
      continue;
    }
    int& number = table[items[i]];
    if (number == -1) number = next++;
    items[i] = number;
  }
  return next;
}

void VX_Potentials::ShiftPositions(int offset) {
  if (offset == 0) return;
  VARIABLE* v = variables->Array();
  for (int i = 0; i < variables->Count(); ++i) v[i].position += offset;
}

void VX_Potentials::Write(VX_BinaryFile* file) const {
  const int p = potentials->Count();
  file->WriteInt(p < 0 ? 0 : p);
  write_raw(file, potentials->Array(), sizeof(POTENTIAL), p);
  const int v = variables->Count();
  file->WriteInt(v);
  write_raw(file, variables->Array(), sizeof(VARIABLE), v);
}

// The sections are read in the order Write puts them. numVariables is not in them and keeps its
// present value.
void VX_Potentials::Read(VX_BinaryFile* file) {
  read_records(file, *potentials, "the POTENTIAL records are cut short");
  read_records(file, *variables, "the VARIABLE records are cut short");
}

void VX_Potentials::Skip(VX_BinaryFile* file) const {
  const int p = file->ReadInt();
  // 8 and 16 are the bytes of one POTENTIAL and one VARIABLE record; they have to follow the sizes
  // that Write uses.
  if (p > 0) std::fseek(file->Stream(), 8L * p, SEEK_CUR);
  const int v = file->ReadInt();
  if (v > 0) std::fseek(file->Stream(), 16L * v, SEEK_CUR);
}

void VX_Potentials::Print(VX_TextFile*, int) const { VX_UNSUPPORTED(); }

void VX_Potentials::Print(VX_TextFile*) const { VX_UNSUPPORTED(); }

int VX_Potentials::NewPotential(int* item, int name, int position, double coefficient) {
  if (*item != -1) return position;
  // The incremented counter is the 1-based position of the new unknown. With numVariables at 5 the
  // call returns 6 and stores position 5, and the next new unknown is stored as 6.
  if (position == -1) position = ++numVariables;
  // What Extend makes of a new blank potential, written at once: one variable after
  // all others.
  const int first = variables->Count();
  variables->Append(VARIABLE{position - 1, name, coefficient});
  potentials->Append(POTENTIAL{1, 0, first});
  *item = potentials->Count() - 1;
  return position;
}

int VX_Potentials::SetSingleVariable(int* item, int position, int name, double coefficient) {
  const VARIABLE wanted{position, name, coefficient};
  if (*item >= 0 && *item < potentials->Count()) {
    const POTENTIAL& p = (*potentials)[*item];
    // Overwriting in place keeps the index, so another item holding the same potential changes
    // too. In the other cases the item moves to a new potential and the old one is left for
    // Compact.
    if (p.count == 1 && p.first >= 0 && p.first < variables->Count()) {
      (*variables)[p.first] = wanted;
      return numVariables;
    }
  }
  VX_PotentialRef ref = Ref(AppendBlankPotential());
  Extend(ref, 1);
  *item = ref.index;
  (*variables)[(*potentials)[ref.index].first] = wanted;
  return numVariables;
}

int VX_Potentials::SetNumVariables(int* item, int n, int name, double coefficient) {
  if (*item == -1) return numVariables;
  VX_CHECK(n >= 1 && *item >= 0 && *item < potentials->Count());
  // A potential that already has n variables is returned untouched, without taking over name or
  // coefficient.
  if ((*potentials)[*item].count == n) return numVariables;
  VX_PotentialRef ref = Ref(*item);
  // Adding n - 1 reaches n only from a count of 1, which the next check enforces. With
  // numVariables = 10, a potential at position 4 and n = 3, the positions become 4, 10 and 11, and
  // numVariables ends at 12.
  const VX_PotentialRef extended = Extend(ref, n - 1);
  const POTENTIAL& p = (*potentials)[extended.index];
  VX_CHECK_MSG(p.count == n, "pot->NumVariables()==num");
  VX_CHECK_MSG(extended.index == *item, "ps.PotentialIndex()== pot.Index()");
  VARIABLE* v = variables->Array() + p.first;
  v[0].name = name;
  v[0].coefficient = coefficient;
  for (int k = 1; k < n; ++k) v[k] = VARIABLE{numVariables++, name, 0.0};
  return numVariables;
}

VX_PotentialRef VX_Potentials::AppendScaled(VX_PotentialRef& base, const VX_PotentialRef& other,
                                            double factor) {
  int count = 0;
  if (!other.Variables(count) || factor == 0.0) return base;
  const VX_PotentialRef result = Extend(base, count);
  // Extend may move the variables (and does so when other is base): read them anew.
  int otherCount = 0;
  const VARIABLE* source = other.Variables(otherCount);
  VX_CHECK(source && otherCount >= count);
  const POTENTIAL& p = (*potentials)[result.index];
  // The last count records are the blank ones Extend just added. When other is base, its terms now
  // sit at the start of the same range, so source and target do not overlap.
  VARIABLE* target = variables->Array() + p.first + p.count - count;
  for (int i = 0; i < count; ++i) {
    target[i] = source[i];
    target[i].coefficient = source[i].coefficient * factor;
  }
  return result;
}

VX_PotentialRef VX_Potentials::AddVariable(VX_PotentialRef& ref, int position, double coefficient,
                                           int name) {
  if (coefficient == 0.0) return ref;
  // The search below indexes this object's own arrays, so a valid reference to another owner's
  // potential must not get through.
  if (IsValid(ref)) VX_CHECK(ref.owner == this);
  int count = 0;
  if (ref.Variables(count)) {
    VARIABLE* v = variables->Array() + (*potentials)[ref.index].first;
    for (int i = 0; i < count && v[i].name != 0; ++i) {
      // The stored position is 0-based and the argument 1-based: an argument of 8 matches a stored
      // 7. Merging equal terms keeps repeated additions from lengthening the potential.
      if (v[i].position + 1 == position && v[i].name == name) {
        v[i].coefficient += coefficient;
        return ref;
      }
    }
  }
  const VX_PotentialRef result = Extend(ref, 1);
  const POTENTIAL& p = (*potentials)[result.index];
  (*variables)[p.first + p.count - 1] = VARIABLE{position - 1, name, 0.0 + coefficient};
  return result;
}

VX_PotentialRef VX_Potentials::AssignScaledPotential(VX_PotentialRef& target,
                                                     const VX_PotentialRef& source,
                                                     double factor) {
  if (!IsValid(target)) target = Ref(AppendBlankPotential());
  VX_CHECK(target.owner == this);
  int sourceCount = 0;
  source.Variables(sourceCount);
  POTENTIAL& t = (*potentials)[target.index];
  // Only a target that is too short moves. Its old terms are blanked rather than copied, since
  // each is about to be overwritten.
  if (t.count < sourceCount) {
    if (t.first >= 0) {
      std::fill(variables->Array() + t.first, variables->Array() + t.first + t.count,
                blank_variable);
    }
    t.first = variables->Count();
    AppendBlankVariables(sourceCount);
    t.count = static_cast<uint16_t>(sourceCount);
  }
  // Read the source after the target has grown: the VARIABLE array may have moved.
  const VARIABLE* s = source.Variables(sourceCount);
  VARIABLE* v = t.first >= 0 ? variables->Array() + t.first : nullptr;
  for (int i = 0; i < sourceCount; ++i) {
    v[i] = VARIABLE{s[i].position, s[i].name, s[i].coefficient * factor};
  }
  // A target of 3 variables given a source of 2 keeps count 3 with its third variable blank; a
  // source without variables blanks the whole target.
  for (int i = sourceCount; i < t.count; ++i) v[i] = blank_variable;
  return target;
}

// Variables that share an unknown get the same new number, so ties survive. With start = 2,
// positions 5, 0, 9, 5 become 2, 0, 3, 2 and numVariables becomes 4.
int VX_Potentials::NumberVariables(int start) {
  VARIABLE* v = variables->Array();
  const int n = variables->Count();
  int largest = start;
  for (int i = 0; i < n; ++i) largest = std::max(largest, v[i].position);
  // Because largest begins at start, the table has at least one entry even when no position
  // reaches start.
  VX_HeapVector<int> number(static_cast<size_t>(largest) - start + 1, -1);
  int next = start;
  for (int i = 0; i < n; ++i) {
    if (v[i].position < start) continue;
    int& assigned = number[static_cast<size_t>(v[i].position - start)];
    if (assigned == -1) assigned = next++;
    v[i].position = assigned;
  }
  numVariables = next;
  return next;
}

double VX_Potentials::Value(const VX_PotentialRef& ref) const {
  return values ? potential_value(ref, *values) : 0.0;
}

int VX_Potentials::Compact() {
  const int oldCount = potentials->Count();
  VX_HeapVector<int> renumbered(static_cast<size_t>(oldCount), -1);
  // This already rewrites the indices held by the items, so the arrays must be rebuilt to match
  // before anyone looks up a potential.
  const int kept = RenumberPotentials(renumbered.data(), 0);
  VX_CHECK(kept >= 0 && kept <= oldCount);

  auto keptPotentials = std::make_unique<VX_SimpleArray<POTENTIAL>>(kept);
  keptPotentials->SetCount(kept);
  std::fill(keptPotentials->Array(), keptPotentials->Array() + kept, blank_potential);
  for (int i = 0; i < oldCount; ++i) {
    const int r = renumbered[static_cast<size_t>(i)];
    if (r == -1) continue;
    VX_CHECK(r >= 0 && r < kept);
    (*keptPotentials)[r] = (*potentials)[i];
  }

  const int n = variables->Count();
  VX_HeapVector<int> newIndex(static_cast<size_t>(n), -1);
  // Marks with 0 each variable that a kept potential uses; the pass after it turns the marks into
  // running numbers. With 6 variables and kept ranges {4, 5} and {1}, newIndex becomes -1, 0, -1,
  // -1, 1, 2.
  for (int i = 0; i < kept; ++i) {
    const POTENTIAL& p = (*keptPotentials)[i];
    const int k = p.first;
    VX_CHECK(k>=0 && k<n);
    VX_CHECK(p.count <= n - k);
    for (int j = 0; j < p.count; ++j) newIndex[static_cast<size_t>(k + j)] = 0;
  }
  int keptVariables = 0;
  for (int& index : newIndex) {
    if (index == 0) index = keptVariables++;
  }
  auto compacted = std::make_unique<VX_SimpleArray<VARIABLE>>(keptVariables);
  compacted->SetCount(keptVariables);
  for (int i = 0; i < n; ++i) {
    if (newIndex[static_cast<size_t>(i)] >= 0) {
      (*compacted)[newIndex[static_cast<size_t>(i)]] = (*variables)[i];
    }
  }
  // Moving first is enough: a kept range is kept whole and the order is unchanged, so its
  // variables stay adjacent. In the example above the firsts 4 and 1 become 1 and 0.
  for (int i = 0; i < kept; ++i) {
    POTENTIAL& p = (*keptPotentials)[i];
    p.first = newIndex[static_cast<size_t>(p.first)];
  }
  // The old arrays are freed here, so pointers into them and potential indices stored outside the
  // items no longer hold.
  potentials = std::move(keptPotentials);
  variables = std::move(compacted);
  return keptVariables;
}
