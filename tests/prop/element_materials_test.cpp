/*
 * Three solid materials are put together, and the conductivity and magnetic tables made from them
 * are checked. An entry is found by the position at which its material was added, and a missing
 * property leaves the entry empty. The models in the tables are then called to see that B and the
 * evaluation point reach them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "prop/VX_ElementMaterials.h"

namespace {

// A nonlinear model that records where it was asked and answers H = 3 B.
class RecordingModel : public VX_MagneticProperty {
 public:
  RecordingModel() : VX_MagneticProperty(isotropic_model) {}
  void GetH(const double* B, const VX_ElementPoint& point, double* H, double* dHdB) const override {
    // Copied so that the test can inspect it after the call; asked is mutable because GetH is
    // const.
    asked = point;
    for (int m = 0; m < 3; ++m) {
      H[m] = 3.0 * B[m];
      for (int k = 0; k < 3; ++k) dHdB[3 * m + k] = m == k ? 3.0 : 0.0;
    }
  }
  mutable VX_ElementPoint asked;
};

// Material 0 conducts and is linear, material 1 is nonlinear and deformable, material 2
// has no magnetic model.
TEST(ElementMaterialsTest, TablesFollowTheSolidMaterialsByIndex) {
  VX_SolidProperties solids;
  auto conductor = std::make_unique<VX_MagneticSolidProperty>();
  conductor->conductivity = std::make_unique<VX_LinearProperty<double>>(5.0e7);
  conductor->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(2.0e-6), true);
  solids.Add(std::move(conductor));
  auto iron = std::make_unique<VX_MagneticSolidProperty>();
  // iron->model takes ownership, and iron is moved away below; this bare pointer remains for
  // reading asked.
  auto* recorder = new RecordingModel;
  iron->model.reset(recorder);
  iron->solidFlags = deformable_flag;
  solids.Add(std::move(iron));
  // A material without properties still takes index 2, which is why both tables count three
  // entries.
  solids.Add(std::make_unique<VX_MagneticSolidProperty>());

  const VX_ElementMaterials materials(solids);
  const VX_ConductivityTable sigma = materials.Conductivities();
  const VX_MagneticMaterialTable magnetic = materials.Magnetic();
  ASSERT_EQ(sigma.count, 3);
  ASSERT_EQ(magnetic.count, 3);
  ASSERT_TRUE(sigma.entries[0]);
  EXPECT_EQ(sigma.entries[0]->tensor->Get(0, 0), 5.0e7);
  EXPECT_FALSE(sigma.entries[1]);
  EXPECT_FALSE(magnetic.entries[2]);

  const VX_MagneticMaterial& linear = *magnetic.entries[0];
  ASSERT_TRUE(linear.IsLinear());
  EXPECT_EQ(linear.permeability->tensor->Get(2, 2), 2.0e-6);
  EXPECT_EQ(linear.regionKind, 0);
  const double B[3] = {1.0, -2.0, 0.5};
  double H[3], D[9];
  const VX_SolidRef element;
  linear.model->GetH(B, element, 0.1, 0.2, 0.3, H, D);
  for (int m = 0; m < 3; ++m) EXPECT_DOUBLE_EQ(H[m], B[m] / 2.0e-6);

  const VX_MagneticMaterial& nonlinear = *magnetic.entries[1];
  EXPECT_FALSE(nonlinear.IsLinear());
  EXPECT_EQ(nonlinear.regionKind, 2);
  nonlinear.model->GetH(B, element, 0.1, 0.2, 0.3, H, D);
  EXPECT_EQ(H[1], -6.0);
  // Compares addresses: the point has to refer to the caller's element, not to a copy.
  EXPECT_EQ(recorder->asked.element, &element);
  EXPECT_EQ(recorder->asked.eta, 0.2);
  EXPECT_EQ(recorder->asked.zeta, 0.3);
}

}  // namespace
