/*
 * Reads a mesh text file made of UNIT lines and of node and element blocks, each block ended by
 * -1, into the arrays of a mesh. ReadCards takes one line at a time and hands each keyword to its
 * block reader, which consumes the file up to and including the -1. The scale set by a UNIT line
 * applies to the nodes read after it. Element entries are reduced to first order if the settings
 * ask for it, matched against collapsed shapes and rearranged into the node order of the chosen
 * type before they are appended. Malformed input goes to stop_runf, with record counters locating
 * the line in the original of a converted file.
 */
#include "mesh/io/VX_NoryxMeshReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_EditFormat.h"
#include "io/VX_File.h"
#include "io/VX_TextBuffer.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"

// Each row describes one layout several times over: the notation on the GRID line, a print format,
// a scan format, and the id width, value width and precision used by WriteLine. They have to be
// changed together. The first row gives lines of 8 + 3 * 14 = 50 characters.
const NoryxGridFormat noryx_grid_formats[3] = {
    {"(I8,3E14.5)", "%8d%14.5e%14.5e%14.5e\n", "%8d%14lf%14lf%14lf", 8, 14, 5},
    {"(I8,3E17.8)", "%8d%17.8e%17.8e%17.8e\n", "%8d%17lf%17lf%17lf", 8, 17, 8},
    {"(I12,3E24.15)", "%12d%24.15e%24.15e%24.15e\n", "%12d%24lf%24lf%24lf", 12, 24, 15}};

void NoryxGridFormat::WriteLine(VX_TextBuffer& text, int id, const double* xyz) const {
  text.Int(id, idWidth);
  for (int k = 0; k < 3; ++k) text.Exp(xyz[k], valueWidth, precision);
  text.Char('\n');
}

// Code 1 is millimetres and 2 is micrometres. Any other code counts as metres, so an unknown one
// leaves coordinates unscaled.
double mesh_unit_metres(int meshUnit) {
  return meshUnit == 1 ? 0.001 : meshUnit == 2 ? 1e-6 : 1.0;
}

// The result 0.0 means that the word names no unit. A caller must test for it before using the
// result as a factor.
double unit_word_metres(const char* word) {
  if (keyword_equal(word, "M")) return 1.0;
  if (keyword_equal(word, "MM")) return 0.001;
  if (keyword_equal(word, "UM")) return 1e-6;
  return 0.0;
}

// Shared by all readers and filled from the settings, so it must be set up before elements are
// read. A negative registryIndex marks a type that is not available; ReadElements and SolidType
// check for it before appending.
VX_NoryxElementTypes noryx_element_types;

namespace {

// Passes of the card loop, node lines of a block and entries of a block: a loop ends
// after this many without a message.
constexpr long kMaxPasses = 100000000;

// These overloads let the one Append template serve element classes that keep their type under
// different names: an index for solids and facets, a code for lines and points.
void set_type_field(VX_SolidElement& element, int type) { element.typeIndex = type; }
void set_type_field(VX_FacetElement& element, int type) { element.typeIndex = type; }
void set_type_field(VX_LineElement& element, int type) { element.typeCode = type; }
void set_type_field(VX_PointElement& element, int type) { element.typeCode = type; }

// Copies word into out, cut to max characters, and moves p past the whole word.
// Returns false when p is at the end of the text.
bool take_word(const char*& p, char* out, int max) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  int n = 0;
  for (; *p && !std::isspace(static_cast<unsigned char>(*p)); ++p) {
    // Characters beyond max are dropped but still passed over, so the next call starts at the next
    // word and not in the rest of this one. The buffer needs max + 1 characters for the
    // terminating zero.
    if (n < max) out[n++] = *p;
  }
  out[n] = '\0';
  return n > 0;
}

// Rewrites the first fileNodeCount ids of an entry into the node positions of the
// type: position order[k] receives id k (positions that several k name receive the
// same id from each). Positions that no k names hold -1, which no node carries.
void place_ids(const VX_NoryxElementType& type, int* ids) {
  // Source and target are the same array, so the entry is copied before ids is overwritten.
  int entry[VX_NoryxElementType::kMaxIds];
  for (int k = 0; k < type.fileNodeCount; ++k) entry[k] = ids[k];
  for (int k = 0; k < type.nodeCount; ++k) ids[k] = -1;
  // The order table counts from 1. With order 1, 3, 2 the ids 7, 8, 9 become 7, 9, 8.
  for (int k = 0; k < type.fileNodeCount; ++k) ids[type.order[k] - 1] = entry[k];
}

