/*
 * Fills in the names; the evaluations are inherited from the bases.
 */
#include "element/type/TRIANGLE_N6E3.h"

TRIANGLE_N6E3::TRIANGLE_N6E3() {
  name = "TRIANGLE_N6E3";
  short_name = "TR_N6E3";
}
