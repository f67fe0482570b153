#pragma once

#include <utility>
#include <vector>

#include "domain/VX_DomainVectors.h"
#include "potential/VX_UnknownValues.h"

class VX_MeshPotentials;
class VX_MeshSetPotentials;

// The value of an edge's unknown in an accumulated domain vector: the edge's potential
// in the own mesh's potentials evaluated on the vector's block of the edge's mesh, its
// slide variables read through slide when given. A distributed vector fails the check
// "vec.Accumulated()".
double edge_vector_value(VX_MeshPotentials& potentials, const VX_ItemRef& edge,
                         const VX_DomainVectors<double>& vec, const VX_SlideRows* slide = nullptr);

// The values of an item of the own domain's mesh in the run's solution or in its time
// derivatives: the item's potential among the own mesh potentials of the mesh-set
// potentials evaluated on the own-domain block of the vector (on process k only domain
// k's potentials and block exist). An item of another domain's mesh, or a process
// without the own potentials or block, fails a consistency check.
// With a non-zero flag the edge's solution value has its source value (see
// edge_source_value) subtracted; sources is null when the field sources have no
// A-source potentials.
double edge_solution_value(int flag, const VX_ItemRef& edge, const VX_MeshSetPotentials& potentials,
                           const VX_DomainVectors<double>& solution, VX_ASourcePotentials* sources);
double edge_derivative_value(const VX_ItemRef& edge, const VX_MeshSetPotentials& potentials,
                             const VX_DomainVectors<double>& derivatives);
double node_derivative_value(const VX_ItemRef& node, const VX_MeshSetPotentials& potentials,
                             const VX_DomainVectors<double>& derivatives);

// The unknowns of the mesh set evaluated on two solution vectors during the
// post-processing. Each accessor holds one entry per domain, of which the own domain's
// is filled: the mesh potentials (set by the post-calculation that builds the field)
// and the own block of the bound vector (set by SetVectors). Nothing is owned; the
// potentials, the vectors and the source set must outlive their use here.
class VX_PotentialField {
 public:
  struct Entry {
    VX_MeshPotentials* potentials = nullptr;
    const VX_Vector<double>* block = nullptr;
  };
  struct Accessor {
    std::vector<Entry> entries;
    const VX_VectorProfile* profile = nullptr;
  };

  // Accessors of `domains` empty entries.
  explicit VX_PotentialField(int domains);

  // Gives the own domain's potentials to both accessors.
  void SetPotentials(VX_MeshPotentials* potentials);
  // Binds the two vectors, which must exist (else the check "v") and be accumulated
  // (else the check "vector->Accumulated()").
  void SetVectors(VX_DomainVectors<double>* first, VX_DomainVectors<double>* second);
  // The edge's value in the first vector and its value in the second divided by -x
  // (x the angular frequency of the impedance boundary); (0, 0) without a potential.
  std::pair<double, double> EdgeValues(double x, const VX_ItemRef& edge) const;

  Accessor accessors[2];
  // The A-source potentials of the field sources; null when there are none.
  VX_ASourcePotentials* sources = nullptr;
};

// The edge's value through an accessor (0 without a potential), minus the edge's
// source value when subtractSource is set and there is a source set.
double edge_field_value(const VX_PotentialField::Accessor& accessor, const VX_ItemRef& edge,
                        bool subtractSource, VX_ASourcePotentials* sources);
