#include "analysis/VX_AnalysisDomain.h"

#include "domain/VX_DomainVectors.h"

void delete_domain_vector(VX_DomainVectors<double>* v) { delete v; }
