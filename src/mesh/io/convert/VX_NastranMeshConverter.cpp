#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_NoryxText.h"
#include "mesh/io/convert/VX_ConverterLines.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Card {
  none,
  grid,
  chexa,
  cpenta,
  ctetra,
  cquad4,
  cquad8,
  ctria3,
  cbar,
  cmass1,
  conm2
};

struct CardName {
  const char* name;
  Card card;
};

constexpr CardName kCards[] = {
    {"GRID", Card::grid},     {"CHEXA", Card::chexa},   {"CPENTA", Card::cpenta},
    {"CTETRA", Card::ctetra}, {"CQUAD4", Card::cquad4}, {"CQUAD8", Card::cquad8},
    {"CTRIA3", Card::ctria3}, {"CBAR", Card::cbar},     {"CBEAM", Card::cbar},
    {"CMASS1", Card::cmass1}, {"CONM2", Card::conm2},
};

// The name of a card without the "*" after it that marks its large-field form; large
// tells whether it was there.
std::string card_name(const char* word, bool* large) {
  std::string name(word);
  *large = name.size() > 1 && name.back() == '*';
  if (*large) name.pop_back();
  return name;
}

// The card of a name, in small fields or (with the "*") in large fields.
Card card_of(const char* word, bool* large) {
  const std::string name = card_name(word, large);
  for (const CardName& c : kCards) {
    if (keyword_equal(name.c_str(), c.name)) return c.card;
  }
  return Card::none;
}

class NastranConverter {
 public:
  NastranConverter(FILE* in, FILE* out, char* line, const char* name,
                   const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin)
      : lines(in, line, name), out(out), layout(layout), name(name), origin(origin) {}

  void Convert() {
    // A line read to see whether it continues the card before it, and found not to, is
    // the next one.
    while (held || NextLine()) {
      held = false;
      char word[16];
      if (!FirstWord(word)) continue;  // blank lines are passed over
      if (keyword_equal(word, "ENDDATA")) {
        if (block != 0) VX_NoryxText::EndNodeBlock(out);
        WarnPassedOver();
        WarnMidSideNodes();
        WarnIdsBeyondCorners();
        return;
      }
      char* comma = std::strchr(word, ',');
      if (comma) *comma = '\0';
      if (keyword_match_n(word, "CORD", 4)) RefuseCoordinateSystem(word);
      bool large = false;
      const Card card = card_of(word, &large);
      if (comma) {
        // Other cards in free-field form are passed over as in fixed fields.
        if (card != Card::none) RefuseFreeField(word);
        continue;
      }
      if (card == Card::grid) {
        Grid(word, large);
      } else if (card != Card::none) {
        Element(card, word, large);
      } else if (word[0] == 'C' || word[0] == 'c') {
        PassOverElement(word);
      }
    }
    StopUnended();
  }

 private:
  // A card beginning with C that is not converted (CORD cards stop before). A solid
  // left out would leave a hole in the mesh and stops the job. Other element cards, a
  // misspelt CTETRA as much as a CROD, lose their elements: they are counted for one
  // warning that the user sees. A card is taken for an element card by its fields, as
  // the names of element cards are too many to list: every element card begins with
  // its element id and goes on with numbers (property, grid points), while the other
  // cards beginning with C give words there (CBARAO, CYJOIN) or are rare enough that
  // a warning too many does no harm.
  void PassOverElement(const char* word) {
    static const char* const solids[] = {"CPYRAM", "CHEXCZ", "CPENTCZ", "CIFHEX", "CIFPENT"};
    bool large = false;
    const std::string card = card_name(word, &large);
    for (const char* solid : solids) {
      if (!keyword_equal(card.c_str(), solid)) continue;
      StopAtLine(std::string("the solid element card ") + word +
                 " is not converted, and the mesh would have a hole where its element stands");
    }
    if (!ReadsLikeElement()) return;
    if (passedOver++ == 0) {
      std::snprintf(firstPassedOver, sizeof firstPassedOver, "%s", word);
      firstPassedOverLine = lines.Count();
    }
  }

  // The small fields of the line (columns 9-72, up to a "$" that begins a comment): an
  // element id, then at least two more numbers and no word.
  bool ReadsLikeElement() const {
    const char* comment = std::strchr(lines.Line(), '$');
    const long end = comment ? comment - lines.Line() + 1 : 73;
    int numbers = 0;
    for (int column = 9; column + 7 < end && column <= 65; column += 8) {
      if (lines.Blank(column, 8)) continue;
      if (numbers == 0 ? !lines.HoldsInt(column, 8) : !lines.HoldsReal(column, 8)) return false;
      ++numbers;
    }
    return numbers >= 3;
  }

