#pragma once

#include <cstdint>
#include <vector>

#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_MagnetoElementMatrix.h"

class VX_MeshPotentials;
struct VX_SlideRows;
template <class T>
class VX_Vector;

// What a transient stator/rotor step takes over from the step before for the elements
// along a sliding surface (solid flag bit 0). Their sliding edges follow the slide
// unknowns through the links of a rotor angle, so the values a(n) of such an element at
// the end of step n exist only through step n's links: a(n) laid out on the next step's
// links would give the element other edge values. The carry keeps, per element, its
// signed edge values through the old links (and the residual of a B-H element at them),
// and forms from them at the next step the element vectors of the right-hand side,
// added through that step's links.
//
// The element vectors complete what the step's matrices already carry: R a(n) holds
// the pairs of two edges without slide variables, and the gap terms carried by the
// transient analysis hold (theta - 1) K v on the rows without slide variables for the
// linear elements. So a row takes
//   - C/dt v over every column with a slide variable, and on a row with slide variables
//     over every column (conducting elements);
//   - (theta - 1) q, q the element's residual at v (B-H elements, which no matrix
//     holds), on the rows without slide variables;
//   - with slideRows set, on the rows with slide variables (theta - 1) K v (linear
//     elements) or (theta - 1) q (B-H elements): the full theta scheme on the slide rows,
//     which the conductors along the surface need.
// Edge potentials only (the A formulation). Nothing is communicated.
class VX_SlidingElementCarry {
 public:
  // Which elements along the surface are carried, and the weights of their vectors.
  struct Choice {
    bool conducting = false;  // the elements with a conductivity
    bool nonlinear = false;   // the elements of a magnetic material that is not linear
    bool allMagnetic = false; // every element with a magnetic material (slide rows)
  };
  struct Weights {
    double rate = 0.0;     // REGION_FACTOR / dt, the weight of C
    double residual = 0.0; // REGION_FACTOR (theta - 1), the weight of K v and q
    bool slideRows = false;
  };

  // Takes the chosen elements of potentials' mesh and their signed edge values from
  // `values` (the own block of an accumulated solution) through the current links
  // (rows; null when the domain uses no slide unknowns). Earlier contents are dropped;
  // the storage is kept and grows only with the count.
  void Gather(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
              const VX_Vector<double>& values, const VX_MagneticMaterialTable& materials,
              const VX_ConductivityTable& conductivities, const Choice& choice);
  // The slot of solid e among the gathered elements; -1 when it was not taken.
  int SlotOf(int e) const;
  // The residual storage of a slot (num_edges values, zero until set).
  double* Residual(int slot);
  const double* Values(int slot) const;
  int Count() const { return static_cast<int>(elements.size()); }

  // Adds the element vectors (see the class comment) into `load` (the own block of a
  // distributed load) through the current links of potentials (rows as for Gather).
  void Scatter(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
               const VX_MagneticMaterialTable& materials,
               const VX_ConductivityTable& conductivities, const Weights& weights,
               VX_Vector<double>& load) const;

 private:
  int stride = 0;                 // values per slot: the mesh's largest edge count
  std::vector<int> elements;      // solid index per slot
  std::vector<double> values;     // signed edge values, stride per slot
  std::vector<double> residuals;  // residuals of the B-H elements, stride per slot
  std::vector<uint8_t> linked;    // 1 where the edge's old potential has a slide variable
  std::vector<int> slots;         // per solid of the mesh, its slot or -1
};
