/*
 * Checks how edge fields given on the reference element, and their curls, are carried to a mapped
 * element, and that evaluating types allocates no memory. One made-up type goes through the
 * general covariant rules, the other through the hexahedron's directional rules. The templated
 * checks evaluate each at three points under an affine map and compare with the reference fields
 * times G, or with numerical curls of the mapped functions. Type and expectation share the same
 * field formulas, so the mapping is tested, not the fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AffineElement.h"
#include "ElementTypeTestTypes.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_HexahedralElementType.h"
#include "element/type/VX_Singleton.h"
#include "element/type/VX_TetrahedralElementType.h"
#include "support/AllocationCount.h"

namespace {

using vxtest::AffineMap;
using vxtest::numerical_curls;

// A solid type with two known reference edge fields, mapped by the general covariant
// rules:
//   W1 = (eta zeta, xi^2, xi eta zeta), curl W1 = (xi zeta, eta - eta zeta, 2 xi - zeta)
//   W2 = (zeta^2, xi eta, -eta),        curl W2 = (-1, 2 zeta, eta)
class KnownFieldType : public VX_TetrahedralElementType, public VX_Singleton<KnownFieldType> {
 public:
  static constexpr int kRegistryIndex = -1;
  static void ReferenceFields(double xi, double eta, double zeta, double* W) {
    W[0] = eta * zeta, W[1] = xi * xi, W[2] = xi * eta * zeta;
    W[3] = zeta * zeta, W[4] = xi * eta, W[5] = -eta;
  }
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override {
    // W receives the reference fields first and is then mapped in place, three components per
    // edge, so the order of the two calls matters.
    ReferenceFields(xi, eta, zeta, W);
    CovariantEdgeFunctions(num_edges, G, W);
  }
  void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                 double* C) const override {
    // At (0.1, 0.2, 0.3) the first reference curl is (0.03, 0.14, -0.1); C holds the mapped curls
    // only after the last call.
    C[0] = xi * zeta, C[1] = eta - eta * zeta, C[2] = 2 * xi - zeta;
    C[3] = -1.0, C[4] = 2 * zeta, C[5] = eta;
    CovariantEdgeCurls(num_edges, G, C);
  }

 private:
  friend class VX_Singleton<KnownFieldType>;
  KnownFieldType() {
    name = "KNOWN_FIELD";
    num_edges = 2;
  }
};

// A hexahedral type with six known edge weights, two per direction (xi, eta, zeta),
// whose curls come from the shape's rule over the weight gradients. The gradients
// leave the component along the edge unwritten.
class KnownWeightHexahedron : public VX_HexahedralElementType,
                              public VX_Singleton<KnownWeightHexahedron> {
 public:
  static constexpr int kRegistryIndex = -1;
  static void Weights(double xi, double eta, double zeta, double* phi) {
    phi[0] = xi * xi * (1 - eta) * (1 + zeta), phi[1] = eta * zeta + xi;
    phi[2] = (1 + xi) * zeta * zeta, phi[3] = xi * zeta * eta;
    phi[4] = 1 - xi * eta, phi[5] = xi * xi + eta * zeta;
  }
  // The reference form: each weight along its direction.
  static void ReferenceFields(double xi, double eta, double zeta, double* W) {
    double phi[6];
    Weights(xi, eta, zeta, phi);
    // Pairs of edges share a direction through e / 2. At (0.1, 0.2, 0.3) edge 2 has the weight 1.1
    // * 0.09 = 0.099 along eta, so its field is (0, 0.099, 0).
    for (int e = 0; e < 6; ++e) {
      for (int k = 0; k < 3; ++k) W[3 * e + k] = k == e / 2 ? phi[e] : 0.0;
    }
  }
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override {
    // Weights leaves six scalars at the front of W, which the directional rule expands to 18
    // components in the same array: the buffer must hold 3 * num_edges values.
    Weights(xi, eta, zeta, W);
    DirectionalEdgeFunctions(num_edges, G, W);
  }
  // S[3 * e + k] is the derivative of weight e along direction k. The reference curl of a field
  // phi along xi is (0, dphi/dzeta, -dphi/deta), so the derivative along the edge's own direction
  // drops out; S[0], S[3], S[7], S[10], S[14] and S[17] stay unset.
  void EdgeWeightGradients(double xi, double eta, double zeta, double* S) const override {
    S[1] = -xi * xi * (1 + zeta), S[2] = xi * xi * (1 - eta);
    S[4] = zeta, S[5] = eta;
    S[6] = zeta * zeta, S[8] = 2 * (1 + xi) * zeta;
    S[9] = zeta * eta, S[11] = xi * eta;
    S[12] = -eta, S[13] = -xi;
    S[15] = 2 * xi, S[16] = zeta;
  }

 private:
  friend class VX_Singleton<KnownWeightHexahedron>;
  KnownWeightHexahedron() {
    name = "KNOWN_WEIGHTS";
    num_edges = 6;
  }
};

const double points[][3] = {{0.1, 0.2, 0.3}, {-0.4, 0.7, 0.2}, {0.9, -0.6, -0.8}};

template <class Type>
void expect_covariant_image(const AffineMap& map) {
  const Type& type = *Type::Instance();
  for (const double* xi : points) {
    double W[18], reference[18];
    type.EdgeFunctions(xi[0], xi[1], xi[2], map.G, W);
    Type::ReferenceFields(xi[0], xi[1], xi[2], reference);
    for (int e = 0; e < type.num_edges; ++e) {
      for (int m = 0; m < 3; ++m) {
        double expected = 0.0;
        for (int k = 0; k < 3; ++k) expected += reference[3 * e + k] * map.G[k][m];
        EXPECT_NEAR(W[3 * e + m], expected, 1e-14) << type.name << " edge " << e;
      }
    }
  }
}

template <class Type>
void expect_numerical_curls(const AffineMap& map) {
  const Type& type = *Type::Instance();
  for (const double* xi : points) {
    double C[18], numerical[18];
    // A comparison with NaN fails, so a component that EdgeCurls leaves unwritten cannot pass on a
    // leftover value.
    for (double& c : C) c = std::numeric_limits<double>::quiet_NaN();
    type.EdgeCurls(xi[0], xi[1], xi[2], map.G, C);
    numerical_curls(type, map, xi, numerical);
    for (int i = 0; i < 3 * type.num_edges; ++i)
      EXPECT_NEAR(C[i], numerical[i], 1e-8) << type.name << " edge " << i / 3;
  }
}

TEST(EdgeMapping, MappedEdgeFunctionsAreTheWeightsTimesTheCovariantBasis) {
  const AffineMap map;
  expect_covariant_image<KnownFieldType>(map);
  expect_covariant_image<KnownWeightHexahedron>(map);
}

TEST(EdgeMapping, MappedCurlsAreTheCurlsOfTheMappedFields) {
  const AffineMap map;
  expect_numerical_curls<KnownFieldType>(map);
  expect_numerical_curls<KnownWeightHexahedron>(map);
}

// Element loops evaluate types at millions of points: nothing on that path may
// allocate once the types exist.
TEST(EdgeMapping, EvaluatingTypesAllocatesNothing) {
  // The loop dereferences SelectedType(), which is null for a type until a selection has run.
  select_element_types(VX_ElementSettings{}, 1);
  const VX_SolidElementType* solids[] = {KnownFieldType::Instance(),
                                         KnownWeightHexahedron::Instance()};
  const VX_SolidElementType* hexa = vxtest::solid_type("HEXA_N8E12");
  const VX_FacetElementType* quad = vxtest::facet_type("QUAD_N4E4");
  const AffineMap map;
  double values[72], point[3];
  double sum = 0.0;

  // Counting starts after the calls above have created the types, since creation may allocate.
  vxtest::AllocationCount count;
  for (int n = 0; n < 1000; ++n) {
    const double xi = 0.001 * n;
    for (const VX_SolidElementType* type : solids) {
      type->EdgeFunctions(xi, 0.2, 0.3, map.G, values);
      sum += values[0];
      type->EdgeCurls(xi, 0.2, 0.3, map.G, values);
      sum += values[1];
    }
    hexa->current_pattern(1, 2, values);
    hexa->face_map(3, xi, 0.5, point);
    quad->rotate(2, xi, 0.1, &point[0], &point[1]);
    const VX_SolidElementType* type = VX_SolidElementType::Registry(hexa->RegistryIndex());
    sum += type->FaceNodeOutward(2, 1) + type->FaceEdgeInward(4, 3) + quad->IsInside(xi, 0.0) +
           type->SelectedType()->NodeCoordinates(7)[0] + point[0];
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