// Where the corner ids of a second-order entry stand (positions from 0), in the order
// of the entry of the first-order code of the same shape, which lists the corners
// first.
struct CornerPositions {
  int code;
  int firstOrderCode;
  int count;
  // The positions must ascend, because first_order_entry walks through them once while it sorts
  // corners from mid-side ids.
  int at[8];
};
constexpr CornerPositions kCornerPositions[] = {
    {206, 203, 3, {0, 2, 4}},
    {208, 204, 4, {0, 2, 4, 6}},
    {310, 304, 4, {0, 2, 4, 9}},
    {315, 306, 6, {0, 2, 4, 9, 11, 13}},
    {320, 308, 8, {0, 2, 4, 6, 12, 14, 16, 18}},
};

// The type the settings chose for a second-order code; null for any other code.
const VX_NoryxElementType* second_order_type(int code) {
  const VX_NoryxElementTypes& t = noryx_element_types;
  switch (code) {
    case 206:
      return &t.triangle6;
    case 208:
      return &t.quadrilateral8;
    case 310:
      return &t.tetra10;
    case 315:
      return &t.prism15;
    case 320:
      return &t.hexa20;
    default:
      return nullptr;
  }
}

// With NODE_ORDER 1 the type of a second-order code is the first-order type of its
// shape, which takes fewer ids than the entry holds: the entry becomes the first-order
// entry of its corner ids (rewritten in place), so the element spans the same corners
// rather than a mix of corners and mid-side nodes. The ids left out go to `dropped`.
// Returns the code to read the entry as.
int first_order_entry(int code, int* ids, std::vector<int>& dropped) {
  const VX_NoryxElementType* type = second_order_type(code);
  // The last two digits of a code are its number of node ids, 10 for 310. A type that takes them
  // all needs no reduction, and the entry stays as it is.
  if (!type || type->registryIndex < 0 || type->fileNodeCount >= code % 100) return code;
  for (const CornerPositions& c : kCornerPositions) {
    if (c.code != code) continue;
    // Each mid-side node stands in several entries: the list is cut to its distinct ids
    // before it would grow.
    if (dropped.size() >= 4096 &&
        dropped.size() + VX_NoryxElementType::kMaxIds > dropped.capacity()) {
      // Sorting loses the order in which ids were dropped, so the list can only be used as a set.
      std::sort(dropped.begin(), dropped.end());
      dropped.erase(std::unique(dropped.begin(), dropped.end()), dropped.end());
      // Capacity is doubled only when more than half is still in use after removing duplicates.
      // With capacity 8192, 5000 distinct ids lead to a reserve of 16384, while 3000 leave it
      // alone. This keeps the sort from being repeated for nearly each entry.
      if (dropped.size() > dropped.capacity() / 2) dropped.reserve(2 * dropped.capacity());
    }
    for (int k = 0, corner = 0; k < code % 100; ++k) {
      if (corner < c.count && c.at[corner] == k) {
        ++corner;
      } else {
        dropped.push_back(ids[k]);
      }
    }
    // With ids 1 to 10 under code 310 the corners at positions 0, 2, 4 and 9 give 1, 3, 5, 10. The
    // entry is then read as a 304, and 2, 4, 6, 7, 8, 9 have gone to the dropped list.
    int corners[8];
    for (int k = 0; k < c.count; ++k) corners[k] = ids[c.at[k]];
    for (int k = 0; k < c.count; ++k) ids[k] = corners[k];
    return c.firstOrderCode;
  }
  return code;
}

// The first node position (from 1) of the type that no id of its entry fills, 0 when
// the entry fills every node.
int position_not_in_entry(const VX_NoryxElementType& type) {
  // A seven-node type whose order names only positions 1 to 6 returns 7 here. The caller must
  // refuse such an entry, as place_ids would leave -1 in that position.
  bool filled[VX_NoryxElementType::kMaxIds] = {};
  for (int k = 0; k < type.fileNodeCount; ++k) filled[type.order[k] - 1] = true;
  for (int k = 0; k < type.nodeCount; ++k) {
    if (!filled[k]) return k + 1;
  }
  return 0;
}

