#include <gtest/gtest.h>

#include "element/type/TETRA_N10E6.h"
#include "element/type/TETRA_N4E6.h"

namespace {

// With G the identity, at the first node: W1 = L1 grad L2 = (1, 0, 0) and its curl
// 2 (grad L1 x grad L2) = (0, -2, 2), for both tetrahedra.
TEST(TetrahedralTypes, FirstEdgeFunctionAtTheOrigin) {
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const VX_SolidElementType* type :
       {static_cast<const VX_SolidElementType*>(TETRA_N4E6::Instance()),
        static_cast<const VX_SolidElementType*>(TETRA_N10E6::Instance())}) {
    SCOPED_TRACE(type->name);
    double W[18], C[18];
    type->EdgeFunctions(0.0, 0.0, 0.0, identity, W);
    type->EdgeCurls(0.0, 0.0, 0.0, identity, C);
    EXPECT_EQ(W[0], 1.0);
    EXPECT_EQ(W[1], 0.0);
    EXPECT_EQ(W[2], 0.0);
    EXPECT_EQ(C[0], 0.0);
    EXPECT_EQ(C[1], -2.0);
    EXPECT_EQ(C[2], 2.0);
  }
}

// Node functions of the ten-node tetrahedron at the centre: corners L (2L - 1) =
// -1/8, middles 4 L^2 = 1/4.
TEST(TetrahedralTypes, TenNodeFunctionsAtTheCentre) {
  double N[10];
  TETRA_N10E6::Instance()->ShapeFunctions(0.25, 0.25, 0.25, N);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(N[i], -0.125);
  for (int i = 4; i < 10; ++i) EXPECT_DOUBLE_EQ(N[i], 0.25);
}

}  // namespace
