#pragma once

#include "element/ElementMesh.h"
#include "element/ElementTypeTestTypes.h"
#include "element/VX_ElementRef.h"
#include "prop/VX_MagneticProperty.h"
#include "support/CardFileTest.h"

namespace vxtest {

// Fixture of the magnetic model tests: card input as CardFileTest, and an evaluation
// point inside a unit hexahedron at (0.55, 0.6, 0.35).
class ModelPointTest : public CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    const int solid = mesh.AddMappedSolid(solid_type("HEXA_N8E12"), [](const double* c, double* x) {
      for (int k = 0; k < 3; ++k) x[k] = 0.5 * (c[k] + 1.0);
    });
    element = VX_SolidRef(solid, &mesh.mesh);
    point = VX_ElementPoint{&element, 0.1, 0.2, -0.3};
  }

  ElementMesh mesh;
  VX_SolidRef element;
  VX_ElementPoint point;
};

}  // namespace vxtest
