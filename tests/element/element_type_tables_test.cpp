/*
 * Checks the constant data and the small functions of the solid and facet element types, partly
 * against literal expected rows and partly against the types' own node coordinates. Types are
 * fetched by name and, where identity matters, compared by address, so a name must lead to one
 * shared instance. The row tests pin codes, counts and which optional tables exist. The geometric
 * tests then use edge tables, node orders and coordinates together, so a wrong entry in one table
 * shows up as a mismatch with another. The last tests expect a failed check where a type has no
 * behaviour or an index is out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "support/JobStop.h"

using vxtest::facet_type;
using vxtest::facet_type_names;
using vxtest::signed_edge;
using vxtest::solid_type;
using vxtest::solid_type_names;

namespace {

// Expected values for one solid type. The face type names stand in face order, because the test
// compares them index by index, and their number has to equal the face count. The linear flag
// tells whether the type must have a mid-side node table.
struct SolidRow {
  const char* name;
  const char* short_name;
  int shape, nodes, edges, faces, unknowns_per_edge, post_nodes, ideas, femap, noryx;
  std::vector<std::string> face_types;
  bool linear;
  int thin_tests;
};

// These strings have to be defined before solid_rows: objects in one source file are initialised
// in the order of their definitions, and the rows copy the strings while they are being built.
const std::string Q4 = "QUAD_N4E4", Q8 = "QUAD_N8E4", Q86 = "QUAD_N8E6";
const std::string T3 = "TRIANGLE_N3E3", T6 = "TRIANGLE_N6E3";

// The number of written nodes can exceed the number of nodes. PYRAMID_N5E8 has 5 nodes but 6
// written ones, so it shares the codes 112, 7 and 306 with PRISM_N6E9; PYRAMID_N13E8 shares those
// of PRISM_N15E9 in the same way, with 15 written nodes.
const SolidRow solid_rows[] = {
    {"HEXA_N8E12", "H1", 3, 8, 12, 6, 1, 8, 115, 8, 308, {Q4, Q4, Q4, Q4, Q4, Q4}, true, 12},
    {"HEXA_N20E12", "H2", 3, 20, 12, 6, 1, 20, 116, 12, 320, {Q8, Q8, Q8, Q8, Q8, Q8}, false, 0},
    {"HEXA_N20E24", "H4", 3, 20, 24, 6, 2, 20, 116, 12, 320, {Q86, Q86, Q86, Q86, Q86, Q86},
     false, 0},
    {"PRISM_N6E9", "PR1", 4, 6, 9, 5, 1, 6, 112, 7, 306, {T3, T3, Q4, Q4, Q4}, true, 12},
    {"PRISM_N15E9", "PR2", 4, 15, 9, 5, 1, 15, 113, 11, 315, {T6, T6, Q8, Q8, Q8}, false, 0},
    {"TETRA_N4E6", "T1", 5, 4, 6, 4, 1, 4, 111, 6, 304, {T3, T3, T3, T3}, true, 0},
    {"TETRA_N10E6", "T2", 5, 10, 6, 4, 1, 10, 118, 10, 310, {T6, T6, T6, T6}, false, 0},
    {"PYRAMID_N5E8", "PY1", 6, 5, 8, 5, 1, 6, 112, 7, 306, {Q4, T3, T3, T3, T3}, true, 0},
    {"PYRAMID_N13E8", "PY2", 6, 13, 8, 5, 1, 15, 113, 11, 315, {Q8, T6, T6, T6, T6}, false, 0},
};

// Expected values for one facet type. Edges and sides are separate counts: QUAD_N8E6 has 6 edges
// but 4 sides, and the corner loops further down run over the sides. The four bool fields say
// which optional tables and functions must be non-null.
struct FacetRow {
  const char* name;
  const char* short_name;
  int shape, nodes, edges, sides, ideas, femap, noryx;
  bool linear, rotates, reversed_nodes, reversed_edges;
  int flag;
};

// Reversed node orders and reversed edge maps do not always come together: QUAD_N8E6 has the first
// without the second, and TRIANGLE_N7E6 has neither. A test that walks these tables must check
// each pointer by itself.
const FacetRow facet_rows[] = {
    {"QUAD_N4E4", "QD_N4E4", 1, 4, 4, 4, 94, 4, 204, true, true, true, true, 1},
    {"QUAD_N8E4", "QD_N8E4", 1, 8, 4, 4, 95, 5, 208, false, true, true, true, 1},
    {"QUAD_N8E6", "QD_N8E6", 1, 8, 6, 4, 95, 5, 208, false, false, true, false, 1},
    {"TRIANGLE_N3E3", "TR_N3E3", 2, 3, 3, 3, 91, 2, 203, true, true, true, true, 1},
    {"TRIANGLE_N6E3", "TR_N6E3", 2, 6, 3, 3, 92, 0, 206, false, false, true, true, 0},
    {"TRIANGLE_N7E6", "TR_N7E6", 2, 7, 6, 3, 92, 0, 206, false, false, false, false, 0},
};

// The second-order type whose nodes a linear type's mid-side table names.
const char* second_order_of(const std::string& linear) {
  // The last return catches every name not listed, so it is right only for TRIANGLE_N3E3. Callers
  // ask only for types with a mid-side table, which the rows above limit to the linear ones; a new
  // linear type needs its own line here.
  if (linear == "HEXA_N8E12") return "HEXA_N20E12";
  if (linear == "PRISM_N6E9") return "PRISM_N15E9";
  if (linear == "TETRA_N4E6") return "TETRA_N10E6";
  if (linear == "PYRAMID_N5E8") return "PYRAMID_N13E8";
  if (linear == "QUAD_N4E4") return "QUAD_N8E4";
  return "TRIANGLE_N6E3";
}

// Compares the first dimension entries with an absolute tolerance of 1e-14, which suits reference
// coordinates of about size one. Facet callers pass 2 and solid callers 3, and both arrays must
// hold at least that many values.
void expect_point(const double* actual, const double* expected, int dimension,
                  const std::string& where) {
  for (int m = 0; m < dimension; ++m) EXPECT_NEAR(actual[m], expected[m], 1e-14) << where;
}

// Walks the rows and stops at no mismatch, since the EXPECT macros carry on; SCOPED_TRACE adds the
// type's name to each failure message inside the loop.
TEST(ElementTypeTables, SolidTypesCarryTheirCodesCountsAndFaceTypes) {
  for (const SolidRow& row : solid_rows) {
    SCOPED_TRACE(row.name);
    const VX_SolidElementType* type = solid_type(row.name);
    EXPECT_STREQ(type->Name(), row.name);
    EXPECT_STREQ(type->short_name, row.short_name);
    EXPECT_EQ(type->ShapeCode(), row.shape);
    EXPECT_EQ(type->NumNodes(), row.nodes);
    EXPECT_EQ(type->NumEdges(), row.edges);
    EXPECT_EQ(type->num_faces, row.faces);
    EXPECT_EQ(type->unknowns_per_edge, row.unknowns_per_edge);
    EXPECT_EQ(type->FileNodeCount(), row.post_nodes);
    EXPECT_EQ(type->ideas_code, row.ideas);
    EXPECT_EQ(type->femap_code, row.femap);
    EXPECT_EQ(type->NoryxCode(), row.noryx);
    // Both sides are pointers, so this asks for the very same array and not merely for equal
    // entries.
    EXPECT_EQ(type->NoryxOrder(), type->post_node_order);
    EXPECT_EQ(type->midside_nodes != nullptr, row.linear);
    EXPECT_EQ(type->thin_test_count, row.thin_tests);
    // HEXA_N20E24 is the one solid type without a current pattern, so code that calls the pointer
    // has to test it first. Wrapping the literal in std::string makes the comparison one of text
    // instead of addresses.
    EXPECT_EQ(type->current_pattern == nullptr, row.name == std::string("HEXA_N20E24"));
    // Face types are compared by address: a face must refer to the same instance that a lookup by
    // name returns, not to an equal copy.
    for (int f = 0; f < row.faces; ++f) EXPECT_EQ(type->face_types[f], facet_type(row.face_types[f]));
    EXPECT_EQ(type, VX_SolidElementType::Registry(type->RegistryIndex()));
  }
}

TEST(ElementTypeTables, FacetTypesCarryTheirCodesCountsAndFlags) {
  for (const FacetRow& row : facet_rows) {
    SCOPED_TRACE(row.name);
    const VX_FacetElementType* type = facet_type(row.name);
    EXPECT_STREQ(type->Name(), row.name);
    EXPECT_STREQ(type->short_name, row.short_name);
    EXPECT_EQ(type->ShapeCode(), row.shape);
    EXPECT_EQ(type->NumNodes(), row.nodes);
    EXPECT_EQ(type->NumEdges(), row.edges);
    EXPECT_EQ(type->NumSides(), row.sides);
    EXPECT_EQ(type->ideas_code, row.ideas);
    EXPECT_EQ(type->femap_code, row.femap);
    EXPECT_EQ(type->NoryxCode(), row.noryx);
    EXPECT_EQ(type->midside_nodes != nullptr, row.linear);
    // A null function pointer marks a type that cannot be rotated; the rows expect one for
    // QUAD_N8E6, TRIANGLE_N6E3 and TRIANGLE_N7E6.
    EXPECT_EQ(type->rotate != nullptr, row.rotates);
    EXPECT_EQ(type->reversed_node_orders != nullptr, row.reversed_nodes);
    EXPECT_EQ(type->reversed_edge_maps != nullptr, row.reversed_edges);
    EXPECT_EQ(type->FacetFlag(), row.flag);
    EXPECT_EQ(type, VX_FacetElementType::Registry(type->RegistryIndex()));
  }
}

// Node lists of the post files and of the native mesh file: every written entry is a
// node of the element and every node is written (a pyramid repeats its apex; the
// seven-node triangle does not write its centre).
TEST(ElementTypeTables, PostFileNodeOrdersNameEveryNode) {
  // The three lists are gathered into sets, so repeated nodes collapse. For PYRAMID_N5E8 six
  // entries are read, the apex more than once, and five distinct numbers must remain.
  const auto check = [](const VX_ElementType& type, int written, const int* post,
                        const int* femap, const int* mirvo) {
    SCOPED_TRACE(type.name);
    std::set<int> post_nodes, femap_nodes, mirvo_nodes;
    for (int i = 0; i < written; ++i) {
      post_nodes.insert(post[i]);
      mirvo_nodes.insert(mirvo[i]);
    }
    // Zeros in this list are gaps that name no node, so the loop counts found entries instead of
    // positions. It ends only when the expected number of nonzero entries has been met, so a list
    // must contain at least that many.
    for (int i = 0, found = 0; found < written; ++i) {
      if (femap[i] == 0) continue;
      femap_nodes.insert(femap[i]);
      ++found;
    }
    const int expected = std::string(type.name) == "TRIANGLE_N7E6" ? 6 : type.num_nodes;
    // Size, smallest and largest member together settle the whole set: n distinct integers with
    // minimum 1 and maximum n can only be 1 to n.
    for (const std::set<int>* nodes : {&post_nodes, &femap_nodes, &mirvo_nodes}) {
      EXPECT_EQ(static_cast<int>(nodes->size()), expected);
      EXPECT_EQ(*nodes->begin(), 1);
      EXPECT_EQ(*nodes->rbegin(), expected);
    }
  };
  for (const char* name : solid_type_names) {
    const VX_SolidElementType* type = solid_type(name);
    // The code is tied to the written node count, not to the element's own: PYRAMID_N13E8 writes
    // 15 nodes and gets 300 + 15 = 315.
    EXPECT_EQ(type->NoryxCode(), 300 + type->FileNodeCount());
    check(*type, type->post_node_count, type->post_node_order, type->femap_node_order,
          type->mirvo_node_order);
  }
  for (const char* name : facet_type_names) {
    const VX_FacetElementType* type = facet_type(name);
    // For facets the base is 200. TRIANGLE_N7E6 leaves its centre out and writes 6 nodes, which
    // gives 206, the same code as TRIANGLE_N6E3.
    EXPECT_EQ(type->NoryxCode(), 200 + type->FileNodeCount());
    check(*type, type->FileNodeCount(), type->post_node_order, type->femap_node_order,
          type->mirvo_node_order);
  }
}

// Faces count from 0 for face_map, unlike current_pattern, where they count from 1. Hence -1 and
// num_faces are the nearest invalid indices on either side.
TEST(ElementTypeTables, FaceMapsOfNamedPointsAndFacesOutOfRange) {
  double point[3] = {7.0, 8.0, 9.0};
  HEXA_N8E12::Instance()->face_map(0, 1.0, -1.0, point);
  const double node4[3] = {-1.0, 1.0, -1.0};
  expect_point(point, node4, 3, "hexahedron face 0 at (1, -1)");
  TETRA_N4E6::Instance()->face_map(0, 0.2, 0.3, point);
  const double tetra[3] = {0.5, 0.2, 0.3};
  expect_point(point, tetra, 3, "tetrahedron face 0 at (0.2, 0.3)");
  PYRAMID_N5E8::Instance()->face_map(1, 0.25, 0.25, point);
  const double pyramid[3] = {0.0, -0.5, 0.5};
  expect_point(point, pyramid, 3, "pyramid face 1 at (1/4, 1/4)");

  for (const char* name : solid_type_names) {
    const VX_SolidElementType* type = solid_type(name);
    // The odd starting values act as markers: a face index out of range must leave the output as
    // it was, neither clearing it nor writing part of it.
    double untouched[3] = {7.0, 8.0, 9.0};
    type->face_map(-1, 0.1, 0.1, untouched);
    type->face_map(type->num_faces, 0.1, 0.1, untouched);
    const double same[3] = {7.0, 8.0, 9.0};
    expect_point(untouched, same, 3, name);
  }
}

// A linear type's mid-side table names, per edge, the node of the second-order type
// that sits in the middle of the edge.
TEST(ElementTypeTables, MidsideNodesLieInTheMiddleOfTheirEdges) {
  for (const char* name : solid_type_names) {
    const VX_SolidElementType& linear = *solid_type(name);
    if (!linear.midside_nodes) continue;
    const VX_SolidElementType& second = *solid_type(second_order_of(name));
    // Both corners are read from the second-order type through the linear type's edge table, so
    // the two types must number their corners alike. Tables hold node numbers from 1 while
    // NodeCoordinates counts from 0, hence the - 1.
    for (int e = 0; e < linear.num_edges; ++e) {
      const double* a = second.NodeCoordinates(linear.edge_table[e][0] - 1);
      const double* b = second.NodeCoordinates(linear.edge_table[e][1] - 1);
      const double middle[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
      expect_point(second.NodeCoordinates(linear.midside_nodes[e] - 1), middle, 3,
                   std::string(name) + " edge " + std::to_string(e + 1));
    }
  }
  for (const char* name : facet_type_names) {
    const VX_FacetElementType& linear = *facet_type(name);
    if (!linear.midside_nodes) continue;
    const VX_FacetElementType& second = *facet_type(second_order_of(name));
    for (int e = 0; e < linear.num_edges; ++e) {
      const double* a = second.NodeCoordinates(linear.edge_table[e][0] - 1);
      const double* b = second.NodeCoordinates(linear.edge_table[e][1] - 1);
      const double middle[2] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
      expect_point(second.NodeCoordinates(linear.midside_nodes[e] - 1), middle, 2,
                   std::string(name) + " edge " + std::to_string(e + 1));
    }
  }
}

// Row k of the reversed node orders starts at corner k+1 and runs the corners the
// other way; every mid-side node stays in the middle of its renumbered corners; the
// reversed edge maps name, with the direction, the own edge joining the same nodes.
TEST(ElementTypeTables, ReversedFacetTablesDescribeTheFacetSeenFromBehind) {
  for (const char* name : facet_type_names) {
    const VX_FacetElementType& type = *facet_type(name);
    if (!type.reversed_node_orders) continue;
    const int corners = type.num_sides;
    for (int k = 0; k < corners; ++k) {
      SCOPED_TRACE(std::string(name) + " row " + std::to_string(k));
      // The table is flat, with num_nodes entries for each starting corner, so row k begins at k *
      // num_nodes.
      const int* row = type.reversed_node_orders + k * type.num_nodes;
      // For a quadrilateral and k = 1 the expected row is 2, 1, 4, 3. Adding corners before the
      // remainder keeps the left operand from going negative, as C++ would then give a negative
      // result.
      for (int j = 0; j < corners; ++j) EXPECT_EQ(row[j], (k - j + corners) % corners + 1);
      // Linear types have no nodes beyond their corners, so this loop does not run for them.
      for (int j = corners; j < type.num_nodes; ++j) {
        // The corners p, q whose middle node j is in the facet's own numbering.
        for (int p = 0; p < corners; ++p) {
          for (int q = p + 1; q < corners; ++q) {
            const double* a = type.NodeCoordinates(p);
            const double* b = type.NodeCoordinates(q);
            const double* m = type.NodeCoordinates(j);
            // The match is exact, without tolerance, and only picks the corner pair to which node
            // j belongs. A node that is the middle of no pair passes through without any
            // expectation.
            if (m[0] != (a[0] + b[0]) / 2 || m[1] != (a[1] + b[1]) / 2) continue;
            const double* ra = type.NodeCoordinates(row[p] - 1);
            const double* rb = type.NodeCoordinates(row[q] - 1);
            const double middle[2] = {(ra[0] + rb[0]) / 2, (ra[1] + rb[1]) / 2};
            expect_point(type.NodeCoordinates(row[j] - 1), middle, 2,
                         "mid-side node " + std::to_string(j + 1));
          }
        }
      }
      if (!type.reversed_edge_maps) continue;
      for (int e = 0; e < type.num_edges; ++e) {
        // Takes the two end nodes of edge e and replaces them by the nodes standing in their
        // places in the reversed row. The map entry must then name the edge between those two,
        // with its sign giving the direction.
        const int a = row[type.edge_table[e][0] - 1], b = row[type.edge_table[e][1] - 1];
        EXPECT_EQ(type.reversed_edge_maps[k * type.num_edges + e], signed_edge(type, a, b))
            << "edge " << e + 1;
      }
    }
  }
}

// rotate(k) renumbers the corners to start at corner k+1 with the same orientation.
TEST(ElementTypeTables, RotationRenumbersTheCorners) {
  // These are the types whose rows above expect a rotate function; for the others the pointer is
  // null and must not be called.
  for (const char* name : {"QUAD_N4E4", "QUAD_N8E4", "TRIANGLE_N3E3"}) {
    const VX_FacetElementType& type = *facet_type(name);
    const int corners = type.num_sides;
    for (int k = 0; k < corners; ++k) {
      for (int j = 0; j < corners; ++j) {
        // Corner k + j, wrapped round, must land where corner j lies. With k = 1 on a triangle,
        // corner index 1 goes to the place of 0, 2 to that of 1, and 0 to that of 2.
        const double* corner = type.NodeCoordinates((k + j) % corners);
        double a = 0.0, b = 0.0;
        type.rotate(k, corner[0], corner[1], &a, &b);
        const double rotated[2] = {a, b};
        expect_point(rotated, type.NodeCoordinates(j), 2,
                     std::string(name) + " k " + std::to_string(k) + " corner " +
                         std::to_string(j));
      }
    }
    // A rotation number equal to the corner count is out of range and must leave both outputs
    // alone, so 5 and 6 have to survive.
    double a = 5.0, b = 6.0;
    type.rotate(corners, 0.1, 0.2, &a, &b);
    EXPECT_EQ(a, 5.0);
    EXPECT_EQ(b, 6.0);
  }
}

TEST(ElementTypeTables, IsInsideAllowsOneThousandthBeyondTheSquare) {
  for (const char* name : facet_type_names) {
    const VX_FacetElementType* type = facet_type(name);
    SCOPED_TRACE(name);
    EXPECT_EQ(type->IsInside(1.001, 0.0), 1);
    EXPECT_EQ(type->IsInside(-1.001, -1.001), 1);
    // This point is expected inside for the triangles as well, although its coordinates add up to
    // 1.8. IsInside is a bound on each coordinate and cannot decide whether a point lies in a
    // triangle.
    EXPECT_EQ(type->IsInside(0.9, 0.9), 1);
    EXPECT_EQ(type->IsInside(1.0011, 0.0), 0);
    EXPECT_EQ(type->IsInside(0.0, -1.0011), 0);
  }
}

TEST(ElementTypeTables, CurrentPatternsAreTheDifferenceOfTheFaceRows) {
  // Faces are numbered from 1 here, and values holds one entry per edge of the type.
  struct Case {
    const char* type;
    int from, to;
    std::vector<double> values;
  };
  // The values fit the row of the face "to" minus that of "from". For HEXA_N8E12, 3 to 1 gives -1
  // on the first edge and 7 to 3 gives +1 there. The faces 0 and 7 lie outside the valid numbers
  // and add nothing.
  const Case cases[] = {
      {"HEXA_N8E12", 1, 2, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"HEXA_N8E12", 3, 1, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"HEXA_N20E12", 5, 6, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0}},
      {"HEXA_N8E12", 1, 4, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"TETRA_N4E6", 2, 4, {0, 0, 0, -1, 1, 0}},
      {"TETRA_N10E6", 1, 3, {0, 0, 0, 0, 0, -1}},
      {"PRISM_N6E9", 3, 2, {0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"PRISM_N15E9", 4, 5, {0, -1, 1, 0, 0, 0, 0, 0, 0}},
      {"PYRAMID_N5E8", 2, 3, {0, 0, 0, 0, -1, 0, 0, 1}},
      {"PYRAMID_N13E8", 1, 5, {0, 0, 0, 0, 0, 0, -1, 0}},
      {"PYRAMID_N5E8", 0, 4, {0, 0, 0, 0, 0, -1, 0, 0}},
      {"HEXA_N8E12", 7, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const VX_SolidElementType* type = solid_type(c.type);
    // Filling with 9 exposes any edge the function leaves unwritten: it has to set every entry,
    // zeros included.
    std::vector<double> values(type->num_edges, 9.0);
    type->current_pattern(c.from, c.to, values.data());
    EXPECT_EQ(values, c.values) << c.type << " from " << c.from << " to " << c.to;
  }
  for (const char* name : solid_type_names) {
    const VX_SolidElementType* type = solid_type(name);
    if (!type->current_pattern) continue;
    for (int face = 1; face <= type->num_faces; ++face) {
      std::vector<double> values(type->num_edges, 9.0);
      // Entering and leaving through the same face must cancel on every edge.
      type->current_pattern(face, face, values.data());
      EXPECT_EQ(values, std::vector<double>(type->num_edges, 0.0)) << name << " face " << face;
    }
  }
}

// The expected messages end just before the line number, so edits that move a check within its
// source do not disturb the tests.
const char* const solid_source = "file src/element/type/VX_SolidElementType.cpp, line ";
const char* const facet_source = "file src/element/type/VX_FacetElementType.cpp, line ";

// Refine of the types without a refinement and the second derivatives of the seven-node
// triangle stop the process; so do, until their types supply them, the evaluations of
// the hexahedra, prisms and pyramids.
TEST(ElementTypeTables, SlotsWithoutABehaviourFailTheirCheck) {
  double values[60];
  // Refine takes references, so zeroed, aligned bytes serve as arguments although no object was
  // ever built in them. This works only as long as Refine stops at its check before touching
  // either argument.
  alignas(16) char storage[64] = {};
  const std::string solid = std::string("Assertion failed: false, ") + solid_source;
  const std::string facet = std::string("Assertion failed: false, ") + facet_source;

  for (const char* name : {"TETRA_N4E6", "TETRA_N10E6", "HEXA_N20E12"}) {
    EXPECT_CHECK_FAILS(solid_type(name)->Refine(*reinterpret_cast<VX_MetricSolidRef*>(storage),
                                                *reinterpret_cast<VX_Mesh*>(storage)),
                       solid);
  }
  for (const char* name : {"QUAD_N8E4", "QUAD_N8E6", "TRIANGLE_N6E3", "TRIANGLE_N7E6"}) {
    EXPECT_CHECK_FAILS(facet_type(name)->Refine(*reinterpret_cast<VX_FaceRef*>(storage),
                                                *reinterpret_cast<VX_Mesh*>(storage)),
                       facet);
  }
  // The expected message names this type's own source here, whereas the Refine checks above are
  // expected from the sources of the common solid and facet types.
  EXPECT_CHECK_FAILS(TRIANGLE_N7E6::Instance()->SecondDerivatives(0.1, 0.1, values),
                     "Assertion failed: false, file src/element/type/TRIANGLE_N7E6.cpp");
}

TEST(ElementTypeTables, NodeAndRegistryIndicesAreChecked) {
  const VX_SolidElementType* tetra = TETRA_N4E6::Instance();
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  // Indices count from 0, so 4 is the first invalid one for four nodes. The parentheses are
  // escaped because the expected message is matched as a regular expression.
  EXPECT_CHECK_FAILS(tetra->NodeCoordinates(4),
                     std::string("Assertion failed: i<NumNodes\\(\\), ") + solid_source);
  EXPECT_CHECK_FAILS(triangle->NodeCoordinates(3),
                     std::string("Assertion failed: i<NumNodes\\(\\), ") + facet_source);
  EXPECT_CHECK_FAILS(VX_SolidElementType::Registry(VX_SolidElementType::RegistryCount()),
                     "Assertion failed");
  EXPECT_CHECK_FAILS(VX_FacetElementType::Registry(-1), "Assertion failed");
}

}  // namespace
