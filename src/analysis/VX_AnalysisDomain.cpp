#include "analysis/VX_AnalysisDomain.h"

#include <memory>

#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainVectors.h"

void delete_domain_vector(VX_DomainVectors<double>* v) { delete v; }

VX_DomainSymmetricMatrixProfile* read_domain_matrix_profile(VX_BinaryFile* file) {
  auto profile = std::make_unique<VX_DomainSymmetricMatrixProfile>();
  profile->Read(*file);
  return profile.release();
}

void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile) { delete profile; }
