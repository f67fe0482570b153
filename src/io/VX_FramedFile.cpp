#include "io/VX_FramedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
#include "basic/VX_RunFilePath.h"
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
  uint64_t zero2;
};
static_assert(sizeof(FrameHeader) == 32, "the header is 32 bytes in the file");
static_assert(offsetof(FrameHeader, domain) == 12 && offsetof(FrameHeader, zero2) == 24,
              "the header's fields stand where the file has them");

struct FrameTrailer {
  int64_t length;
  uint64_t hash;
  uint64_t set;
};
static_assert(sizeof(FrameTrailer) == 24, "the trailer is 24 bytes in the file");

constexpr int64_t header_bytes = sizeof(FrameHeader);
constexpr int64_t trailer_bytes = sizeof(FrameTrailer);

// The bytes of a file open for reading, read at the offsets asked for through the
// file's descriptor, which leaves the stream's position alone.
class FileBytes {
 public:
  explicit FileBytes(const VX_BinaryFile& file) : descriptor(fileno(file.Stream())) {
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && status.st_size > 0) size = status.st_size;
  }
  // n bytes at offset into target; false when the file does not hold them.
  bool Read(int64_t offset, void* target, size_t n) const {
    if (offset < 0 || offset + static_cast<int64_t>(n) > size) return false;
    auto* bytes = static_cast<unsigned char*>(target);
    while (n > 0) {
      const ssize_t got = pread(descriptor, bytes, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      offset += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  // The hash of the length bytes from offset; false when the file does not hold them.
  // They pass through a buffer small enough to stay in the cache between the read and
  // the hash, and no copy of the file is made: fresh memory of the file's size costs
  // more than reading it.
  bool Hash(int64_t offset, int64_t length, uint64_t* hash) const {
    if (offset < 0 || length < 0 || offset + length > size) return false;
    VX_FrameHash h;
    std::vector<unsigned char> chunk(size_t{256} << 10);
    while (length > 0) {
      const size_t part =
          static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(chunk.size())));
      if (!Read(offset, chunk.data(), part)) return false;
      h.Add(chunk.data(), part);
      offset += static_cast<int64_t>(part);
      length -= static_cast<int64_t>(part);
    }
    *hash = h.Value();
    return true;
  }

  int64_t size = 0;

 private:
  int descriptor;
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
  if (header.zero != 0 || header.zero2 != 0) return FrameFault::otherVersion;
  if (found) *found = {header.domain, header.domains};
  if (header.domain != owner.domain || header.domains != owner.domains) {
    return FrameFault::otherDomain;
  }
  if (bytes.size < header_bytes + trailer_bytes ||
      !bytes.Read(bytes.size - trailer_bytes, trailer, sizeof *trailer) ||
      trailer->length != bytes.size - header_bytes - trailer_bytes) {
    return FrameFault::wrongLength;
  }
  return FrameFault::none;
}

}  // namespace

std::string frame_fault_text(FrameFault fault, const VX_FrameOwner& found,
                             const VX_FrameOwner& wanted, int error) {
  switch (fault) {
    case FrameFault::otherDomain:
      return "it holds domain " + std::to_string(found.domain) + " of a division into " +
             std::to_string(found.domains) + " domains, and process " +
             std::to_string(wanted.domain) + " reads domain " +
             std::to_string(wanted.domain) + " of " + std::to_string(wanted.domains) +
             " (the work files of the processes were exchanged, or come from a run on "
             "another number of processes)";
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
    case FrameFault::notOpened:
      return std::string("it cannot be opened: ") + std::strerror(error);
    case FrameFault::changedWhileRead:
      return "it was changed while this run read it (bytes of it were written over, or it "
             "was cut, after its check)";
  }
  return "";
}

