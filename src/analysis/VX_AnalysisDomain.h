#pragma once

#include <complex>
#include <memory>

// The domain-vector operations of the analysis services that the domain library
// provides.

class VX_BinaryFile;
class VX_DomainSymmetricMatrixProfile;
template <class T>
class VX_DomainVectors;

// Releases a solution vector of the analysis (null is accepted).
void delete_domain_vector(VX_DomainVectors<double>* v);
// A new domain matrix profile read from file, which is open for reading at the profile
// record.
std::unique_ptr<VX_DomainSymmetricMatrixProfile> read_domain_matrix_profile(VX_BinaryFile* file);
// Releases a domain matrix profile (null is accepted).
void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile);

class VX_GlobalPotentials;
class VX_MeshSetPotentials;
struct cg_iteration;
template <class T>
class VX_Equation;
template <class T>
class VX_Matrix;
template <class T>
class VX_DomainSymmetricMatrices;

// A new solution vector laid out like the domain vector profile of the mesh-set
// potentials, with their owner flags.
std::unique_ptr<VX_DomainVectors<double>> new_solution_vector(VX_MeshSetPotentials* potentials);
// New distributed symmetric matrices of the profile. Sliding matrices are not available
// yet: a run that needs them stops.
std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile* profile,
                                                       int sliding);
// A new domain equation over matrices (made by new_domain_matrices, borrowed) and the
// unknowns of the mesh-set potentials.
std::unique_ptr<VX_Equation<double>> new_domain_equations(cg_iteration* settings,
                                                          VX_Matrix<double>* matrices,
                                                          VX_MeshSetPotentials* potentials);
// The complex forms for the AC analysis: the step matrix on the profile, the equation
// on it (the matrix borrowed) and a solution vector of the mesh-set potentials' layout.
std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> new_complex_domain_matrices(
    VX_DomainSymmetricMatrixProfile* profile);
std::unique_ptr<VX_Equation<std::complex<double>>> new_complex_domain_equations(
    cg_iteration* settings, VX_DomainSymmetricMatrices<std::complex<double>>* matrices,
    VX_MeshSetPotentials* potentials);
std::unique_ptr<VX_DomainVectors<std::complex<double>>> new_complex_solution_vector(
    VX_MeshSetPotentials* potentials);
// The global potentials borrow profile as their domain matrix profile (null: none).
void set_domain_matrix_profiles(VX_GlobalPotentials* potentials,
                                VX_DomainSymmetricMatrixProfile* profile);
// The global potentials take over the profiles of the run's sliding sets.
void add_sliding_profiles(VX_GlobalPotentials* potentials);
