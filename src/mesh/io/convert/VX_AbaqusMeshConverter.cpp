#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_CardInput.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_NoryxText.h"
#include "mesh/io/convert/VX_ConverterLines.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

struct AbaqusType {
  const char* name;
  int code;
  int nodes;
  int order[20];  // ABAQUS node numbers in native order
};

const AbaqusType kTypes[] = {
    {"B31", 102, 2, {1, 2}},
    {"S3", 203, 3, {1, 2, 3}},
    {"S3R", 203, 3, {1, 2, 3}},
    {"S4", 204, 4, {1, 2, 3, 4}},
    {"S8R", 208, 8, {1, 5, 2, 6, 3, 7, 4, 8}},
    {"C3D4", 304, 4, {1, 2, 3, 4}},
    {"C3D6", 306, 6, {1, 2, 3, 4, 5, 6}},
    {"C3D8", 308, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"C3D20", 320, 20, {1, 9, 2, 10, 3, 11, 4, 12, 17, 18, 19, 20, 5, 13, 6, 14, 7, 15, 8, 16}},
    {"MASS", 101, 1, {1}},
};

// The table entry of an element type name: the entry itself or, among the entries the
// name begins with, the longest one followed only by integration and formulation
// letters (reduced integration R, hybrid H, incompatible modes I, modified M,
// temperature T, small strain S, warping W, five degrees of freedom 5), which keep the
// entry's nodes.
const AbaqusType* find_type(const char* name) {
  const AbaqusType* best = nullptr;
  size_t bestLength = 0;
  for (const AbaqusType& type : kTypes) {
    const size_t n = std::strlen(type.name);
    if (!keyword_match_n(name, type.name, static_cast<int>(n)) || n < bestLength) continue;
    bool suffix = true;
    for (const char* c = name + n; *c && suffix; ++c)
      suffix = std::strchr("RHIMTSW5rhimtsw", *c) != nullptr;
    if (!suffix) continue;
    best = &type;
    bestLength = n;
  }
  return best;
}

class AbaqusConverter {
 public:
  AbaqusConverter(FILE* in, FILE* out, int* status, char* report, const char* name,
                  const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin)
      : in(in),
        out(out),
        layout(layout),
        status(status),
        report(report),
        name(name),
        origin(origin) {}