// The element codes of the native format.
constexpr int kElementCodes[] = {101, 102, 203, 204, 206, 208, 304, 306, 308, 310, 315, 320};

bool known_code(int code) {
  return std::find(std::begin(kElementCodes), std::end(kElementCodes), code) !=
         std::end(kElementCodes);
}

// A line outside the blocks whose first word begins with neither a letter nor a number
// ("$ ...", "# ...") is a comment.
bool comment_line(const char* word) {
  // The cast is needed because isalpha is undefined for negative char values. Lines that begin
  // with a number are not comments, so a stray -1 or node line is refused instead of being
  // skipped.
  const unsigned char c = static_cast<unsigned char>(word[0]);
  return !std::isalpha(c) && !VX_FixedFormatReader::BeginsWithNumber(word);
}

// The first N ids := the entry ids at the 1-based positions `from`.
template <int N>
void permute(int* ids, const int (&from)[N]) {
  // The whole entry is copied first because from may name a position twice or one already
  // overwritten. Positions after N keep their ids.
  int entry[VX_NoryxElementType::kMaxIds];
  for (int k = 0; k < VX_NoryxElementType::kMaxIds; ++k) entry[k] = ids[k];
  for (int k = 0; k < N; ++k) ids[k] = entry[from[k] - 1];
}

}  // namespace

template <class T>
int* VX_ElementArray<T>::Append(int id, int type, int property, int nodeCount) {
  T& element = this->AppendNew();
  // The element is reset to its defaults, so fields not set below do not carry over earlier
  // contents.
  element = T();
  element.id = id;
  element.nodeStart = nodeList.Count();
  set_type_field(element, type);
  element.property = property;
  Widen(id);
  const int start = nodeList.Count();
  for (int k = 0; k < nodeCount; ++k) nodeList.AppendNew();
  // The pointer is taken after the slots have been added, since growing the list may move its
  // storage. For the same reason the caller must fill the slots before the next Append.
  return nodeList.Array() + start;
}

// The template body is defined in this source file, so other sources can link only the instances
// listed here. A further element class needs a line here and a matching set_type_field.
template int* VX_ElementArray<VX_SolidElement>::Append(int, int, int, int);
template int* VX_ElementArray<VX_FacetElement>::Append(int, int, int, int);
template int* VX_ElementArray<VX_LineElement>::Append(int, int, int, int);
template int* VX_ElementArray<VX_PointElement>::Append(int, int, int, int);
template int* VX_ElementArray<VX_ControlSolidElement>::Append(int, int, int, int);

// Both pointers may be null and are kept as given, so the objects must stay alive as long as the
// reader is in use.
VX_NoryxMeshReader::VX_NoryxMeshReader(VX_TextFile* file, int unit,
                                       const VX_DeformationInput* deformationInput,
                                       const VX_ConvertedMeshOrigin* originOfRecords)
    : VX_NoryxReader(file),
      meshUnit(unit),
      deformation(deformationInput),
      origin(originOfRecords) {}

// The first word is cut to 4 characters and the second to 26, so keywords are compared on their
// first four characters only. A line with one word leaves formatWord empty. A blank line returns
// false and leaves the old formatWord in place.
bool VX_NoryxMeshReader::ScanCardWords() {
  const char* p = lineBuffer;
  if (!take_word(p, cardWord, 4)) return false;
  take_word(p, formatWord, 26);
  return true;
}

// For a converted file, messages name the file the user wrote instead of the converted one.
std::string VX_NoryxMeshReader::ShownName() const {
  const char* foreign = origin ? origin->ForeignName(file->Name()) : nullptr;
  return foreign ? foreign : file->Name();
}

// The record argument counts nodes or elements from 0 over the whole file. Callers have already
// raised their counter for the current record, so they pass the counter minus 1.
int32_t VX_NoryxMeshReader::RecordLine(int line, bool node, long record) const {
  if (!origin || !origin->ForeignName(file->Name())) return line;
  return static_cast<int32_t>(node ? origin->NodeLine(record) : origin->ElementLine(record));
}

