/*
 * Reads a coil from its input block, evaluates its vector potential and flux density, integrates
 * the forces on it and passes it on to the source potentials and the post files. Read fills the
 * element list; Initialize then sets the elements up and stores their frames and conductor boxes,
 * which field evaluation needs. The fields are summed in the coil's rest position, each element in
 * its own frame, and the total is turned to the present position. They are formed without the
 * coil's amplitude, which enters with the source vector and the force integrals.
 */
#include "source/coil/VX_COIL.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "element/VX_ElementRef.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_PropertiesSet.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Assembly.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_MeshedCOIL.h"
#include "source/core/VX_FieldSources.h"

namespace {

// Turns a vector given by its components along ex, ey and ez into global components. It rotates
// only: for a point the caller must add the frame's origin itself, as Initialize does for the
// conductor boxes.
VX_3dVector axes_to_global(const VX_3dVector& ex, const VX_3dVector& ey, const VX_3dVector& ez,
                           const VX_3dVector& v) {
  return {v.x * ex.x + v.y * ey.x + v.z * ez.x, v.x * ex.y + v.y * ey.y + v.z * ez.y,
          v.x * ex.z + v.y * ey.z + v.z * ez.z};
}

// Creates the element of an element keyword, or null for a word that names none; a
// meshed coil takes the format and unit of its mesh file from settings.
std::unique_ptr<VX_COIL_Element> make_element(const char* word, const SourceAnalysis& settings) {
  if (keyword_equal(word, "UNIF")) return std::make_unique<UNIFORM_FIELD>();
  if (keyword_equal(word, "LINE")) return std::make_unique<INFINITE_LINE>();
  if (keyword_equal(word, "FGCE")) return std::make_unique<FGENERAL_CURRENT_ELEMENT>();
  if (keyword_equal(word, "FARC")) return std::make_unique<FARC_ELEMENT>();
  if (keyword_equal(word, "CONSTA")) return std::make_unique<CONST_A_FIELD>();
  if (keyword_equal(word, "DIPO")) return std::make_unique<DIPOLE_FIELD>();
  // The plain and the "-" keyword make the same class; the difference comes later, when Read sees
  // the trailing "-" and also calls ReadIntegration.
  if (keyword_equal(word, "GCE") || keyword_equal(word, "GCE-")) {
    return std::make_unique<VX_COIL_Block>();
  }
  if (keyword_equal(word, "ARC") || keyword_equal(word, "ARC-")) {
    return std::make_unique<VX_COIL_Arc>();
  }
  if (keyword_equal(word, "LOOP") || keyword_equal(word, "LOOP-")) {
    return std::make_unique<VX_COIL_Loop>();
  }
  if (keyword_equal(word, "RECT")) return std::make_unique<VX_RectangleCOIL>();
  if (keyword_equal(word, "RACE")) return std::make_unique<VX_RaceTrackCOIL>();
  if (keyword_equal(word, "MESH") || keyword_equal(word, "MESH-")) {
    return std::make_unique<VX_MeshedCOIL>(
        VX_MeshedCOIL::MeshFile{settings.inputMeshFile, settings.meshUnit,
                                settings.meshConversion, settings.deformedMesh});
  }
  // Null is not yet an error: Read uses it to tell an early END from an unknown word.
  return nullptr;
}

// The sub-cards of the COIL block, which set s; false when the word names none.
bool read_sub_card(const char* word, VX_TextFile* input, VX_CoilSettings& s) {
  // Each value starts at a default and is stored in s only after its check. Except for SYMMETRY,
  // the defaults lie outside the allowed range, so a field that sscanf cannot read is refused
  // rather than taken as a value.
  if (keyword_equal(word, "COORDID")) {
    echo_coil_card(input, "*COORDID * COORDINATE_ID *\n", "%s %d");
    int id = -1;
    std::sscanf(CARD_INPUT.line, "%*s %d", &id);
    require_fields(input, {{2, id >= 0, "0 or more"}});
    s.coordinate = find_coordinate(id, "COORDINATE_ID of COORDID, " + card_place(input));
  } else if (keyword_equal(word, "LINE_APPROX")) {
    echo_coil_card(input, "*LINE_APPROX * LIMIT *\n", "%s %lf");
    double limit = -1.0;
    std::sscanf(CARD_INPUT.line, "%*s %lf", &limit);
    require_fields(input, {{2, limit >= 0.0, "0 or more"}});
    // A LIMIT of 0 is accepted but changes nothing: a limit from an earlier card stays in force,
    // and lineApproxGiven is not set by it.
    if (limit != 0.0) {
      // The limit is one value for every coil element of the run, evaluated after all
      // cards are read: a second card may repeat it but not change it.
      if (s.lineApproxGiven && limit != s.lineApproxLimit) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "LINE_APPROX %g differs from the LIMIT %g of an earlier card: one limit "
                      "holds for every coil element",
                      limit, s.lineApproxLimit);
        card_error_reason(input, reason);
      }
      s.lineApproxLimit = limit;
      s.lineApproxGiven = true;
    }
  } else if (keyword_equal(word, "DELTA")) {
    echo_coil_card(input, "*DELTA   * DELTA(m) *\n", "%s %lf");
    double delta = 0.0;
    std::sscanf(CARD_INPUT.line, "%*s %lf", &delta);
    require_fields(input, {{2, delta > 0.0, "more than 0"}});
    s.delta = delta;
  } else if (keyword_equal(word, "INTEG")) {
    echo_coil_card(input, "*INTEG   * NDIV *  INTX *  INTY  * INTZ  *\n", "%s %d  %d  %d  %d");
    // sscanf stops at the first field it cannot read, so that field and the ones after it stay -1,
    // which is below every range checked here.
    CoilIntegration r{-1, -1, -1, -1};
    std::sscanf(CARD_INPUT.line, "%*s %d  %d  %d  %d", &r.NDIV, &r.INT_X, &r.INT_Y, &r.INT_Z);
    // The ranges of the integration card: every count must select a Gauss rule.
    const std::string gauss =
        " to " + std::to_string(coil_max_gauss_points) + " (the points of a Gauss rule)";
    const std::string fromOne = "1" + gauss;
    const std::string fromZero = "0" + gauss;
    require_fields(input,
                   {{2, r.NDIV >= 0, "0 or more"},
                    {3, r.INT_X >= 1 && r.INT_X <= coil_max_gauss_points, fromOne.c_str()},
                    {4, r.INT_Y >= 1 && r.INT_Y <= coil_max_gauss_points, fromOne.c_str()},
                    {5, r.INT_Z >= 0 && r.INT_Z <= coil_max_gauss_points, fromZero.c_str()}});
    // This bounds the divisions of one card; Initialize checks the sum over the coil's elements
    // against the same limit.
    if (r.NDIV > coil_max_divisions) {
      card_field_error(input, 2,
                       "at most " + std::to_string(coil_max_divisions) +
                           ", the integration divisions a coil element can take");
    }
    s.integration = r;
  } else if (keyword_equal(word, "SYMMETRY")) {
    echo_coil_card(input, "*SYMMETRY * XSYM * YSYM * ZSYM  **\n", "%s %d  %d  %d");
    // Missing fields stay 0, which the check admits, so a card may give fewer than three flags.
    SYMMETRY_FLAGS flags{0, 0, 0, 1, 0};
    std::sscanf(CARD_INPUT.line, "%*s %d  %d  %d", &flags.x, &flags.y, &flags.z);
    const auto flag = [](int v) { return v >= -1 && v <= 1; };
    require_fields(input, {{2, flag(flags.x), "-1, 0 or 1"},
                           {3, flag(flags.y), "-1, 0 or 1"},
                           {4, flag(flags.z), "-1, 0 or 1"}});
    // Set even when the three flags are 0, so the card replaces the symmetry that Read took from
    // the global coordinate system.
    s.hasSymmetry = true;
    s.symmetry = flags;
  } else if (keyword_equal(word, "CONDUCTIVITY")) {
    echo_coil_card(input, "*SYMMETRY * (S/m)  **\n", "%s %lf");
    double sigma = -1.0;
    std::sscanf(CARD_INPUT.line, "%*s %lf", &sigma);
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused as well.
    if (!(sigma >= 0.0)) card_named_field_error(input, 2, "CONDUCTIVITY (S/m)", "0 or more");
    s.conductivity = sigma;
  } else {
    return false;
  }
  return true;
}

