/*
 * Reads the cards of regular meshes and checks the pitch, the velocity and the material links
 * derived from them. The periodic condition has to be set before the cards are read, because the
 * pitch is a fraction of its extent, and the materials must exist before the meshes are linked to
 * them. Conditions, materials and the resulting meshes are reached through globals, which the
 * fixture fills and clears around each test. Faulty cards must stop the job with the number of the
 * card.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/VX_RegularMeshes.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "element/ElementMesh.h"
#include "element/ElementTypeTestTypes.h"
#include "element/VX_ElementRef.h"
#include "prop/VX_PropertiesSet.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

constexpr double two_pi = 6.283185307179586;

// Regular-mesh cards over a run whose first periodic condition is given, with solid
// materials 1, 2 and 3.
class RegularMeshTest : public vxtest::CardFileTest {
 protected:
  // The ids 1 to 3 are added in order, so material n sits at index n - 1; the expected links rely
  // on that.
  void SetUp() override {
    CardFileTest::SetUp();
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    properties->solids = std::make_unique<VX_SolidProperties>();
    for (int id = 1; id <= 3; ++id) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = id;
      properties->solids->Add(std::move(material));
    }
    current_properties = properties.get();
    run_boundaries = std::make_unique<VX_Boundaries>();
  }
  void TearDown() override {
    // The global only borrows the fixture's properties, so it is cleared while they still exist.
    current_properties = nullptr;
    run_boundaries.reset();
    regular_meshes.reset();
    CardFileTest::TearDown();
  }
  // Starts a new list on each call, so the condition given is always the first one, from which the
  // pitch is taken.
  void Periodic(std::unique_ptr<VX_Cyclic> condition) {
    run_boundaries->periodicConditions = std::make_unique<VX_PeriodicConditions>();
    run_boundaries->periodicConditions->Append(std::move(condition));
  }
  // Linking works on the meshes just read, so the two calls cannot change places.
  void Read(const std::string& cards) {
    read_regular_meshes(Open(cards));
    link_regular_meshes_to_materials();
  }

  std::unique_ptr<VX_PropertiesSet> properties;
};

TEST_F(RegularMeshTest, PeriodsPitchesAndLinksAsATable) {
  struct Case {
    const char* what;
    double angle;  // of a rotational condition (degrees); 0: translational along x
    const char* cards;
    int meshes;
    double pitch;     // of the last mesh
    double velocity;  // of the last mesh, in the periodic coordinate
    int fullTurn;     // of the last mesh
    int linked[3];    // the mesh index of materials 1 to 3 (-1: none)
  } cases[] = {
      {"no regular mesh", 90.0, "0\n", 0, 0.0, 0.0, 0, {-1, -1, -1}},
      {"a full turn in 36 pitches",
       360.0,
       "1\n180 36 1\n2\n",
       1,
       two_pi / 36,
       two_pi / 2,
       1,
       {-1, 0, -1}},
      {"a quarter turn", 90.0, "1\n90 9 2\n1 3\n", 1, two_pi / 36, two_pi / 4, 0, {0, -1, 0}},
      {"material 2 named by two meshes",
       360.0,
       "2\n10 36 2\n1\n2\n-10 12 1\n2\n",
       2,
       two_pi / 12,
       -two_pi / 36,
       1,
       {0, 1, -1}},
      {"a translation of 0.2 m", 0.0, "1\n0.5 4 1\n3\n", 1, 0.05, 0.5, 0, {-1, -1, 0}},
  };
  // A mesh card gives velocity, divisions and number of materials. For "90 9 2" over 90 degrees
  // the pitch is 90 / 9 = 10 degrees, or two_pi / 36, and the velocity two_pi / 4. For the
  // translation it is 0.2 / 4 = 0.05, and the velocity stays 0.5. When two meshes name material 2,
  // the later one gets it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.angle > 0.0) {
      Periodic(std::make_unique<VX_RotationalPeriodicBoundary>(0, c.angle));
    } else {
      const double shift[3] = {0.2, 0.0, 0.0};
      Periodic(std::make_unique<VX_TransitionalPeriodicBoundary>(0, shift));
    }
    Read(c.cards);
    ASSERT_EQ(regular_meshes->meshes.size(), static_cast<size_t>(c.meshes));
    for (int m = 0; m < 3; ++m) {
      const VX_RegularMesh* mesh = regular_meshes->byMaterial[static_cast<size_t>(m)];
      if (c.linked[m] < 0) {
        EXPECT_EQ(mesh, nullptr) << "material " << m + 1;
      } else {
        // The links point into the vector of meshes, so it must not grow after linking.
        EXPECT_EQ(mesh, &regular_meshes->meshes[static_cast<size_t>(c.linked[m])]);
      }
    }
    // Without meshes there is no last one to look at, and back() on an empty vector is undefined.
    if (c.meshes == 0) continue;
    const VX_RegularMesh& last = regular_meshes->meshes.back();
    EXPECT_NEAR(last.pitch, c.pitch, 1e-12);
    EXPECT_NEAR(last.velocity, c.velocity, 1e-12);
    // The velocity counted in pitches: 180 degrees at 10 degrees a pitch gives 18.
    EXPECT_NEAR(last.pitchVelocity, c.velocity / c.pitch, 1e-9);
    EXPECT_EQ(last.fullTurn, c.fullTurn);
  }
}

TEST_F(RegularMeshTest, TheVelocityOfAnElementIsThatOfItsMaterialsMesh) {
  Periodic(std::make_unique<VX_RotationalPeriodicBoundary>(0, 360.0));
  Read("1\n360 36 1\n2\n");
  vxtest::ElementMesh mesh;
  const VX_SolidElementType* hexa = vxtest::solid_type("HEXA_N8E12");
  for (int property = 0; property < 3; ++property) {
    const int e = mesh.AddMappedSolid(hexa, [](const double* c, double* x) {
      for (int k = 0; k < 3; ++k) x[k] = c[k];
    });
    (*mesh.mesh.solids)[e].property = property;
  }
  EXPECT_EQ(regular_mesh_velocity(VX_SolidRef(0, &mesh.mesh)), 0.0);
  // Property 1 is the index of material 2, the one on the card. The value is in pitches: 360
  // degrees over a pitch of 10 gives 36.
  EXPECT_NEAR(regular_mesh_velocity(VX_SolidRef(1, &mesh.mesh)), 36.0, 1e-12);
  EXPECT_EQ(regular_mesh_velocity(VX_SolidRef(2, &mesh.mesh)), 0.0);
  regular_meshes.reset();
  // With no regular meshes read at all, the same element counts as standing still.
  EXPECT_EQ(regular_mesh_velocity(VX_SolidRef(1, &mesh.mesh)), 0.0);
}

TEST_F(RegularMeshTest, CardErrors) {
  struct Case {
    const char* what;
    bool periodic;
    const char* cards;
    const char* message;
  } cases[] = {
      {"no periodic condition", false, "1\n10 36 1\n2\n", "Error in card No\\.1 .*first periodic"},
      {"NO_REGULAR_MESH -1", true, "-1\n", "Error in card No\\.1"},
      {"REGULAR_NDIV 0", true, "1\n10 0 1\n2\n", "Error in card No\\.2"},
      {"REGULAR_NMAT 0", true, "1\n10 36 0\n", "Error in card No\\.2"},
      {"material 0", true, "1\n10 36 1\n0\n", "Error in card No\\.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the condition of the previous case, so that a case without one really has none.
    run_boundaries = std::make_unique<VX_Boundaries>();
    if (c.periodic) Periodic(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0));
    EXPECT_STOP(read_regular_meshes(Open(c.cards)), 1, c.message);
  }
  // No periodic condition is needed when there is no regular mesh.
  run_boundaries = std::make_unique<VX_Boundaries>();
  read_regular_meshes(Open("0\n"));
  EXPECT_TRUE(regular_meshes->meshes.empty());
  // A material number without material stops the job when linking.
  Periodic(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0));
  // Reading accepts number 4, since materials are looked up only when linking; the fixture has
  // just 1 to 3.
  read_regular_meshes(Open("1\n10 36 1\n4\n"));
  EXPECT_STOP(link_regular_meshes_to_materials(), 1, "mat_property 4 is not found");
}

}  // namespace