std::string VX_NoryxMeshReader::Place(int line, bool node, long record) const {
  const int32_t shown = RecordLine(line, node, record);
  char place[400];
  // A line of 0 or less means that the origin has no line for this record. The message then falls
  // back to the line and name of the file actually read.
  if (shown > 0) {
    std::snprintf(place, sizeof place, "line %d of mesh file %s", shown, ShownName().c_str());
  } else {
    std::snprintf(place, sizeof place, "line %d of mesh file %s", line, file->Name().c_str());
  }
  return place;
}

void VX_NoryxMeshReader::RefuseTextAfterBlankLine(int blankLine) {
  while (ReadLine()) {
    if (!ScanCardWords()) continue;
    stop_runf(1, StopLog::errors_and_check,
              "Error in line %d of mesh file %s: the line is blank, which ends the mesh "
              "file, but the file goes on at line %d (%s): what follows the blank line "
              "would be left out. Remove the blank line.\n Job stops.\n",
              blankLine, file->Name().c_str(), lastLine, cardWord);
  }
}

void VX_NoryxMeshReader::RefuseLineOutsideBlocks() const {
  char ended[96] = "";
  if (blockEndLine > 0) {
    std::snprintf(ended, sizeof ended, " (the block before it ended with its -1 line at line %d)",
                  blockEndLine);
  }
  const char* name = file->Name().c_str();
  // The -1 test has to come before the number test, because -1 also begins with a number and would
  // get the less exact message.
  if (std::strcmp(cardWord, "-1") == 0) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in line %d of mesh file %s: a -1 line stands where a GRID, CONC or UNIT "
              "line is expected%s: it ends no block. It is a second end line, or the header "
              "of the block it was meant to end is missing.\n Job stops.\n",
              lastLine, name, ended);
  }
  if (VX_FixedFormatReader::BeginsWithNumber(cardWord)) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in line %d of mesh file %s: a node line or element entry stands where a "
              "GRID, CONC or UNIT line is expected%s: it would be left out. A -1 line before "
              "it ends its block too early, or its block header is missing.\n Job stops.\n",
              lastLine, name, ended);
  }
  char word[33];
  // The word is taken from the line again because cardWord holds only its first four characters,
  // too few to recognise a misspelt keyword.
  const char* p = lineBuffer;
  take_word(p, word, 32);
  stop_runf(1, StopLog::errors_and_check,
            "Error in line %d of mesh file %s: the line begins with \"%s\", which is no "
            "keyword of the mesh file (GRID, CONC, UNIT): the block it heads would be left "
            "out.\n Job stops.\n",
            lastLine, name, word);
}

void VX_NoryxMeshReader::NodeNotInEntry(int id, int code, const VX_NoryxElementType& type,
                                        int position, int line) const {
  stop_runf(1, StopLog::errors_and_check,
            "Error in %s: element %d (code %d) gives %d node ids, but the "
            "element type that NODE_ORDER and EDGE_ORDER choose for it has %d nodes, and no "
            "entry of a mesh file gives its node %d (the centre node of the seven-node "
            "triangle of EDGE_ORDER 2). Use EDGE_ORDER 1 with these elements.\n Job stops.\n",
            Place(line, false, elementRecords - 1).c_str(), id, code, code % 100, type.nodeCount,
            position);
}

// The counter of the record must have been raised before this call, since the place is looked up
// with the counter minus 1.
void VX_NoryxMeshReader::Unreadable(const char* what, int line, bool node) const {
  const std::string place = Place(line, node, node ? nodeRecords - 1 : elementRecords - 1);
  stop_runf(1, StopLog::errors_and_check, "Error in %s: %s cannot be read.\n Job stops.\n",
            place.c_str(), what);
}

