#pragma once

#include <cstdint>
#include <string>

#include "io/VX_FrameHash.h"

class VX_BinaryFile;

// A binary work file that a later run reads back (PRE_PROCESSING 0 reads "mesh_data"),
// framed so that the reader can tell damage before it trusts any count in the file:
//
//   header:  8-byte kind tag, int32 format version, int32 domain, int32 count of
//            domains, int32 0, uint64 0
//   payload: the records of the file's writers, unchanged
//   trailer: int64 payload length in bytes, uint64 hash of the payload (VX_FrameHash),
//            uint64 stamp of the set: the hash of the payload hashes of the files that
//            the processes wrote together, in the order of the processes
//
// A file of an older format has no header; a file cut short or extended no longer
// matches its trailer's length; a range of changed bytes no longer matches the hash; a
// file of another process's domain names it in its header; files of several runs put
// together no longer match their set's stamp. Whether the file was made from this run's
// cards is its payload's to tell (the readers of "mesh_data" compare the cards it was
// written with). The readers read the payload from the file after the check, and the
// bytes they take are hashed again as they come, so a file written over or cut while the
// run reads it is told when the read ends (end_framed_read).

// Identifies what a framed file holds and in which layout.
struct VX_FrameKind {
  char tag[8];      // not NUL-terminated
  int32_t version;  // raised whenever the payload's layout changes
};

// The frame of "mesh_data" (the mesh set, the inter-mesh and the boundaries sections),
// and what its reader tells the user to do when the file cannot be used.
extern const VX_FrameKind mesh_data_frame;
extern const char* const mesh_data_remedy;

// Whose file it is: the domain (the process that writes and reads it) and the count of
// domains.
struct VX_FrameOwner {
  int32_t domain = 0;
  int32_t domains = 1;
};

// Why a framed file cannot be read: ok, or the fault the frame shows.
enum class FrameFault : int32_t {
  none = 0,
  noHeader = 1,       // older format without a frame, or its start is damaged
  otherVersion = 2,   // the frame of another format version or kind of file
  wrongLength = 3,    // cut short or extended after it was written
  hashMismatch = 4,   // bytes changed after it was written
  otherDomain = 5,    // written for another domain or another count of domains
  notAFile = 7,       // a directory, a pipe or a device stands in its place
  otherSet = 8,       // written by another run than the other processes' files
  changedWhileRead = 9,  // written over or cut after the check, while the readers read it
  notOpened = 10,        // missing, or the system refuses to open it for reading
};

// What a file's trailer seals: its payload's hash, the stamp of its set and the
// payload's length in bytes.
struct VX_FrameSeal {
  uint64_t hash = 0;
  uint64_t set = 0;
  int64_t length = 0;
};

// The reason in words (a clause that follows "Error in file NAME: "), "" for none. For
// otherDomain, found is the owner that the file's header names and wanted the reader;
// for notOpened, error is the errno of the refused open.
std::string frame_fault_text(FrameFault fault, const VX_FrameOwner& found = {},
                             const VX_FrameOwner& wanted = {}, int error = 0);

// Writes the header at the current position of a file open for writing; the payload
// follows, written to the file's stream as its writers do, and is hashed as it goes out
// (VX_BinaryFile::BeginHashedWrites).
void begin_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner);
// Collective: appends the trailer with the payload's length, its hash and the stamp of
// the set of files that the processes write together. The file stays open. When the
// file refused a write (a full disk), stops the job with code 1 (stop_on_refused_write,
// VX_File.h).
void end_frame(VX_BinaryFile& file);
// On a file open for reading: checks header and trailer, then reads the payload through
// and hashes it, before any reader takes a count from it. With no fault the file stands
// at the payload's first byte, its BytesLeft ends at the payload's end, so the readers'
// count checks cannot reach into the trailer, and its reads are hashed
// (VX_BinaryFile::BeginHashedReads): the readers read the payload from the file (no copy
// of it is held: fresh memory of the file's size costs more than reading the file
// twice), the bytes they take are hashed as they come, and a file cut meanwhile shows
// them its real end (BytesLeft). found, when not null, receives the owner the header
// names (once the header was read), and seal, when not null, the trailer's seal (of a
// file without fault). The set stamp is not checked here: it takes the other processes'
// files (open_framed_for_reading).
FrameFault check_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner,
                       VX_FrameOwner* found = nullptr, VX_FrameSeal* seal = nullptr);
// Ends a read that check_frame began: hashes the payload's bytes that the readers did not
// take and compares what was read with the seal; changedWhileRead when the hash or the
// length differ (the file was written over or cut after the check), else none. The file
// then stands where the readers stopped, its data still ending at the payload's end.
FrameFault end_checked_read(VX_BinaryFile& file, const VX_FrameSeal& seal);

// Collective: every process opens its own file of this name for reading and checks
// its frame against its owner (a name that is not a regular file is not opened: a pipe
// would wait for a writer for ever; a file that is missing or that the system will not
// open is a fault of that process like any other), and, when every file is sound, the set stamps
// against the payload hashes of all; when any process's file shows a fault, every process
// stops together with code 1 and one message naming the file, the processes whose file
// fails, the reason of the first of them and `remedy` (a sentence): "**** Error in file
// NAME[ of process P]: REASON. REMEDY Job stops. ****". Otherwise every file stands at
// its payload, its reads hashed, and the seal of the process's own file is returned for
// end_framed_read.
VX_FrameSeal open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind,
                                     const VX_FrameOwner& owner, const char* remedy);
// Collective, where the readers of a file that open_framed_for_reading opened are done
// (end_checked_read): when on any process the bytes read do not match the seal, the file
// changed while the run read it, and every process stops together with code 1 and one
// message as open_framed_for_reading's, which asks to run the job again. A reader that
// meets a broken count of a file changed meanwhile stops its own process before this
// (the other processes then end with it, as any stop of one process ends them).
void end_framed_read(VX_BinaryFile& file, const VX_FrameSeal& seal);
