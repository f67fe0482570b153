#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mesh/core/VX_MeshSettings.h"
#include "mesh/gen/VX_Geometry.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

const char* const geometry_title = "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg)* NO_LAYERS *\n";

class GeometryCardTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    CardFileTest::TearDown();
    model_geometry.reset();
  }
  // Reads the one card line into the mesh settings and returns the geometry made.
  VX_Geometry* Read(const std::string& line, bool meshless = false) {
    settings.meshless = meshless;
    read_geometry(Open("* geometry\n" + line + "\n"), settings);
    return model_geometry.get();
  }

  VX_MeshSettings settings;
};

TEST_F(GeometryCardTest, EachKindBuildsItsGeometryAndEchoesTheCard) {
  VX_Geometry* g = Read("1 0.01");
  ASSERT_NE(g, nullptr);
  // NO_LAYERS left out reads as 0, with a warning naming the line.
  EXPECT_EQ(Check(),
            std::string(geometry_title) +
                "1 0.01\n**** Warning: Line 2 of file input, card \"* GEOMETRY * DELTA_Z(m) "
                "or DETLA_THETA(deg)* NO_LAYERS *\": 1 0.01\n     the card has 3 fields and "
                "this line gives 2; the fields left out read as 0. ****\n");
  EXPECT_EQ(g->kind, 1);
  EXPECT_TRUE(g->IsTwoDimensional());
  EXPECT_TRUE(g->IsPlanar());
  EXPECT_DOUBLE_EQ(g->deltaZ, 0.01);
  // Three values ask for end-face planes (at z = +-deltaZ / 2).
  EXPECT_TRUE(g->endFacePlanes);
  EXPECT_EQ(g->extrusion, nullptr);
  EXPECT_EQ(g->layers, nullptr);

  g = Read("2 10 0 -1");
  EXPECT_EQ(g->kind, 2);
  EXPECT_TRUE(g->IsTwoDimensional());
  EXPECT_FALSE(g->IsPlanar());
  EXPECT_DOUBLE_EQ(g->angle, 10 * M_PI / 180);
  EXPECT_DOUBLE_EQ(g->deltaZ, 0.0);
  EXPECT_FALSE(g->endFacePlanes);  // -1: the periodic condition

  g = Read("2 10 0 0");
  EXPECT_TRUE(g->endFacePlanes);

  // Kind 0 ignores its parameter, even one of 0 or below.
  g = Read("0 -5");
  EXPECT_EQ(g->kind, 0);
  EXPECT_FALSE(g->IsTwoDimensional());
  EXPECT_FALSE(g->IsPlanar());
  EXPECT_EQ(g->deltaZ, 0.0);
  EXPECT_EQ(g->angle, 0.0);

  // Kind 3: a three-dimensional geometry whose sweep data carry angle and count.
  g = Read("3 30 4");
  EXPECT_EQ(g->kind, 3);
  EXPECT_FALSE(g->IsTwoDimensional());
  EXPECT_EQ(g->angle, 0.0);
  ASSERT_NE(g->extrusion, nullptr);
  EXPECT_EQ(g->extrusion->kind, 0);
  EXPECT_DOUBLE_EQ(g->extrusion->angle, 30 * M_PI / 180);
  EXPECT_EQ(g->extrusion->numLayers, 4);
  EXPECT_EQ(g->layers, nullptr);
  // NO_LAYERS 0 (the full turn) is accepted.
  EXPECT_EQ(Read("3 30 0")->extrusion->numLayers, 0);

  // Kind 4: an empty layer table.
  g = Read("4 0 7");
  EXPECT_EQ(g->kind, 4);
  EXPECT_EQ(g->extrusion, nullptr);
  ASSERT_NE(g->layers, nullptr);
  EXPECT_EQ(g->layers->NO_LAYERS, 0);
  EXPECT_EQ(g->layers->z_coordinates, nullptr);
  EXPECT_EQ(model_geometry_kind(), 4);
  EXPECT_EQ(settings.geometryKind, 4);
}

TEST_F(GeometryCardTest, InvalidKindsAndParametersAreCardErrors) {
  const char* const lines[] = {"5 1", "-1 1", "1 0", "2 -10", "3 0 4", "1 nan"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    EXPECT_STOP(Read(line), 1, "Error in card No\\.1 in file input");
  }
}

TEST_F(GeometryCardTest, AMeshlessRunHasNoGeometryAndReadsAsKindZero) {
  Read("1 0.01");
  EXPECT_EQ(model_geometry_kind(), 1);
  EXPECT_EQ(settings.geometryKind, 1);
  EXPECT_EQ(Read("1 0.01", true), nullptr);
  EXPECT_EQ(model_geometry_kind(), 0);
  EXPECT_EQ(settings.geometryKind, 0);
  // The card rules hold in a meshless run too.
  EXPECT_STOP(Read("7 0.01", true), 1, "Error in card");
}

TEST_F(GeometryCardTest, AMissingCardStopsTheJob) {
  EXPECT_STOP(read_geometry(Open("* only a comment\n"), settings), 1, "");
  EXPECT_EQ(Check(), std::string(geometry_title) +
                         "input is insufficient.\n File input ends at line 1 before the card \"* "
                         "GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg)* NO_LAYERS *\".\n");
}

}  // namespace