// The result is 1 on each path; errors are reported through stop_runf and not through the return
// value. The keep flags choose what is stored, while the blocks are read and checked either way.
int VX_NoryxMeshReader::ReadCards(VX_PrimitiveMesh* target, int keepNodes, bool keepSolids,
                                  bool keepFacets, bool keepLines, bool keepPoints) {
  mesh = target;
  // Only a full VX_Mesh can hold control volumes. For a plain primitive mesh the pointer is null
  // and control elements are stored with the solids.
  VX_Mesh* full = dynamic_cast<VX_Mesh*>(mesh);
  if (deformation && deformation->exists && full) {
    full->controlVolumes = std::make_unique<VX_ControlSolidElementArray>(full);
  }
  // The scale starts from the unit given to the constructor. A UNIT line can replace it in the
  // middle of the file, so the order of UNIT and GRID lines matters.
  scale = mesh_unit_metres(meshUnit);
  for (long pass = 0; pass < kMaxPasses; ++pass) {
    if (!ReadLine()) return 1;
    // A line without a word ends the file.
    if (!ScanCardWords()) {
      // Returns if the rest of the file is blank, so trailing empty lines do no harm.
      RefuseTextAfterBlankLine(lastLine);
      return 1;
    }
    if (keyword_equal(cardWord, "UNIT")) {
      ReadUnit();
    } else if (keyword_equal(cardWord, nodeCard)) {
      ReadGrid(keepNodes);
    } else if (keyword_equal(cardWord, elementCard)) {
      // The comment test comes last, so text that begins with a letter but is no keyword ends in a
      // refusal and its block is not lost silently.
      ReadElements(keepSolids, keepFacets, keepLines, keepPoints);
    } else if (!comment_line(cardWord)) {
      RefuseLineOutsideBlocks();
    }
  }
  return 1;
}

void VX_NoryxMeshReader::ReadUnit() {
  if (keyword_equal(formatWord, "MM")) {
    // The scale is set and not multiplied, so a repeated UNIT MM changes nothing further, and a
    // unit of micrometres from the mesh card is replaced by 0.001.
    scale = 0.001;
    return;
  }
  char named[64] = "names no unit";
  if (formatWord[0] != '\0') {
    std::snprintf(named, sizeof named, "names the unit \"%s\"", formatWord);
  }
  char message[700];
  std::snprintf(message, sizeof message,
                "**** Warning: line %d of mesh file %s: the UNIT line %s, which changes "
                "nothing: only UNIT MM scales the coordinates that follow (to millimetres); "
                "they are read in the unit of the mesh card's UNIT field. ****\n",
                lastLine, file->Name().c_str(), named);
  warn_everywhere(message);
}

void VX_NoryxMeshReader::ReadGrid(int keepNodes) {
  // A null gridFormat means that the notation matches no row and the lines are read in free form.
  gridFormat = nullptr;
  for (const NoryxGridFormat& row : noryx_grid_formats) {
    if (keyword_equal(row.notation, formatWord)) {
      gridFormat = &row;
      break;
    }
  }
  // The position after the coordinates tells a further number on the line.
  const std::string format = gridFormat ? std::string(gridFormat->scanFormat) + "%n" : "";
  VX_NodeArray& nodes = *mesh->nodes;
  // Kept here because lastLine moves on with each line read, and the message about a missing -1
  // must name the head of the block.
  const int gridLine = lastLine;
  for (long n = 0; n < kMaxPasses; ++n) {
    if (!ReadLine()) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in mesh file %s: the node block of the GRID line at line %d ends at "
                "the end of the file, line %d, without its -1 line: the file is cut short, "
                "and the nodes and elements it would hold further on are missing.\n"
                " Job stops.\n",
                file->Name().c_str(), gridLine, lineCount);
    }
    int id = 0;
    // The end line is tested before the full parse because it has no coordinates. No node can
    // therefore carry the id -1, which lets place_ids use it as the mark of an empty position.
    if (std::sscanf(lineBuffer, "%d", &id) == 1 && id == -1) {
      blockEndLine = lastLine;
      return;
    }
    // Counted before the line is parsed and also when nodes are not kept, so the counter stays in
    // step with the record lines of a converted file.
    ++nodeRecords;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int end = 0;
    double xyz[3];
    int starts[3], ends[3];
    // The %n at the end of the scan format does not add to the result of sscanf, so 4 means the id
    // and three coordinates. It stores in end the position after the last one, where the next test
    // looks for surplus numbers.
    const bool read = gridFormat
                          ? std::sscanf(lineBuffer, format.c_str(), &id, &x, &y, &z, &end) == 4
                          : scan_free_node_line(lineBuffer, &id, xyz, starts, ends);
    if (!read) Unreadable("a node line", lastLine, true);
    if (!gridFormat) {
      x = xyz[0];
      y = xyz[1];
      z = xyz[2];
      end = ends[2];
    }
    if (VX_FixedFormatReader::BeginsWithNumber(lineBuffer + end)) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in %s: the line of node %d holds more numbers than its id and x, y, z "
                "(%s): the rest would be left out. Two lines run together, or a -1 line is "
                "missing before an element block.\n Job stops.\n",
                Place(lastLine, true, nodeRecords - 1).c_str(), id, lineBuffer);
    }
    // The scanner accepts words such as nan and inf as numbers, so a successful read does not
    // exclude them.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in %s: a coordinate of node %d is not a finite number.\n Job stops.\n",
                Place(lastLine, true, nodeRecords - 1).c_str(), id);
    }
    // The scanner reads "1e" or "2e+" as 1 or 2: a number is read as the cards read it,
    // whole or not at all.
    const char* fields = gridFormat ? gridFormat->scanFormat : "%d %lf %lf %lf";
    // The result is the number of the first bad field counted from 1, which is why names is
    // indexed with bad - 1. The value 2 stands for x.
    const int bad = first_bad_card_field(fields, lineBuffer);
    if (bad > 0) {
      static const char* const names[4] = {"id", "x", "y", "z"};
      stop_runf(1, StopLog::errors_and_check,
                "Error in %s: the %s of node %d is no number as written: a number fills its "
                "field, digits with an optional point and exponent (1e-2, not 1e or 1e-) "
                "(%s).\n Job stops.\n",
                Place(lastLine, true, nodeRecords - 1).c_str(), names[bad - 1], id, lineBuffer);
    }
    // Skipped only after all checks, so a pass that does not store nodes still reports a faulty
    // line.
    if (!keepNodes) continue;
    // With UNIT MM a coordinate of 1.5 is stored as 0.0015, in metres.
    if (scale != 1.0) {
      x *= scale;
      y *= scale;
      z *= scale;
    }
    VX_Node node;
    node.x = x;
    node.y = y;
    node.z = z;
    node.id = id;
    // One line number is added for each stored node, in the same order, so the two lists must grow
    // together.
    entryLines.nodes.push_back(RecordLine(lastLine, true, nodeRecords - 1));
    nodes.Append(node);
    nodes.Widen(id);
  }
}

