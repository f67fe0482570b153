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
  gridLarge,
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
    {"GRID", Card::grid},     {"GRID*", Card::gridLarge}, {"CHEXA", Card::chexa},
    {"CPENTA", Card::cpenta}, {"CTETRA", Card::ctetra},   {"CQUAD4", Card::cquad4},
    {"CQUAD8", Card::cquad8}, {"CTRIA3", Card::ctria3},   {"CBAR", Card::cbar},
    {"CBEAM", Card::cbar},    {"CMASS1", Card::cmass1},   {"CONM2", Card::conm2},
};

Card card_of(const char* word) {
  for (const CardName& c : kCards) {
    if (keyword_equal(word, c.name)) return c.card;
  }
  return Card::none;
}

class NastranConverter {
 public:
  NastranConverter(FILE* in, FILE* out, char* line, int* status, const char* name,
                   const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin)
      : lines(in, line, name),
        out(out),
        layout(layout),
        status(status),
        name(name),
        origin(origin) {}

  void Convert() {
    // A line read to see whether it continues the card before it, and found not to, is
    // the next one.
    while (held || lines.Next()) {
      held = false;
      char word[16];
      if (!FirstWord(word)) continue;  // blank lines are passed over
      if (keyword_equal(word, "ENDDATA")) {
        if (block != 0) VX_NoryxText::EndNodeBlock(out);
        WarnPassedOver();
        WarnMidSideNodes();
        return;
      }
      if (std::strchr(word, ',') || keyword_match_n(word, "CORD", 4)) {
        // A converted card in free-field form would be lost.
        char head[16];
        std::strcpy(head, word);
        if (char* comma = std::strchr(head, ',')) *comma = '\0';
        if (keyword_match_n(head, "CORD", 4)) RefuseCoordinateSystem(head);
        if (card_of(head) != Card::none) {
          *status = 1;
          return;
        }
        continue;
      }
      const Card card = card_of(word);
      if (card == Card::grid || card == Card::gridLarge) {
        Grid(card == Card::gridLarge);
      } else if (card != Card::none) {
        Element(card, word);
      } else if (word[0] == 'C' || word[0] == 'c') {
        PassOverElement(word);
      }
      if (*status) return;
    }
    stop_unended_mesh_file(name, "ENDDATA", lines.Line());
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
    for (const char* solid : solids) {
      if (!keyword_equal(word, solid)) continue;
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

  // Stops the job naming the current line of the file and why.
  [[noreturn]] void StopAtLine(const std::string& why) const { lines.Stop(why); }

  void WarnMidSideNodes() const {
    if (midSide == 0 || !check_stream) return;
    std::fprintf(check_stream,
                 "**** Warning: %ld CTETRA or CPENTA cards of %s give mid-side grid points: "
                 "they are not read, the elements keep their corners only. ****\n",
                 midSide, name);
  }

  // On the terminal, in "stderr" and in "check": the model solved lacks elements.
  void WarnPassedOver() const {
    if (passedOver == 0) return;
    const char* slash = std::strrchr(name, '/');
    char message[300];
    std::snprintf(message, sizeof message,
                  "**** Warning: %ld element cards of %s are not converted (the first: %s at "
                  "line %ld): their elements are left out. ****\n",
                  passedOver, slash ? slash + 1 : name, firstPassedOver, firstPassedOverLine);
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
        if (!Continue()) return 0;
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
    double NextReal() {
      const int column = Next();
      return column ? owner.lines.Real(column, width) : 0.0;
    }
    int Width() const { return width; }
    bool LineUsed() const { return taken == 64 / width; }
    // A continuation that the card needed did not come.
    bool Failed() const { return failed; }
    // The line after the card began as a continuation line does, but does not continue
    // the card: a broken continuation rather than a card that ends.
    bool Broken() const { return broken; }

   private:
    // Reads the next line and takes it when it continues the current line: it must
    // begin with "+" (small fields) or "*" (large fields) followed in columns 2-8 by the
    // mark of columns 74-80 of the current line (an empty mark accepts any). A line
    // without a mark may also continue on a line whose first field is blank (small
    // fields), as gmsh's large-field export writes its elements. A line that does not
    // continue it is kept for the next card.
    bool Continue() {
      char mark[8];
      owner.lines.Field(74, 7, mark);
      const size_t n = std::strlen(mark);
      VX_ConverterLines& lines = owner.lines;
      failed = true;
      if (!lines.Next()) return false;
      owner.held = true;
      const char first = lines.Line()[0];
      const bool blank = lines.Length() > 0 && lines.Blank(1, 8);
      broken = first == '+' || first == '*' || blank;
      if (lines.Length() < 1 || std::strncmp(lines.Line() + 1, mark, n) != 0) return false;
      if (first != '+' && first != '*' && !(n == 0 && blank)) return false;
      owner.held = false;
      failed = false;
      width = first == '*' ? 16 : 8;
      return true;
    }

    NastranConverter& owner;
    int width;
    int taken = 0;
    bool failed = false;
    bool broken = false;
  };

  void Grid(bool large) {
    const long at = lines.Count();
    Fields fields(*this, large ? 16 : 8);
    const int id = fields.NextId("grid id", false);
    const int cp = fields.NextId("coordinate system of grid " + std::to_string(id), true);
    const double x1 = fields.NextReal();
    const double x2 = fields.NextReal();
    const double x3 = fields.NextReal();
    if (fields.Failed()) {
      *status = 1;
      return;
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
  // is no whole number stops the job naming its line, as does a blank field before a
  // grid id, except among the mid-side points of a CTETRA or CPENTA, which the format
  // lets the file leave out one by one and which are not converted.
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
      if (lines.Blank(column, fields.Width())) {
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
      const int id = lines.WholeNumber(column, fields.Width(), what);
      if (position <= 20) g[position - 1] = id;
      last = position;
    }
    return last;
  }

  void Element(Card card, const char* word) {
    const long at = lines.Count();
    Fields fields(*this, 8);
    const int id = fields.NextId(std::string("element id of the ") + word + " card", false);
    const std::string who = std::string(word) + " card of element " + std::to_string(id);
    const Form form = FormOf(card);
    const int property = card == Card::conm2 ? fields.NextId("grid id of the " + who, false)
                                             : fields.NextId("property of the " + who, true);
    int g[20] = {};
    const bool midSidesDropped = card == Card::ctetra || card == Card::cpenta;
    const int given = GridIds(fields, who, form, midSidesDropped, g);
    const bool partial = midSidesDropped && given > form.corners && given <= form.full;
    if (given != form.corners && given != form.full && !partial) {
      // A line that should continue the card and does not is reported as it stands.
      if (fields.Broken()) {
        *status = 1;
        return;
      }
      const std::string takes =
          form.corners == form.full
              ? std::to_string(form.corners)
              : std::to_string(form.corners) + (midSidesDropped ? " to " : " or ") +
                    std::to_string(form.full);
      stop_at_mesh_line(name, at,
                        "the " + who + " gives " + std::to_string(given) +
                            " grid ids, where it takes " + takes);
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
  int* status;
  const char* name;
  VX_ConvertedMeshOrigin& origin;  // notes the foreign line of every record written
  long passedOver = 0;
  long midSide = 0;   // solid cards that give mid-side grid points
  bool held = false;  // the current line is the next one to read
  char firstPassedOver[16] = {};
  long firstPassedOverLine = 0;
  int block = 0;  // 0 none written yet, 1 node block open, 2 element block open
};

}  // namespace

void convert_nastran_mesh(const char* input, const char* output, int* status, char* line,
                          const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin) {
  convert_run_files(input, output, status, [&](FILE* in, FILE* out) {
    NastranConverter converter(in, out, line, status, input, layout, origin);
    converter.Convert();
  });
}
