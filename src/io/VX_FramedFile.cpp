#include "io/VX_FramedFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_File.h"

const VX_FrameKind mesh_data_frame = {{'V', 'X', 'M', 'E', 'S', 'H', 'D', 'T'}, 1};
const char* const mesh_data_remedy =
    "Run the pre-processing again (PRE_PROCESSING 1) to write it anew.";

namespace {

struct FrameHeader {
  char tag[8];
  int32_t version;
  int32_t zero;
};
static_assert(sizeof(FrameHeader) == 16, "the header is 16 bytes in the file");

struct FrameTrailer {
  int64_t length;
  uint64_t hash;
};
static_assert(sizeof(FrameTrailer) == 16, "the trailer is 16 bytes in the file");

constexpr int64_t header_bytes = sizeof(FrameHeader);
constexpr int64_t trailer_bytes = sizeof(FrameTrailer);

// The hash of the `length` bytes from the current position; false on a short read.
bool hash_bytes(FILE* stream, int64_t length, uint64_t* hash) {
  std::vector<unsigned char> chunk(size_t{1} << 20);
  uint64_t h = fnv1a_start;
  while (length > 0) {
    const size_t part =
        length < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(length) : chunk.size();
    if (std::fread(chunk.data(), 1, part, stream) != part) return false;
    h = fnv1a(h, chunk.data(), part);
    length -= static_cast<int64_t>(part);
  }
  *hash = h;
  return true;
}

}  // namespace

uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < n; ++k) {
    h ^= bytes[k];
    h *= 1099511628211ull;
  }
  return h;
}

std::string frame_fault_text(FrameFault fault) {
  switch (fault) {
    case FrameFault::none:
      return "";
    case FrameFault::noHeader:
      return "it has no header of this program's work files, so it was written by an "
             "older version of the program or its first bytes are damaged";
    case FrameFault::otherVersion:
      return "it was written in another format version of this file";
    case FrameFault::wrongLength:
      return "it is damaged, its length differs from the one written with it (the file "
             "was cut short or extended)";
    case FrameFault::hashMismatch:
      return "it is damaged, its contents do not match the checksum written with them "
             "(bytes of it changed after it was written)";
  }
  return "";
}

void begin_frame(VX_BinaryFile& file, const VX_FrameKind& kind) {
  FrameHeader header{};
  std::memcpy(header.tag, kind.tag, sizeof header.tag);
  header.version = kind.version;
  file.WriteValues(&header, sizeof header, 1);
}

void end_frame(VX_BinaryFile& file) {
  FILE* stream = file.Stream();
  VX_CHECK(stream != nullptr && std::fflush(stream) == 0);
  const off_t end = ftello(stream);
  VX_CHECK(end >= header_bytes && fseeko(stream, header_bytes, SEEK_SET) == 0);
  FrameTrailer trailer{};
  trailer.length = static_cast<int64_t>(end) - header_bytes;
  const bool read = hash_bytes(stream, trailer.length, &trailer.hash);
  VX_CHECK(read && fseeko(stream, end, SEEK_SET) == 0);
  file.WriteValues(&trailer, sizeof trailer, 1);
}

FrameFault check_frame(VX_BinaryFile& file, const VX_FrameKind& kind) {
  FILE* stream = file.Stream();
  VX_CHECK(stream != nullptr);
  FrameHeader header{};
  if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, stream) != 1 ||
      std::memcmp(header.tag, kind.tag, sizeof header.tag) != 0) {
    return FrameFault::noHeader;
  }
  if (header.version != kind.version || header.zero != 0) return FrameFault::otherVersion;
  FrameTrailer trailer{};
  if (fseeko(stream, 0, SEEK_END) != 0) return FrameFault::wrongLength;
  const int64_t size = ftello(stream);
  if (size < header_bytes + trailer_bytes ||
      fseeko(stream, static_cast<off_t>(size - trailer_bytes), SEEK_SET) != 0 ||
      std::fread(&trailer, sizeof trailer, 1, stream) != 1 ||
      trailer.length != size - header_bytes - trailer_bytes) {
    return FrameFault::wrongLength;
  }
  uint64_t hash = 0;
  if (fseeko(stream, header_bytes, SEEK_SET) != 0 || !hash_bytes(stream, trailer.length, &hash)) {
    return FrameFault::wrongLength;
  }
  if (hash != trailer.hash) return FrameFault::hashMismatch;
  if (fseeko(stream, header_bytes, SEEK_SET) != 0) return FrameFault::wrongLength;
  file.EndPayloadAt(header_bytes + trailer.length);
  return FrameFault::none;
}

void open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind, const char* remedy) {
  file.Open("r");
  const FrameFault own = check_frame(file, kind);
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int> faults(static_cast<size_t>(processes));
  mpi_allgather_int(static_cast<int>(own), faults.data());
  std::string failing;
  int count = 0;
  FrameFault first = FrameFault::none;
  for (int p = 0; p < processes; ++p) {
    if (faults[static_cast<size_t>(p)] == 0) continue;
    if (count == 0) first = static_cast<FrameFault>(faults[static_cast<size_t>(p)]);
    failing += (count == 0 ? "" : ", ") + std::to_string(p);
    ++count;
  }
  if (count == 0) return;
  std::string message = "**** Error in file " + file.Name();
  if (processes > 1) message += (count == 1 ? " of process " : " of processes ") + failing;
  message += ": " + frame_fault_text(first) + ". " + remedy + " Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, message);
}
