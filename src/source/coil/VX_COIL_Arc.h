#pragma once

#include "source/coil/VX_COIL_Element.h"
#include "source/coil/VX_Integrator.h"

// A conductor of rectangular section bent along a circular arc (ARC, ARC-), and the full
// circle about the z axis of its system (LOOP, LOOP-). The current I runs uniformly over
// the section, counter-clockwise about the local z axis.
//
// In the arc's local frame the conductor fills radii R1 = R - w/2 .. R2 = R + w/2,
// heights -a/2 .. a/2 and angles PHI1 .. PHI2; the frame is turned by Rz(ALPHA) Rx(BETA)
// and moved to the centre. Far from the conductor (LINE_APPROX times its larger half
// width) the current is the filament on the centre line, given by incomplete elliptic
// integrals; near it the section integral is taken in closed form and the angle
// numerically: where the integrand is smooth over the whole span (its nearest complex
// singularity, set by the point's distance from the section, far enough from the span)
// by one Gauss rule of at most 24 points, enough for double precision, else by nested
// Patterson quadrature, in pieces of at most 90 degrees split 2 degrees either side of
// the field point's own angle, where the integrand is sharpest. The two agree to 1e-10 of
// the field or closer, far within the adaptive rule's tolerance.
//
// The section integrand. Seen from the field point at (rho, 0, z) (its local cylindrical
// angle taken as 0), a source point at (r', x, z') carries the current along
// phi' = cos x theta-hat - sin x rho-hat, at the distance
// D^2 = rho^2 + r'^2 - 2 rho r' cos x + (z - z')^2. With c = cos x, s = sin x,
// t = r' - rho c, b = rho s and u = z - z' (u from z1 = z - a/2 to z2 = z + a/2),
// D = Q(t, u) = sqrt(t^2 + b^2 + u^2) and r' = t + rho c, so per unit J 1e-7:
//   A_theta = c IA, A_rho = -s IA,      IA  = integral of r'/D,
//   B_rho = c IB, B_theta = s IB,       IB  = integral of r' u / D^3,
//   B_z = IZ,                           IZ  = integral of r'(r' - rho c) / D^3,
// the last three from phi' x (p - p') = (c u, s u, r' - rho c). Over the section each is
// the corner sum F(t2, z2) - F(t1, z2) - F(t2, z1) + F(t1, z1) (t1,2 = R1,2 - rho c) of
// an antiderivative F with d^2 F / dt du the integrand. With Lt = ln(t + Q),
// Lu = ln(u + Q) and T = atan(t u / (b Q)):
//   d/dt Q = t/Q, d/du Q = u/Q, d/dt Lt = 1/Q, d/du Lt = u / (Q (t + Q)), and
//   d^2/dt du (t Lu + u Lt - b T) = 1/Q (the potential of a rectangle), while
//   d^2/dt du (u Lt) = (t^2 + b^2)/Q^3 and d^2/dt du (b T) = b^2/Q^3.
// Hence, as t/Q = d/du (t Lu ...) pairs up:
//   IA: F = (u Q + (t^2 + b^2) Lu)/2 + rho c (t Lu + u Lt - b T)
//       (integral of t/Q over t is Q, of Q over u is (u Q + (t^2 + b^2) Lu)/2),
//   IB: F = -(Q + rho c Lt)   (integral of u/Q^3 over u is -1/Q, then of (t + rho c)/Q),
//   IZ: F = u Lt - b T - rho c Lu   (t^2/Q^3 = (t^2 + b^2)/Q^3 - b^2/Q^3, and
//       integral of t/Q^3 is -1/Q, then of -1/Q over u is -Lu).
// On the axis (rho = 0) these reduce to the closed forms of the arc on its axis. Under
// x -> -x, IA, IB and IZ are even, so A_rho and B_theta are odd: an interval that stands
// for itself and its mirror counts the even components twice and skips the odd ones.
// Numerical rules: ln(t + Q) for t < 0 is ln(b^2 + u^2) - ln(Q - t) (no cancellation),
// and likewise ln(u + Q); a logarithm of an argument not above 1e-50 is 0; T is 0 when
// its divisor b Q is 0 (its factor b vanishes with it); 1 - cos x is x^2/2 when it
// evaluates to 0.

