#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "io/VX_File.h"
#include "mesh/gen/VX_Geometry.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

class GeometryLayersTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    free_2d_to_3d_layers(&layers);
    CardFileTest::TearDown();
  }
  // Writes the layer cards and reads them into `layers`.
  void Read(const std::string& cards) {
    Open("");
    dir.Write("2D_to_3D", cards);
    VX_TextFile file("2D_to_3D");
    read_2d_to_3d_layers(&layers, &file);
    EXPECT_EQ(file.State(), 0) << "the file is closed again";
  }
  std::vector<double> Boundaries() const {
    return {layers.z_coordinates, layers.z_coordinates + layers.NO_LAYERS + 1};
  }
  std::vector<int> Row(int layer) const {
    return {layers.material_IDs[layer], layers.material_IDs[layer] + layers.NO_BASE_MAT};
  }

  VX_2dTo3dLayers layers;
};

TEST_F(GeometryLayersTest, GradedBoundariesMaterialsAndSurfaces) {
  Read(
      "* layers\n"
      "4 3 3 2 0 2 1\n"
      "1 0.0 2.0\n"
      "3 0.3 1.0\n"
      "5 0.5 0\n"
      "11 12\n"
      "13\n"
      "0 9 20 0 21\n"
      "2 2 30 31 32\n"
      "2 3 40 41 42\n"
      "12 7 -1\n"
      "13 8 3\n");
  EXPECT_EQ(layers.NO_LAYERS, 4);
  EXPECT_EQ(layers.EX_DIREC, 1);
  EXPECT_EQ(layers.coordinate, global_coordinate);
  const std::vector<double> expected = {0.0, 0.1, 0.3, 0.4, 0.5};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(Boundaries()[k], expected[k], 1e-12) << k;
  EXPECT_EQ(std::vector<int>(layers.base_material_IDs, layers.base_material_IDs + 3),
            (std::vector<int>{11, 12, 13}));
  // From 0 is taken as 1 and to 9 as the last layer; later records overwrite.
  EXPECT_EQ(Row(0), (std::vector<int>{20, 0, 21}));
  EXPECT_EQ(Row(1), (std::vector<int>{40, 41, 42}));
  EXPECT_EQ(Row(2), (std::vector<int>{40, 41, 42}));
  EXPECT_EQ(Row(3), (std::vector<int>{20, 0, 21}));
  EXPECT_EQ(layers.surface_base_mat_nos[1], 13);
  EXPECT_EQ(layers.surface_mat_nos[0], 7);
  EXPECT_EQ(layers.surface_layer_mat_nos[0], -1);
  EXPECT_EQ(layers.surface_layer_mat_nos[1], 3);
  const std::string check = Check();
  EXPECT_NE(check.find("* File 2D_to_3D start. *\n* NO_LAYERS * NO_BASE_MAT * NO_LAYER_DATA* "
                       "NO_Z_DATA * COORD_ID * NO_SURFS * EX_DIREC *\n4 3 3 2 0 2 1\n"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("11 cards are read."), std::string::npos) << check;

  // A second call reads nothing; the release clears every pointer.
  VX_TextFile missing("no_such_file");
  read_2d_to_3d_layers(&layers, &missing);
  free_2d_to_3d_layers(&layers);
  EXPECT_EQ(layers.z_coordinates, nullptr);
  EXPECT_EQ(layers.material_IDs, nullptr);
  EXPECT_EQ(layers.surface_mat_nos, nullptr);
}

// Nothing the file holds is dropped unseen: a range reaching outside 1..NO_LAYERS is cut
// with a warning naming its line, and a data line after the last card the counts ask
// for (a record written twice pushes the last one out) is warned of with its line.
// Comments and blank lines after the last card are no data.
TEST_F(GeometryLayersTest, CutRangesAndLinesAfterTheLastCardAreWarnedOf) {
  const struct {
    const char* cards;
    std::vector<int> rows;  // the material of each of the 3 layers
    const char* warning;    // in "stderr" and "check"; null: none
  } cases[] = {
      {"3 1 2 0 0 0 0\n0 1 2 3\n5\n1 3 6\n2 2 7\n* end\n\n  \n", {6, 7, 6}, nullptr},
      {"3 1 2 0 0 0 0\n0 1 2 3\n5\n1 3 6\n2 100000 7\n", {6, 7, 7},
       "**** Warning: Line 5 of file 2D_to_3D, card \"* LAYER_FROM * TO * MAT_IDS *\": 2 "
       "100000 7\n     LAYER_FROM 2, TO 100000 reach outside the layers 1 to NO_LAYERS 3: read "
       "as the layers 2 to 3. ****\n"},
      {"3 1 2 0 0 0 0\n0 1 2 3\n5\n-5 2 6\n3 3 7\n", {6, 6, 7},
       "LAYER_FROM -5, TO 2 reach outside the layers 1 to NO_LAYERS 3: read as the layers 1 "
       "to 2."},
      {"3 1 2 0 0 0 0\n0 1 2 3\n5\n1 3 6\n1 3 6\n* the armature\n2 2 7\n3 3 8\n",
       {6, 6, 6},
       "**** Warning: file 2D_to_3D goes on after the last card that its cards ask for, and the "
       "rest is not read: line 7 (2 2 7) and 1 further data line. A count of records or "
       "functions is smaller than what the file holds, or the lines are left over. ****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    layers = VX_2dTo3dLayers();
    OpenErrorLog();
    Read(c.cards);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Row(j), std::vector<int>{c.rows[j]}) << j;
    const std::string errors = ErrorLog();
    const std::string check = Check();
    if (c.warning) {
      EXPECT_NE(errors.find(c.warning), std::string::npos) << errors;
      EXPECT_NE(check.find(c.warning), std::string::npos) << check;
    } else {
      EXPECT_EQ(errors, "");
    }
    free_2d_to_3d_layers(&layers);
  }
}

TEST_F(GeometryLayersTest, NegativeRatioHalvesWidthsAndBoundaryListsSpanLines) {
  Read("2 1 1 1 0 0 0\n1 0.0 -2.0\n3 0.3\n5\n1 2 6\n");
  EXPECT_NEAR(Boundaries()[1], 0.2, 1e-12);
  EXPECT_NEAR(Boundaries()[2], 0.3, 1e-12);
  free_2d_to_3d_layers(&layers);

  layers = VX_2dTo3dLayers();
  Read("3 1 1 0 0 0 0\n0.0 0.5\n1.0\n2.5\n5\n1 3 6\n");
  EXPECT_EQ(Boundaries(), (std::vector<double>{0.0, 0.5, 1.0, 2.5}));
  EXPECT_EQ(Row(2), std::vector<int>{6});
}

TEST_F(GeometryLayersTest, BrokenRulesAreCardErrors) {
  struct Case {
    const char* cards;
    int card;  // the card counted when the error is found
  };
  const Case cases[] = {
      {"0 1 1 0 0 0 0\n", 1},                        // no layers
      {"1 1 1 0 0 0 2\n", 1},                        // EX_DIREC
      {"1 1 1 -1 0 0 0\n", 1},                       // NO_Z_DATA
      {"2 1 1 0 0 0 0\n0 1 1\n", 2},                 // boundaries not increasing
      {"2 1 1 1 0 0 0\n2 0 1\n", 2},                 // first LAYER_NO not 1
      {"2 1 1 1 0 0 0\n1 0 0\n", 2},                 // first ratio 0
      {"2 1 1 2 0 0 0\n1 0 1\n2 1 0\n3 2 0\n", 3},   // ratio 0 before the last card
      {"2 1 1 1 0 0 0\n1 0 1\n2 1 0\n", 3},          // last card short of NO_LAYERS + 1
      {"2 1 1 1 0 0 0\n1 0 1\n3 0 0\n", 3},          // z not increasing
      {"1 1 1 0 0 0 0\n0 1\n0\n", 3},                // base material 0
      {"1 1 1 0 0 0 0\n0 1\n5\n1 1 -1\n", 4},        // negative material
      {"2 1 1 0 0 0 0\n0 1 2\n5\n2 1 6\n", 4},       // TO below LAYER_FROM
      {"2 1 1 0 0 0 0\n0 1 2\n5\n3 4 6\n", 4},       // no layer of the table
      {"1 1 1 0 0 1 0\n0 1\n5\n1 1 6\n5 6 3\n", 5},  // position beyond NO_LAYERS + 1
      {"1 1 1 0 0 1 0\n0 1\n5\n1 1 6\n5 6 0\n", 5},  // position 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    layers = VX_2dTo3dLayers();
    const std::string message =
        "Error in card No\\." + std::to_string(c.card) + " in file 2D_to_3D";
    EXPECT_STOP(Read(c.cards), 1, message);
    free_2d_to_3d_layers(&layers);
  }
  layers = VX_2dTo3dLayers();
  EXPECT_STOP(Read("1 1 1 0 0 0 0\n0 1\n"), 1, "input is insufficient");
  free_2d_to_3d_layers(&layers);
  layers = VX_2dTo3dLayers();
  EXPECT_STOP(Read("1 1 1 0 7 0 0\n"), 1, "Coordinate ID 7 is not found");
}

}  // namespace
