#pragma once

#include <cstdio>

#include "basic/VX_3dVector.h"
#include "matrix/dense/VX_DenseMatrix.h"

class VX_FaceRef;
class VX_MeshPotentials;
class VX_PolinomialImpedanceProperty;
struct FaceFieldValues;
template <class T>
class VX_Vector;

// The layered surface impedance (TYPE 11): below each impedance face the vector
// potential is sum over n = 0 .. ORDER of a_n phi_n(h) times the face's tangential
// field, with h = 2 x / delta for the depth x and the skin depth delta. The depth
// functions are phi_0(h) = exp(-h/2) and phi_n(h) = exp(-h/2) (L_n(h) - L_{n-1}(h))
// with the Laguerre polynomials L_n, so that only a_0 (the edge's own unknown) reaches
// the surface. Each face edge carries the ORDER + 1 coefficients as its unknowns.

// phi_n(h).
double layer_depth_function(int n, double h);
// q_n(h) with d phi_n / dh = exp(-h/2) q_n(h): q_0 = -1/2 and q_n = -(L_n + L_{n-1}) / 2.
double layer_derivative_polynomial(int n, double h);

// The (ORDER + 1) x (ORDER + 1) layer matrices of a material into R (sized ORDER + 1):
// reluctivity R[m][n] = (1/mu) integral over x of phi_m' phi_n', which is c on the first
// diagonal entry, 2c on the others and +c beside the diagonal, c = 1 / (2 mu delta);
// conductivity SIGMA integral of phi_m phi_n: c' = SIGMA delta / 2 with -c' beside the
// diagonal.
void layer_reluctivity_matrix(const VX_PolinomialImpedanceProperty& p,
                              VX_DenseSymmetricMatrix<double>& R);
void layer_conductivity_matrix(const VX_PolinomialImpedanceProperty& p,
                               VX_DenseSymmetricMatrix<double>& C);

// The flux density below a layered face at the reference point (xi, eta) of it, read
// from the real solution block of the own mesh: the title "\n  x   bx  by   bz \n",
// then for x = 0, delta/10, ... 5 delta the line of x and B = v x n, v = sum over n of
// (2 / delta) exp(-h/2) q_n(h) a_n, a_n = sum over the face's edges of s_i (value of the
// edge's unknown n) N_i. ORDER above 10 fails the check "false".
void print_layered_impedance_field(FILE* out, const VX_FaceRef& face, double xi, double eta,
                                   VX_MeshPotentials& potentials, const VX_Vector<double>& block,
                                   FaceFieldValues& work);

// The surface current density (A/m) of the skin below a layered face at the reference
// point (xi, eta) of it: K = -SIGMA integral over the depth of dA/dt = -SIGMA (delta / 2)
// sum over n of c_n r_n, with c_0 = 2 and c_n = 4 (-1)^n the integrals of phi_n over h
// and r_n = sum over the face's edges of s_i (time derivative of the edge's unknown n)
// N_i, the derivatives read from `derivatives` (the own block numbered by potentials).
// A face of another kind fails the check "prop".
VX_3dVector layered_face_current(const VX_FaceRef& face, double xi, double eta,
                                 VX_MeshPotentials& potentials,
                                 const VX_Vector<double>& derivatives, FaceFieldValues& work);