void VX_NoryxMeshReader::ReadElements(bool keepSolids, bool keepFacets, bool keepLines,
                                      bool keepPoints) {
  VX_Mesh* full = dynamic_cast<VX_Mesh*>(mesh);
  VX_ControlSolidElementArray* controls = full ? full->controlVolumes.get() : nullptr;
  const bool collectControls = deformation && deformation->exists && controls;
  int ids[VX_NoryxElementType::kMaxIds];
  const int concLine = lastLine;
  int lastId = 0;
  for (long e = 0; e < kMaxPasses; ++e) {
    int id = 0;
    // Entries are scanned number by number from the stream and not line by line, because an entry
    // may be spread over several lines. The result separates a number, other text (0) and the end
    // of the file.
    const int read = ScanInt(&id);
    if (read == EOF) {
      char after[64] = "";
      if (e > 0) std::snprintf(after, sizeof after, " after element %d", lastId);
      stop_runf(1, StopLog::errors_and_check,
                "Error in mesh file %s: the element block of the CONC line at line %d ends at "
                "the end of the file, line %d,%s without its -1 line: the file is cut short, "
                "and the elements it would hold further on are missing.\n Job stops.\n",
                file->Name().c_str(), concLine, lineCount, after);
    }
    // Taken right after the id, before the rest of the entry can move the stream to a later line.
    const int entryLine = StreamLine();
    if (read == 0) {
      ++elementRecords;
      Unreadable("an element entry", entryLine, false);
    }
    if (id == -1) {
      blockEndLine = entryLine;
      // The scan stops right after the -1. The rest of that line is passed over so that ReadCards
      // goes on with a fresh line.
      SkipRestOfLine();
      return;
    }
    ++elementRecords;
    // The rest of an entry may stand on further lines. Text that is not a number is
    // reported with its line, the end of the file inside an entry with the entry's.
    auto next = [&]() {
      int v = 0;
      const int result = ScanInt(&v);
      if (result != 1) {
        Unreadable("an element entry", result == EOF ? entryLine : StreamLine(), false);
      }
      return v;
    };
    const int fileCode = next();
    // An unknown code must stop here because the number of ids is derived from it. A wrong count
    // would shift the reading of all following entries.
    if (!known_code(fileCode)) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in %s: element %d has the code %d, which is no element code of the "
                "mesh file (101, 102, 203, 204, 206, 208, 304, 306, 308, 310, 315, 320): the "
                "element would be left out, and the ids its code counts could take in the "
                "next entry.\n Job stops.\n",
                Place(entryLine, false, elementRecords - 1).c_str(), id, fileCode);
    }
    lastId = id;
    const int property = next();
    // The last two digits give the count: 1 for 101, 8 for 308, 20 for 320.
    const int count = fileCode % 100;
    for (int k = 0; k < count; ++k) {
      const int v = next();
      if (k < VX_NoryxElementType::kMaxIds) ids[k] = v;
    }
    // The code may become a first-order one here, and the ids are rewritten with it. Messages go
    // on using fileCode and count, which describe what stands in the file.
    const int code = first_order_entry(fileCode, ids, droppedNodeIds);
    const int32_t line = RecordLine(entryLine, false, elementRecords - 1);
    switch (code) {
      case 101:
        if (keepPoints) {
          *mesh->points->Append(id, 101, property, 1) = ids[0];
          entryLines.points.push_back(line);
        }
        break;
      case 102:
        if (keepLines) {
          // Lines and points store the file code itself as their type. Facets and solids store the
          // registry index of a type chosen by the settings.
          int* slots = mesh->lines->Append(id, 102, property, 2);
          slots[0] = ids[0];
          slots[1] = ids[1];
          entryLines.lines.push_back(line);
        }
        break;
      case 203:
      case 204:
      case 206:
      case 208:
        if (keepFacets) {
          const VX_NoryxElementTypes& types = noryx_element_types;
          const VX_NoryxElementType& type = code == 203   ? types.triangle
                                            : code == 204 ? types.quadrilateral
                                            : code == 206 ? types.triangle6
                                                          : types.quadrilateral8;
          VX_CHECK(type.registryIndex >= 0);
          // This has to come before place_ids, which would put -1 into the unfilled position and
          // hand it on to the element.
          if (const int position = position_not_in_entry(type)) {
            NodeNotInEntry(id, fileCode, type, position, entryLine);
          }
          place_ids(type, ids);
          int* slots = mesh->facets->Append(id, type.registryIndex, property, type.nodeCount);
          for (int k = 0; k < type.nodeCount; ++k) slots[k] = ids[k];
          entryLines.facets.push_back(line);
        }
        break;
      case 304:
      case 306:
      case 308:
      case 310:
      case 315:
      case 320:
        // Tested before keepSolids, so a solid in a two-dimensional file is refused even when
        // solids are not being stored.
        if (twoDimensional) {
          stop_runf(1, StopLog::errors_and_check,
                    "Error in %s: element %d has the code %d of a solid, but the file holds a "
                    "two-dimensional mesh, whose facets (203, 204, 206, 208) the run sweeps "
                    "into the solids: the element would be left out.\n Job stops.\n",
                    Place(entryLine, false, elementRecords - 1).c_str(), id, fileCode);
        }
        if (keepSolids) {
          // SolidType rearranges ids in place and may choose a type with fewer nodes than the
          // entry has ids, so the slots below are sized by type.nodeCount and not by count.
          const VX_NoryxElementType& type = SolidType(code, ids);
          // Elements whose property equals the control volume id go to the separate control array.
          // collectControls is tested first because deformation may be null.
          const bool control = collectControls && property == deformation->controlVolumeId;
          int* slots = control
                           ? controls->Append(id, type.registryIndex, property, type.nodeCount)
                           : mesh->solids->Append(id, type.registryIndex, property, type.nodeCount);
          for (int k = 0; k < type.nodeCount; ++k) slots[k] = ids[k];
          (control ? entryLines.controls : entryLines.solids).push_back(line);
        }
        break;
    }
    // The line is noted before the call below, which reads on and may change it.
    const int restLine = StreamLine();
    if (SkipRestOfLineBeginningWithNumber()) {
      stop_runf(1, StopLog::errors_and_check,
                "Error in %s: element %d has the code %d, which takes %d node ids, but its "
                "entry goes on with more numbers on line %d: they would be left out. The code "
                "is wrong, or two entries run together on one line.\n Job stops.\n",
                Place(entryLine, false, elementRecords - 1).c_str(), id, fileCode, count,
                restLine);
    }
  }
}