const char* const block_line_title = "* COIL element card or END of COIL *\n";

// Reads the next card line of the block (counted, not yet echoed) and its first word.
void next_block_line(VX_TextFile* input, char* word) {
  if (!read_card_line(CARD_INPUT.line, card_line_length, input->Stream(), input)) {
    input_insufficient(input, block_line_title);
  }
  ++input->cardCount;
  // sscanf writes nothing for an empty line; without this the keyword of the previous card would
  // still be in word. The caller's buffer must hold at least 512 characters, 511 and the
  // terminating null.
  word[0] = '\0';
  std::sscanf(CARD_INPUT.line, "%511s", word);
}

// A LOOP of the block as read: its plain ("field") or "-" ("integrated") form and its line.
struct CoilLoopLine {
  // Not owned. The loop stays at its address when its unique_ptr is moved into the coil's element
  // list, so the pointer holds while the block is read.
  const VX_COIL_Loop* loop;
  const VX_Coordinate* system;  // the coil's coordinate system when it was read
  bool integrated;
  int line;
};

// The plain and the "-" form of one loop (the same radius, plane, section and system) are one
// conductor, each of its full current: a "-" form of another current would integrate the
// forces and flux linkages of a conductor that the field does not have.
void refuse_other_loop_current(VX_TextFile* input, std::vector<CoilLoopLine>& loops,
                               const CoilLoopLine& read) {
  // Compares the new loop with the ones read before it, then adds it to the list, so a pair is
  // checked whichever form comes first.
  const VX_COIL_Loop& a = *read.loop;
  for (const CoilLoopLine& other : loops) {
    const VX_COIL_Loop& b = *other.loop;
    // Only a pair of opposite forms with exactly equal geometry and system and different currents
    // gets past this test. A LOOP of 100 and a LOOP- of 100 go on to the next; with 90 in the
    // LOOP- the card is refused. Two plain loops at the same place are not compared.
    if (other.integrated == read.integrated || other.system != read.system ||
        a.radius != b.radius || a.centre.z != b.centre.z || a.radialWidth != b.radialWidth ||
        a.axialWidth != b.axialWidth || a.current == b.current) {
      continue;
    }
    char allowed[300];
    std::snprintf(allowed, sizeof allowed,
                  "%.17g, the current of the %s of line %d, the same loop in its %s form: the "
                  "plain and the \"-\" form of one conductor each carry its full current",
                  b.current, other.integrated ? "LOOP-" : "LOOP", other.line,
                  other.integrated ? "integrated" : "plain");
    card_field_error(input, 2, allowed);
  }
  loops.push_back(read);
}

}  // namespace

