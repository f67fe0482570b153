#include "io/VX_FramedFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"

const VX_FrameKind mesh_data_frame = {{'V', 'X', 'M', 'E', 'S', 'H', 'D', 'T'}, 6};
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
  uint64_t set;
};
static_assert(sizeof(FrameTrailer) == 24, "the trailer is 24 bytes in the file");

constexpr int64_t header_bytes = sizeof(FrameHeader);
constexpr int64_t trailer_bytes = sizeof(FrameTrailer);

// The bytes of a file open for reading: the file's stream, read at the offsets asked
// for, or once loaded, their copy in memory.
class FileBytes {
 public:
  explicit FileBytes(VX_BinaryFile& file) : stream(file.Stream()) {
    if (fseeko(stream, 0, SEEK_END) == 0) size = ftello(stream);
    if (size < 0) size = 0;
  }
  // From here on the bytes come from the file's copy in memory, when it can be loaded.
  void Load(VX_BinaryFile& file) {
    int64_t loaded = 0;
    image = file.LoadIntoMemory(&loaded);
    if (image) size = loaded;
  }
  // n bytes at offset into target; false when the file does not hold them.
  bool Read(int64_t offset, void* target, size_t n) const {
    if (offset < 0 || offset + static_cast<int64_t>(n) > size) return false;
    if (image) {
      std::memcpy(target, image + offset, n);
      return true;
    }
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(target, n, 1, stream) == 1;
  }
  // The hash of the length bytes from offset; false when the file does not hold them.
  bool Hash(int64_t offset, int64_t length, uint64_t* hash) const {
    if (offset < 0 || length < 0 || offset + length > size) return false;
    VX_FrameHash h;
    if (image) {
      h.Add(image + offset, static_cast<size_t>(length));
      *hash = h.Value();
      return true;
    }
    if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    std::vector<unsigned char> chunk(size_t{1} << 20);
    while (length > 0) {
      const size_t part =
          static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(chunk.size())));
      if (std::fread(chunk.data(), 1, part, stream) != part) return false;
      h.Add(chunk.data(), part);
      length -= static_cast<int64_t>(part);
    }
    *hash = h.Value();
    return true;
  }

  int64_t size = 0;

 private:
  FILE* stream;
  const unsigned char* image = nullptr;
};

// Collective: the stamp of the set of files whose payload hashes the processes hold.
uint64_t set_stamp(uint64_t hash) {
  std::vector<uint64_t> hashes(static_cast<size_t>(mpi_running() ? mpi_size() : 1));
  mpi_allgather_records(&hash, sizeof hash, hashes.data());
  VX_FrameHash stamp;
  stamp.Add(hashes.data(), hashes.size() * sizeof hashes[0]);
  return stamp.Value();
}

// The fault that a file's header and trailer show; trailer receives the trailer.
FrameFault bounds_fault(const FileBytes& bytes, const VX_FrameKind& kind,
                        const VX_FrameOwner& owner, VX_FrameOwner* found, FrameTrailer* trailer) {
  FrameHeader header{};
  // The tag and the version first: a file of the former, shorter header has them too.
  if (!bytes.Read(0, &header, 12) || std::memcmp(header.tag, kind.tag, sizeof header.tag) != 0) {
    return FrameFault::noHeader;
  }
  if (header.version != kind.version) return FrameFault::otherVersion;
  if (!bytes.Read(0, &header, sizeof header)) return FrameFault::wrongLength;
  if (header.zero != 0) return FrameFault::otherVersion;
  if (found) *found = {header.domain, header.domains, header.division};
  if (header.domain != owner.domain || header.domains != owner.domains) {
    return FrameFault::otherDomain;
  }
  if (header.division != owner.division) return FrameFault::otherDivision;
  if (bytes.size < header_bytes + trailer_bytes ||
      !bytes.Read(bytes.size - trailer_bytes, trailer, sizeof *trailer) ||
      trailer->length != bytes.size - header_bytes - trailer_bytes) {
    return FrameFault::wrongLength;
  }
  return FrameFault::none;
}

}  // namespace

std::string frame_fault_text(FrameFault fault, const VX_FrameOwner& found,
                             const VX_FrameOwner& wanted) {
  switch (fault) {
    case FrameFault::otherDomain:
      return "it holds domain " + std::to_string(found.domain) + " of a division into " +
             std::to_string(found.domains) + " domains, and process " +
             std::to_string(wanted.domain) + " reads domain " +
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
    case FrameFault::otherSet:
      return "it was written by another run of the pre-processing than the files of the "
             "other processes (the work files of several runs were put together)";
    case FrameFault::notAFile:
      return "it is not a regular file (a directory, a pipe or a device stands in its place)";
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
  file.BeginHashedWrites();
}

void end_frame(VX_BinaryFile& file) {
  const VX_BinaryFile::HashedBytes payload = file.EndHashedWrites();
  FrameTrailer trailer{};
  trailer.length = payload.bytes;
  trailer.hash = payload.hash;
  trailer.set = set_stamp(payload.hash);
  file.WriteValues(&trailer, sizeof trailer, 1);
  int error = payload.error;
  if (error == 0 && (std::fflush(file.Stream()) != 0 || std::ferror(file.Stream()))) {
    error = errno != 0 ? errno : EIO;
  }
  if (error == 0) error = file.WriteError();
  if (error != 0) stop_on_refused_write(file.Name(), error);
}

FrameFault check_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner,
                       VX_FrameOwner* found, VX_FrameSeal* seal) {
  VX_CHECK(file.Stream() != nullptr);
  FileBytes bytes(file);
  FrameTrailer trailer{};
  // Header and trailer are read from the file first: a file whose trailer does not give
  // its length (extended by gigabytes, say) is refused before it is read whole.
  FrameFault fault = bounds_fault(bytes, kind, owner, found, &trailer);
  if (fault != FrameFault::none) return fault;
  // Then all is checked over the file's copy in memory, from which the readers take the
  // payload: the file is read once, and the readers get the bytes that were checked. A
  // file that cannot be loaded is read through for the hash and again by the readers.
  bytes.Load(file);
  fault = bounds_fault(bytes, kind, owner, found, &trailer);
  if (fault != FrameFault::none) return fault;
  uint64_t hash = 0;
  if (!bytes.Hash(header_bytes, trailer.length, &hash)) return FrameFault::wrongLength;
  if (hash != trailer.hash) return FrameFault::hashMismatch;
  if (fseeko(file.Stream(), header_bytes, SEEK_SET) != 0) return FrameFault::wrongLength;
  file.EndPayloadAt(header_bytes + trailer.length);
  if (seal) *seal = {trailer.hash, trailer.set};
  return FrameFault::none;
}

void open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind,
                             const VX_FrameOwner& owner, const char* remedy) {
  VX_FrameOwner found;
  VX_FrameSeal seal;
  FrameFault own = FrameFault::notAFile;
  struct stat status {};
  if (stat((run_directory + file.Name()).c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
    file.Open("r");
    own = check_frame(file, kind, owner, &found, &seal);
  }
  // Every file sound on its own: do they belong together?
  const bool allSound = mpi_largest_int(own == FrameFault::none ? 0 : 1) == 0;
  if (allSound && set_stamp(seal.hash) != seal.set) own = FrameFault::otherSet;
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