  // Coordinate systems are not read: a GRID that refers to one (CP 1 included) would
  // not stand where the file puts it, so the mesh is refused with the reason.
  [[noreturn]] void RefuseCoordinateSystem(const char* card) const {
    StopAtLine(std::string("the coordinate system card ") + card +
               " is not read, and the grid points given in its system would stand elsewhere");
  }

  // The cards are read in fixed columns: a free-field card (fields separated by commas)
  // of a kind that is converted would be misread or lost.
  [[noreturn]] void RefuseFreeField(const char* card) const {
    StopAtLine(std::string("the ") + card +
               " card is in free-field form (fields separated by commas), which is not read: "
               "cards are read in fixed fields of 8 or 16 columns");
  }

  // Stops the job naming the current line of the file and why.
  [[noreturn]] void StopAtLine(const std::string& why) const { lines.Stop(why); }

  // The field as an id of `kind` ("grid", "element"): a whole number from 1; anything
  // else stops the job naming the field.
  int PositiveId(int column, int width, const std::string& what, const char* kind) const {
    const int id = lines.WholeNumber(column, width, what);
    if (id < 1) {
      StopAtLine("the " + what + " in columns " + std::to_string(column) + "-" +
                 std::to_string(column + width - 1) + " is " + std::to_string(id) +
                 ", which is no " + kind + " id: " + kind + " ids are whole numbers from 1");
    }
    return id;
  }

  // The file's name without its directory.
  const char* FileName() const {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
  }

  // Reads the next line, noting the last one that holds anything: a file that ends
  // without ENDDATA was cut off, and that line is where.
  bool NextLine() {
    if (!lines.Next()) return false;
    if (!lines.Blank(1, lines.Length())) {
      lastLine = lines.Count();
      lastRecord.assign(lines.Line(), static_cast<size_t>(lines.Length()));
    }
    return true;
  }

