#pragma once

#include <complex>

#include "basic/VX_Array.h"
#include "element/VX_ItemValues.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "matrix/vector/VX_Vector.h"

class VX_MeshPotentials;
class VX_PrimitiveMesh;
struct IndexList;

// Values of the unknowns of single items (edges, nodes) of the own domain's mesh, read
// from a vector numbered by the mesh's potentials: an item's value is its potential
// evaluated on the vector.

// An edge or a node of a mesh; the mesh gives its mesh (= domain) number and its item
// arrays. Not owned.
struct VX_ItemRef {
  int index = -1;
  const VX_PrimitiveMesh* mesh = nullptr;
};

// Where the slide variables on a domain's sliding edges stand among the domain's
// unknowns. Those variables (VARIABLE::name sliding_variable_name) are numbered by their
// sliding interface: slide variable k is domain unknown offset + compactIndex[k]. The
// map is borrowed from the interface and holds for its current links only.
struct VX_SlideRows {
  const VX_SimpleArray<int>* compactIndex = nullptr;
  int offset = 0;

  // The domain unknown of v: translated for a slide variable (which must be one the
  // links use), its position otherwise (-1 for a blank variable).
  int RowOf(const VARIABLE& v) const;
};

// The sum of coefficient x values[position] over the potential's variables; 0 for a
// reference without variables. Blank variables (position -1) add nothing. With slide
// rows, a slide variable reads the value of its domain unknown.
double potential_value(const VX_PotentialRef& ref, const VX_Vector<double>& values);
double potential_value(const VX_PotentialRef& ref, const VX_Vector<double>& values,
                       const VX_SlideRows& slide);
std::complex<double> potential_value(const VX_PotentialRef& ref,
                                     const VX_Vector<std::complex<double>>& values);
// potential_value(potentials.EdgePotential(e), values) for every edge e < count, at
// out[e]: the same sums, with the values of a block vector of dense blocks read from
// its arrays (block 0 in place, the later blocks from one copy) instead of a block
// search per variable.
void edge_potential_values(VX_MeshPotentials& potentials, const VX_Vector<double>& values,
                           int count, double* out);

// The items of a mesh's potentials valued in one vector: the own-domain block of a
// solution or of its time derivatives. With slide rows (a stator/rotor step whose
// sliding edges are linked to slide variables), the sliding edges read their slide
// unknowns through them. All three are borrowed.
class VX_PotentialValues : public VX_ItemValues {
 public:
  VX_PotentialValues(VX_MeshPotentials& potentials, const VX_Vector<double>& values,
                     const VX_SlideRows* slide = nullptr)
      : potentials(potentials), values(values), slide(slide) {}
  double EdgeValue(int edge) override;
  double NodeValue(int node) override;

 private:
  VX_MeshPotentials& potentials;
  const VX_Vector<double>& values;
  const VX_SlideRows* slide;
};

// The A-source potentials set of the field sources: for a source selection k (1 to 3)
// and a mesh number, the mesh potentials of the source unknowns and the block of their
// values for that mesh; either may be null for an entry that has none.
class VX_ASourcePotentials {
 public:
  virtual ~VX_ASourcePotentials() = default;
  virtual VX_MeshPotentials* SourcePotentials(int k, int meshNumber) = 0;
  virtual const VX_Vector<double>* SourceValues(int k, int meshNumber) = 0;
};

// The source selection of an edge: bits 2-3 of its flags, 0 for none.
int edge_source_selection(const VX_ItemRef& edge);

// The source vector potential that the sources put on the edge: its potential in
// entry k (its source selection) of the set evaluated on that entry's values. 0 without
// a set, with selection 0, or when the entry gives the edge no variables.
double edge_source_value(VX_ASourcePotentials* set, const VX_ItemRef& edge);

// Appends position + 1 of every variable of the potential named key, in variable
// order (the list grows when it has no room); nothing for a reference without
// variables.
void append_positions(const VX_PotentialRef& ref, int key, IndexList& list);