// Chooses the type from the code and, for prisms and hexahedra, from repeated ids that reveal a
// pyramid. On return ids holds the node order of that type, so the caller copies its first
// nodeCount values.
const VX_NoryxElementType& VX_NoryxMeshReader::SolidType(int code, int* ids) const {
  const VX_NoryxElementTypes& types = noryx_element_types;
  const VX_NoryxElementType* type = nullptr;
  // i(1) .. i(n): the ids in entry order.
  const auto i = [ids](int k) { return ids[k - 1]; };
  switch (code) {
    case 304:
      type = &types.tetra;
      break;
    case 310:
      type = &types.tetra10;
      break;
    case 320:
      type = &types.hexa20;
      break;
    case 306:
      // A pyramid written as a prism: the first collapsed side edge goes first.
      type = &types.prism;
      // Side edges of the prism join ids 1-4, 2-5 and 3-6. Here the collapsed one is already
      // first, so the entry stays as it is.
      if (i(1) == i(4)) {
        type = &types.pyramid;
      } else if (i(2) == i(5)) {
        type = &types.pyramid;
        // Turns the prism so that the collapsed edge comes first. The entry 10, 11, 12, 13, 11, 15
        // becomes 11, 12, 10, 11, 15, 13, with equal ids in positions 1 and 4.
        permute(ids, {2, 3, 1, 2, 6, 4});
      } else if (i(3) == i(6)) {
        type = &types.pyramid;
        permute(ids, {3, 1, 2, 3, 4, 5});
      }
      break;
    case 308: {
      // A pyramid written as a hexahedron with a collapsed face, or doubly collapsed:
      // the first matching rule gives the six ids of the prism form.
      type = &types.pyramid;
      if (i(1) == i(2) && i(2) == i(3) && i(3) == i(4)) {
        // The entry 9, 9, 9, 9, 5, 6, 7, 8 becomes 9, 8, 5, 9, 7, 6: the collapsed face supplies
        // the apex in positions 1 and 4, and the opposite face the other four. The next five rules
        // do the same for the remaining faces.
        permute(ids, {1, 8, 5, 1, 7, 6});
      } else if (i(5) == i(6) && i(6) == i(7) && i(7) == i(8)) {
        permute(ids, {5, 1, 4, 5, 2, 3});
      } else if (i(1) == i(2) && i(2) == i(6) && i(6) == i(5)) {
        permute(ids, {1, 4, 8, 1, 3, 7});
      } else if (i(2) == i(3) && i(3) == i(7) && i(7) == i(6)) {
        permute(ids, {2, 1, 5, 2, 4, 8});
      } else if (i(3) == i(4) && i(4) == i(8) && i(8) == i(7)) {
        permute(ids, {3, 2, 6, 3, 1, 5});
      } else if (i(4) == i(8) && i(8) == i(5) && i(5) == i(1)) {
        permute(ids, {4, 3, 7, 4, 2, 6});
      } else if (i(1) == i(4) && i(5) == i(8) && i(3) == i(7)) {
        permute(ids, {3, 1, 2, 3, 5, 6});
      } else {
        // Any other repetition, such as a single collapsed edge, is not recognised and the element
        // remains a hexahedron.
        type = &types.hexa;
      }
      break;
    }
    case 315:
      // A thirteen-node pyramid written as a prism with a collapsed side edge.
      type = &types.pyramid13;
      // In the 15-id entry the corners stand at 1, 3, 5 and 10, 12, 14, so the side edges are
      // 1-10, 3-12 and 5-14. With the first one collapsed the entry needs no turning.
      if (i(1) == i(10)) break;
      if (i(3) == i(12)) {
        // Turns the prism by one corner, which is two positions in the rings 1 to 6 and 10 to 15
        // but one position among the three ids 7 to 9. The next rule turns it by two corners.
        permute(ids, {3, 4, 5, 6, 1, 2, 8, 9, 7, 12, 13, 14, 15, 10, 11});
      } else if (i(5) == i(14)) {
        permute(ids, {5, 6, 1, 2, 3, 4, 9, 7, 8, 14, 15, 10, 11, 12, 13});
      } else {
        type = &types.prism15;
      }
      break;
    default:
      break;
  }
  // A code without a case leaves type null and fails here, as does a type that the settings did
  // not make available.
  VX_CHECK(type != nullptr && type->registryIndex >= 0);
  // Must come last, since the rules above compare and permute ids in the order of the entry.
  place_ids(*type, ids);
  return *type;
}
