#pragma once

#include <cstdio>
#include <memory>

#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/VX_NoryxNodeWriter.h"
#include "mesh/io/VX_WriteMeshType.h"

class VX_ConvertedMeshOrigin;
class VX_File;

// Reads a text run file line by line and token by token: tokens are separated by
// blanks, commas and line ends and run on across lines. The file object belongs to the
// caller; the reader opens it for reading and closes it when it is destroyed.
class VX_FreeFormatReader : public Converter {
 public:
  static constexpr int kLineSize = 500;

  explicit VX_FreeFormatReader(VX_File* file);
  virtual ~VX_FreeFormatReader();
  VX_FreeFormatReader(const VX_FreeFormatReader&) = delete;
  VX_FreeFormatReader& operator=(const VX_FreeFormatReader&) = delete;

  // Reads the next line (at most kLineSize - 1 characters, without its line end) and
  // puts the read position at its start; false at the end of the file, with the last
  // line kept.
  bool ReadLine();
  void Rewind();
  // The next token, in a buffer shared by the readers; null when the file ends first.
  const char* NextToken();
  // The next token as a decimal integer or a real (a coordinate); false when the file
  // ends first. A real token that is not one number as a whole stops the run at its line.
  bool NextInt(int* value);
  bool NextReal(double* value);
  // Passes over `count` tokens; false when the file ends first.
  bool Skip(int count);

  VX_File* file;
  FILE* stream = nullptr;
  char line[kLineSize];
  size_t position = 0;
  long lineCount = 0;
  bool atEnd = false;
};

// The FEMAP neutral file's blocks: "   -1" delimiter lines around each block, whose
// number stands on the line after its opening delimiter.
class VX_FemapReader : public VX_FreeFormatReader {
 public:
  using VX_FreeFormatReader::VX_FreeFormatReader;

  // The line begins with the delimiter.
  bool AtDelimiter() const;
  // Finds the header block 100 and reads the version from the first token of its
  // second line, printing "Version: %.1f\n" on the standard output. False when the file
  // has no header block.
  bool ReadHeader();

  const char* delimiter = "   -1";
  const char* headerBlock = "   100";
  float version = 0.0f;
};

// Converts a FEMAP neutral file into a native mesh file (node lines through a native
// node writer in the (I12,3E24.15) layout whatever WIDE is, element records in
// twelve-column fields): the nodes of every block
// 403 in a first pass, the elements of every block 404 in a second. Faults set the
// status: a file that ends inside a record, a three-node line (topology 1), a topology
// that no solid type has.
class VX_FemapMeshReader : public VX_FemapReader, public VX_MeshReader {
 public:
  // input and output: run files; the output is opened for writing by the writer. origin
  // notes the foreign line of every node and element written (borrowed).
  VX_FemapMeshReader(VX_File* input, VX_File* output, int* status, VX_ConvertedMeshOrigin& origin);

  // The whole conversion. A file without header block is read as version 4.41, with
  // one warning in "check". Returns 1.
  int Convert();
  void ReadNodes();
  void ReadElements();

  const char* nodeBlock = "   403";
  const char* elementBlock = "   404";
  // The native node writer (owned; deleting it closes the output).
  std::unique_ptr<VX_NoryxNodeWriter> writer;

 private:
  void Scan(const char* block, bool nodes);
  bool WriteElement(int id, int property, int topology, const int* slots);
  // A block that the end of the file cuts off after a whole record stops the job.
  [[noreturn]] void StopUnended(const char* block) const;

  int* status;
  VX_ConvertedMeshOrigin& origin;
};
