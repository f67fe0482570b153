#pragma once

// The records that describe the unknowns of a set of potentials, and the reference to
// one potential that the matrix assembly takes. Header only: the matrix library reads
// these records without linking the potentials library.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "basic/VX_Array.h"
#include "basic/VX_Check.h"

// One term of a potential: coefficient times the independent unknown at `position`
// (0-based row and column of the system matrix). `name` is the kind of owner that made
// the variable; 13 marks a sliding variable whose position is local to its sliding
// interface. Coefficients are real also in AC runs. A blank variable is {-1, 0, 0.0}.
// The same 16 bytes in memory and in the potentials file.
struct VARIABLE {
  int32_t position;
  int32_t name;
  double coefficient;
};
static_assert(sizeof(VARIABLE) == 16, "VARIABLE is a 16-byte record");
static_assert(offsetof(VARIABLE, coefficient) == 8, "VARIABLE coefficient at byte 8");

// A potential: `count` variables stored one after another from index `first` of the
// owner's VARIABLE array (-1: none). A blank potential is {0, -1}. The same 8 bytes in
// memory and in files; the two padding bytes are zero.
struct POTENTIAL {
  uint16_t count;
  uint16_t padding;
  int32_t first;
};
static_assert(sizeof(POTENTIAL) == 8, "POTENTIAL is an 8-byte record");
static_assert(offsetof(POTENTIAL, first) == 4, "POTENTIAL first variable at byte 4");

constexpr VARIABLE blank_variable = {-1, 0, 0.0};
constexpr POTENTIAL blank_potential = {0, 0, -1};

// The POTENTIAL and VARIABLE arrays of one set of potentials, indexed by potential and
// variable index. Both arrays are owned. Either may be null, which reads as empty. The
// container of the potentials subsystem derives from this class, so that a reference
// to one of its potentials can be read here.
class VX_PotentialTables {
 public:
  VX_PotentialTables() = default;
  virtual ~VX_PotentialTables() = default;
  VX_PotentialTables(const VX_PotentialTables&) = delete;
  VX_PotentialTables& operator=(const VX_PotentialTables&) = delete;

  std::unique_ptr<VX_SimpleArray<POTENTIAL>> potentials;
  std::unique_ptr<VX_SimpleArray<VARIABLE>> variables;
};

// Potential number `index` (-1: none) of an owner. The matrix assembly takes one for
// each side of a coupling and adds nothing for a reference that is not usable.
struct VX_PotentialRef {
  int index = -1;
  VX_PotentialTables* owner = nullptr;

  // Whether both name the same POTENTIAL record of the same owner.
  bool SameRecord(const VX_PotentialRef& other) const {
    return index == other.index && owner == other.owner;
  }

  // The variables of the referenced potential and their number. Null (count 0) when
  // the reference is not usable: index -1 or outside the POTENTIAL array, no owner, no
  // variables, or a first variable of -1 or outside the VARIABLE array. A potential
  // whose variables run past the end of the VARIABLE array is an inconsistent owner
  // and fails a consistency check.
  const VARIABLE* Variables(int& count) const {
    count = 0;
    if (index < 0 || !owner || !owner->potentials || !owner->variables) return nullptr;
    if (index >= owner->potentials->Count()) return nullptr;
    const POTENTIAL& potential = (*owner->potentials)[index];
    const int variableCount = owner->variables->Count();
    if (potential.count == 0 || potential.first < 0 || potential.first >= variableCount) {
      return nullptr;
    }
    VX_CHECK(potential.count <= variableCount - potential.first);
    count = potential.count;
    return owner->variables->Array() + potential.first;
  }
};
