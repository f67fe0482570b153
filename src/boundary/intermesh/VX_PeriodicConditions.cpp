/*
 * Reads the periodic conditions of a run from input cards and later fixes the potentials of their
 * dependent items. Read takes cards in turn: read_condition checks one parameter card and builds
 * the matching condition, and Append numbers and stores it. The helpers share the CARD_INPUT
 * buffer, so a value must be used before the next card overwrites it. SetPotentials runs over the
 * stored conditions, so they have to be appended first.
 */
#include "boundary/intermesh/VX_PeriodicConditions.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// A rotation by a full turn maps every point onto itself: the pairing would make every
// boundary node its own image and hold the sliding faces at Bn = 0. Every process reads
// the card alike and refuses it.
[[noreturn]] void refuse_full_turn(VX_TextFile* input, bool sliding) {
  char angle[32];
  // dval[0] still holds the angle that read_condition scanned; reading another card before this
  // point would put a wrong value in the message.
  std::snprintf(angle, sizeof angle, "%g", CARD_INPUT.dval[0]);
  const std::string sector =
      "model a sector (e.g. the half model with the antiperiodic condition of 180 degrees: "
      "CYCLIC 2, SYMMETRICITY 1, ANGLE(deg) 180)";
  card_error_reason_together(
      input, std::string("CYCLIC 2 with ANGLE(deg) ") + angle +
                 ": a full turn has no periodic faces, every node would be its own image; " +
                 sector +
                 (sliding ? " (a sliding model, DISPLACEMENT 2, takes no CYCLIC 0)"
                          : " or the full turn with CYCLIC 0"));
}

// The parameter card of a periodic condition of kind 1 to 4, checked, and the condition
// it describes.
std::unique_ptr<VX_Cyclic> read_condition(VX_TextFile* input, int kind, int symmetricity,
                                          bool sliding) {
  double* v = CARD_INPUT.dval;
  // sscanf leaves unmatched fields alone, so without this reset a short card would keep numbers of
  // an earlier card; a missing field counts as 0.
  v[0] = v[1] = v[2] = v[3] = 0.0;
  switch (kind) {
    case 1: {
      read_card(input, "*   DX(m) *   DY(m) *   DZ(m) *\n", "%lf %lf %lf");
      std::sscanf(CARD_INPUT.line, "%lf %lf %lf", &v[0], &v[1], &v[2]);
      const int positive = (v[0] > 0.0) + (v[1] > 0.0) + (v[2] > 0.0);
      const int zero = (v[0] == 0.0) + (v[1] == 0.0) + (v[2] == 0.0);
      // A sliding run needs a shift along one positive axis: (0, 0, 0.1) gives positive 1 and zero
      // 2 and passes, (0, 0, -0.1) gives positive 0 and is refused. Without sliding both pass,
      // since only zero == 3 is refused.
      if (sliding ? !(positive == 1 && zero == 2) : zero == 3) {
        card_error(input, card_fields_text(input, 1, 3) +
                              (sliding ? ": allowed one positive component and two zero in a "
                                         "stator/rotor run (DISPLACEMENT 2)"
                                       : ": allowed a shift that is not zero"));
      }
      return std::make_unique<VX_TransitionalPeriodicBoundary>(symmetricity, v);
    }
    case 2:
    case 3:
      read_card(input, "*   ANGLE(deg) *\n", "%lf");
      std::sscanf(CARD_INPUT.line, "%lf", &v[0]);
      require_fields(input, {{1, v[0] > 0.0 && v[0] <= 360.0, "more than 0 and at most 360"}});
      // 360 passes the range check above, so a full turn needs this separate test; kind 3 is not
      // subject to it.
      if (kind == 2 && VX_RotationalPeriodicBoundary::IsFullTurn(v[0]))
        refuse_full_turn(input, sliding);
      if (kind == 2) return std::make_unique<VX_RotationalPeriodicBoundary>(symmetricity, v[0]);
      return std::make_unique<VX_ClawTypePeriodicBoundary>(symmetricity, v[0]);
    case 4:
      read_card(input, "*   DX(m) *   DY(m) *   DZ(m) *  PITCH  *\n", "%lf %lf %lf %lf");
      std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
      require_fields(input, {{1, v[0] == 0.0, "0 (a helix turns about the z axis)"},
                             {2, v[1] == 0.0, "0 (a helix turns about the z axis)"},
                             {3, v[2] != 0.0, "a length that is not zero"},
                             {4, v[3] > 0.0, "more than 0"}});
      return std::make_unique<VX_HericalPeriodicBoundary>(symmetricity, v[3], v);
    // Only the first kind, which the caller of Read supplies, can get here: Read checks later
    // kinds against 0 to 4 and skips 0.
    default:
      card_field_error(input, 1, "1 to 4");
  }
}

}  // namespace

