#pragma once

// The domain-vector operations of the analysis's service table that the domain
// library provides.

template <class T>
class VX_DomainVectors;

// Releases a solution vector of the analysis (null is accepted).
void delete_domain_vector(VX_DomainVectors<double>* v);
