#pragma once

#include "source/coil/VX_COIL_Element.h"
#include "source/coil/VX_Integrator.h"

// A straight bar of rectangular section (GCE) carrying a uniform current along its axis,
// from S to E, with half-width vectors W1 and W2 across it. Near the bar its A and B are
// those of the filled bar in closed form; beyond LINE_APPROX times the larger half width
// those of a filament on the axis. Section vectors that are not square to each other span
// a parallelogram: the field takes the rectangle of the same area (W1's width across the
// axis and W2's height square to it), so the current density is the current over the
// parallelogram's area, and the integrals and the resistance take the parallelogram.
//
// The closed form. In the bar's frame (u along e1, v along e2, w along e3, origin at its
// centre) the bar is the box [-h1, h1] x [-h2, h2] x [-L/2, L/2] with current density
// J = I / (4 h1 h2) along e3, so A = 1e-7 J V e3 with V(p) the integral of 1/|p - p'|
// over the box. With x, y, z the coordinates of a corner seen from p and
// R = sqrt(x^2 + y^2 + z^2), V is the alternating corner sum of the antiderivative
//   F = x y ln(z + R) + y z ln(x + R) + z x ln(y + R)
//       - x^2/2 atan(y z / (x R)) - y^2/2 atan(z x / (y R)) - z^2/2 atan(x y / (z R)),
// whose third mixed derivative is 1/R. Differentiating term by term, the derivatives of
// the logarithms' arguments and of the arctangents' arguments (through R and directly)
// cancel in pairs: d/dx of y z ln(x + R) gives y z / R, d/dx of z x ln(y + R) gives
// z ln(y + R) + z x^2 / (R (y + R)), d/dx of x y ln(z + R) gives y ln(z + R) +
// x^2 y / (R (z + R)), and the three arctangent terms give -x atan(y z / (x R)) plus
// rational terms that cancel the remainders exactly. Hence
//   dF/dx = y ln(z + R) + z ln(y + R) - x atan(y z / (x R)),
//   dF/dy = z ln(x + R) + x ln(z + R) - y atan(z x / (y R)),
// the same cyclic form that gives the attraction of a rectangular prism. As x = x' - u,
// dV/du = -(corner sum of dF/dx) and dV/dv = -(corner sum of dF/dy), and since A is along
// e3, B = curl A = 1e-7 J (dV/dv e1 - dV/du e2). The numerical rules: a logarithm whose
// argument has magnitude at most 1e-50 is 0 (its factor is then 0 too), an arctangent
// whose divisor has magnitude at most 1e-50 is 0 (its factor vanishes with it).
class VX_COIL_Block : public CoilFieldsByOneCall<VX_COIL_Element, VX_COIL_Block> {
 public:
  VX_COIL_Block() = default;
  // The block an assembly builds in its local plane: from start to end (both at one
  // height), width W across the axis in the plane and height H along z.
  VX_COIL_Block(double current, const VX_3dPoint& start, const VX_3dPoint& end, double W, double H);
  // A block given by its card values.
  VX_COIL_Block(double current, const VX_3dPoint& start, const VX_3dPoint& end,
                const VX_3dVector& w1, const VX_3dVector& w2);

  const char* Tag() const override { return "GCE"; }
  // L I^2 / (S sigma) with S = 4 |(W1 x W2) . t| the section across the axis direction t
  // (4 |W1 x W2| for section vectors across the axis); 0 without conductivity.
  double Resistance() const override;
  void Read(VX_TextFile* input) override;
  double Length() const override;
  void Setup() override;
  void VisualMesh(CoilVisualMesh* mesh) const override;
  void VisualMeshSize(int* nodes, int* cells) const override;
  int NumApproxSegments() const override { return 1; }
  // The bar of the field (the rectangle across the axis), and its axis.
  bool AddConductorBoxes(std::vector<CoilBox>* boxes) const override;

  // A and B (each when not null) at a point of the element's system.
  void Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const;
  // The J x B force of each division, amplitude I / 4 times the integral of D x B over
  // x, y in [-1, 1] and z in [0, 1] of the division's points P0 + x W1 + y W2 + z D,
  // B of the field at their global positions; added to out (three
  // doubles per division). Returns the position after the last division's vector.
  double* ForceIntegral(double amplitude, const VX_CoilForceField& field,
                        double* out) const override;
  // The integral of J . A of the other coil (amplitude 1) over the block: I / 4 times the
  // sum over the divisions of the integral of D . A over x, y in [-1, 1] and z in [0, 1]
  // of the division's points, the whole section as for the force (the rule of J . A: 6
  // adaptive levels, 1e-4).
  double JdotAIntegral(const VX_COIL* other) const override;

  // The integrands over the divisions of the block: a point (x, y, z) of
  // [-1, 1] x [-1, 1] x [0, 1] is the conductor point P0 + x W1 + y W2 + z D of the
  // present division (block coordinates), P0 the division's start, D the division step
  // (end - start) / NumDivisions(). Kinds add their values.
  class Integrand : public VX_Integrand {
   public:
    Integrand(const VX_COIL_Block& block, int count);
    // The conductor point of a reference point, in block coordinates.
    VX_3dPoint Point(const double* x) const { return P0 + x[0] * W1 + x[1] * W2 + x[2] * D; }
    // Moves P0 to the start of the next division.
    void NextDivision() { P0 = P0 + D; }

    const VX_COIL_Block& block;  // not owned
    VX_3dPoint P0;
    VX_3dVector W1, W2, D;
  };
  // D x B at the global position of the point (the current direction per unit of the
  // division's current), in global components. Counts coil_force_evaluations.
  class JcrossB : public Integrand {
   public:
    JcrossB(const VX_COIL_Block& block, const VX_CoilForceField& field)
        : Integrand(block, 3), field(field) {}
    const double* Value(const double* x) override;

   private:
    const VX_CoilForceField& field;
  };
  // D . A of the other coil at the global position of the point, A turned to the block's
  // components. Counts coil_flux_linkage_evaluations.
  class JdotA : public Integrand {
   public:
    JdotA(const VX_COIL_Block& block, const VX_COIL* other) : Integrand(block, 1), other(other) {}
    const double* Value(const double* x) override;

   private:
    const VX_COIL* other;  // not owned
  };

  double current = 0.0;
  VX_3dPoint start{0.0, 0.0, 0.0};
  VX_3dPoint end{0.0, 0.0, 1.0};
  VX_3dVector w1{1.0, 0.0, 0.0};
  VX_3dVector w2{0.0, 1.0, 0.0};

 private:
  double length = 0.0;
  double area = 0.0;
  VX_3dPoint centre{0.0, 0.0, 0.0};
  VX_3dVector e1{1.0, 0.0, 0.0}, e2{0.0, 1.0, 0.0}, e3{0.0, 0.0, 1.0};
  double h1 = 0.0, h2 = 0.0;
  double farDistance = 0.0;  // LINE_APPROX times the larger half width
};

// The edge term of a planar polygon seen from a point at height z above or below its
// plane (the point at the origin of the plane coordinates), for the edge from P1 to P2:
// summed over the edges it gives the integral of 1/R over the polygon. A zero-length edge
// writes "Edge of element is ZERO\n" to "check" and stops the job with code 1.
double polygon_edge_term(const double* P1, const double* P2, double z);
// The same term from the edge's start (x1, y1), unit direction (tx, ty) and length e > 0,
// and the distances l and m of its start and end from the field point.
double polygon_edge_term(double x1, double y1, double tx, double ty, double e, double l, double m,
                         double z);
