#include "io/VX_File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_RunFilePath.h"
#include "io/VX_BackgroundWrites.h"
#include "io/VX_FrameHash.h"

bool is_directory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string input_problem(const std::string& name) {
  const std::string path = run_file_path(name);
  if (is_directory(path)) return "file " + name + " cannot be read: it is a directory";
  FILE* stream = std::fopen(path.c_str(), "r");
  if (!stream) return "file " + name + " cannot be opened: " + std::strerror(errno);
  std::fclose(stream);
  return std::string();
}

void stop_on_refused_write(const std::string& name, int error) {
  const char* meaning = "";
  switch (error) {
    case ENOSPC:
      meaning = " (the disk may be full)";
      break;
    case EDQUOT:
      meaning = " (the disk quota is used up)";
      break;
    case EFBIG:
      meaning = " (the file reached the file-size limit of the process, as ulimit -f sets it)";
      break;
    default:
      break;
  }
  const std::string process =
      process_count > 1 ? " of process " + std::to_string(process_rank) : std::string();
  stop_runf(1, StopLog::errors_and_check,
            "**** File %s%s cannot be written: %s%s. Job stops. ****\n", name.c_str(),
            process.c_str(), std::strerror(error), meaning);
}

// The descriptor under a stream opened for writing (glibc's fopencookie): every write
// goes to the descriptor whole, and the errno of the first one refused is kept, where a
// plain stream keeps only an error flag and drops the reason.
struct VX_File::Sink {
  int descriptor = -1;
  std::atomic<int>* error = nullptr;

  void Refused(int reason) {
    int none = 0;
    error->compare_exchange_strong(none, reason != 0 ? reason : EIO);
  }

