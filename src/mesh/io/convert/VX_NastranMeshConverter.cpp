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
      : lines(in, line), out(out), layout(layout), status(status), name(name), origin(origin) {}

  void Convert() {
    while (lines.Next()) {
      char word[16];
      if (!FirstWord(word)) continue;  // blank lines are passed over
      if (keyword_equal(word, "ENDDATA")) {
        if (block != 0) VX_NoryxText::EndNodeBlock(out);
        WarnPassedOver();
        WarnMidSideNodes();
        return;
      }
      if (cornersOnly && IsContinuation()) {
        if (!midSideCounted && DataFieldsPresent(9)) CountMidSide();
        continue;
      }
      cornersOnly = false;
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
        Element(card);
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
  [[noreturn]] void StopAtLine(const std::string& why) const {
    const char* slash = std::strrchr(name, '/');
    stop_runf(1, StopLog::errors_and_check, "Error in line %ld of mesh file %s: %s.\n Job stops.\n",
              lines.Count(), slash ? slash + 1 : name, why.c_str());
  }

  // A continuation line: "+" or "*" in column 1, or a blank first field.
  bool IsContinuation() const {
    const char first = lines.Line()[0];
    if (first == '+' || first == '*') return true;
    char field[9];
    lines.Field(1, 8, field);
    return std::strspn(field, " \t") == std::strlen(field);
  }

  // Whether any of the small data fields of the current line from `column` to column
  // 72 holds something other than blanks.
  bool DataFieldsPresent(int column) const {
    for (; column <= 65; column += 8) {
      char field[9];
      lines.Field(column, 8, field);
      if (std::strspn(field, " \t") != std::strlen(field)) return true;
    }
    return false;
  }

  void CountMidSide() {
    ++midSide;
    midSideCounted = true;
  }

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
    // The first column of the next field; 0 when the continuation it needs fails.
    int Next() {
      if (taken == 64 / width) {
        if (!Continue()) return 0;
        taken = 0;
      }
      return 9 + width * taken++;
    }
    int NextInt() {
      const int column = Next();
      return column ? owner.lines.Int(column, width) : 0;
    }
    double NextReal() {
      const int column = Next();
      return column ? owner.lines.Real(column, width) : 0.0;
    }
    // Passes over the rest of the current line's fields.
    void EndLine() { taken = 64 / width; }
    bool Failed() const { return *owner.status != 0; }

   private:
    // Reads the continuation line of the current line: it must begin with "+" (small
    // fields) or "*" (large fields) followed in columns 2-8 by the mark of columns
    // 74-80 of the current line (an empty mark accepts any). A line without a mark
    // may also continue on a line whose first field is blank (small fields), as
    // gmsh's large-field export writes its elements.
    bool Continue() {
      char mark[8];
      owner.lines.Field(74, 7, mark);
      const size_t n = std::strlen(mark);
      VX_ConverterLines& lines = owner.lines;
      if (!lines.Next() || lines.Length() < 1 || std::strncmp(lines.Line() + 1, mark, n) != 0) {
        *owner.status = 1;
        return false;
      }
      const char first = lines.Line()[0];
      char field[9];
      lines.Field(1, 8, field);
      const bool blank = n == 0 && std::strspn(field, " ") == std::strlen(field);
      if (first != '+' && first != '*' && !blank) {
        *owner.status = 1;
        return false;
      }
      width = first == '*' ? 16 : 8;
      return true;
    }

    NastranConverter& owner;
    int width;
    int taken = 0;
  };

  void Grid(bool large) {
    const long at = lines.Count();
    Fields fields(*this, large ? 16 : 8);
    const int id = fields.NextInt();
    const int cp = fields.NextInt();
    const double x1 = fields.NextReal();
    const double x2 = fields.NextReal();
    const double x3 = fields.NextReal();
    if (fields.Failed()) return;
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

  void Element(Card card) {
    const long at = lines.Count();
    Fields fields(*this, 8);
    const int id = fields.NextInt();
    const int property = fields.NextInt();
    int g[20] = {};
    int ids[20];
    int code = 0;
    switch (card) {
      case Card::chexa: {
        for (int k = 0; k < 9; ++k) g[k] = fields.NextInt();
        if (g[8] == 0) {
          code = 308;
          for (int k = 0; k < 8; ++k) ids[k] = g[k];
          break;
        }
        for (int k = 9; k < 20; ++k) g[k] = fields.NextInt();
        code = 320;
        // G1, G9, G2, G10, G3, G11, G4, G12, G13-G16, G5, G17, G6, G18, G7, G19, G8, G20.
        static const int order[20] = {1,  9,  2, 10, 3, 11, 4, 12, 13, 14,
                                      15, 16, 5, 17, 6, 18, 7, 19, 8,  20};
        for (int k = 0; k < 20; ++k) ids[k] = g[order[k] - 1];
        break;
      }
      case Card::cquad8: {
        for (int k = 0; k < 8; ++k) g[k] = fields.NextInt();
        code = 208;
        static const int order[8] = {1, 5, 2, 6, 3, 7, 4, 8};
        for (int k = 0; k < 8; ++k) ids[k] = g[order[k] - 1];
        break;
      }
      case Card::cpenta:
        code = 306;
        break;
      case Card::ctetra:
      case Card::cquad4:
        code = card == Card::ctetra ? 304 : 204;
        break;
      case Card::ctria3:
        code = 203;
        break;
      case Card::cbar:
        code = 102;
        break;
      case Card::cmass1:
        code = 101;
        break;
      case Card::conm2:
        // The grid point stands where the others have their property.
        code = 101;
        ids[0] = property;
        break;
      default:
        return;
    }
    if (fields.Failed()) return;
    if (card != Card::chexa && card != Card::cquad8 && card != Card::conm2) {
      for (int k = 0; k < code % 100; ++k) ids[k] = fields.NextInt();
    }
    if (card == Card::ctetra || card == Card::cpenta) {
      // The mid-side grid points follow the corners, on this line (CTETRA) and on
      // continuation lines; only the corners are converted.
      cornersOnly = true;
      midSideCounted = false;
      if (card == Card::ctetra && DataFieldsPresent(57)) CountMidSide();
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
  long midSide = 0;             // solid cards that give mid-side grid points
  bool cornersOnly = false;     // the last card was a CTETRA or CPENTA read by its corners
  bool midSideCounted = false;  // that card is counted in midSide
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