// The source kind given to the base class is what the display functions below test before they
// cast a source to VX_COIL.
VX_COIL::VX_COIL() : VX_FieldSource(coil_source) { circuit = std::make_unique<circuit_parm>(); }

VX_COIL::~VX_COIL() = default;

// Reads the COIL card, then sub-cards and elements until NO_ELEMENTS elements are held, and then
// requires END. Sub-cards do not count as elements and act on the elements after them, so one
// placed after the last element is refused, as END is wanted there.
void VX_COIL::Read(VX_TextFile* input, const SourceAnalysis& settings) {
  const char* format = "%s %d %d %d %d %d %d";
  echo_coil_card(input, "*COIL   * SERIES_NO  *  TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR *\n",
                 format);
  name_card_fields(
      input, "*COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *");
  // A missing SERIES_NO, TIME_ID, NO_ELEMENTS, MOTIN_ID or IN_ROTOR keeps a default that the
  // checks refuse. The potential number defaults to 0, which is allowed, so that last field may be
  // left out.
  int v[6] = {0, -1, 0, -1, -1, 0};
  std::sscanf(CARD_INPUT.line, "%*s %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  const int potential = v[5];
  // A potential number whose two low bits are 0 (other than 0 itself) names no
  // reduced-potential region.
  require_fields(input, {{2, v[0] >= 1, "1 or more"},
                         {3, v[1] >= 0, "0 (no time function) or a TIME_ID of 1 or more"},
                         {4, v[2] >= 1, "1 or more"},
                         {5, v[3] >= 0, "0 (no motion) or a MOTIN_ID of 1 or more"},
                         {6, v[4] == 0 || v[4] == 1, "0 or 1"}});
  // The test looks at the two lowest bits: 4 is binary 100, 4 & 3 = 0, and is refused; 5 is binary
  // 101, 5 & 3 = 1, and passes.
  if (potential < 0 || (potential != 0 && (potential & 3) == 0)) {
    card_error(input, "the potential number (the field after IN_ROTOR) " + std::to_string(potential) +
                          ": allowed 0, or 1 or more with one of its two lowest bits set (1, 2, 3, "
                          "5, ...), which names the reduced-potential region");
  }
  const int count = v[2];
  // The block is named by its card's line in the errors of the cards that close it.
  const std::string block = "the COIL block of line " + std::to_string(card_line_number(input)) +
                            " (SERIES_NO " + std::to_string(v[0]) + ", NO_ELEMENTS " +
                            std::to_string(count) + ")";
  ID = v[0];
  TIME_ID = v[1];
  IN_ROTOR = v[4];
  // Potential number 0 gives the same flags as 1. Otherwise the two lowest bits are kept: 2 gives
  // 2, 5 gives 1 and 7 gives 3. The check above ensures that the result is not 0.
  flags = static_cast<unsigned char>(potential == 0 ? 1 : potential & 3);
  // Without displacement the motion number is checked but not stored.
  if (settings.displacement) MOTIN_ID = v[3];

  // The COIL block writes the run's coil settings; its elements keep them to read.
  VX_CHECK(settings.coil != nullptr);
  VX_CoilSettings& s = *settings.coil;
  // A coordinate system already in the settings is kept; the symmetry, by contrast, is set anew
  // from the global system for each block, so a SYMMETRY card does not reach into the next one.
  if (!s.coordinate) s.coordinate = global_coordinate;
  s.hasSymmetry = global_coordinate->symmetry != nullptr;
  if (s.hasSymmetry) {
    // This is a copy, so the two fields changed below leave the global system's own flags as they
    // are.
    s.symmetry = *global_coordinate->symmetry;
    s.symmetry.rotation = 1;
    s.symmetry.reserved = 0;
  }
  // Each element takes at least a card of its keyword and a line end; the list grows
  // by what is read, so a count the rest of the input cannot hold reserves nothing.
  const long long most = remaining_card_bytes(input) / 4;
  // With 200 bytes left, for instance, most is 50, and a NO_ELEMENTS of 60 is refused before any
  // element is read.
  if (count > most) {
    card_field_error(input, 4,
                     "at most " + std::to_string(most) +
                         ": each element takes a card, and the rest of the input holds no more");
  }
  char word[sizeof CARD_INPUT.line];
  std::vector<CoilLoopLine> loops;
  while (Count() < count) {
    next_block_line(input, word);
    if (read_sub_card(word, input, s)) continue;
    std::unique_ptr<VX_COIL_Element> element = make_element(word, settings);
    if (!element && keyword_equal(word, "END")) {
      CARD_INPUT.title = block_line_title;
      card_error(input, "NO_ELEMENTS " + std::to_string(count) + " of " + block +
                            ": allowed the number of its elements: the block ends at this line "
                            "after " +
                            std::to_string(Count()) + (Count() == 1 ? " element" : " elements"));
    }
    // The code below uses the element without a further test, so card_error must not return here.
    if (!element) {
      card_error(input, std::string("no coil element or coil card is named ") +
                            (word[0] ? word : "(empty line)") + ": element " +
                            std::to_string(Count() + 1) + " of " + block + " is wanted here");
    }
    // The settings and the line number are given before Read, so the element has the sub-card
    // values in force at its place in the block while it reads its own card.
    element->SetSettings(s);
    element->line = card_line_number(input);
    element->Read(input);
    // word is a separate copy of the keyword, so its last character can still be tested after the
    // element has read on in the input.
    const size_t length = std::strlen(word);
    const bool integrated = length > 0 && word[length - 1] == '-';
    // The comparison needs the radius, section and current, so it comes after the element's Read.
    if (const auto* loop = dynamic_cast<const VX_COIL_Loop*>(element.get())) {
      refuse_other_loop_current(input, loops,
                                {loop, s.coordinate, integrated, card_line_number(input)});
    }
    if (integrated) element->ReadIntegration(input);
    element->SetConductivity(s.conductivity);
    // The pointer is taken before the element is moved away. The symmetry check waits until
    // AddElement has given the assembly its coordinate system.
    const auto* assembly = dynamic_cast<const VX_COIL_Assembly*>(element.get());
    AddElement(std::move(element), s.coordinate);
    if (assembly) assembly->CheckSymmetryFlags(ID);
  }
  // A line that is not the END is read without its format, so that the error on it is the
  // first word of the stop.
  word[0] = '\0';
  std::sscanf(peek_card_line(input).text.c_str(), "%511s", word);
  read_card(input, "*END of COIL *\n", keyword_equal(word, "END") ? "%s" : nullptr);
  if (!keyword_equal(word, "END")) {
    card_error(input, std::string("the keyword ") + (word[0] ? word : "(empty line)") +
                          ": allowed END, which closes " + block +
                          " after its elements: the "
                          "block's END is missing before this line, or NO_ELEMENTS counts fewer "
                          "elements than the block holds");
  }
  // An element read in its "-" form is integrated for forces and inductances only; a coil
  // of such elements alone has no field, which a model that means it to drive one rarely
  // intends.
  bool field = false;
  // One contributing element is enough to suppress the warning. Such a coil is still accepted,
  // since its "-" elements can be integrated in the field of other sources.
  for (const auto& element : elements) field = field || element->Contributes();
  if (!field && check_stream) {
    std::fprintf(check_stream,
                 " **** Warning: COIL %d adds no field: each of its elements is read in a \"-\" "
                 "form (LOOP-, ARC-, GCE-, MESH-), which is integrated for forces and "
                 "inductances but gives no field; the plain form of the same element (LOOP, "
                 "ARC, GCE, MESH) written beside it gives the field. ****\n",
                 ID);
  }
}

// Takes ownership of the element. Count() is read before the element is appended, so the elements
// are numbered from 0 in reading order. A null system means the global one.
void VX_COIL::AddElement(std::unique_ptr<VX_COIL_Element> element, const VX_Coordinate* system) {
  element->SetCoordinateSystem(system ? system : global_coordinate, Count());
  elements.push_back(std::move(element));
}

// Must run after the last AddElement and before a field is asked for, because Sum requires one
// frame per element. Frames and boxes are cleared first, so it can be called again.
void VX_COIL::Initialize() {
  frames.clear();
  // Summed in 64 bits so that the total cannot wrap before it is compared with the limit below.
  long long divisions = 0;
  for (const auto& element : elements) {
    element->Setup();
    divisions += element->NumDivisions();
    const VX_Coordinate* c = element->Coordinate();
    frames.push_back({c->type == 0, c->origin, c->ex, c->ey, c->ez});
  }
  conductorBoxes.clear();
  // All or nothing: the first element that cannot give its boxes ends the loop with this flag
  // false, and ConductorMayMeet then answers true for every box, ignoring those already collected.
  conductorsBoxed = true;
  std::vector<CoilBox> local;
  for (size_t i = 0; i < elements.size() && conductorsBoxed; ++i) {
    local.clear();
    conductorsBoxed = elements[i]->AddConductorBoxes(&local);
    const Frame& f = frames[i];
    for (const CoilBox& b : local) {
      const CoilBox g = map_box(b, [&f](const VX_3dPoint& p) {
        return f.global ? p : f.origin + axes_to_global(f.ex, f.ey, f.ez, p);
      });
      // Frames and a bar's axes are orthonormal to 1e-7 at worst: a margin of a
      // millionth of the box keeps every conductor point inside.
      const VX_3dVector pad = 1e-6 * (g.high - g.low) + VX_3dVector{1e-12, 1e-12, 1e-12};
      // A box 2 wide in x grows by 2e-6 on both sides there. The constant 1e-12 gives a box
      // without thickness in some direction a margin too.
      conductorBoxes.push_back({g.low - pad, g.high + pad});
    }
  }
  // The force arrays of the coils hold three values per division.
  if (divisions > coil_max_divisions) {
    // Elements that each keep within the limit of the INTEG card can still exceed it together,
    // hence this second check.
    stop_runf(1, StopLog::errors_and_check,
              "**** COIL SERIES_NO %d has %lld integration divisions, more than the %d a coil "
              "can take (NDIV of its integration cards, or DELTA(m)). Job stops. ****\n",
              ID, divisions, coil_max_divisions);
  }
}

// Calls evaluate(element, point, toGlobal) for each element that contributes to the field, with
// the point in the element's own frame. toGlobal turns a resulting vector back to global axes, but
// still for the coil at rest: with a motion, the caller must apply motion->Forward to the sum.
template <class Evaluate>
void VX_COIL::Sum(const VX_3dPoint& point, Evaluate evaluate) const {
  VX_CHECK_MSG(frames.size() == elements.size(), "coil initialised");
  const VX_3dPoint rest = motion ? motion->ToRest(point) : point;
  for (size_t i = 0; i < elements.size(); ++i) {
    const VX_COIL_Element& element = *elements[i];
    if (!element.Contributes()) continue;
    const Frame& f = frames[i];
    if (f.global) {
      evaluate(element, rest, [](const VX_3dVector& v) { return v; });
    } else {
      const VX_3dVector d = rest - f.origin;
      // The dot products invert axes_to_global because the axes are orthonormal. With origin
      // (1,0,0), ex (0,1,0) and ey (-1,0,0), the point (1,2,0) has d = (0,2,0) and becomes
      // (2,0,0); a local vector (1,0,0) goes back as (0,1,0).
      const VX_3dPoint local{vector_dot(&d, &f.ex), vector_dot(&d, &f.ey), vector_dot(&d, &f.ez)};
      evaluate(element, local,
               [&f](const VX_3dVector& v) { return axes_to_global(f.ex, f.ey, f.ez, v); });
    }
  }
}

// A quick test that errs towards true: overlapping boxes do not prove that the conductor itself is
// met, while false means that the box is clear of all conductor boxes. The given box is taken to
// the rest position, so the stored boxes need no update as the coil moves.
bool VX_COIL::ConductorMayMeet(const CoilBox& box) const {
  if (!conductorsBoxed) return true;
  const CoilBox rest =
      motion ? map_box(box, [this](const VX_3dPoint& p) { return motion->ToRest(p); }) : box;
  for (const CoilBox& b : conductorBoxes) {
    // Two boxes meet when their ranges overlap on all three axes. Touching counts: ranges 0 to 1
    // and 1 to 2 meet.
    if (b.low.x <= rest.high.x && rest.low.x <= b.high.x && b.low.y <= rest.high.y &&
        rest.low.y <= b.high.y && b.low.z <= rest.high.z && rest.low.z <= b.high.z) {
      return true;
    }
  }
  return false;
}

VX_3dVector VX_COIL::VectorPotentialAt(const VX_3dPoint& point) const {
  VX_3dVector sum{0.0, 0.0, 0.0};
  Sum(point, [&](const VX_COIL_Element& e, const VX_3dPoint& p, auto toGlobal) {
    sum = sum + toGlobal(e.VectorPotentialAt(p));
  });
  // Turning is linear, so one turn of the sum replaces a turn per element.
  return motion ? motion->Forward(sum) : sum;
}

VX_3dVector VX_COIL::FluxDensityAt(const VX_3dPoint& point) const {
  VX_3dVector sum{0.0, 0.0, 0.0};
  Sum(point, [&](const VX_COIL_Element& e, const VX_3dPoint& p, auto toGlobal) {
    sum = sum + toGlobal(e.FluxDensityAt(p));
  });
  return motion ? motion->Forward(sum) : sum;
}

// Gives both fields in one pass, so the point is transformed once and each element can share work
// between A and B. The outputs are written after the sums are complete.
void VX_COIL::FieldsAt(const VX_3dPoint& point, VX_3dVector* A, VX_3dVector* B) const {
  VX_3dVector sumA{0.0, 0.0, 0.0};
  VX_3dVector sumB{0.0, 0.0, 0.0};
  Sum(point, [&](const VX_COIL_Element& e, const VX_3dPoint& p, auto toGlobal) {
    VX_3dVector a, b;
    e.FieldsAt(p, &a, &b);
    sumA = sumA + toGlobal(a);
    sumB = sumB + toGlobal(b);
  });
  *A = motion ? motion->Forward(sumA) : sumA;
  *B = motion ? motion->Forward(sumB) : sumB;
}

// Counts all elements, also those without an integration record, which ForceIntegrals skips. Three
// values per counted division are therefore enough room for its output.
int VX_COIL::NumDivisionPoints() const {
  int n = 0;
  for (const auto& element : elements) n += element->NumDivisions();
  return n;
}

namespace {

// The field of the solution seen from the coil's rest position: the element integrands
// take their points and current directions at rest, so the field is taken at the
// present position of the point and turned back to the rest axes.
class RestFrameField : public VX_CoilForceField {
 public:
  // Keeps references only, so the field and the motion must outlive this object; ForceIntegrals
  // uses it as a temporary within one call.
  RestFrameField(const VX_CoilForceField& field, const VX_CoilMotion& motion)
      : field(field), motion(motion) {}
  VX_3dVector FluxDensityAt(const VX_3dPoint& rest) const override {
    return motion.Backward(field.FluxDensityAt(motion.Moved(rest)));
  }

 private:
  const VX_CoilForceField& field;
  const VX_CoilMotion& motion;
};

}  // namespace

// Adds three force components per division to out, for the elements with an integration record in
// list order, and returns the position after the last one, where a next coil can go on. Elements
// of 4 and 2 divisions take 12 and 6 values, so out + 18 is returned. The caller must have set the
// array to its starting values.
double* VX_COIL::ForceIntegrals(double amplitude, double* out,
                                const VX_CoilForceField& field) const {
  for (const auto& element : elements) {
    if (!element->Integration()) continue;
    const int n = element->NumDivisions();
    if (!motion) {
      element->ForceIntegral(amplitude, field, out);
      out += 3 * n;
      continue;
    }
    // J x B at rest is the present force turned back; its integral is turned forward
    // and added to out, as the elements add theirs.
    std::vector<double> rest(3 * static_cast<size_t>(n), 0.0);
    element->ForceIntegral(amplitude, RestFrameField(field, *motion), rest.data());
    for (int d = 0; d < n; ++d, out += 3) {
      const double* r = rest.data() + 3 * d;
      const VX_3dVector f = motion->Forward({r[0], r[1], r[2]});
      out[0] += f.x;
      out[1] += f.y;
      out[2] += f.z;
    }
  }
  return out;
}

// Needs the coil bound to its source potentials. The work is done for the whole mesh set, so the
// single-mesh argument is unused.
void VX_COIL::AssembleLoadVector(VX_MeshPotentials*, double& resistance) {
  VX_CHECK_MSG(sourcePotentials && meshSet && meshSet->meshSetPotentials, "sourcePotentials");
  sourcePotentials->AssembleLoadVector(*this, meshSet->meshSetPotentials);
  resistance = Resistance();
}

// Adds amplitude times the unit values to the vector shared by the coils of one potential number:
// amplitudes 2 and -1 give 2 S1 - S2. That vector must be zeroed before each step and each coil
// added once. Nothing happens while the vector or the unit values have not been made.
void VX_COIL::UpdateSourceVector() {
  if (!sourcePotentials || !sourcePotentials->sourceVector || !unitSourceValues) return;
  if (amplitude != 0.0) sourcePotentials->sourceVector->AddScaled(*unitSourceValues, amplitude);
}

// Writes the values per unit amplitude, without the step's amplitude.
void VX_COIL::WriteStepValues(VX_BinaryFile& file) const {
  VX_CHECK_MSG(unitSourceValues, "unitSourceValues");
  unitSourceValues->Write(file);
}

// Makes the vector first if the coil has none yet, with the layout of the Bn-source unknowns. The
// result tells whether the values could be read.
bool VX_COIL::ReadStepValues(VX_BinaryFile& file) {
  if (!unitSourceValues) {
    VX_CHECK_MSG(sourcePotentials && sourcePotentials->bnPotentials, "sourcePotentials");
    unitSourceValues = sourcePotentials->bnPotentials->NewVector();
  }
  const bool read = unitSourceValues->Read(file);
  unitSourceValues->SetAccumulated(true);
  return read;
}

// Adds the element resistances as a series connection. Elements of zero conductivity are left out,
// so a coil without any conductivity gives 0.
double VX_COIL::Resistance() const {
  double r = 0.0;
  for (const auto& element : elements)
    if (element->Conductivity() != 0.0) r += element->Resistance();
  return r;
}

// Must skip and advance exactly as ForceIntegrals does, since the array holds no marks of which
// element a value belongs to.
void VX_COIL::PrintForces(FILE* file, int seriesNo, const double* forces) const {
  for (const auto& element : elements) {
    if (!element->Integration()) continue;
    element->PrintForces(file, seriesNo, forces);
    forces += 3 * element->NumDivisions();
  }
}

// force and cell are passed by address, so that an element can move them on for the next one.
void VX_COIL::WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                          int* cell) const {
  for (const auto& element : elements) element->WriteForces(writer, file, force, cell);
}