  static ssize_t Read(void* cookie, char* data, size_t n) {
    const auto* sink = static_cast<const Sink*>(cookie);
    for (;;) {
      const ssize_t got = ::read(sink->descriptor, data, n);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  // A short count makes the stream set its error flag as well.
  static ssize_t Write(void* cookie, const char* data, size_t n) {
    auto* sink = static_cast<Sink*>(cookie);
    size_t done = 0;
    while (done < n) {
      const ssize_t put = ::write(sink->descriptor, data + done, n - done);
      if (put > 0) {
        done += static_cast<size_t>(put);
      } else if (put == 0 || errno != EINTR) {
        sink->Refused(put == 0 ? EIO : errno);
        break;
      }
    }
    return static_cast<ssize_t>(done);
  }

  static int Seek(void* cookie, off64_t* offset, int whence) {
    const auto* sink = static_cast<const Sink*>(cookie);
    const off_t at = ::lseek(sink->descriptor, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
  }

  // Some file systems report a refused write only when the file is closed.
  static int Close(void* cookie) {
    auto* sink = static_cast<Sink*>(cookie);
    const int result = ::close(sink->descriptor);
    if (result != 0 && errno != EINTR) sink->Refused(errno);
    sink->descriptor = -1;
    return result;
  }
};

void VX_File::DeleteSink::operator()(Sink* sink) const { delete sink; }

VX_File::VX_File(const char* name) : name(name) {}

VX_File::~VX_File() { CloseStream(); }

namespace {

// The open flags of a run-time mode that writes ("w", "a", "r+" and their "+" forms).
int write_flags(const std::string& mode) {
  const bool both = mode.find('+') != std::string::npos;
  int flags = O_CLOEXEC | (both ? O_RDWR : O_WRONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
  return flags;
}

}  // namespace

FILE* VX_File::Open(const char* mode) {
  StopOnRefusedWrite();
  if (state != 0) {
    if (sink) {
      FlushStreams();
      StopOnRefusedWrite();
    }
    std::rewind(stream);
    return stream;
  }
  writeError = 0;
  const std::string runMode = OpenMode(mode);
  fullPath = run_file_path(name);
  // Every process reads and writes its files in its own run directory: the message says
  // whose directory lacks the file.
  if (mode[0] == 'r' && is_directory(fullPath)) {
    stop_runf(1, StopLog::errors,
              "****  process %d (run directory %s): file %s cannot be read: it is a directory "
              "**** \n",
              process_rank, run_directory.c_str(), name.c_str());
  }
  const bool writing = runMode[0] != 'r' || runMode.find('+') != std::string::npos;
  int openError = 0;
  if (writing) {
    refuse_writing_over_input(fullPath, name);
    const int descriptor = ::open(fullPath.c_str(), write_flags(runMode), 0666);
    if (descriptor < 0) {
      openError = errno;
    } else {
      sink.reset(new Sink());
      sink->descriptor = descriptor;
      sink->error = &writeError;
      cookie_io_functions_t io{};
      io.read = Sink::Read;
      io.write = Sink::Write;
      io.seek = Sink::Seek;
      io.close = Sink::Close;
      std::string cookieMode = runMode;
      cookieMode.erase(std::remove(cookieMode.begin(), cookieMode.end(), 'b'), cookieMode.end());
      stream = fopencookie(sink.get(), cookieMode.c_str(), io);
      if (!stream) {
        openError = errno;
        ::close(descriptor);
        sink.reset();
      }
    }
  } else {
    stream = std::fopen(fullPath.c_str(), runMode.c_str());
    if (!stream) openError = errno;
  }
  if (!stream) {
    stop_runf(1, StopLog::errors,
              "****  process %d (run directory %s): file %s cannot be opened: %s **** \n",
              process_rank, run_directory.c_str(), name.c_str(), std::strerror(openError));
  }
  state = (mode[0] == 'r') ? 1 : 2;
  return stream;
}

int VX_File::Close() {
  const int result = CloseStream();
  if (!in_background_write()) StopOnRefusedWrite();
  return result;
}

int VX_File::CloseStream() {
  if (state == 0) return 0;
  const int result = std::fclose(stream);
  stream = nullptr;
  state = 0;
  sink.reset();
  return result;
}

void VX_File::CheckWrites() {
  if (sink) FlushStreams();
  StopOnRefusedWrite();
}

void VX_File::FlushStreams() {
  if (stream) std::fflush(stream);
}

void VX_File::StopOnRefusedWrite() {
  const int error = writeError.load();
  if (error != 0) stop_on_refused_write(name, error);
}

int VX_File::Descriptor() const {
  if (sink) return sink->descriptor;
  return stream ? fileno(stream) : -1;
}

FILE* VX_TextFile::Open(const char* mode) {
  FILE* opened = VX_File::Open(mode);
  cardCount = 0;
  cardLineStart = -1;
  cardTitle = nullptr;
  keptCards.clear();
  return opened;
}

std::string VX_TextFile::OpenMode(const char* mode) const { return mode; }

// The state of a hashing stream (glibc's fopencookie): the bytes that leave its buffer
// are hashed and go on to the file's own stream.
struct VX_BinaryFile::WriteHash {
  FILE* file = nullptr;
  int64_t start = 0;  // the file's position when the hashing began
  VX_FrameHash hash;
  int64_t bytes = 0;
  int error = 0;

  static ssize_t Write(void* cookie, const char* data, size_t n) {
    auto* state = static_cast<WriteHash*>(cookie);
    const size_t written = std::fwrite(data, 1, n, state->file);
    if (written < n && state->error == 0) state->error = errno != 0 ? errno : EIO;
    state->hash.Add(data, written);
    state->bytes += static_cast<int64_t>(written);
    return static_cast<ssize_t>(written);
  }

  // Tells the position (what ftello asks) and refuses every move: the hash follows the
  // bytes in the order they are written.
  static int Seek(void* cookie, off64_t* offset, int whence) {
    const auto* state = static_cast<const WriteHash*>(cookie);
    const int64_t here = state->start + state->bytes;
    if (!(whence == SEEK_CUR && *offset == 0) && !(whence == SEEK_SET && *offset == here)) {
      return -1;
    }
    *offset = here;
    return 0;
  }
};

void VX_BinaryFile::DeleteWriteHash::operator()(WriteHash* state) const { delete state; }

namespace {

// The hashing stream's buffer: large writes pass it by, small ones are hashed a buffer
// at a time while it is still in the cache.
constexpr size_t hashed_write_buffer = size_t{1} << 17;
// The hashing read stream's buffer, and the pieces in which reads that pass it by are
// read and hashed, so that each is hashed while it is still in the cache. A power of
// two: the stream aligns the moves it makes to multiples of its buffer.
constexpr size_t hashed_read_buffer = size_t{1} << 17;

}  // namespace

// The state of a hashing read stream (glibc's fopencookie): it reads the file through
// the descriptor at its own position and hashes each byte the first time it is read,
// in the order of the file. Its buffer is the stream's, so the bytes of the last read
// into it stay there as they were hashed: when the stream moves back within its buffer
// (a reader's move forward by fewer bytes than the buffer still holds), they are served
// from there rather than read from the file again, which may have changed meanwhile.
struct VX_BinaryFile::ReadHash {
  int descriptor = -1;
  int64_t start = 0;     // where the hashing began
  int64_t end = 0;       // the end of the data: nothing from here on is read
  int64_t position = 0;  // where the stream reads next
  int64_t hashed = 0;    // the bytes from start up to here are hashed
  VX_FrameHash hash;
  int error = 0;
  bool movedBack = false;  // a move back beyond the bytes held was refused
  std::vector<unsigned char> buffer = std::vector<unsigned char>(hashed_read_buffer);
  int64_t heldStart = 0;  // buffer holds the file's bytes from heldStart to heldEnd
  int64_t heldEnd = 0;

  // Up to n bytes at offset into target, hashed when they are the next to hash; the
  // count read, short at the file's end (a file cut meanwhile), -1 on a failed read.
  ssize_t ReadAt(int64_t offset, unsigned char* target, size_t n) {
    for (;;) {
      const ssize_t got = pread(descriptor, target, n, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        if (error == 0) error = errno != 0 ? errno : EIO;
        return -1;
      }
      if (offset == hashed) {
        hash.Add(target, static_cast<size_t>(got));
        hashed += got;
      }
      return got;
    }
  }

  // Hashes the bytes up to limit that were not read (passed over), through the buffer;
  // false when the file ends before limit or a read fails.
  bool HashUpTo(int64_t limit) {
    heldStart = heldEnd = 0;
    while (hashed < limit) {
      const size_t part = static_cast<size_t>(
          std::min<int64_t>(limit - hashed, static_cast<int64_t>(buffer.size())));
      if (ReadAt(hashed, buffer.data(), part) <= 0) return false;
    }
    return true;
  }

  ssize_t Serve(unsigned char* target, size_t n) {
    const int64_t from = position;
    size_t done = 0;
    if (position < hashed) {
      if (position < heldStart || position >= heldEnd) {
        movedBack = true;
        errno = ESPIPE;
        return -1;
      }
      done = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), heldEnd - position));
      std::memmove(target, buffer.data() + (position - heldStart), done);
      position += static_cast<int64_t>(done);
    }
    if (position > hashed && !HashUpTo(std::min(position, end))) return 0;
    while (done < n && position >= hashed && position < end) {
      const size_t part = static_cast<size_t>(std::min<int64_t>(
          {static_cast<int64_t>(n - done), end - position, int64_t{hashed_read_buffer}}));
      const ssize_t got = ReadAt(position, target + done, part);
      if (got < 0) {
        if (done == 0) return -1;
        break;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
      position += got;
    }
    if (target == buffer.data()) {
      heldStart = from;
      heldEnd = from + static_cast<int64_t>(done);
    }
    return static_cast<ssize_t>(done);
  }

  static ssize_t Read(void* cookie, char* data, size_t n) {
    return static_cast<ReadHash*>(cookie)->Serve(reinterpret_cast<unsigned char*>(data), n);
  }

  // Tells the position, moves forward anywhere and back to the bytes held; the end is
  // that of the data, or the file's when it was cut meanwhile.
  static int Seek(void* cookie, off64_t* offset, int whence) {
    auto* state = static_cast<ReadHash*>(cookie);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = state->position;
    if (whence == SEEK_END) base = state->DataEnd();
    const int64_t target = base + static_cast<int64_t>(*offset);
    if (target < 0 || base < 0) {
      errno = EINVAL;
      return -1;
    }
    if (target != state->position && target < state->hashed &&
        (target < state->heldStart || target >= state->heldEnd)) {
      state->movedBack = true;
      errno = ESPIPE;
      return -1;
    }
    state->position = target;
    *offset = target;
    return 0;
  }

  // The end of the data, or of the file when it ends before; -1 when unknown.
  int64_t DataEnd() const {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return -1;
    return std::min<int64_t>(end, status.st_size);
  }
};

void VX_BinaryFile::DeleteReadHash::operator()(ReadHash* state) const { delete state; }

VX_BinaryFile::~VX_BinaryFile() { CloseStream(); }

FILE* VX_BinaryFile::Open(const char* mode) {
  VX_CHECK(!writeHash);
  if (readHash) TakeOffLayer();
  payloadEnd = -1;
  return VX_File::Open(mode);
}

int VX_BinaryFile::CloseStream() {
  const int layer = own ? TakeOffLayer() : 0;
  const int closed = VX_File::CloseStream();
  return layer != 0 ? layer : closed;
}

void VX_BinaryFile::FlushStreams() {
  VX_File::FlushStreams();
  if (own) std::fflush(own);
}

void VX_BinaryFile::PutOver(FILE* layer) {
  VX_CHECK(layer != nullptr && own == nullptr);
  own = stream;
  stream = layer;
}

int VX_BinaryFile::TakeOffLayer() {
  const int result = std::fclose(stream);
  stream = own;
  own = nullptr;
  writeHash.reset();
  readHash.reset();
  return result;
}

void VX_BinaryFile::BeginHashedWrites() {
  VX_CHECK(state == 2 && own == nullptr);
  writeHash.reset(new WriteHash());
  writeHash->file = stream;
  writeHash->start = ftello(stream);
  cookie_io_functions_t io{};
  io.write = WriteHash::Write;
  io.seek = WriteHash::Seek;
  FILE* layer = fopencookie(writeHash.get(), "w", io);
  VX_CHECK(layer != nullptr && std::setvbuf(layer, nullptr, _IOFBF, hashed_write_buffer) == 0);
  PutOver(layer);
}

VX_BinaryFile::HashedBytes VX_BinaryFile::EndHashedWrites() {
  VX_CHECK(writeHash != nullptr && own != nullptr);
  const bool flushed = std::fflush(stream) == 0;
  HashedBytes result;
  result.hash = writeHash->hash.Value();
  result.bytes = writeHash->bytes;
  result.error = writeHash->error;
  if (!flushed && result.error == 0) result.error = EIO;
  TakeOffLayer();
  return result;
}

void VX_BinaryFile::BeginHashedReads() {
  VX_CHECK(state == 1 && own == nullptr && fileno(stream) >= 0);
  const int64_t start = ftello(stream);
  VX_CHECK(start >= 0 && payloadEnd >= start);
  readHash.reset(new ReadHash());
  readHash->descriptor = fileno(stream);
  readHash->start = readHash->position = readHash->hashed = start;
  readHash->end = payloadEnd;
  cookie_io_functions_t io{};
  io.read = ReadHash::Read;
  io.seek = ReadHash::Seek;
  FILE* layer = fopencookie(readHash.get(), "r", io);
  VX_CHECK(layer != nullptr && std::setvbuf(layer, reinterpret_cast<char*>(readHash->buffer.data()),
                                            _IOFBF, readHash->buffer.size()) == 0);
  PutOver(layer);
}

VX_BinaryFile::HashedBytes VX_BinaryFile::EndHashedReads() {
  VX_CHECK(readHash != nullptr && own != nullptr);
  const off_t here = ftello(stream);
  ReadHash& read = *readHash;
  VX_CHECK_MSG(!read.movedBack, "the readers of a hashed read move back no further than the "
                                "bytes held");
  read.HashUpTo(read.end);
  HashedBytes result;
  result.hash = read.hash.Value();
  result.bytes = read.hashed - read.start;
  result.error = read.error;
  TakeOffLayer();
  VX_CHECK(here >= 0 && fseeko(stream, here, SEEK_SET) == 0);
  return result;
}

std::string VX_BinaryFile::OpenMode(const char* mode) const {
  std::string result;
  if (mode[0] == '\0') return "b";
  result += mode[0];
  result += 'b';
  if (mode[1] != '\0') result += mode[1];
  return result;
}

void VX_BinaryFile::WriteInt(int32_t v) { std::fwrite(&v, sizeof v, 1, stream); }

void VX_BinaryFile::WriteDouble(double x) { std::fwrite(&x, sizeof x, 1, stream); }

void VX_BinaryFile::WriteValues(const void* data, size_t size, size_t count) {
  if (count == 0) return;
  if (!writeBehind) {
    std::fwrite(data, size, count, stream);
    return;
  }
  const char* bytes = static_cast<const char*>(data);
  size_t left = size * count;
  while (left > 0) {
    const size_t part = std::min(left, write_behind_chunk);
    if (std::fwrite(bytes, 1, part, stream) != part || std::fflush(stream) != 0) return;
    if (own && std::fflush(own) != 0) return;
    bytes += part;
    left -= part;
    // Over the whole file: pages still being written out stay, and go at a later call.
    static_cast<void>(posix_fadvise(Descriptor(), 0, 0, POSIX_FADV_DONTNEED));
  }
}

int32_t VX_BinaryFile::ReadInt() {
  int32_t v = 0;
  if (std::fread(&v, sizeof v, 1, stream) != 1) v = 0;
  return v;
}

void VX_BinaryFile::ReadInts(int n, int32_t* values) {
  if (n > 0) static_cast<void>(std::fread(values, sizeof(int32_t), static_cast<size_t>(n), stream));
}

void VX_BinaryFile::ReadDoubles(int n, double* values) {
  if (n > 0) static_cast<void>(std::fread(values, sizeof(double), static_cast<size_t>(n), stream));
}

void VX_BinaryFile::WriteIndexedDoubles(int32_t a, int32_t n, const double* values) {
  WriteInt(a);
  WriteInt(n);
  if (n > 0) std::fwrite(values, sizeof(double), static_cast<size_t>(n), stream);
}

int64_t VX_BinaryFile::BytesLeft() const {
  if (!stream) return -1;
  const off_t here = ftello(stream);
  if (here < 0) return -1;
  off_t end = -1;
  if (readHash) {
    // Not by moving to the end and back: the way back would read bytes again.
    end = static_cast<off_t>(readHash->DataEnd());
    if (end < 0) return -1;
  } else {
    if (fseeko(stream, 0, SEEK_END) != 0) return -1;
    end = ftello(stream);
    if (fseeko(stream, here, SEEK_SET) != 0 || end < here) return -1;
  }
  if (payloadEnd >= 0 && payloadEnd < end) end = static_cast<off_t>(payloadEnd);
  if (end < here) return 0;
  return static_cast<int64_t>(end - here);
}

bool VX_BinaryFile::AtDataEnd() const {
  if (!stream) return false;
  const off_t here = ftello(stream);
  if (payloadEnd >= 0) return here == static_cast<off_t>(payloadEnd);
  return BytesLeft() <= 0;
}
