#include "analysis/VX_PendingServices.h"

namespace pending {

// The target pointer is left as it was, since the stop comes before any allocation.
void copy_to_domain_vector(VX_DomainVectors<double>*&, const VX_DomainVectors<double>&,
                           VX_MeshSetPotentials*) {
  stop("copy_to_domain_vector (the layout of the mesh-set potentials, VX_MeshSetPotentials)");
}

VX_DomainVectors<double>* new_solution_vector(VX_MeshSetPotentials*) {
  stop("new_solution_vector (the layout of the mesh-set potentials, VX_MeshSetPotentials)");
}

VX_Matrix<double>* new_domain_matrices(VX_DomainSymmetricMatrixProfile*, int) {
  stop("The domain symmetric matrices (VX_DomainSymmetricMatrices)");
}

VX_Equation<double>* new_domain_equations(cg_iteration*, VX_Matrix<double>*,
                                          VX_MeshSetPotentials*) {
  stop("The domain equations (VX_DomainEquations)");
}

}  // namespace pending