// The coil is handed to the sources before it is read, so c points to an object they own.
// coilsPresent, which the display functions test first, is set once the block has been read.
void read_coil_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto coil = std::make_unique<VX_COIL>();
  VX_COIL* c = coil.get();
  sources.Add(std::move(coil));
  c->Read(input, sources.readSettings);
  sources.coilsPresent = true;
}

bool element_in_current_source(const VX_SolidRef& element, const VX_FieldSources& sources,
                               const SourceAnalysis& settings) {
  VX_CHECK(current_properties && current_properties->solids);
  const VX_MagneticSolidProperty* material =
      (*current_properties->solids)[element.Element().property];
  // A conducting material counts as carrying current unless the analysis is static, where no eddy
  // currents arise; then only the source regions tested below decide.
  if (material->conductivity && !settings.staticAnalysis) return true;
  for (int i = 0; i < sources.Count(); ++i) {
    VX_FieldSource* source = sources.Source(i);
    const int code = source->typeCode;
    if ((code == elmcur_source || code == sdefcoil_source || code == phicoil_source) &&
        source->FindRegion(material)) {
      return true;
    }
  }
  return false;
}

// Gives the highest numbers in use after the mesh set and the common coil mesh, in that order. The
// displacements start from this node number, so it must match the one that write_COIL_mesh leaves
// when the display meshes are written.
void coil_post_ids(const VX_MeshSet* meshSet, int* property, int* node, int* cell) {
  *property = 0;
  *node = 0;
  *cell = 0;
  meshSet->PostMaxIds(property, node, cell);
  number_coil_mesh(property, node, cell);
}

