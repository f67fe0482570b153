#include "analysis/VX_PendingServices.h"

namespace pending {

void read_properties(VX_Analysis*, VX_TextFile* input) {
  block(input, "material block", "VX_PropertiesSet::Read");
}

void read_bh_curves(VX_Analysis*, VX_TextFile* input) {
  block(input, "B-H curve cards", "read_bh_curves");
}

void mark_post_output_materials() { stop("mark_post_output_materials"); }

void link_temperature_data() { stop("link_temperature_data"); }

void set_temperature_data() { stop("set_temperature_data"); }

void delete_properties(VX_PropertiesSet* properties) {
  if (properties) stop("The property tables (VX_PropertiesSet)");
}

}  // namespace pending
