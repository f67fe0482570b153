#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/VX_FixedFormatReader.h"

class VX_ConvertedMeshOrigin;
class VX_PrimitiveMesh;
class VX_TextBuffer;
class VX_TextFile;

// One node-line layout of the native mesh file: the notation of the GRID line, the
// format in which the system writes node lines and the format they are scanned with.
struct NoryxGridFormat {
  const char* notation;
  const char* writeFormat;
  const char* scanFormat;
  // The fields of writeFormat: the id's width, each coordinate's width and its digits
  // after the point.
  int idWidth;
  int valueWidth;
  int precision;

  // One node line in this layout, as writeFormat gives it, into text.
  void WriteLine(VX_TextBuffer& text, int id, const double* xyz) const;
};
// The three fixed layouts, (I8,3E14.5), (I8,3E17.8) and (I12,3E24.15).
extern const NoryxGridFormat noryx_grid_formats[3];

// Metres per unit of a MESH_UNIT value (0 metres, 1 millimetres, 2 micrometres).
double mesh_unit_metres(int meshUnit);
// Metres per unit of a unit word (M, MM, UM, any case); 0 for any other word. The
// positions file's UNIT line names its unit with it; the mesh file's UNIT line knows MM
// only.
double unit_word_metres(const char* word);

// What the native reader needs of one element type: its registry index (the type
// index of element records; -1 while the type is not known), its node count, and the
// number and order of the node ids of its file entry (id k of an entry, k from 0, goes
// to the 1-based node position order[k]).
struct VX_NoryxElementType {
  static constexpr int kMaxIds = 20;
  int registryIndex = -1;
  int nodeCount = 0;
  int fileNodeCount = 0;
  int order[kMaxIds] = {};
};

// The element type of every native element code as the element-order settings choose
// it, published by the element types (which are built on the mesh library) whenever
// the selection changes. With NODE_ORDER 1 every solid entry is the linear type of its
// shape.
struct VX_NoryxElementTypes {
  VX_NoryxElementType triangle;       // 203
  VX_NoryxElementType quadrilateral;  // 204
  VX_NoryxElementType triangle6;      // 206
  VX_NoryxElementType quadrilateral8; // 208
  VX_NoryxElementType tetra;          // 304
  VX_NoryxElementType prism;          // 306
  VX_NoryxElementType pyramid;        // 306 or 308 with a collapsed edge or face
  VX_NoryxElementType hexa;           // 308
  VX_NoryxElementType tetra10;        // 310
  VX_NoryxElementType prism15;        // 315
  VX_NoryxElementType pyramid13;      // 315 with a collapsed side edge
  VX_NoryxElementType hexa20;         // 320
};
extern VX_NoryxElementTypes noryx_element_types;

// The mesh deformation as far as mesh input is concerned, set by the deformation code
// when it reads its card (the member `deformedMesh` of the run's settings): whether a
// deformation record exists, and the material id of its control volumes.
struct VX_DeformationInput {
  bool exists = false;
  int controlVolumeId = 0;
};

// What a foreign mesh reader keeps beside its file (the native readers keep nothing).
class VX_MeshReaderAuxiliary {
 public:
  virtual ~VX_MeshReaderAuxiliary() = default;
};

// The base of the readers of mesh files: the card words of the node and element
// blocks and the reader's auxiliary object (owned; null for the native readers).
class VX_MeshReader {
 public:
  VX_MeshReader() = default;
  VX_MeshReader(const VX_MeshReader&) = delete;
  VX_MeshReader& operator=(const VX_MeshReader&) = delete;
  virtual ~VX_MeshReader() = default;

  const char* nodeCard = "GRID";
  const char* elementCard = "CONC";
  std::unique_ptr<VX_MeshReaderAuxiliary> auxiliary;
};

// The node layout chosen by the last GRID line; null for free format.
class VX_NoryxFile {
 public:
  const NoryxGridFormat* gridFormat = nullptr;
};

// Reads a native mesh file into a mesh: UNIT, GRID and CONC cards, node blocks and
// element blocks (see ReadCards). Node lists receive node ids as read, property fields
// the property numbers as read; the mesh resolves both afterwards. Runs on the process
// that builds the mesh; reads noryx_element_types and the deformation record it is
// handed (null: none).
class VX_NoryxMeshReader : public VX_NoryxReader, public VX_MeshReader, public VX_NoryxFile {
 public:
  // Opens the file (not null; the caller keeps it); the destructor closes it. meshUnit:
  // MESH_UNIT of the file (0 metres, 1 millimetres, 2 micrometres), which scales the
  // node coordinates unless a UNIT card says otherwise. origin: where the records of a
  // converted file come from (borrowed; null: a file written as it is read), which the
  // messages name.
  VX_NoryxMeshReader(VX_TextFile* file, int meshUnit,
                     const VX_DeformationInput* deformation = nullptr,
                     const VX_ConvertedMeshOrigin* origin = nullptr);

