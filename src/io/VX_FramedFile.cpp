#include "io/VX_FramedFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_File.h"

const VX_FrameKind mesh_data_frame = {{'V', 'X', 'M', 'E', 'S', 'H', 'D', 'T'}, 2};
const char* const mesh_data_remedy =
    "Run the pre-processing again (PRE_PROCESSING 1) to write it anew.";

namespace {

struct FrameHeader {
  char tag[8];
  int32_t version;
  int32_t domain;
  int32_t domains;
  int32_t zero;
  uint64_t division;
};
static_assert(sizeof(FrameHeader) == 32, "the header is 32 bytes in the file");
static_assert(offsetof(FrameHeader, domain) == 12 && offsetof(FrameHeader, division) == 24,
              "the header's fields stand where the file has them");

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
  VX_FrameHash h;
  while (length > 0) {
    const size_t part =
        length < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(length) : chunk.size();
    if (std::fread(chunk.data(), 1, part, stream) != part) return false;
    h.Add(chunk.data(), part);
    length -= static_cast<int64_t>(part);
  }
  *hash = h.Value();
  return true;
}

constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t prime3 = 0x165667B19E3779F9ull;

inline uint64_t rotate_left(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline uint64_t lane_step(uint64_t lane, uint64_t word) {
  return rotate_left(lane + word * prime2, 31) * prime1;
}

inline uint64_t load_word(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace

void VX_FrameHash::Add(const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  total += n;
  if (pendingCount > 0) {
    const size_t take = std::min(n, sizeof pending - pendingCount);
    std::memcpy(pending + pendingCount, p, take);
    pendingCount += take;
    p += take;
    n -= take;
    if (pendingCount < sizeof pending) return;
    for (int k = 0; k < 4; ++k) lanes[k] = lane_step(lanes[k], load_word(pending + 8 * k));
    pendingCount = 0;
  }
  uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
  for (; n >= 32; p += 32, n -= 32) {
    a = lane_step(a, load_word(p));
    b = lane_step(b, load_word(p + 8));
    c = lane_step(c, load_word(p + 16));
    d = lane_step(d, load_word(p + 24));
  }
  lanes[0] = a;
  lanes[1] = b;
  lanes[2] = c;
  lanes[3] = d;
  std::memcpy(pending, p, n);
  pendingCount = n;
}

uint64_t VX_FrameHash::Value() const {
  uint64_t h = rotate_left(lanes[0], 1) + rotate_left(lanes[1], 7) + rotate_left(lanes[2], 12) +
               rotate_left(lanes[3], 18);
  for (const uint64_t lane : lanes) h = (h ^ lane_step(0, lane)) * prime1 + prime3;
  h += total;
  h = fnv1a(h, pending, pendingCount);
  h ^= h >> 33;
  h *= prime2;
  h ^= h >> 29;
  h *= prime3;
  h ^= h >> 32;
  return h;
}

uint64_t fnv1a(uint64_t h, const void* data, size_t n) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t k = 0; k < n; ++k) {
    h ^= bytes[k];
    h *= 1099511628211ull;
  }
  return h;
}

std::string frame_fault_text(FrameFault fault, const VX_FrameOwner& found,
                             const VX_FrameOwner& wanted) {
  switch (fault) {
    case FrameFault::otherDomain:
      return "it holds domain " + std::to_string(found.domain) + " of a division into " +
             std::to_string(found.domains) + " domains, and this process reads domain " +
             std::to_string(wanted.domain) + " of " + std::to_string(wanted.domains) +
             " (the work files of the processes were exchanged, or come from a run on "
             "another number of processes)";
    case FrameFault::otherDivision:
      return "it was written for another division of the model into domains (other "
             "mesh-file, NO_MESH or mesh-division cards than this run's)";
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

void begin_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner) {
  FrameHeader header{};
  std::memcpy(header.tag, kind.tag, sizeof header.tag);
  header.version = kind.version;
  header.domain = owner.domain;
  header.domains = owner.domains;
  header.division = owner.division;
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

FrameFault check_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner,
                       VX_FrameOwner* found) {
  FILE* stream = file.Stream();
  VX_CHECK(stream != nullptr);
  FrameHeader header{};
  // The tag and the version first: a file of the former, shorter header has them too.
  if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(&header, 12, 1, stream) != 1 ||
      std::memcmp(header.tag, kind.tag, sizeof header.tag) != 0) {
    return FrameFault::noHeader;
  }
  if (header.version != kind.version) return FrameFault::otherVersion;
  if (std::fseek(stream, 0, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, stream) != 1) {
    return FrameFault::wrongLength;
  }
  if (header.zero != 0) return FrameFault::otherVersion;
  if (found) *found = {header.domain, header.domains, header.division};
  if (header.domain != owner.domain || header.domains != owner.domains) {
    return FrameFault::otherDomain;
  }
  if (header.division != owner.division) return FrameFault::otherDivision;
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

void open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind,
                             const VX_FrameOwner& owner, const char* remedy) {
  file.Open("r");
  VX_FrameOwner found;
  const FrameFault own = check_frame(file, kind, owner, &found);
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int> faults(static_cast<size_t>(processes));
  std::vector<int> domains(static_cast<size_t>(processes));
  std::vector<int> counts(static_cast<size_t>(processes));
  mpi_allgather_int(static_cast<int>(own), faults.data());
  mpi_allgather_int(found.domain, domains.data());
  mpi_allgather_int(found.domains, counts.data());
  std::string failing;
  int count = 0;
  FrameFault first = FrameFault::none;
  VX_FrameOwner firstFound, firstWanted = owner;
  for (int p = 0; p < processes; ++p) {
    const size_t k = static_cast<size_t>(p);
    if (faults[k] == 0) continue;
    if (count == 0) {
      first = static_cast<FrameFault>(faults[k]);
      firstFound = {domains[k], counts[k], 0};
      firstWanted.domain = p;
    }
    failing += (count == 0 ? "" : ", ") + std::to_string(p);
    ++count;
  }
  if (count == 0) return;
  std::string message = "**** Error in file " + file.Name();
  if (processes > 1) message += (count == 1 ? " of process " : " of processes ") + failing;
  message += ": " + frame_fault_text(first, firstFound, firstWanted) + ". " + remedy +
             " Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, message);
}