void VX_PeriodicConditions::Append(std::unique_ptr<VX_Cyclic> condition) {
  const int count = Count();
  if (count == maxConditions) {
    stop_runf(1, StopLog::errors, "*** Number of periodic conditions exceds NUMCYCLICS(%d).\n",
              maxConditions);
  }
  // The low two bits carry the condition's number counted from 1, so the second one appended gets
  // 2; the other flag bits are kept.
  condition->flags =
      static_cast<uint8_t>((condition->flags & ~3u) | static_cast<unsigned>(count + 1));
  // boundaries gets a plain pointer and conditions the ownership; the pointer has to be taken
  // before the move empties condition.
  boundaries.push_back(condition.get());
  conditions[count] = std::move(condition);
}

void VX_PeriodicConditions::Read(VX_TextFile* input, int kind, int symmetricity, int number,
                                 bool sliding) {
  if (kind == 0 || number == 0) return;
  for (int n = 0; n < number; ++n) {
    // A later card with CYCLIC 0 uses up one of the number turns but has no parameter card and
    // adds no condition.
    if (kind != 0) {
      std::unique_ptr<VX_Cyclic> condition = read_condition(input, kind, symmetricity, sliding);
      condition->place = card_place(input);
      Append(std::move(condition));
    }
    // No CYCLIC card follows the last condition, so reading on would swallow a card that belongs
    // to the next input.
    if (n + 1 == number) break;
    read_card(input, "* CYCLIC     *  SYMMETRICITY *\n", "%d %d");
    int* iv = CARD_INPUT.ival;
    iv[0] = iv[1] = 0;
    std::sscanf(CARD_INPUT.line, "%d %d", &iv[0], &iv[1]);
    kind = iv[0];
    symmetricity = iv[1];
    require_fields(input, {{1, kind >= 0 && kind <= 4, "0 to 4"},
                           {2, kind == 0 || is_zero_or_one(symmetricity), "0 or 1"}});
  }
}

void VX_PeriodicConditions::SetPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials) {
  VX_CHECK(mesh != nullptr && potentials != nullptr);
  for (int k = 0; k < Count(); ++k) {
    VX_PeriodicItemLists& items = lists[k];
    potentials->SetUpPeriodic(mesh, items);
    const bool fixUnpaired = conditions[k]->symmetricity != -1;
    if (items.nodes) {
      for (int i = 0; i < items.nodes->Count(); ++i) {
        const VX_Node& node = *(*items.nodes)[i];
        // Items with relationSign 0 (the images, as VX_PeriodicChains sets them) are fixed
        // whatever the symmetricity; the others only when they have no partner and symmetricity is
        // not -1.
        if (node.relationSign == 0 || (fixUnpaired && !node.relatedNode)) {
          potentials->FixNode((*items.nodeIndices)[i]);
        }
      }
    }
    if (items.edges) {
      for (int i = 0; i < items.edges->Count(); ++i) {
        const VX_EdgeElement& edge = *(*items.edges)[i];
        if (edge.relationSign == 0 || (fixUnpaired && !edge.relatedEdge)) {
          potentials->FixEdge((*items.edgeIndices)[i]);
        }
      }
    }
  }
}
