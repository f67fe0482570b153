/*
 * Fills in names and rotation; the evaluations are inherited from the bases.
 */
#include "element/type/QUAD_N8E4.h"

QUAD_N8E4::QUAD_N8E4() {
  name = "QUAD_N8E4";
  short_name = "QD_N8E4";
  rotate = quadrilateral_rotate;
}