void write_coil_display_meshes(const VX_FieldSources& sources, FILE* stream, VX_PostFileType* type,
                               int writeElements, int writeNodes, VX_MeshSet* meshSet) {
  if (!sources.coilsPresent) return;
  int property = 0;
  int node = 0;
  int cell = 0;
  meshSet->PostMaxIds(&property, &node, &cell);
  write_COIL_mesh(stream, *type, writeElements != 0, writeNodes != 0, &property, &node, &cell);
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    const VX_COIL* coil = static_cast<const VX_COIL*>(source);
    // Each coil gets one property number, shared by its elements, while node and cell run on
    // through all coils. If property is 7 before the loop, the first two coils get 8 and 9.
    ++property;
    for (int e = 0; e < coil->Count(); ++e) {
      coil->Element(e)->WriteVisualMesh(stream, *type, writeElements != 0, writeNodes != 0,
                                        property, &node, &cell);
    }
  }
  std::fflush(stream);
}

void write_coil_display_displacements(const VX_FieldSources& sources, FILE* stream,
                                      VX_PostFileType* type, const VX_MeshSet* meshSet) {
  if (!sources.coilsPresent) return;
  int property = 0;
  int node = 0;
  int cell = 0;
  coil_post_ids(meshSet, &property, &node, &cell);
  for (int i = 0; i < sources.Count(); ++i) {
    const VX_FieldSource* source = sources.Source(i);
    if (source->typeCode != coil_source) continue;
    const VX_COIL* coil = static_cast<const VX_COIL*>(source);
    // Visits coils and elements in the same order as write_coil_display_meshes, so that the
    // running node number assigns each displacement to the node written there.
    for (int e = 0; e < coil->Count(); ++e) {
      coil->Element(e)->WriteVisualMeshDisplacements(stream, *type, coil->motion, &node);
    }
  }
}
