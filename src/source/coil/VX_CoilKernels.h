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

// Adds the elliptic-integral terms of the arc between the relative end angles g and h
// (PHI1 - phi, PHI2 - phi) to the accumulators.
void arc_elliptic_terms(const ArcPoint& point, double g, double h, ArcTerms* terms);

// rho A_phi of a loop of radius R at height z0 about the z axis, at (rho, z); 0 on the
// axis. A point where the modulus leaves (0, 1) in floating terms (on the filament)
// writes " ***** ERROR IN CELID(PSI) IER=    1 R=... Z=... CR=... CZ=..." to standard
// output and gives 0.
double loop_vector_potential_kernel(double rho, double z, double R, double z0, double I);

// B_rho and B_z of the same loop; the same error line (with BRING) and zero on the
// filament.
void loop_flux_density_kernel(double rho, double z, double R, double z0, double I, double* Brho,
                              double* Bz);

// Incomplete elliptic integrals of the first and second kind F(theta | m), E(theta | m)
// of parameter m = k^2 in [0, 1), for any real theta (Carlson's symmetric forms with
// the quasi-periodicity F(theta + n pi) = F(theta) + 2 n K).
void elliptic_FE(double theta, double m, double* F, double* E);
// Carlson's symmetric integrals R_F and R_D (arguments >= 0, at most one zero).
double carlson_RF(double x, double y, double z);
double carlson_RD(double x, double y, double z);
