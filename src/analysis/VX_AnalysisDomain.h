#pragma once

// The domain-vector operations of the analysis's service table that the domain
// library provides.

class VX_BinaryFile;
class VX_DomainSymmetricMatrixProfile;
template <class T>
class VX_DomainVectors;

// Releases a solution vector of the analysis (null is accepted).
void delete_domain_vector(VX_DomainVectors<double>* v);
// A new domain matrix profile (owned by the caller) read from file, which is open for
// reading at the profile record.
VX_DomainSymmetricMatrixProfile* read_domain_matrix_profile(VX_BinaryFile* file);
// Releases a domain matrix profile (null is accepted).
void delete_domain_matrix_profile(VX_DomainSymmetricMatrixProfile* profile);