void begin_frame(VX_BinaryFile& file, const VX_FrameKind& kind, const VX_FrameOwner& owner) {
  FrameHeader header{};
  std::memcpy(header.tag, kind.tag, sizeof header.tag);
  header.version = kind.version;
  header.domain = owner.domain;
  header.domains = owner.domains;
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
  const FileBytes bytes(file);
  FrameTrailer trailer{};
  // Header and trailer first: a file whose trailer does not give its length (extended
  // by gigabytes, say) is refused before its payload is read.
  const FrameFault fault = bounds_fault(bytes, kind, owner, found, &trailer);
  if (fault != FrameFault::none) return fault;
  uint64_t hash = 0;
  if (!bytes.Hash(header_bytes, trailer.length, &hash)) return FrameFault::wrongLength;
  if (hash != trailer.hash) return FrameFault::hashMismatch;
  if (fseeko(file.Stream(), header_bytes, SEEK_SET) != 0) return FrameFault::wrongLength;
  file.EndPayloadAt(header_bytes + trailer.length);
  file.BeginHashedReads();
  if (seal) *seal = {trailer.hash, trailer.set, trailer.length};
  return FrameFault::none;
}

FrameFault end_checked_read(VX_BinaryFile& file, const VX_FrameSeal& seal) {
  const VX_BinaryFile::HashedBytes read = file.EndHashedReads();
  const bool same = read.error == 0 && read.bytes == seal.length && read.hash == seal.hash;
  return same ? FrameFault::none : FrameFault::changedWhileRead;
}

namespace {

// Collective: stops every process together when the file of any shows a fault (own is
// this process's), as open_framed_for_reading tells.
void stop_on_any_fault(const VX_BinaryFile& file, FrameFault own, const VX_FrameOwner& found,
                       const VX_FrameOwner& owner, const char* remedy, int openError = 0) {
  const int processes = mpi_running() ? mpi_size() : 1;
  std::vector<int> faults(static_cast<size_t>(processes));
  std::vector<int> domains(static_cast<size_t>(processes));
  std::vector<int> counts(static_cast<size_t>(processes));
  std::vector<int> errors(static_cast<size_t>(processes));
  mpi_allgather_int(static_cast<int>(own), faults.data());
  mpi_allgather_int(found.domain, domains.data());
  mpi_allgather_int(found.domains, counts.data());
  mpi_allgather_int(openError, errors.data());
  std::string failing;
  int count = 0;
  FrameFault first = FrameFault::none;
  VX_FrameOwner firstFound, firstWanted = owner;
  int firstError = 0;
  for (int p = 0; p < processes; ++p) {
    const size_t k = static_cast<size_t>(p);
    if (faults[k] == 0) continue;
    if (count == 0) {
      first = static_cast<FrameFault>(faults[k]);
      firstFound = {domains[k], counts[k]};
      firstWanted.domain = p;
      firstError = errors[k];
    }
    failing += (count == 0 ? "" : ", ") + std::to_string(p);
    ++count;
  }
  if (count == 0) return;
  std::string message = "**** Error in file " + file.Name();
  if (processes > 1) message += (count == 1 ? " of process " : " of processes ") + failing;
  message += ": " + frame_fault_text(first, firstFound, firstWanted, firstError) + ". " + remedy +
             " Job stops. ****\n";
  stop_run_together(1, StopLog::errors_and_check, message);
}

}  // namespace

VX_FrameSeal open_framed_for_reading(VX_BinaryFile& file, const VX_FrameKind& kind,
                                     const VX_FrameOwner& owner, const char* remedy) {
  VX_FrameOwner found;
  VX_FrameSeal seal;
  FrameFault own = FrameFault::notAFile;
  int openError = 0;
  // A file that one process cannot open stops every process together, naming it, rather
  // than that process alone through the open's own stop.
  const std::string path = run_file_path(file.Name());
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    own = FrameFault::notOpened;
    openError = errno;
  } else if (S_ISREG(status.st_mode)) {
    const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
      own = FrameFault::notOpened;
      openError = errno;
    } else {
      ::close(probe);
      file.Open("r");
      own = check_frame(file, kind, owner, &found, &seal);
    }
  }
  // Every file sound on its own: do they belong together?
  const bool allSound = mpi_largest_int(own == FrameFault::none ? 0 : 1) == 0;
  if (allSound && set_stamp(seal.hash) != seal.set) own = FrameFault::otherSet;
  stop_on_any_fault(file, own, found, owner, remedy, openError);
  return seal;
}

void end_framed_read(VX_BinaryFile& file, const VX_FrameSeal& seal) {
  const FrameFault own = end_checked_read(file, seal);
  stop_on_any_fault(file, own, VX_FrameOwner(), VX_FrameOwner(),
                    "Run the job again, with nothing else writing to the file while it runs.");
}
