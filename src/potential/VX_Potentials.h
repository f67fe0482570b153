#pragma once

#include "matrix/vector/VX_PotentialRecords.h"
#include "matrix/vector/VX_Vector.h"

class VX_BinaryFile;
class VX_TextFile;

// Owner names written into the variables that the potentials of a kind create.
constexpr int magnetic_variable_name = 1;
constexpr int sliding_variable_name = 13;
constexpr int poisson_variable_name = 20000;

// One set of unknowns: items (nodes, edges, source unknowns ...) hold at most one
// potential each, by potential index; a potential is a sum of coefficient x unknown
// over its variables, stored contiguously in the VARIABLE array. Items tied to each
// other share variables. An item without a potential (index -1) is fixed at zero. The
// independent unknowns are numbered from 0; `numVariables` of them are given out.
//
// Positions passed to NewPotential, AddVariable and AccumulateVariable are 1-based
// (position + 1; -1 asks NewPotential for a new unknown); SetSingleVariable and the
// stored records use 0-based positions.
//
// Both arrays are owned and always exist. Extend and the re-tying operations leave
// blank variables and unreferenced potentials behind; Compact removes them. The values
// vector is borrowed.
class VX_Potentials : public VX_PotentialTables {
 public:
  VX_Potentials();
  ~VX_Potentials() override = default;

  // Makes room for n more variables in the referenced potential: its variables move
  // to the end of the VARIABLE array (leaving blank holes) followed by n blank ones.
  // An invalid reference gets a new potential of n blank variables. ref becomes the
  // extended potential of this object, which is also returned.
  virtual VX_PotentialRef Extend(VX_PotentialRef& ref, int n);
  // Renumbers the items' potentials into table (old index -> new index) from next on,
  // giving -1 to items without variables; returns the number kept. Every kind of
  // item answers it; the plain container has no items.
  virtual int RenumberPotentials(int* table, int next);
  // Adds offset to every variable position (blank ones included).
  virtual void ShiftPositions(int offset);
  // The POTENTIAL and VARIABLE sections of the potentials file: 4-byte counts and raw
  // records. Read replaces both arrays; a count that the file cannot hold stops the
  // job with a message naming the file. Skip moves past the two sections.
  virtual void Write(VX_BinaryFile* file) const;
  virtual void Read(VX_BinaryFile* file);
  virtual void Skip(VX_BinaryFile* file) const;
  virtual void Print(VX_TextFile* file, int option) const;
  virtual void Print(VX_TextFile* file) const;

  // Gives an item without a potential (*item == -1) a potential of one variable at the
  // 1-based position (-1: a new unknown) and returns the position used; an item that
  // has a potential is left as it is and the given position is returned.
  int NewPotential(int* item, int name, int position, double coefficient);
  // Makes the item's potential exactly the one variable {position, name, coefficient}
  // (0-based position), overwriting a one-variable potential in place or giving the
  // item a new potential. Returns numVariables.
  int SetSingleVariable(int* item, int position, int name, double coefficient);
  // Turns the item's one-variable potential into n variables: the first keeps its
  // position and takes name and coefficient, the others are new unknowns with
  // coefficient 0. Returns numVariables.
  int SetNumVariables(int* item, int n, int name, double coefficient);
  // base followed by factor x other (nothing when other has no variables or factor is
  // 0); returns the resulting reference.
  VX_PotentialRef AppendScaled(VX_PotentialRef& base, const VX_PotentialRef& other,
                               double factor);
  // Adds coefficient x unknown (1-based position) with the name to the potential: to
  // a variable of the same position and name when there is one before the first blank
  // variable, else as a new last variable (a new potential for an invalid reference).
  VX_PotentialRef AddVariable(VX_PotentialRef& ref, int position, double coefficient, int name);
  VX_PotentialRef AccumulateVariable(VX_PotentialRef& ref, int name, int position,
                                     double coefficient) {
    return AddVariable(ref, position, coefficient, name);
  }
  // target := factor x source, term by term; a longer target keeps its count with
  // blank trailing variables.
  VX_PotentialRef AssignScaledPotential(VX_PotentialRef& target, const VX_PotentialRef& source,
                                        double factor);
  // Renumbers positions from start on compactly, in order of first appearance in the
  // VARIABLE array; positions below start stay. Returns the new numVariables.
  int NumberVariables(int start);
  // Sum of coefficient x values[position] over the potential's variables; 0 when the
  // reference is invalid or no values are attached.
  double Value(const VX_PotentialRef& ref) const;
  // Drops the potentials no item holds (through RenumberPotentials) and the variables
  // no kept potential uses, keeping each potential's variables contiguous and in
  // order. Requires that no two items hold the same potential. Returns the number of
  // variables kept; positions are unchanged.
  int Compact();

  // Whether ref names a potential of its owner (index within the owner's POTENTIAL
  // array).
  static bool IsValid(const VX_PotentialRef& ref);
  VX_PotentialRef Ref(int index) { return VX_PotentialRef{index, this}; }
  int NumPotentials() const { return potentials->Count(); }
  int NumVariableRecords() const { return variables->Count(); }
  const POTENTIAL& PotentialAt(int index) const { return (*potentials)[index]; }
  const VARIABLE& VariableAt(int index) const { return (*variables)[index]; }

  int numVariables = 0;
  int ownerName = 0;
  VX_Vector<double>* values = nullptr;

 protected:
  // The renumbering of RenumberPotentials over an array of item potential indices:
  // items in order, each whose potential has variables takes the potential's new
  // number (the next one, from next on, or the one an earlier item holding the same
  // potential already took), the others -1. Returns the next unused number.
  int RenumberItemPotentials(int* items, int itemCount, int* table, int next) const;

 private:
  int AppendBlankPotential();
  void AppendBlankVariables(int n);
};
