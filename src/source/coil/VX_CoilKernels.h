#pragma once

// Closed-form fields of thin current filaments: a straight segment, a circular arc and
// a full circular loop. SI units, mu0 / (4 pi) = 1e-7 exactly. Every routine keeps its
// scratch on the stack and allocates nothing, so calls may overlap.

// Segment record: XS, YS, ZS (start), XE, YE, ZE (end), I (A).
constexpr int segment_record_size = 7;
// Arc record: X, Y, Z (centre), R, ALPHA, BETA, PHI1, PHI2 (radians, PHI1 < PHI2), I. The
// arc lies in the xy plane of a frame centred at the centre and turned by
// Rz(ALPHA) Rx(BETA), running counter-clockwise from PHI1 to PHI2 about its z axis.
constexpr int arc_record_size = 9;

// A and B of a straight segment at the point P. A is written unless aFlag is 5; B is
// written when bFlag is 1. A point on the segment itself gets zero A and B.
void segment_kernel(const double* P, const double* segment, int aFlag, int bFlag, double* A,
                    double* B);

// A and B of a filament arc at the point P: A is written when aFlag is not 0, B when
// bFlag is 1. A point on the filament gets zero A and B.
void arc_kernel(const double* P, const double* arc, int aFlag, int bFlag, double* A, double* B);

// The accumulators of the arc kernel, per unit 1e-7 I, in the cylindrical components
// of the arc frame at the point.
struct ArcTerms {
  double Arho = 0.0;
  double Aphi = 0.0;
  double Bz = 0.0;
  double Brho = 0.0;
  double Bphi = 0.0;
};

// The point's data in the arc frame that the elliptic terms read.
struct ArcPoint {
  double rho;  // distance from the axis, m
  double z;    // height above the arc plane, m
  double R;    // radius of the arc, m
  bool wantA;
  bool wantB;
};

// Adds the field of the filament arc between the relative end angles g < h
// (PHI1 - phi, PHI2 - phi, any pair within a turn of the point's azimuth) to the
// accumulators: A_rho and B_phi from the distances to the two ends; the rest as power
// series in 2 rho R / (R^2 + rho^2 + z^2) where that ratio is below a tenth (near the
// axis, and far from small arcs), else by incomplete elliptic integrals.
void arc_elliptic_terms(const ArcPoint& point, double g, double h, ArcTerms* terms);

// rho A_phi, B_rho and B_z of a filament loop of radius R about the z axis, current I,
// at the distance rho from the axis and the height dz above the loop's plane; a null
// output is not computed. Near the axis and far away (2 rho R below a tenth of
// R^2 + rho^2 + dz^2) the fields are power series in that ratio, elsewhere closed forms
// in complete elliptic integrals arranged without cancellation, so every component keeps
// double precision, also B_rho as rho -> 0. The point must not lie on the filament.
void filament_loop_fields(double rho, double dz, double R, double I, double* rhoAphi,
                          double* Brho, double* Bz);

// rho A_phi of a loop of radius R at height z0 about the z axis, at (rho, z); 0 on the
// axis. A point on the filament (the modulus reaching 1 in floating terms) writes
// " ***** ERROR IN CELID(PSI) IER=    1 R=... Z=... CR=... CZ=..." to standard output and
// gives 0.
double loop_vector_potential_kernel(double rho, double z, double R, double z0, double I);

// B_rho and B_z of the same loop; the same error line (with BRING) and zero on the
// filament.
void loop_flux_density_kernel(double rho, double z, double R, double z0, double I, double* Brho,
                              double* Bz);
