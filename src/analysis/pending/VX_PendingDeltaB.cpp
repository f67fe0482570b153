#include "analysis/VX_PendingServices.h"

namespace pending {

void check_max_delta_B(VX_MeshSet*, VX_DomainVectors<double>*, double, double, int*, double*,
                       int*) {
  stop("The flux-density change check (check_max_delta_B)");
}

void print_max_delta_B(FILE*, int, double, int) {
  stop("The flux-density change print (print_max_delta_B)");
}

}  // namespace pending
