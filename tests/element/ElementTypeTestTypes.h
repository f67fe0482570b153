#pragma once

#include <string>

#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N20E24.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N15E9.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/PYRAMID_N13E8.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/QUAD_N8E4.h"
#include "element/type/QUAD_N8E6.h"
#include "element/type/TETRA_N10E6.h"
#include "element/type/TETRA_N4E6.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "element/type/TRIANGLE_N6E3.h"
#include "element/type/TRIANGLE_N7E6.h"

namespace vxtest {

// The singleton of a solid or facet type by name (creating it on first use); null for
// an unknown name.
inline const VX_SolidElementType* solid_type(const std::string& name) {
  if (name == "HEXA_N8E12") return HEXA_N8E12::Instance();
  if (name == "HEXA_N20E12") return HEXA_N20E12::Instance();
  if (name == "HEXA_N20E24") return HEXA_N20E24::Instance();
  if (name == "PRISM_N6E9") return PRISM_N6E9::Instance();
  if (name == "PRISM_N15E9") return PRISM_N15E9::Instance();
  if (name == "TETRA_N4E6") return TETRA_N4E6::Instance();
  if (name == "TETRA_N10E6") return TETRA_N10E6::Instance();
  if (name == "PYRAMID_N5E8") return PYRAMID_N5E8::Instance();
  if (name == "PYRAMID_N13E8") return PYRAMID_N13E8::Instance();
  return nullptr;
}

inline const VX_FacetElementType* facet_type(const std::string& name) {
  if (name == "QUAD_N4E4") return QUAD_N4E4::Instance();
  if (name == "QUAD_N8E4") return QUAD_N8E4::Instance();
  if (name == "QUAD_N8E6") return QUAD_N8E6::Instance();
  if (name == "TRIANGLE_N3E3") return TRIANGLE_N3E3::Instance();
  if (name == "TRIANGLE_N6E3") return TRIANGLE_N6E3::Instance();
  if (name == "TRIANGLE_N7E6") return TRIANGLE_N7E6::Instance();
  return nullptr;
}

// The 1-based edge of the type's table that runs from node a to node b (positive) or
// from b to a (negative); 0 when there is none.
inline int signed_edge(const VX_ElementType& type, int a, int b) {
  for (int e = 0; e < type.num_edges; ++e) {
    if (type.edge_table[e][0] == a && type.edge_table[e][1] == b) return e + 1;
    if (type.edge_table[e][0] == b && type.edge_table[e][1] == a) return -(e + 1);
  }
  return 0;
}

inline const char* const solid_type_names[] = {
    "HEXA_N8E12", "HEXA_N20E12", "HEXA_N20E24", "PRISM_N6E9",   "PRISM_N15E9",
    "TETRA_N4E6", "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8"};
inline const char* const facet_type_names[] = {"QUAD_N4E4",     "QUAD_N8E4",     "QUAD_N8E6",
                                               "TRIANGLE_N3E3", "TRIANGLE_N6E3", "TRIANGLE_N7E6"};

}  // namespace vxtest