  [[noreturn]] void StopUnended() const {
    if (lastLine == 0) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in mesh file %s: the file holds no card and ends without ENDDATA.\n"
                " Job stops.\n",
                FileName());
    }
    stop_runf(1, StopLog::errors_and_check,
              "Error in line %ld of mesh file %s: the file ends without ENDDATA; the last record "
              "read is\n%s\n Job stops.\n",
              lastLine, FileName(), lastRecord.c_str());
  }

  void WarnMidSideNodes() const {
    if (midSide == 0 || !check_stream) return;
    std::fprintf(check_stream,
                 "**** Warning: %ld CTETRA or CPENTA cards of %s give mid-side grid points: "
                 "they are not read, the elements keep their corners only. ****\n",
                 midSide, name);
  }

  // On the terminal, in "stderr" and in "check": cards that give grid ids beyond the
  // corners of their type, which a second-order element gives all of but a mistyped card
  // (a CTETRA for a CPENTA, a CTRIA3 for a CQUAD4) also gives. The element keeps its
  // corners, and its other ids are not read.
  void WarnIdsBeyondCorners() const {
    if (beyondCorners == 0) return;
    char message[600];
    std::snprintf(message, sizeof message,
                  "**** Warning: %ld element cards of %s give whole numbers after the corners "
                  "of their type, but not all the mid-side grid points of a second-order "
                  "element (the first: line %ld, %s). They are not read: each element keeps "
                  "its corners only. A card meant for another element type is converted only "
                  "under that type's name. ****\n",
                  beyondCorners, FileName(), firstBeyondCornersLine, firstBeyondCorners.c_str());
    warn_everywhere(message);
  }

  // On the terminal, in "stderr" and in "check": the model solved lacks elements.
  void WarnPassedOver() const {
    if (passedOver == 0) return;
    char message[300];
    std::snprintf(message, sizeof message,
                  "**** Warning: %ld element cards of %s are not converted (the first: %s at "
                  "line %ld): their elements are left out. ****\n",
                  passedOver, FileName(), firstPassedOver, firstPassedOverLine);
    warn_everywhere(message);
  }

  // The first blank-separated word of the line, cut to 15 characters; false for a
  // line without one.
  bool FirstWord(char* word) const {
    const char* p = lines.Line();
    while (*p == ' ' || *p == '\t') ++p;
    int n = 0;
    for (; *p && *p != ' ' && *p != '\t'; ++p) {
      if (n < 15) word[n++] = *p;
    }
    word[n] = '\0';
    return n > 0;
  }

  // The data fields of a card in order, across its continuation lines: each line holds
  // 64 columns of data from column 9, in fields of 8 or 16 columns.
  class Fields {
   public:
    Fields(NastranConverter& owner, int width) : owner(owner), width(width) {}
    // The first column of the next field; 0 when the current line is used up and the
    // next one does not continue it.
    int Next() {
      if (LineUsed()) {
        if (failed || !Continue()) return 0;
        taken = 0;
      }
      return 9 + width * taken++;
    }
    // The next field as an id (a whole number; a blank field is 0 where `blank` allows
    // it); 0 when the continuation it needs fails.
    int NextId(const std::string& what, bool blank) {
      const int column = Next();
      if (!column || (blank && owner.lines.Blank(column, width))) return 0;
      return owner.lines.WholeNumber(column, width, what);
    }
    // The next field as an id of `kind` ("grid", "element"), a whole number from 1.
    int NextPositiveId(const std::string& what, const char* kind) {
      const int column = Next();
      return column ? owner.PositiveId(column, width, what, kind) : 0;
    }
    double NextReal(const std::string& what) {
      const int column = Next();
      return column ? owner.lines.Number(column, width, what) : 0.0;
    }
    int Width() const { return width; }
    bool LineUsed() const { return taken == 64 / width; }
    // The first column of the next field of the current line, without taking it; 0 when
    // the line is used up.
    int Peek() const { return LineUsed() ? 0 : 9 + width * taken; }
    // A continuation that the card needed did not come.
    bool Failed() const { return failed; }
    // The line after the card began as a continuation line does, but does not continue
    // the card: a broken continuation rather than a card that ends.
    bool Broken() const { return broken; }
    // After a continuation failed: the line it was to continue, that line's mark
    // (columns 74-80, blanks left out) and whether the file ended there.
    long Continued() const { return continued; }
    std::string Mark() const { return trimmed(mark); }
    bool Ended() const { return ended; }

    // The text without the blanks around it.
    static std::string trimmed(const char* text) {
      const std::string s(text);
      const size_t from = s.find_first_not_of(' ');
      return from == std::string::npos ? "" : s.substr(from, s.find_last_not_of(' ') + 1 - from);
    }

   private:
    // Reads the next line and takes it when it continues the current line: it must
    // begin with "+" (small fields) or "*" (large fields) followed in columns 2-8 by the
    // mark of columns 74-80 of the current line (an empty mark accepts any). A line
    // without a mark may also continue on a line whose first field is blank (small
    // fields), as gmsh's large-field export writes its elements. A line that does not
    // continue it is kept for the next card.
    bool Continue() {
      VX_ConverterLines& lines = owner.lines;
      lines.Field(74, 7, mark);
      const size_t n = std::strlen(mark);
      continued = lines.Count();
      failed = true;
      ended = !owner.NextLine();
      if (ended) return false;
      owner.held = true;
      const char first = lines.Line()[0];
      const bool blank = lines.Length() > 0 && lines.Blank(1, 8);
      broken = first == '+' || first == '*' || blank;
      if (lines.Length() < 1 || std::strncmp(lines.Line() + 1, mark, n) != 0) return false;
      if (first != '+' && first != '*' && !(n == 0 && blank)) return false;
      owner.held = false;
      failed = false;
      broken = false;
      width = first == '*' ? 16 : 8;
      return true;
    }

    NastranConverter& owner;
    int width;
    int taken = 0;
    bool failed = false;
    bool broken = false;
    bool ended = false;
    long continued = 0;
    char mark[8] = {};
  };

  // A card whose continuation line does not come as it says: the two lines that a
  // conversion that fails writes (the base name of the native file and the line read
  // last), then the file, the line that the card goes on from and why.
  [[noreturn]] void StopBrokenContinuation(const std::string& card, const Fields& fields) const {
    const std::string mark = fields.Mark();
    std::string why = "the " + card + " goes on to a continuation line";
    if (!mark.empty()) why += " marked \"" + mark + "\" (columns 74-80)";
    if (fields.Ended()) {
      why += ", but the file ends";
    } else {
      why += ", but the next line, " + std::to_string(lines.Count()) + ", ";
      char field[9];
      const char first = lines.Line()[0];
      if (lines.Blank(1, lines.Length())) {
        why += "is blank";
      } else if (first == '+' || first == '*' || lines.Blank(1, 8)) {
        lines.Field(2, 7, field);
        const std::string found = Fields::trimmed(field);
        why += found.empty() ? "has no mark in columns 2-8"
                             : "gives \"" + found + "\" in columns 2-8";
      } else {
        lines.Field(1, 8, field);
        why += "begins with \"" + Fields::trimmed(field) +
               "\", where a continuation line begins with \"+\" or \"*\"";
      }
    }
    std::string base = FileName();
    const size_t extension = base.rfind(".nas");
    if (extension != std::string::npos && extension + 4 == base.size()) base.erase(extension);
    stop_runf(1, StopLog::errors_and_check,
              "**** Error in File %s near data ****\n** CARD ** %s\n"
              "Error in line %ld of mesh file %s: %s.\n Job stops.\n",
              base.c_str(), lines.Line(), fields.Continued(), FileName(), why.c_str());
  }

  void Grid(const char* word, bool large) {
    const long at = lines.Count();
    Fields fields(*this, large ? 16 : 8);
    const int id = fields.NextPositiveId("grid id", "grid");
    const int cp = fields.NextId("coordinate system of grid " + std::to_string(id), true);
    const std::string of = " of grid " + std::to_string(id);
    const double x1 = fields.NextReal("first coordinate" + of);
    const double x2 = fields.NextReal("second coordinate" + of);
    const double x3 = fields.NextReal("third coordinate" + of);
    if (fields.Failed()) {
      StopBrokenContinuation(std::string(word) + " card of grid " + std::to_string(id), fields);
    }
    double xyz[3] = {x1, x2, x3};
    if (cp == 1) {
      const double theta = x2 * kPi / 180.0;
      xyz[0] = x1 * std::cos(theta);
      xyz[1] = x1 * std::sin(theta);
    }
    if (block == 2) VX_NoryxText::EndNodeBlock(out);
    if (block != 1) VX_NoryxText::BeginNodeBlock(out, layout);
    block = 1;
    origin.Node(at);
    VX_NoryxText::WriteNode(out, layout, id, xyz);
  }

  // How an element card gives its grid ids: `corners` of them, or `full` with its
  // mid-side points; a solid's card holds nothing but grid ids, a shell's card goes on
  // with reals on their line (THETA, ZOFFS, thicknesses), other cards with values of
  // their own (an orientation, components, a mass).
  enum class Holds { solid, shell, other };
  struct Form {
    int code;
    int corners;
    int full;
    Holds holds;
  };
  static Form FormOf(Card card) {
    switch (card) {
      case Card::chexa:
        return {308, 8, 20, Holds::solid};
      case Card::cpenta:
        return {306, 6, 15, Holds::solid};
      case Card::ctetra:
        return {304, 4, 10, Holds::solid};
      case Card::cquad4:
        return {204, 4, 4, Holds::shell};
      case Card::cquad8:
        return {208, 8, 8, Holds::shell};
      case Card::ctria3:
        return {203, 3, 3, Holds::shell};
      case Card::cbar:
        return {102, 2, 2, Holds::other};
      case Card::cmass1:
        return {101, 1, 1, Holds::other};
      default:  // CONM2: its grid point stands where the others have their property
        return {101, 0, 0, Holds::other};
    }
  }

  // Reads the grid ids of an element card into g (room for 20, by position) and returns
  // the position of the last one given. A solid's fields are read over every line that
  // continues the card, up to the last one given; another card's first `form.full`
  // (what follows on a shell's card, THETA or MCID and ZOFFS, is not read). A field that
  // is no grid id (a whole number from 1) stops the job naming its line, as does a blank
  // field before a grid id, except among the mid-side points of a CTETRA or CPENTA, which
  // the format lets the file leave out one by one, blank or 0, and which are not
  // converted.
  int GridIds(Fields& fields, const std::string& card, const Form& form, bool midSidesDropped,
              int* g) {
    int last = 0;
    long blankLine = 0;  // of the first blank field since the last grid id
    int blankColumn = 0;
    int blankWidth = 0;
    int blankPosition = 0;
    for (int position = 1; form.holds == Holds::solid || position <= form.full; ++position) {
      const int column = fields.Next();
      if (!column) break;
      const bool leftOut = midSidesDropped && position > form.corners &&
                           lines.HoldsInt(column, fields.Width()) &&
                           lines.Int(column, fields.Width()) == 0;
      if (leftOut || lines.Blank(column, fields.Width())) {
        if (blankLine == 0) {
          blankLine = lines.Count();
          blankColumn = column;
          blankWidth = fields.Width();
          blankPosition = position;
        }
        continue;
      }
      const std::string what = "grid id " + std::to_string(position) + " of the " + card;
      if (blankLine != 0 && !(midSidesDropped && blankPosition > form.corners)) {
        stop_not_whole_number(name, blankLine, "grid id " + std::to_string(blankPosition) +
                                                   " of the " + card,
                              blankColumn, blankWidth, "");
      }
      blankLine = 0;
      const int id = PositiveId(column, fields.Width(), what, "grid");
      if (position <= 20) g[position - 1] = id;
      last = position;
    }
    return last;
  }

  void Element(Card card, const char* word, bool large) {
    const long at = lines.Count();
    Fields fields(*this, large ? 16 : 8);
    const int id =
        fields.NextPositiveId(std::string("element id of the ") + word + " card", "element");
    const std::string who = std::string(word) + " card of element " + std::to_string(id);
    const Form form = FormOf(card);
    const int property = card == Card::conm2
                             ? fields.NextPositiveId("grid id of the " + who, "grid")
                             : fields.NextId("property of the " + who, true);
    int g[20] = {};
    const bool midSidesDropped = card == Card::ctetra || card == Card::cpenta;
    const int given = GridIds(fields, who, form, midSidesDropped, g);
    const bool partial = midSidesDropped && given > form.corners && given <= form.full;
    if (given != form.corners && given != form.full && !partial) {
      if (fields.Broken()) StopBrokenContinuation(who, fields);
      const std::string takes =
          form.corners == form.full
              ? std::to_string(form.corners)
              : std::to_string(form.corners) + (midSidesDropped ? " to " : " or ") +
                    std::to_string(form.full);
      stop_at_mesh_line(name, at,
                        "the " + who + " gives " + std::to_string(given) +
                            " grid ids, where it takes " + takes);
    }
    // A shell card goes on with its material angle or system: a whole number from 1 there
    // reads as a further grid id.
    const int after = form.holds == Holds::shell ? fields.Peek() : 0;
    const bool shellId = after != 0 && lines.HoldsInt(after, fields.Width()) &&
                         lines.Int(after, fields.Width()) >= 1;
    if (shellId || (partial && given < form.full)) {
      if (beyondCorners++ == 0) {
        firstBeyondCornersLine = at;
        const int idCount = shellId ? given + 1 : given;
        firstBeyondCorners = "the " + who + " with " + std::to_string(idCount) +
                             " ids where its type has " + std::to_string(form.corners) + " corners";
      }
    }
    int ids[20];
    for (int k = 0; k < form.corners; ++k) ids[k] = g[k];
    if (card == Card::conm2) ids[0] = property;
    int code = form.code;
    if (card == Card::chexa && given == 20) {
      code = 320;
      // G1, G9, G2, G10, G3, G11, G4, G12, G13-G16, G5, G17, G6, G18, G7, G19, G8, G20.
      static const int order[20] = {1,  9,  2, 10, 3, 11, 4, 12, 13, 14,
                                    15, 16, 5, 17, 6, 18, 7, 19, 8,  20};
      for (int k = 0; k < 20; ++k) ids[k] = g[order[k] - 1];
    } else if (card == Card::cquad8) {
      static const int order[8] = {1, 5, 2, 6, 3, 7, 4, 8};
      for (int k = 0; k < 8; ++k) ids[k] = g[order[k] - 1];
    } else if (given > form.corners) {
      // The mid-side grid points of a CTETRA or CPENTA: only the corners are converted.
      ++midSide;
      for (int k = form.corners; k < given && k < 20; ++k) {
        if (g[k] > 0) origin.PassOver(g[k]);
      }
    }
    if (block == 1) VX_NoryxText::EndNodeBlock(out);
    if (block != 2) VX_NoryxText::BeginElementBlock(out, layout);
    block = 2;
    origin.Element(at);
    VX_NoryxText::WriteElementRecord(out, layout, id, code, ids, property);
  }

  VX_ConverterLines lines;
  FILE* out;
  VX_NoryxLayout layout;  // of the native file written
  const char* name;
  VX_ConvertedMeshOrigin& origin;  // notes the foreign line of every record written
  long passedOver = 0;
  long midSide = 0;   // solid cards that give mid-side grid points
  long beyondCorners = 0;  // cards with ids after their corners, short of second order
  long firstBeyondCornersLine = 0;
  std::string firstBeyondCorners;  // the first of them
  bool held = false;  // the current line is the next one to read
  char firstPassedOver[16] = {};
  long firstPassedOverLine = 0;
  long lastLine = 0;       // the last line that holds anything
  std::string lastRecord;  // its text
  int block = 0;  // 0 none written yet, 1 node block open, 2 element block open
};

}  // namespace

void convert_nastran_mesh(const char* input, const char* output, int* status, char* line,
                          const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin) {
  convert_run_files(input, output, status, [&](FILE* in, FILE* out) {
    NastranConverter converter(in, out, line, input, layout, origin);
    converter.Convert();
  });
}