  void Convert() {
    Survey();
    if (unconverted.line != 0) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in line %ld of mesh file %s: its *ELEMENT block of TYPE=%s holds solid "
                "elements of a type that the conversion does not take (it takes C3D4, C3D6, "
                "C3D8 and C3D20 solids, with the letters R, H, I, M, T, S, W after them): the "
                "model would have a hole where they lie.\n Job stops.\n",
                unconverted.line, FileName(), unconverted.type.c_str());
    }
    std::rewind(in);
    lineNumber = 0;
    // The *HEADING keyword and its title lines belong to no block, and a file may begin
    // with any other keyword.
    bool have = NextLine();
    while (have && !*status) {
      if (IsKeyword("TRANSFORM") || (IsKeyword("NODE") && !Parameter("SYSTEM").empty() &&
                                     !keyword_equal(Parameter("SYSTEM").c_str(), "R"))) {
        // Coordinates in another system, or nodes transformed, are not converted: the
        // nodes would stand where the file does not put them.
        *status = 1;
        break;
      }
      if (IsKeyword("NODE")) {
        have = ReadNodes();
      } else if (IsKeyword("ELEMENT")) {
        have = ReadElements();
      } else {
        if (IsKeyword("ELSET")) ++elsetBlocks;
        have = NextLine();
      }
    }
    if (*status) {
      std::snprintf(report, 100, "%s", line.c_str());
      return;
    }
    CheckDeclared();
    VX_NoryxText::EndNodeBlock(out);
    if (unnamed > 0 && check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: %ld elements of %s are given without ELSET: they get "
                   "property %d. ****\n",
                   unnamed, name, static_cast<int>(sets.size()) + 1);
    }
    if (elsetBlocks > 0 && check_stream) {
      // The property comes from the ELSET parameter of the *ELEMENT lines alone; a set
      // defined by its own block would regroup elements that are already numbered.
      std::fprintf(check_stream,
                   "**** Warning: %ld *ELSET blocks of %s are not read: every element keeps "
                   "the property of the ELSET of its *ELEMENT line. ****\n",
                   elsetBlocks, name);
    }
    ListBlocks();
    if (check_stream) {
      std::fprintf(check_stream, " Mesh file %s converted: %ld nodes, %ld elements.\n", FileName(),
                   origin.NodeCount(), origin.ElementCount());
    }
  }

 private:
  // Reads the next whole line (without its line end), a tab read as a blank; a keyword
  // line that ends with a comma continues on the next line, which is joined to it. False
  // at the end of the file, with the line as it was.
  bool NextLine() {
    std::string text;
    if (!ReadLine(text)) return false;
    line = text;
    while (IsKeywordLine() && line.find_last_not_of(' ') != std::string::npos &&
           line[line.find_last_not_of(' ')] == ',' && ReadLine(text)) {
      line += text;
    }
    return true;
  }
  // One line of the file into text, tabs made blanks and the line end taken off.
  bool ReadLine(std::string& text) {
    char chunk[512];
    if (!std::fgets(chunk, sizeof chunk, in)) return false;
    text = chunk;
    ++lineNumber;
    while (text.back() != '\n' && std::fgets(chunk, sizeof chunk, in)) text += chunk;
    lineEnded = text.back() == '\n';
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text) {
      if (c == '\t') c = ' ';
    }
    return true;
  }

  // A keyword line whose keyword (up to the first comma, blanks left out) is `word`,
  // ignoring case; comment lines ("**") name no keyword.
  bool IsKeyword(const char* word) const {
    if (line.size() < 2 || line[0] != '*' || line[1] == '*') return false;
    std::string keyword;
    for (size_t k = 1; k < line.size() && line[k] != ','; ++k) {
      if (line[k] != ' ') keyword += line[k];
    }
    return keyword_equal(keyword.c_str(), word) != 0;
  }
  bool IsComment() const { return line.size() >= 2 && line[0] == '*' && line[1] == '*'; }
  bool IsKeywordLine() const { return !line.empty() && line[0] == '*' && !IsComment(); }

  // The value of a parameter of the keyword line (NAME=value, the name ignoring case,
  // blanks left out); empty when the line does not give it.
  std::string Parameter(const char* parameter) const {
    size_t at = line.find(',');
    while (at != std::string::npos) {
      const size_t next = line.find(',', at + 1);
      std::string item =
          line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
      std::string compact;
      for (char c : item) {
        if (c != ' ') compact += c;
      }
      const size_t equals = compact.find('=');
      if (equals != std::string::npos &&
          keyword_equal(compact.substr(0, equals).c_str(), parameter)) {
        return compact.substr(equals + 1);
      }
      at = next;
    }
    return "";
  }

  // The keyword line gives the parameter without a value (GENERATE), ignoring case.
  bool Flag(const char* parameter) const {
    for (size_t at = line.find(','); at != std::string::npos; at = line.find(',', at + 1)) {
      std::string compact;
      for (size_t k = at + 1; k < line.size() && line[k] != ','; ++k) {
        if (line[k] != ' ') compact += line[k];
      }
      if (keyword_equal(compact.c_str(), parameter)) return true;
    }
    return false;
  }
  // The keyword of the line in capitals, blanks left out ("SOLIDSECTION").
  std::string Keyword() const {
    std::string keyword;
    for (size_t k = 1; k < line.size() && line[k] != ','; ++k) {
      if (line[k] != ' ')
        keyword += static_cast<char>(std::toupper(static_cast<unsigned char>(line[k])));
    }
    return keyword;
  }
  // The keyword as the file writes it ("*Solid Section"), for messages.
  std::string KeywordText() const {
    std::string text = line.substr(0, line.find(','));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // A set, material or instance name as the file's references compare it: in capitals,
  // an instance prefix ("Part-1-1.") left out.
  static std::string Name(const std::string& text) {
    std::string name = text.substr(text.rfind('.') == std::string::npos ? 0 : text.rfind('.') + 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }
  // The tokens of a data line (separated by commas and blanks).
  std::vector<std::string> Tokens() const {
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && (line[at] == ' ' || line[at] == ',')) ++at;
      const size_t from = at;
      while (at < line.size() && line[at] != ' ' && line[at] != ',') ++at;
      if (at > from) tokens.push_back(line.substr(from, at - from));
    }
    return tokens;
  }
  static bool IsNumber(const std::string& token) {
    const size_t digits = token[0] == '-' || token[0] == '+' ? 1 : 0;
    return token.size() > digits &&
           token.find_first_not_of("0123456789", digits) == std::string::npos;
  }
  // The value of a token that IsNumber, for the survey's lists: one beyond the int range
  // keeps its size (limited to 18 digits), so that it matches no id and is reported as it
  // stands.
  static long long NumberValue(const std::string& token) {
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    const long long limit = 999999999999999999LL;
    return value > limit ? limit : value < -limit ? -limit : value;
  }
  // The id of a token that IsNumber (`what`: "node id", "node id 2 of element 5"): one
  // outside the int range or below 1 stops the job naming the current line.
  int Id(const std::string& token, const std::string& what) const {
    int id = 0;
    const WholeNumberText kind = parse_whole_number(token, id);
    if (kind == WholeNumberText::kAbove || kind == WholeNumberText::kBelow) {
      stop_out_of_range(name, lineNumber, what, "", token, kind == WholeNumberText::kAbove);
    }
    if (id < 1) stop_not_an_id(name, lineNumber, what, "", token);
    return id;
  }

  // A three-dimensional continuum type (C3D..., DC3D..., AC3D..., DCC3D...), which fills
  // the volume of the model: one the conversion does not take would leave a hole.
  static bool IsSolidFamily(const std::string& type) {
    for (const char* family : {"C3D", "DC3D", "AC3D", "DCC3D"}) {
      if (keyword_match_n(type.c_str(), family, static_cast<int>(std::strlen(family)))) return true;
    }
    return false;
  }

  // What the file declares, gathered before the conversion: the ids its node and element
  // blocks give, the sets and materials it defines and every reference to them. An
  // ABAQUS file has no end marker, so a file cut at a record boundary reads as a whole
  // one; what it declares and never gives is what shows that it is incomplete.
  struct Reference {
    long line;
    char kind;  // 'n' node, 'e' element, 'N' node set, 'E' element set, 'M' material
    long long first = 0, last = 0, step = 1;  // ids first..last by step (one id: first == last)
    std::string name;                   // of a set or material
    std::string by;                     // the keyword (and set) that refers
  };
  struct Declared {
    std::unordered_set<int> nodes, elements;
    std::unordered_set<std::string> nodeSets, elementSets, materials;
    std::vector<Reference> references;
  };

  // The first block named but never given, or the first *PART, *ASSEMBLY, *INSTANCE or
  // *STEP that the file ends inside; line 0 for none.
  struct Fault {
    long line = 0;
    std::string reason;
  };

  // The file's name without its directory.
  const char* FileName() const {
    const char* slash = std::strrchr(name, '/');
    return slash ? slash + 1 : name;
  }

  [[noreturn]] void Incomplete(long at, const std::string& reason) const {
    stop_runf(1, StopLog::errors_and_check,
              "Error in line %ld of mesh file %s: %s; the file is incomplete.\n Job stops.\n", at,
              FileName(), reason.c_str());
  }

  // The first pass: the element sets of the *ELEMENT lines in order of first appearance
  // (elements without a set get the property after them), and what the file declares
  // (checked once the file has converted, CheckDeclared).
  void Survey() {
    Declared& d = declared;
    char block = 0;  // the data lines being read: 'n' *NODE, 'e' *ELEMENT, 'N' *NSET, 'E' *ELSET
    std::string blockText;
    long blockLine = 0;
    bool blockData = false, generate = false;
    int perElement = 0;  // tokens of one element of a converted type, 0 for another type
    int recordTokens = 0;    // of the element record being read
    bool continued = false;  // the previous data line goes on to the next
    struct Open {
      std::string keyword;
      long line;
    };
    std::vector<Open> open;
    const auto endBlock = [&]() {
      if (block && !blockData && fault.line == 0) {
        fault = {blockLine, blockText +
                                " gives no data line: the end of the file or another "
                                "keyword follows it"};
      }
      block = 0;
    };
    while (NextLine()) {
      if (IsComment()) continue;
      if (IsKeywordLine()) {
        endBlock();
        const std::string keyword = Keyword();
        blockText = KeywordText();
        blockLine = lineNumber;
        blockData = false;
        generate = Flag("GENERATE");
        if (keyword == "NODE") {
          block = 'n';
          if (!Parameter("NSET").empty()) d.nodeSets.insert(Name(Parameter("NSET")));
        } else if (keyword == "ELEMENT") {
          block = 'e';
          const std::string set = Parameter("ELSET");
          SetNumber(set);
          if (!set.empty()) {
            d.elementSets.insert(Name(set));
            blockText += ", ELSET=" + set;
          }
          const AbaqusType* type = find_type(Parameter("TYPE").c_str());
          perElement = type ? type->nodes + 1 : 0;
          if (!type && IsSolidFamily(Parameter("TYPE")) && unconverted.line == 0) {
            unconverted = {lineNumber, Parameter("TYPE")};
          }
          recordTokens = 0;
          continued = false;
        } else if (keyword == "ELSET" || keyword == "NSET") {
          const bool nodes = keyword == "NSET";
          block = nodes ? 'N' : 'E';
          const std::string set = Parameter(nodes ? "NSET" : "ELSET");
          blockText += ", " + std::string(nodes ? "NSET=" : "ELSET=") + set;
          (nodes ? d.nodeSets : d.elementSets).insert(Name(set));
          if (nodes && !Parameter("ELSET").empty()) {
            d.references.push_back({lineNumber, 'E', 0, 0, 1, Parameter("ELSET"), blockText});
            block = 0;  // the members are the nodes of that element set
          }
        } else if (keyword.size() > 7 && keyword.compare(keyword.size() - 7, 7, "SECTION") == 0) {
          if (!Parameter("ELSET").empty())
            d.references.push_back({lineNumber, 'E', 0, 0, 1, Parameter("ELSET"), blockText});
          if (!Parameter("MATERIAL").empty())
            d.references.push_back({lineNumber, 'M', 0, 0, 1, Parameter("MATERIAL"), blockText});
        } else if (keyword == "MATERIAL") {
          d.materials.insert(Name(Parameter("NAME")));
        } else if (keyword == "INCLUDE") {
          includes = true;
        } else if (keyword == "PART" || keyword == "ASSEMBLY" || keyword == "INSTANCE" ||
                   keyword == "STEP") {
          open.push_back({keyword, lineNumber});
        } else if (keyword.compare(0, 3, "END") == 0 && !open.empty() &&
                   keyword.substr(3) == open.back().keyword) {
          open.pop_back();
        }
        continue;
      }
      if (!block || line.find_first_not_of(" ,") == std::string::npos) continue;
      blockData = true;
      const std::vector<std::string> tokens = Tokens();
      if (block == 'n') {
        int id = 0;
        if (parse_whole_number(tokens[0], id) == WholeNumberText::kWhole) d.nodes.insert(id);
      } else if (block == 'e') {
        // An element's record begins on a line of its own and goes on to the next line
        // while its line ends with a comma and (for a converted type) it lacks tokens, as
        // the conversion reads it.
        int id = 0;
        if (!continued && parse_whole_number(tokens[0], id) == WholeNumberText::kWhole) {
          d.elements.insert(id);
        }
        recordTokens = (continued ? recordTokens : 0) + static_cast<int>(tokens.size());
        continued = line[line.find_last_not_of(' ')] == ',' &&
                    (perElement == 0 || recordTokens < perElement);
      } else {
        const char member = block == 'N' ? 'n' : 'e';
        if (generate && tokens.size() >= 2 && IsNumber(tokens[0]) && IsNumber(tokens[1])) {
          const long long step = tokens.size() >= 3 && IsNumber(tokens[2]) ? NumberValue(tokens[2]) : 1;
          d.references.push_back({lineNumber, member, NumberValue(tokens[0]),
                                  NumberValue(tokens[1]), step > 0 ? step : 1, "", blockText});
          continue;
        }
        for (const std::string& token : tokens) {
          if (IsNumber(token)) {
            const long long id = NumberValue(token);
            d.references.push_back({lineNumber, member, id, id, 1, "", blockText});
          } else {
            d.references.push_back(
                {lineNumber, static_cast<char>(block), 0, 0, 1, token, blockText});
          }
        }
      }
    }
    endBlock();
    if (!open.empty() && fault.line == 0) {
      fault = {open.back().line, "*" + open.back().keyword +
                                     " is never closed: the file ends before its *END " +
                                     open.back().keyword};
    }
  }

  // Stops at the block named but never given, the unclosed *PART (or *ASSEMBLY, *INSTANCE,
  // *STEP), or else the first reference, in file order, to a node, element, set or
  // material that the file does not give.
  void CheckDeclared() const {
    if (fault.line != 0) Incomplete(fault.line, fault.reason);
    const Declared& d = declared;
    for (const Reference& r : d.references) {
      // Materials are often kept in a file of their own that *INCLUDE reads; the
      // conversion takes none of them, so only a file without *INCLUDE must give them.
      if (r.kind == 'M' && includes) continue;
      if (r.kind == 'n' || r.kind == 'e') {
        const std::unordered_set<int>& ids = r.kind == 'n' ? d.nodes : d.elements;
        // Stops at the first missing id: the range is walked no further than the ids given.
        for (long long id = r.first; id <= r.last; id += r.step) {
          if (id >= INT_MIN && id <= INT_MAX && ids.count(static_cast<int>(id))) continue;
          Incomplete(r.line, r.by + " lists " + (r.kind == 'n' ? "node " : "element ") +
                                 std::to_string(id) + ", which no " +
                                 (r.kind == 'n' ? "*NODE" : "*ELEMENT") +
                                 " block of the file gives");
        }
        continue;
      }
      const std::unordered_set<std::string>& names = r.kind == 'N'   ? d.nodeSets
                                                     : r.kind == 'E' ? d.elementSets
                                                                     : d.materials;
      if (names.count(Name(r.name))) continue;
      const char* what = r.kind == 'N'   ? "the node set "
                         : r.kind == 'E' ? "the element set "
                                         : "the material ";
      Incomplete(r.line, r.by + " names " + what + r.name + ", which the file never gives");
    }
  }
  // The property that each *ELEMENT block gave its elements, in "check" and once on the
  // terminal: a file whose sections the conversion does not read (gmsh writes none)
  // tells no other way which material card a region needs.
  void ListBlocks() const {
    if (blocks.empty()) return;
    std::string text = std::string(" *ELEMENT blocks of mesh file ") + FileName() +
                       " and the property number of their elements:\n";
    for (const ElementBlock& b : blocks) {
      text += "   " + (b.set.empty() ? std::string("(no ELSET)") : "ELSET=" + b.set) +
              " TYPE=" + b.type + ": " + std::to_string(b.count) + " elements, " +
              (b.property > 0 ? "property " + std::to_string(b.property) : "skipped") + "\n";
    }
    for (FILE* stream : {process_rank == 0 ? stderr : nullptr, check_stream}) {
      if (!stream) continue;
      std::fputs(text.c_str(), stream);
      std::fflush(stream);
    }
  }

  int SetNumber(const std::string& set) {
    if (set.empty()) return static_cast<int>(sets.size()) + 1;
    for (size_t k = 0; k < sets.size(); ++k) {
      if (keyword_equal(sets[k].c_str(), set.c_str())) return static_cast<int>(k) + 1;
    }
    sets.push_back(set);
    return static_cast<int>(sets.size());
  }

  // The node block after its keyword line; returns with the line that ends it current,
  // false at the end of the file. A node line gives its id and x, y, z (further values,
  // the direction cosines of a normal, are not read).
  bool ReadNodes() {
    if (block == 2) VX_NoryxText::EndNodeBlock(out);
    VX_NoryxText::BeginNodeBlock(out, layout);
    bool have;
    while ((have = NextLine())) {
      if (IsComment()) continue;
      if (IsKeywordLine()) break;
      if (line.find_first_not_of(" ,") == std::string::npos) continue;
      const std::vector<std::string> tokens = Tokens();
      if (!IsNumber(tokens[0])) StopAtLine("the node id " + tokens[0] + " is no whole number");
      if (!lineEnded) stop_cut_mesh_line(name, lineNumber);
      const int id = Id(tokens[0], "node id");
      const std::string node = "node " + tokens[0];
      if (tokens.size() < 4) {
        StopAtLine(node + " gives " + std::to_string(tokens.size() - 1) +
                   " coordinates on its line, where x, y and z are read");
      }
      double xyz[3];
      for (int k = 0; k < 3; ++k) {
        const std::string& token = tokens[static_cast<size_t>(k) + 1];
        char* end = nullptr;
        xyz[k] = std::strtod(token.c_str(), &end);
        if (*end != '\0') StopAtLine(node + " gives the coordinate " + token + ", which is no number");
      }
      origin.Node(lineNumber);
      VX_NoryxText::WriteNode(out, layout, id, xyz);
    }
    VX_NoryxText::EndNodeBlock(out);
    VX_NoryxText::BeginElementBlock(out, layout);
    block = 2;
    return have;
  }

  [[noreturn]] void StopAtLine(const std::string& why) const {
    stop_at_mesh_line(name, lineNumber, why);
  }

  // A field left empty on the current data line (a comma at its start, or two commas
  // with only blanks between them) is a node id that is missing: the tokens would read
  // the ids after it one place early.
  void RefuseEmptyField(const std::string& element) const {
    const size_t first = line.find_first_not_of(' ');
    bool empty = first != std::string::npos && line[first] == ',';
    for (size_t at = line.find(','); !empty && at != std::string::npos;
         at = line.find(',', at + 1)) {
      const size_t next = line.find_first_not_of(' ', at + 1);
      empty = next != std::string::npos && line[next] == ',';
    }
    if (empty)
      StopAtLine(element + " leaves a field empty between commas, where a node id is needed");
  }

  // The id and node ids of the element whose record begins on the current data line, for
  // a type of `nodes` nodes: the line's tokens and, while they are fewer and the line ends
  // with a comma, those of the lines that continue it. A record with another count of
  // node ids, or with a token that is no whole number, stops the job naming its line.
  void ReadRecord(const std::string& typeName, int nodes, int& id, int* ids) {
    std::vector<std::string> tokens = Tokens();
    const std::string element = "element " + tokens[0] + " of TYPE=" + typeName;
    RefuseEmptyField(element);
    for (;;) {
      const size_t last = line.find_last_not_of(' ');
      if (static_cast<int>(tokens.size()) >= nodes + 1 || last == std::string::npos ||
          line[last] != ',') {
        break;
      }
      const long at = lineNumber;
      bool more = NextLine();
      while (more && IsComment()) more = NextLine();
      if (!more || IsKeywordLine()) {
        stop_runf(1, StopLog::errors_and_check,
                  "Error in line %ld of mesh file %s: %s lists %d node ids on a line that ends "
                  "with a comma, but %s; the type takes %d.\n Job stops.\n",
                  at, FileName(), element.c_str(), static_cast<int>(tokens.size()) - 1,
                  more ? "a keyword line follows it" : "the file ends after it", nodes);
      }
      RefuseEmptyField(element);
      for (const std::string& token : Tokens()) tokens.push_back(token);
    }
    // A record on the last line of a file cut inside it may keep its count with a
    // shorter last id.
    if (!lineEnded) stop_cut_mesh_line(name, lineNumber);
    if (static_cast<int>(tokens.size()) != nodes + 1) {
      StopAtLine(element + " lists " + std::to_string(tokens.size() - 1) +
                 " node ids, but the type takes " + std::to_string(nodes));
    }
    for (const std::string& token : tokens) {
      if (IsNumber(token)) continue;
      StopAtLine(&token == &tokens[0] ? "the element id " + token + " is no whole number"
                                      : element + " lists the node id " + token +
                                            ", which is no whole number");
    }
    id = Id(tokens[0], "element id");
    for (int k = 0; k < nodes; ++k) {
      ids[k] = Id(tokens[static_cast<size_t>(k) + 1],
                  "node id " + std::to_string(k + 1) + " of " + element);
    }
  }

  bool ReadElements() {
    if (block != 2) {
      // Elements before any node block would follow no element block header.
      *status = 1;
      return false;
    }
    const std::string typeName = Parameter("TYPE");
    const AbaqusType* type = find_type(typeName.c_str());
    const std::string set = Parameter("ELSET");
    const int property = SetNumber(set);
    long count = 0;
    bool have;
    int ids[20];
    int nodes[20];
    while ((have = NextLine())) {
      if (IsComment()) continue;
      if (IsKeywordLine()) break;
      if (line.find_first_not_of(" ,") == std::string::npos) continue;
      ++count;
      if (!type) continue;
      const long at = lineNumber;
      int id = 0;
      ReadRecord(typeName, type->nodes, id, nodes);
      for (int k = 0; k < type->nodes; ++k) {
        if (declared.nodes.count(nodes[k])) continue;
        Incomplete(at, "element " + std::to_string(id) + " names node " + std::to_string(nodes[k]) +
                           ", which no *NODE block of the file gives");
      }
      for (int k = 0; k < type->nodes; ++k) ids[k] = nodes[type->order[k] - 1];
      origin.Element(at);
      VX_NoryxText::WriteElementRecord(out, layout, id, type->code, ids, property);
    }
    if (!type && check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: ABAQUS element type %s is not converted: %ld elements of %s "
                   "passed over. ****\n",
                   typeName.c_str(), count, name);
    }
    if (type && set.empty()) unnamed += count;
    blocks.push_back({set, typeName, count, type ? property : 0});
    return have;
  }

  long elsetBlocks = 0;  // *ELSET blocks met, which define sets this converter leaves
  FILE* in;
  FILE* out;
  VX_NoryxLayout layout;  // of the native file written
  int* status;
  char* report;
  const char* name;
  VX_ConvertedMeshOrigin& origin;  // notes the foreign line of every record written
  std::string line;
  long lineNumber = 0;     // of the current line, from 1
  bool lineEnded = true;   // the current line has its line end
  std::vector<std::string> sets;
  Declared declared;  // by the whole file, from the first pass
  Fault fault;        // of the blocks, from the first pass
  // The first *ELEMENT block of a solid type that is not converted, from the first pass.
  struct Unconverted {
    long line = 0;
    std::string type;
  } unconverted;
  bool includes = false;  // the file reads another file (*INCLUDE)
  long unnamed = 0;
  int block = 0;
  // The *ELEMENT blocks in file order, for the list of the properties they gave.
  struct ElementBlock {
    std::string set;
    std::string type;
    long count;
    int property;  // 0: a type that is not converted
  };
  std::vector<ElementBlock> blocks;
};

}  // namespace

void convert_abaqus_mesh(const char* input, const char* output, int* status, char* line,
                         const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin) {
  convert_run_files(input, output, status, [&](FILE* in, FILE* out) {
    AbaqusConverter converter(in, out, status, line, input, layout, origin);
    converter.Convert();
  });
}
