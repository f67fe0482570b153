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
// signed edge values through the old links, the rate of a conducting one and the
// residual of a B-H one, and forms from them at the next step the element vectors of
// the right-hand side, added through that step's links.
//
// The element vectors complete what the step's matrices already carry: R a(n) holds
// the pairs of two edges without slide variables, and the gap terms carried by the
// transient analysis hold (theta - 1) K v on the rows without slide variables for the
// linear elements. A row without slide variables (its test function does not move) is
// a theta-scheme row; it takes
//   - C/dt v over the columns with a slide variable (conducting elements);
//   - (theta - 1) q, q the element's residual at v (B-H elements, which no matrix
//     holds).
// A row with slide variables is tested against the new step's slide functions, against
// which the element residuals at a(n) do not cancel; it holds K a(n+1) at the new time
// alone (as the slide rows of the gap do) and takes the theta scheme's old level from
// the conductivity: C/dt v + (1 - theta) C r, r the element's rate at the end of step n,
// which the carry keeps by theta r(n) = (v(n) - v(n-1))/dt - (1 - theta) r(n - 1) from
// r(0) = 0 and v(0) = 0 (the zero start). On a fixed mesh that is the theta scheme
// itself, for which K a(n) - f(n) = -C r(n) on every row.
// Edge potentials only (the A formulation). Nothing is communicated.
class VX_SlidingElementCarry {
 public:
  // Which elements along the surface are carried.
  struct Choice {
    bool conducting = false;  // the elements with a conductivity
    bool nonlinear = false;   // the elements of a magnetic material that is not linear
  };
  // The weights of the element vectors at a step of increment dt and weight theta.
  struct Weights {
    double rate = 0.0;      // REGION_FACTOR / dt, the weight of C v
    double residual = 0.0;  // REGION_FACTOR (theta - 1), the weight of q
    double history = 0.0;   // REGION_FACTOR (1 - theta), the weight of C r
  };

  // Takes the chosen elements of potentials' mesh and their signed edge values from
  // `values` (the own block of an accumulated solution) through the current links
  // (rows; null when the domain uses no slide unknowns), and the rates of the step just
  // taken (increment dt, weight theta) from the values kept before. Storage is kept and
  // grows only with the count.
  void Gather(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
              const VX_Vector<double>& values, const VX_MagneticMaterialTable& materials,
              const VX_ConductivityTable& conductivities, const Choice& choice, double dt,
              double theta);
  // The slot of solid e among the gathered elements; -1 when it was not taken.
  int SlotOf(int e) const;
  // The residual storage of a slot (num_edges values, zero until set).
  double* Residual(int slot);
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
  std::vector<double> rates;      // their rates, stride per slot
  std::vector<double> residuals;  // residuals of the B-H elements, stride per slot
  std::vector<uint8_t> linked;    // 1 where the edge's old potential has a slide variable
  std::vector<int> slots;         // per solid of the mesh, its slot or -1
};
