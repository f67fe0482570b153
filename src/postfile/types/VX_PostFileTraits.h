#pragma once

// What sets one post-file format apart where the code of the formats is the same: the
// lines that open and close its blocks and its file, the node order and the id layout
// of its element records, and its number fields. VX_TextPostFileType writes by them;
// each format's type keeps only the records that are its own.

// The node order of a format's element records, from the element type's tables.
enum class VX_PostNodeOrder {
  noryx,    // the type's Noryx order
  nastran,  // corners first, then bottom, vertical and top mid-side nodes
  abaqus,   // corners first, then bottom, top and vertical mid-side nodes
  mirvo,    // the type's Mirvo order
  own,      // the format orders the nodes itself (FEMAP slots)
};

// The node ids of an element record: each in a field of `width` columns, followed by
// `separator` when more follow (0: none); after the ids at the positions `breaks`
// (1-based, 0: none) the break text, unless the id is the last one, which ends the line
// (with breakAtEnd the break text comes before that line end too).
struct VX_IdListLayout {
  int width = 8;
  char separator = 0;
  int breaks[2] = {};
  const char* breakText = "\n";
  bool breakAtEnd = false;
};

// "%*.*e" fields.
struct VX_NumberField {
  int width;
  int precision;
};

struct VX_PostFileTraits {
  const char* name;
  // Text written whole and handed to the stream at once; null writes nothing. blockEnd
  // and resultEnd "" hand the block's text over without an end line.
  const char* header = nullptr;        // WriteHeader
  const char* nodeBlock = nullptr;     // BeginNodeBlock
  const char* elementBlock = nullptr;  // BeginElementBlock
  const char* blockEnd = "";           // EndNodeBlock
  const char* resultEnd = "";          // EndResultBlock
  const char* endData = nullptr;       // WriteEndData
  const char* closeLine = nullptr;     // Close, before an open file is closed
  VX_PostNodeOrder nodeOrder = VX_PostNodeOrder::noryx;
  VX_IdListLayout ids;
  // By the precision switch WIDE 0, 1 and 2: node coordinates and result values.
  VX_NumberField coordinates[3] = {};
  VX_NumberField values[3] = {};
  // The element names of the format by native element code, in the order of
  // kPostElementCodes and then the name of any other code; null for a format without.
  const char* const* elementNames = nullptr;

  // The format's name of the element of a native code.
  const char* ElementName(int code) const;
};

// The native element codes that the formats with element names name.
constexpr int kPostElementCodes[11] = {102, 203, 204, 206, 208, 304, 306, 308, 310, 315, 320};

// The traits of each format.
namespace post_file_traits {
extern const VX_PostFileTraits noryx;
extern const VX_PostFileTraits ideas;
extern const VX_PostFileTraits pelto;
extern const VX_PostFileTraits femap;
extern const VX_PostFileTraits mirvo;
extern const VX_PostFileTraits nastran;
extern const VX_PostFileTraits hyperview;
extern const VX_PostFileTraits abaqus;
extern const VX_PostFileTraits prostar;
}  // namespace post_file_traits

// The names of a result kind (PostResultKind) in the formats that label results by
// kind: the punch-style "$..." line, blank-padded to 24 characters, and the HyperView
// "$RESULT_TYPE = ..." line. Both are "" for the unused kinds 15 and 16; a kind outside
// 1 to 19 gets "$" padded and "$RESULT_TYPE = \n".
struct VX_PostKindNames {
  const char* punch;
  const char* hyperview;
};
const VX_PostKindNames& post_kind_names(int kind);
