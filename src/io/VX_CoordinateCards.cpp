/*
 * Turns the COORDINATE and SYMMETRY card blocks into the global objects that hold coordinate
 * systems and model symmetry. Each reader lets read_card bring in a line, scans it into the shared
 * CARD_INPUT and checks the fields with require_fields before it builds anything from them.
 * CARD_INPUT holds one card at a time, so whatever is needed after the next card must be copied
 * out or used first.
 */
#include "io/VX_CoordinateCards.h"

#include <cstdio>
#include <string>

#include "basic/VX_Coordinate.h"
#include "basic/VX_Symmetry.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"

namespace {

// One card of three reals into dval[0..2].
VX_3dVector read_axis_card(VX_TextFile* input, const char* title) {
  read_card(input, title, "%lf %lf %lf");
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf", &CARD_INPUT.dval[0], &CARD_INPUT.dval[1],
              &CARD_INPUT.dval[2]);
  return {CARD_INPUT.dval[0], CARD_INPUT.dval[1], CARD_INPUT.dval[2]};
}

bool is_mirror_flag(int v) { return v == -1 || v == 0 || v == 1; }

}  // namespace

void read_coordinates(VX_TextFile* input) {
  read_card(input, "*COORDINATE * NO_COORDINATES *\n", "%s %d");
  const int rest = scan_card_keyword(input);
  // The count is scanned from behind the keyword, at the offset that scan_card_keyword returned.
  std::sscanf(CARD_INPUT.line + rest, "%d", &CARD_INPUT.ival[1]);
  const int count = CARD_INPUT.ival[1];
  if (!keyword_match_n(CARD_INPUT.keyword, "COORDINATE", 5)) {
    card_error(input, std::string("the keyword read is \"") + CARD_INPUT.keyword +
                          "\", and the keyword expected here is COORDINATE (its first five "
                          "letters are compared, ignoring case)");
  }
  card_keyword_taken(input, "COORDINATE");
  // Each system takes three cards of at least a number and a line end each.
  const long long most = remaining_card_bytes(input) / 6;
  require_fields(input, {{2, count >= 0, "0 or more"}});
  // With 60 bytes left at most 60 / 6 = 10 systems fit. The test comes before the list is sized,
  // so a mistyped huge count ends in a card error instead of a huge allocation.
  if (count > most) {
    card_field_error(input, 2,
                     "at most " + std::to_string(most) +
                         ": each system takes three cards (COORD_ID ..., EX, EZ), and the rest "
                         "of the input holds no more");
  }
  // The first block creates the list and a later one makes room for its systems behind those
  // already there. A count of 0 leaves coordinate_systems as it was, possibly null.
  if (count > 0) {
    if (!coordinate_systems) {
      coordinate_systems = new VX_Coordinates(count);
    } else {
      coordinate_systems->Reserve(coordinate_systems->Count() + count);
    }
  }

  for (int n = 0; n < count; ++n) {
    read_card(input,
              "*  COORD_ID  *   TYPE   *    X0    *    Y0     *   Z0    * XSYMMETRY * YSYMMETRY * "
              "ZSYMMETRY *\n",
              "%d %d %lf %lf %lf %d %d %d");
    int* iv = CARD_INPUT.ival;
    double* dv = CARD_INPUT.dval;
    std::sscanf(CARD_INPUT.line, "%d %d %lf %lf %lf %d %d %d", &iv[0], &iv[1], &dv[0], &dv[1],
                &dv[2], &iv[2], &iv[3], &iv[4]);
    const int id = iv[0];
    const int type = iv[1];
    // The numbers are columns of the card, not array indexes: integers and reals are stored apart,
    // so the mirror flags of columns 6 to 8 lie in iv[2] to iv[4].
    require_fields(input, {{1, id >= 1, "1 or more (COORD_ID 0 is the global system)"},
                           {2, type == 1 || type == 2, "1 (Cartesian) or 2 (cylindrical)"},
                           {6, is_mirror_flag(iv[2]), "-1, 0 or 1"},
                           {7, is_mirror_flag(iv[3]), "-1, 0 or 1"},
                           {8, is_mirror_flag(iv[4]), "-1, 0 or 1"}});
    // Copied because read_axis_card overwrites dval with the axis cards.
    const VX_3dPoint origin = {dv[0], dv[1], dv[2]};
    VX_Coordinate* system;
    if (type == 1) {
      system = new VX_CartecianCoordinate(id, origin);
    } else {
      system = new VX_CylindricalCoordinate(id, origin);
    }
    // Owned by the list from here on, so that a card error below leaves nothing behind.
    coordinate_systems->Append(system);
    if (iv[2] != 0 || iv[3] != 0 || iv[4] != 0) system->SetSymmetry({iv[2], iv[3], iv[4], 1, 0});

    system->ex = read_axis_card(
        input, "*                           *    EX_X  *    EX_Y   *   EX_Z  *\n");
    // Keeps the axis as the card gave it, for the message after Orthonormalize.
    const VX_3dVector ex = system->ex;
    // Tested before the z axis card is read, because card_fields_text quotes the current card.
    if (ex.x == 0.0 && ex.y == 0.0 && ex.z == 0.0) {
      card_error(input, card_fields_text(input, 1, 3) +
                            ": allowed an x axis (EX_X, EX_Y, EX_Z) that is not zero");
    }
    system->ez = read_axis_card(
        input, "*                           *    EZ_X  *    EZ_Y   *   EZ_Z  *\n");
    // A zero z axis or an x axis along it leaves no frame.
    if (!system->Orthonormalize()) {
      char allowed[200];
      std::snprintf(allowed, sizeof allowed,
                    ": allowed a z axis (EZ_X, EZ_Y, EZ_Z) that is not zero and not along the x "
                    "axis (EX_X, EX_Y, EX_Z) = (%g, %g, %g)",
                    ex.x, ex.y, ex.z);
      card_error(input, card_fields_text(input, 1, 3) + allowed);
    }
  }
}

void read_symmetry(VX_TextFile* input) {
  read_card(input, "* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n", "%d %d %d %d");
  int* iv = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d %d", &iv[0], &iv[1], &iv[2], &iv[3]);
  require_fields(input, {{1, is_mirror_flag(iv[0]), "-1, 0 or 1"},
                         {2, is_mirror_flag(iv[1]), "-1, 0 or 1"},
                         {3, is_mirror_flag(iv[2]), "-1, 0 or 1"}});
  // A rotation count of 0 means no repetition and is stored as 1; other values pass unchanged.
  const int rotation = iv[3] == 0 ? 1 : iv[3];
  global_coordinate->SetSymmetry({iv[0], iv[1], iv[2], rotation, 0});
  // The new images are complete before the old ones are freed, so symmetry_matrices still points
  // to a live set during the call. Pointers to the old set end here.
  SYMMETRY_MATRICES* images = make_symmetry_matrices(iv[0], iv[1], iv[2], rotation);
  delete symmetry_matrices;
  symmetry_matrices = images;
}

VX_Coordinate* card_coordinate(VX_TextFile* file, int field, int id) {
  // The place text is made from the current card, so call this before the next card is read.
  return find_coordinate(id, card_field_place(file, field));
}