  // Reads the whole file into mesh (not owned). keepNodes stores the nodes; the four
  // flags store the solid (3xx), facet (2xx), line (102) and point (101) entries, and
  // an entry that is not stored is still read. With a deformation record, a full mesh
  // gets a new control-volume array that takes the solids of the control-volume
  // material. Reading ends at the end of the file or at a blank line after which the
  // file holds no more text. Whatever would leave part of the file unread or an entry
  // out stops the job with a message naming the file and the line: a node line or
  // element entry whose numbers cannot be read, an element code that is no code of the
  // format, a node line or entry with more numbers than it takes, a node or element
  // block that the end of the file cuts off before its -1 line, a -1 line, node line or
  // entry outside the blocks, a word that is no keyword where a block header is expected,
  // text after a blank line, a UNIT line of another unit than MM, a solid entry of a
  // two-dimensional file. Lines outside the blocks that begin with neither a letter
  // nor a number are comments; text after the numbers of a node line or entry is
  // skipped. With NODE_ORDER 1 a second-order entry becomes the
  // first-order element of its corner ids. Returns 1.
  int ReadCards(VX_PrimitiveMesh* mesh, int keepNodes, bool keepSolids, bool keepFacets,
                bool keepLines, bool keepPoints);
  // Reads the node block of the GRID line in lineBuffer (words in cardWord and
  // formatWord).
  void ReadGrid(int keepNodes);
  // The UNIT line in lineBuffer: MM (any case) reads the coordinates that follow in
  // millimetres; any other word, or none, changes nothing, as stored mesh files rely on,
  // but is warned of on the terminal, in "stderr" and in "check", naming the file, the
  // line and the word, since a user who wrote it meant another unit.
  void ReadUnit();
  // The type of a solid entry of code 304, 306, 308, 310, 315 or 320 (ids in entry
  // order); degenerate prisms and hexahedra become pyramids. Rewrites ids in place into
  // the node order of the type.
  const VX_NoryxElementType& SolidType(int code, int* ids) const;

  // The file name that messages give: the foreign file of a converted file.
  std::string ShownName() const;

  // The line that messages name for each node kept and each element stored, in the
  // order of their arrays: the line of the file, or of the foreign file a converted
  // record comes from (0 when the converter noted none).
  struct EntryLines {
    std::vector<int32_t> nodes, solids, facets, lines, points, controls;
  } entryLines;
  // The node ids that NODE_ORDER 1 left out of second-order entries (their mid-side
  // nodes), some of them more than once: nodes that the file's elements name although
  // no element stored holds them.
  std::vector<int> droppedNodeIds;

  // The file holds a two-dimensional mesh (GEOMETRY 1 to 4), whose facets the run
  // sweeps into the solids: a solid entry stops the job, since it would be left out.
  bool twoDimensional = false;
  char cardWord[5] = {};
  char formatWord[27] = {};
  double scale = 1.0;
  VX_PrimitiveMesh* mesh = nullptr;

 private:
  void ReadElements(bool keepSolids, bool keepFacets, bool keepLines, bool keepPoints);
  // Scans the first two words of lineBuffer: the first cut to four characters into
  // cardWord, the second cut to 26 into formatWord (empty when there is none).
  // Returns false when the line holds no word.
  bool ScanCardWords();
  // "line L of mesh file F" for messages: the line of the native file, or the foreign
  // file and line that the record (a node line or an element entry, numbered from 0 in
  // file order) was converted from.
  std::string Place(int line, bool node, long record) const;
  // The line Place names.
  int32_t RecordLine(int line, bool node, long record) const;
  // A blank card line ends the reading: stops the job when text follows it.
  void RefuseTextAfterBlankLine(int blankLine);
  // Stops the job on the card line in lineBuffer that is neither a block header, a UNIT
  // line nor a comment: a stray -1 line, a node line or entry outside its block, or a
  // word that is no keyword (a misspelt header), any of which would leave lines out.
  [[noreturn]] void RefuseLineOutsideBlocks() const;
  [[noreturn]] void Unreadable(const char* what, int line, bool node) const;
  // Stops the job on an entry whose element type has a node (position, from 1) that no
  // id of a mesh-file entry gives.
  [[noreturn]] void NodeNotInEntry(int id, int code, const VX_NoryxElementType& type, int position,
                                   int line) const;

  int meshUnit;
  long nodeRecords = 0;     // node lines read so far
  long elementRecords = 0;  // element entries begun so far
  int blockEndLine = 0;     // the line of the last -1 line that ended a block
  const VX_DeformationInput* deformation;  // not owned; null: no deformation record
  const VX_ConvertedMeshOrigin* origin;    // not owned; null: not a converted file
};