// The scratch record of one field evaluation of an arc, kept on the stack.
struct CoilSectionWork {
  double R1, R2;       // inner and outer radius of the section
  double z1, z2;       // z - a/2, z + a/2
  double rho, rho2;    // the field point's distance from the axis, and its square
  double z;            // the field point's height
  double R;            // radius of the centre line
  double centreDist2;  // (R - rho)^2 + z^2
  double area;         // a w
  // The filament that stands for the section far from it: its radius, and its current
  // per unit I.
  double filamentRadius, filamentScale;
  double far2;  // squared far distance
  bool wantA, wantB;
  bool symmetric;   // the interval stands for itself and its mirror
  int evaluations;  // section-integrand evaluations (for the benchmark)
  // Set by the caller (PrepareWork keeps it): the angle is integrated by the adaptive
  // pieces alone, also where one Gauss rule takes it (the reference of the checks).
  bool adaptiveOnly = false;
  // Accumulated components, per unit 1e-7 I / (a w).
  double Arho, Atheta, Brho, Btheta, Bz;
};

// The J x B integrand evaluations of the coil forces since the count was last set to 0.
extern int coil_force_evaluations;
// J . A integrand evaluations of the coil inductances (reported in their timing line).
extern int coil_flux_linkage_evaluations;

class VX_COIL_Arc : public VX_COIL_Element {
 public:
  VX_COIL_Arc() = default;
  // The arc an assembly builds: angles in radians, ALPHA = BETA = 0.
  VX_COIL_Arc(double current, const VX_3dPoint& centre, double radius, double radialWidth,
              double axialWidth, double phi1, double phi2);

  const char* Tag() const override { return "ARC"; }
  bool Turns() const override { return true; }
  // (PHI2 - PHI1) R I^2 / (a w sigma); 0 without conductivity or section.
  double Resistance() const override;
  void Read(VX_TextFile* input) override;
  double Length() const override { return (phi2 - phi1) * radius; }
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override;
  VX_3dVector FluxDensityAt(const VX_3dPoint& p) const override;
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;
  // The J x B force of each division in the flux density of the field.
  double* ForceIntegral(double amplitude, const VX_CoilForceField& field,
                        double* out) const override;
  // The integral of J . A of the other coil over the conductor.
  double JdotAIntegral(const VX_COIL* other) const override;
  // Hexahedra along the arc: NumDivisions() of them, or NumApproxSegments() without.
  void VisualMesh(CoilVisualMesh* mesh) const override;
  // The counts VisualMesh makes.
  void VisualMeshSize(int* nodes, int* cells) const override;
  // Pieces of at most 10 degrees over the span.
  int NumApproxSegments() const override;
  void FieldsBySection(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B,
                       CoilSectionWork* work) const override;
  // The box about the arc's span of the section and of the filament that stands for it.
  bool AddConductorBoxes(std::vector<CoilBox>* boxes) const override;

  double current = 0.0;
  VX_3dPoint centre{0.0, 0.0, 0.0};
  double radius = 1.0;
  double axialWidth = 0.0;   // a, along the arc's axis
  double radialWidth = 0.0;  // w
  double alpha = 0.0, beta = 0.0;
  double phi1 = 0.0, phi2 = 0.0;  // radians, phi1 < phi2

 protected:
  // Fills the geometric part of the work record for the field point's (rho, z).
  void PrepareWork(double rho, double z, bool wantA, bool wantB, CoilSectionWork* w) const;
  // The integral over the box [-0.5, 0.5]^2 x [0, 1] of each division (mapped to radius,
  // height and angle) of the integrand, its values per division into out: Gauss in
  // three directions, or Gauss over the section and adaptive along the division (at
  // most `level` levels, per-component tolerance) when INT_Z is 0; the section in pieces.
  // The section of each division is integrated over radial x axial equal pieces.
  struct SectionPieces {
    int radial, axial;
  };
  class Integrand;
  void IntegrateDivisions(Integrand* integrand, int level, double tolerance,
                          const SectionPieces& pieces, double* out) const;
  // The pieces of the J . A integral: the section cut into pieces no longer than a
  // division's length along the centre line.
  SectionPieces FluxLinkagePieces() const;

  class JcrossB;
  class JdotA;
};

class VX_COIL_Loop : public CoilFieldsByOneCall<VX_COIL_Arc, VX_COIL_Loop> {
 public:
  VX_COIL_Loop();

  const char* Tag() const override { return "LOOP"; }
  void Read(VX_TextFile* input) override;
  double Length() const override;

  // rho A_phi, B_rho and B_z of the loop at (rho, dz) (dz above CENTER_Z), each when not
  // null: the filament kernels for a zero width, else the thick loop with the work record.
  void LoopField(double rho, double dz, double* rhoAphi, double* Brho, double* Bz,
                 CoilSectionWork* work) const;
  // A and B (each when not null) at a point of the element's system.
  void Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const;
  // The full turn about the z axis at its height.
  bool AddConductorBoxes(std::vector<CoilBox>* boxes) const override;

 private:
  // Whether (rho, dz) lies within a thousandth of its distance to the section from the
  // axis, where the thick loop's A is taken from the flux through the disc.
  bool NearAxis(double rho, double dz) const;
};
