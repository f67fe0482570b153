/*
 * Feeds card text to read_coordinates and read_symmetry and checks both what they leave in memory
 * and what they echo. A test passes its cards through Open, runs a reader, and compares the text
 * from Check, where a card follows its title line and an error comes last. The results live in
 * globals: coordinate_systems for the numbered systems, symmetry_matrices for the images, and
 * global_coordinate->symmetry for the flags. The fixture empties these globals after a test, so
 * that systems or images of one test cannot be found by the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basic/VX_Coordinate.h"
#include "basic/VX_Symmetry.h"
#include "io/VX_CoordinateCards.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

const char* const coordinate_title = "*COORDINATE * NO_COORDINATES *\n";
const char* const system_title =
    "*  COORD_ID  *   TYPE   *    X0    *    Y0     *   Z0    * XSYMMETRY * YSYMMETRY * "
    "ZSYMMETRY *\n";
const char* const ex_title = "*                           *    EX_X  *    EX_Y   *   EX_Z  *\n";
const char* const ez_title = "*                           *    EZ_X  *    EZ_Y   *   EZ_Z  *\n";
const char* const symmetry_title = "* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n";

// Clears the global coordinate state after each test.
class CoordinateCardsTest : public vxtest::CardFileTest {
 protected:
  // The pointers are set to null after the delete because tests compare them with nullptr, and a
  // dangling one would be deleted again by the next TearDown. The object global_coordinate stays
  // alive, since find_coordinate(0) has to return it in later tests; just its symmetry is freed.
  void TearDown() override {
    CardFileTest::TearDown();
    delete coordinate_systems;
    coordinate_systems = nullptr;
    delete symmetry_matrices;
    symmetry_matrices = nullptr;
    delete global_coordinate->symmetry;
    global_coordinate->symmetry = nullptr;
  }
};

void expect_vector(const VX_3dVector& v, const VX_3dVector& expected) {
  EXPECT_NEAR(v.x, expected.x, 1e-14);
  EXPECT_NEAR(v.y, expected.y, 1e-14);
  EXPECT_NEAR(v.z, expected.z, 1e-14);
}

// Taking the arrays by reference keeps both dimensions in the type, so a matrix of another size
// does not compile. A failure prints row and column as two digits, such as 12 for row 1, column 2.
void expect_matrix(const double (&m)[3][3], const double (&expected)[3][3]) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], expected[i][j], 1e-15) << i << j;
  }
}

TEST_F(CoordinateCardsTest, ReadsSystemsAndEchoesEveryCardAfterItsTitle) {
  const std::string cards =
      "coordinate 2\n"
      "* first system\n"
      " 5 1 1.0 2.0 3.0 0 0 0\n"
      " 1 1 0\n"
      " 0 0 2\n"
      " 9 2 1.0 0.0 0.0 1 0 -1\n"
      " 1 0 0\n"
      " 0 0 1\n";
  VX_TextFile* file = Open(cards);
  read_coordinates(file);
  EXPECT_EQ(Check(), std::string(coordinate_title) + "coordinate 2\n" + system_title +
                         " 5 1 1.0 2.0 3.0 0 0 0\n" + ex_title + " 1 1 0\n" + ez_title +
                         " 0 0 2\n" + system_title + " 9 2 1.0 0.0 0.0 1 0 -1\n" + ex_title +
                         " 1 0 0\n" + ez_title + " 0 0 1\n");
  // One COORDINATE card and three cards for each of two systems make 1 + 2 * 3 = 7. The line that
  // begins with an asterisk is neither counted nor echoed.
  EXPECT_EQ(file->cardCount, 7);
  ASSERT_NE(coordinate_systems, nullptr);
  ASSERT_EQ(coordinate_systems->Count(), 2);

  VX_Coordinate* first = find_coordinate(5);
  EXPECT_EQ(first->type, 1);
  EXPECT_EQ(first->IsCylindrical(), 0);
  expect_vector(first->origin, {1, 2, 3});
  // Axis cards need not hold unit vectors. (1, 1, 0) has length sqrt(2) and becomes (s, s, 0) with
  // s about 0.707, (0, 0, 2) becomes (0, 0, 1), and ey is their cross product ez x ex = (-s, s,
  // 0).
  const double s = 1 / std::sqrt(2.0);
  expect_vector(first->ex, {s, s, 0});
  expect_vector(first->ey, {-s, s, 0});
  expect_vector(first->ez, {0, 0, 1});
  // Three zero flags on the system's card leave no symmetry object, so code that uses this pointer
  // has to test it for null.
  EXPECT_EQ(first->symmetry, nullptr);

  VX_Coordinate* second = find_coordinate(9);
  EXPECT_EQ(second->type, 2);
  EXPECT_EQ(second->IsCylindrical(), 1);
  ASSERT_NE(second->symmetry, nullptr);
  EXPECT_EQ(second->symmetry->x, 1);
  EXPECT_EQ(second->symmetry->y, 0);
  EXPECT_EQ(second->symmetry->z, -1);
  // The system's card has no rotation field; a system with a mirror flag gets the neutral count 1.
  EXPECT_EQ(second->symmetry->rotation, 1);
  EXPECT_EQ(second->symmetry->reserved, 0);
  // The cylindrical example: at (1, 2, 0) the radial unit vector is global y.
  const VX_3dPoint p = {1, 2, 0};
  // System 9 has its origin at (1, 0, 0), so p lies at the offset (0, 2, 0) from it.
  double angle[2];
  second->AngleAt(&p, &angle[0], &angle[1]);
  const VX_3dVector radial = {1, 0, 0};
  VX_3dVector g;
  second->LocalToGlobalVector(&g, &radial, angle);
  expect_vector(g, {0, 1, 0});

  EXPECT_EQ(find_coordinate(0), global_coordinate);
  // The lookup goes by ID and not by position: two systems are loaded, but their IDs are 5 and 9.
  EXPECT_STOP(find_coordinate(1), 1,
              "\\*\\*\\*\\* Coordinate ID 1 is not found\\. \\*\\*\\*\\*\\*\\*\\*");
}

TEST_F(CoordinateCardsTest, NoSystemsLeaveOnlyTheGlobalSystem) {
  // The shortened keyword COORD is accepted here, while COOR is refused among the bad cards below.
  read_coordinates(Open("COORD 0\n"));
  EXPECT_EQ(coordinate_systems, nullptr);
  EXPECT_EQ(find_coordinate(0), global_coordinate);
  // The report goes to "stderr".
  const std::string log = dir.File("stderr");
  stderr_stream = std::fopen(log.c_str(), "w");
  EXPECT_STOP(find_coordinate(1), 1, "");
  // Closing flushes the message to disk before it is read back.
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  EXPECT_EQ(dir.Read("stderr"), "**** Coordinate ID 1 is not found. *******\n");
}

TEST_F(CoordinateCardsTest, BadCardsStopTheJobNamingTheCard) {
  struct Case {
    const char* cards;
    int card;
  };
  // Cards are numbered from 1 at the COORDINATE card. In the case with two systems the bad type 0
  // stands on card 5, after the COORDINATE card and the three cards of system 3. Faulty axes are
  // reported at card 4, once both axis cards are read.
  const Case cases[] = {
      {"COOR 1\n", 1},
      {"SYSTEMS 1\n", 1},
      {"COORDINATE -1\n", 1},
      {"COORDINATE 1\n 0 1 0 0 0 0 0 0\n", 2},
      {"COORDINATE 1\n 3 3 0 0 0 0 0 0\n", 2},
      {"COORDINATE 2\n 3 1 0 0 0 0 0 0\n 1 0 0\n 0 0 1\n 4 0 0 0 0 0 0 0\n", 5},
      // Axes without a frame: a zero z axis, an x axis along the z axis.
      {"COORDINATE 1\n 3 1 0 0 0 0 0 0\n 1 0 0\n 0 0 0\n", 4},
      {"COORDINATE 1\n 3 2 0 0 0 0 0 0\n 0 0 5\n 0 0 1\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    VX_TextFile* file = Open(c.cards);
    EXPECT_STOP(read_coordinates(file), 1, "");
    const std::string check = Check();
    // The closing $ demands that the error is the last thing written, so nothing may be echoed
    // after it.
    EXPECT_TRUE(vxtest::contains_match(check, vxtest::card_error_pattern(c.card) + "$")) << check;
  }
}

// A count of systems that the rest of the input cannot hold (three cards each) stops at
// the COORDINATE card, before any list is made for it.
TEST_F(CoordinateCardsTest, ACountBeyondTheInputIsACardErrorBeforeAnyAllocation) {
  // Three cards for each of 2147483647 systems exceed the range of a 32-bit int, so the first text
  // also tests the arithmetic of the limit. The second has no cards at all after its count.
  for (const char* cards :
       {"COORDINATE 2147483647\n 3 1 0 0 0 0 0 0\n 1 0 0\n 0 0 1\n", "COORDINATE 1000\n"}) {
    SCOPED_TRACE(cards);
    VX_TextFile* file = Open(cards);
    EXPECT_STOP(
        read_coordinates(file), 1,
        "^Error in card No\\.1 in file input\n[^\n]*\n NO_COORDINATES [0-9]+: allowed at most "
        "[0-9]+: each system takes three cards [^\n]*\n Job stops\\.\n$");
    EXPECT_EQ(coordinate_systems, nullptr);
  }
}

TEST_F(CoordinateCardsTest, MissingAxisCardIsInsufficientInput) {
  VX_TextFile* file = Open("COORDINATE 1\n 3 1 0 0 0 0 0 0\n 1 0 0\n");
  EXPECT_STOP(read_coordinates(file), 1, "");
  const std::string check = Check();
  const std::string message =
      "input is insufficient.\n File input ends at line 3 before the card \"* * EZ_X * EZ_Y * EZ_Z "
      "*\".\n";
  // The sizes are unsigned: without this check a shorter text would wrap the subtraction below and
  // make substr throw.
  ASSERT_GE(check.size(), message.size());
  EXPECT_EQ(check.substr(check.size() - message.size()), message);
}

TEST_F(CoordinateCardsTest, MirrorInXGivesTheIdentityAndItsMirrorImage) {
  // A rotation count of 0 is stored as 1, so the images number 1 * 2 = 2.
  read_symmetry(Open("1 0 0 0\n"));
  EXPECT_EQ(Check(), std::string(symmetry_title) + "1 0 0 0\n");
  ASSERT_NE(global_coordinate->symmetry, nullptr);
  EXPECT_EQ(global_coordinate->symmetry->x, 1);
  EXPECT_EQ(global_coordinate->symmetry->rotation, 1);
  ASSERT_NE(symmetry_matrices, nullptr);
  const SYMMETRY_MATRICES& m = *symmetry_matrices;
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.rotation, 1);
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  expect_matrix(m.point[0], identity);
  expect_matrix(m.vector[0], identity);
  expect_matrix(m.pseudoVector[0], identity);
  const double mirror[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // With flag 1 the vector image is the negated mirror, while the pseudoVector image is the mirror
  // itself.
  const double flipped[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  expect_matrix(m.point[1], mirror);
  expect_matrix(m.vector[1], flipped);
  expect_matrix(m.pseudoVector[1], mirror);
}

TEST_F(CoordinateCardsTest, AntisymmetricMirrorSwapsVectorAndPseudoVector) {
  read_symmetry(Open("0 0 -1 0\n"));
  const SYMMETRY_MATRICES& m = *symmetry_matrices;
  ASSERT_EQ(m.count, 2);
  const double mirror[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  const double flipped[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  expect_matrix(m.point[1], mirror);
  expect_matrix(m.vector[1], mirror);
  expect_matrix(m.pseudoVector[1], flipped);
}

TEST_F(CoordinateCardsTest, RotationImagesCarryAlternatingSignsWhenTheCountIsNegative) {
  struct Case {
    const char* card;
    double signs[4];
  };
  const Case cases[] = {{"0 0 0 -4\n", {1, -1, 1, -1}}, {"0 0 0 4\n", {1, 1, 1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    read_symmetry(Open(c.card));
    const SYMMETRY_MATRICES& m = *symmetry_matrices;
    ASSERT_EQ(m.count, 4);
    // Cosine and sine of 0, 90, 180 and 270 degrees. The size of the count sets the four steps;
    // its sign affects the field signs alone, not the points.
    const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
      const double c0 = cs[i][0], s0 = cs[i][1], f = c.signs[i];
      const double rotation[3][3] = {{c0, -s0, 0}, {s0, c0, 0}, {0, 0, 1}};
      const double signed_rotation[3][3] = {
          {f * c0, -f * s0, 0}, {f * s0, f * c0, 0}, {0, 0, f}};
      expect_matrix(m.point[i], rotation);
      expect_matrix(m.vector[i], signed_rotation);
      expect_matrix(m.pseudoVector[i], signed_rotation);
    }
  }
}

TEST_F(CoordinateCardsTest, ImagesRunOverRotationThenZThenYThenX) {
  read_symmetry(Open("1 -1 1 2\n"));
  const SYMMETRY_MATRICES& m = *symmetry_matrices;
  // Two rotations times the eight combinations of three mirrors.
  ASSERT_EQ(m.count, 16);
  // Image ((i * 2 + k) * 2 + l) * 2 + m: diagonal of the point transform and field sign.
  struct Case {
    int image;
    double p[3];
    double f;
  };
  // A mirror with flag 1 multiplies f by -1, one with flag -1 leaves it. Image 7 uses all three
  // mirrors, so f = -1 * 1 * -1 = 1. Image 15 adds the half turn diag(-1, -1, 1), which turns
  // diag(-1, -1, -1) into diag(1, 1, -1).
  const Case cases[] = {
      {0, {1, 1, 1}, 1},    {1, {-1, 1, 1}, -1},  {2, {1, -1, 1}, 1},
      {4, {1, 1, -1}, -1},  {7, {-1, -1, -1}, 1}, {8, {-1, -1, 1}, 1},
      {15, {1, 1, -1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // The low three bits of the image number tell which mirrors it uses, x in the lowest. The
    // product sx * sy * sz is the determinant of the point transform, as the half turn has
    // determinant 1; by this factor pseudoVector differs from vector.
    const double sx = c.image % 2 ? -1 : 1, sy = (c.image / 2) % 2 ? -1 : 1,
                 sz = (c.image / 4) % 2 ? -1 : 1;
    double p[3][3] = {}, v[3][3] = {}, pv[3][3] = {};
    for (int i = 0; i < 3; ++i) {
      p[i][i] = c.p[i];
      v[i][i] = c.f * c.p[i];
      pv[i][i] = c.f * sx * sy * sz * c.p[i];
    }
    expect_matrix(m.point[c.image], p);
    expect_matrix(m.vector[c.image], v);
    expect_matrix(m.pseudoVector[c.image], pv);
  }
}

TEST_F(CoordinateCardsTest, ReadingTheCardAgainReplacesTheImages) {
  read_symmetry(Open("1 1 1 3\n"));
  // Three rotations times eight mirror combinations; the all-zero card below leaves the identity
  // alone.
  EXPECT_EQ(symmetry_matrices->count, 24);
  read_symmetry(Open("0 0 0 0\n"));
  EXPECT_EQ(symmetry_matrices->count, 1);
  EXPECT_EQ(global_coordinate->symmetry->x, 0);
  EXPECT_EQ(global_coordinate->symmetry->rotation, 1);
}

TEST_F(CoordinateCardsTest, AMirrorFlagOutsideMinusOneToOneIsACardError) {
  struct Case {
    std::string line;
    const char* reason;  // the field and its value
  };
  const Case cards[] = {
      {"2 0 0 0\n", "XSYMMETRY 2"}, {"0 -2 0 1\n", "YSYMMETRY -2"}, {"0 0 5 1\n", "ZSYMMETRY 5"}};
  for (const Case& card : cards) {
    SCOPED_TRACE(card.line);
    VX_TextFile* file = Open(card.line);
    EXPECT_STOP(read_symmetry(file), 1, "^Error in card No\\.1 in file input\n");
    // The card is echoed before it is refused, and the message quotes it once more without its
    // newline, which the substr cuts off.
    EXPECT_EQ(Check(), std::string(symmetry_title) + card.line +
                           "Error in card No.1 in file input\n Line 1 of file input, card \"* "
                           "XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\": " +
                           card.line.substr(0, card.line.size() - 1) + "\n " + card.reason +
                           ": allowed -1, 0 or 1\n Job stops.\n");
  }
}

TEST_F(CoordinateCardsTest, MoreImagesThanCanBeCountedStopTheJob) {
  // The magnitude 2147483648 is already one more than a 32-bit int can hold, before the mirrors
  // multiply it by eight.
  VX_TextFile* file = Open("1 1 1 -2147483648\n");
  EXPECT_STOP(read_symmetry(file), 1,
              "\\*\\*\\* symmetry matrices in symmetry  cannot be allocated \\*\\*\\*\\*");
}

}  // namespace
