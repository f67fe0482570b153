/*
 * Builds, reads and deletes the domain-level objects that an analysis holds through base classes
 * or bare pointers. A matrix profile comes first, matrices are built on it, and an equation then
 * joins those matrices with the solver settings and the mesh-set potentials; solution vectors take
 * their layout from the same potentials. Factories pass ownership to the caller as unique_ptr, and
 * the functions keep no state of their own.
 */
#include "analysis/VX_AnalysisDomain.h"

#include <memory>

#include "analysis/VX_AnalysisSliding.h"
#include "basic/VX_Check.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/block/VX_SlidingMatrix.h"

// Deleting here, where the class definition is included, lets callers that only forward-declare it
// release a vector.
void delete_domain_vector(VX_DomainVectors<double>* v) { delete v; }

std::unique_ptr<VX_DomainSymmetricMatrixProfile> read_domain_matrix_profile(VX_BinaryFile* file) {
  std::unique_ptr<VX_DomainSymmetricMatrixProfile> profile(new VX_DomainSymmetricMatrixProfile());
  profile->Read(*file);
  return profile;
}

void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile) { delete profile; }

// The vector profile must exist before this call. The put/get lists may be absent, in which case
// the vector gets null dependences.
std::unique_ptr<VX_DomainVectors<double>> new_solution_vector(VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials && potentials->domainVectorProfile);
  VX_VectorPutGetProfiles* lists = potentials->vectorPutGetProfiles.get();
  return std::unique_ptr<VX_DomainVectors<double>>(new VX_DomainVectors<double>(
      potentials->domainVectorProfile.get(), nullptr, lists ? lists->Dependences() : nullptr));
}

std::unique_ptr<VX_Matrix<double>> new_domain_matrices(VX_DomainSymmetricMatrixProfile* profile,
                                                       int sliding) {
  VX_CHECK(profile != nullptr);
  auto matrices = std::make_unique<VX_DomainSymmetricMatrices<double>>(profile);
  // Any non-zero value selects the sliding form. Only the own-domain matrix is exchanged, and
  // ownership of it moves into matrices; without an own profile the default stays.
  if (sliding) {
    if (VX_BlockSymmetricMatrixProfile* own = profile->OwnProfile()) {
      matrices->SetOwnMatrix(std::make_unique<VX_SlidingMatrix<double>>(own));
    }
  }
  return matrices;
}

std::unique_ptr<VX_Equation<double>> new_domain_equations(cg_iteration* settings,
                                                          VX_Matrix<double>* matrices,
                                                          VX_MeshSetPotentials* potentials) {
  // A null pointer or a matrix of another class both give null here and fail the check below.
  auto* domainMatrices = dynamic_cast<VX_DomainSymmetricMatrices<double>*>(matrices);
  VX_CHECK(domainMatrices != nullptr && potentials != nullptr);
  return std::make_unique<VX_DomainEquations<double>>(settings, domainMatrices, potentials);
}

// Unlike the real version, this takes no sliding flag and leaves the own-domain matrix as
// constructed.
std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> new_complex_domain_matrices(
    VX_DomainSymmetricMatrixProfile* profile) {
  VX_CHECK(profile != nullptr);
  return std::make_unique<VX_DomainSymmetricMatrices<std::complex<double>>>(profile);
}

std::unique_ptr<VX_Equation<std::complex<double>>> new_complex_domain_equations(
    cg_iteration* settings, VX_DomainSymmetricMatrices<std::complex<double>>* matrices,
    VX_MeshSetPotentials* potentials) {
  VX_CHECK(matrices != nullptr && potentials != nullptr);
  return std::make_unique<VX_DomainEquations<std::complex<double>>>(settings, matrices, potentials);
}

std::unique_ptr<VX_DomainVectors<std::complex<double>>> new_complex_solution_vector(
    VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials && potentials->domainVectorProfile);
  VX_VectorPutGetProfiles* lists = potentials->vectorPutGetProfiles.get();
  return std::make_unique<VX_DomainVectors<std::complex<double>>>(
      potentials->domainVectorProfile.get(), nullptr, lists ? lists->Dependences() : nullptr);
}

// The shared_ptr built from an empty owner points to profile but has use count 0, so resetting or
// copying it never deletes the profile. The owner must therefore keep the profile alive for as
// long as potentials uses it.
void set_domain_matrix_profiles(VX_GlobalPotentials* potentials,
                                VX_DomainSymmetricMatrixProfile* profile) {
  VX_CHECK(potentials != nullptr);
  // Borrowed: the analysis owns a profile read back from "system_matrices".
  potentials->domainMatrixProfile =
      std::shared_ptr<VX_DomainSymmetricMatrixProfile>(std::shared_ptr<void>(), profile);
}

// The sliding-set potentials are fetched at the moment of the call, not passed in.
void add_sliding_profiles(VX_GlobalPotentials* potentials) {
  VX_CHECK(potentials != nullptr);
  potentials->AddSlidingProfiles(sliding_set_potentials());
}
