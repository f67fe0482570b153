#pragma once

#include <cstdint>
#include <string>

class VX_BinaryFile;

// A binary work file that a later run reads back (PRE_PROCESSING 0 reads "mesh_data"),
// framed so that the reader can tell damage before it trusts any count in the file:
//
//   header:  8-byte kind tag, int32 format version, int32 0
//   payload: the records of the file's writers, unchanged
//   trailer: int64 payload length in bytes, uint64 FNV-1a (64-bit) hash of the payload
//
// A file of an older format has no header; a file cut short or extended no longer
// matches its trailer's length; a range of changed bytes no longer matches the hash.

// Identifies what a framed file holds and in which layout.
struct VX_FrameKind {
  char tag[8];      // not NUL-terminated
  int32_t version;  // raised whenever the payload's layout changes
};

// The frame of "mesh_data" (the mesh set, the inter-mesh and the boundaries sections),
// and what its reader tells the user to do when the file cannot be used.
extern const VX_FrameKind mesh_data_frame;
extern const char* const mesh_data_remedy;

// Why a framed file cannot be read: ok, or the fault the frame shows.
enum class FrameFault : int32_t {
  none = 0,
  noHeader = 1,      // older format without a frame, or its start is damaged
  otherVersion = 2,  // the frame of another format version or kind of file
  wrongLength = 3,   // cut short or extended after it was written
  hashMismatch = 4,  // bytes changed after it was written
};

// The reason in words (a clause that follows "Error in file NAME: "), "" for none.
std::string frame_fault_text(FrameFault fault);

// FNV-1a 64-bit hash of n bytes, continued from h (start with fnv1a_start).
constexpr uint64_t fnv1a_start = 14695981039346656037ull;
uint64_t fnv1a(uint64_t h, const void* data, size_t n);

// Writes the header at the current position of a file open with "w+" (written and read
// back); the payload follows.
void begin_frame(VX_BinaryFile& file, const VX_FrameKind& kind);
// Reads the payload back, hashes it and appends the trailer. The file stays open.
void end_frame(VX_BinaryFile& file);
// On a file open for reading: checks header and trailer and hashes the payload. With no
// fault the file stands at the payload's first byte and its BytesLeft ends at the
// payload's end, so the readers' count checks cannot reach into the trailer.
FrameFault check_frame(VX_BinaryFile& file, const VX_FrameKind& kind);

// Collective: every process opens its own file of this name for reading and checks
// its frame; when any process's file shows a fault, every process stops together with
// code 1 and one message naming the file, the processes whose file fails, the reason
// of the first of them and `remedy` (a sentence): "**** Error in file NAME[ of process
// P]: REASON. REMEDY Job stops. ****". Otherwise every file stands at its payload.
void open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind, const char* remedy);
