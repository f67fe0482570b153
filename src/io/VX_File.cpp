#include "io/VX_File.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"

bool is_directory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string input_problem(const std::string& name) {
  const std::string path = run_directory + name;
  if (is_directory(path)) return "file " + name + " cannot be read: it is a directory";
  FILE* stream = std::fopen(path.c_str(), "r");
  if (!stream) return "file " + name + " cannot be opened";
  std::fclose(stream);
  return std::string();
}

VX_File::VX_File(const char* name) : name(name) {}

VX_File::~VX_File() { Close(); }

FILE* VX_File::Open(const char* mode) {
  if (state != 0) {
    std::rewind(stream);
    return stream;
  }
  const std::string runMode = OpenMode(mode);
  fullPath = run_directory + name;
  // Every process reads and writes its files in its own run directory: the message says
  // whose directory lacks the file.
  if (mode[0] == 'r' && is_directory(fullPath)) {
    stop_runf(1, StopLog::errors,
              "****  process %d (run directory %s): file %s cannot be read: it is a directory "
              "**** \n",
              process_rank, run_directory.c_str(), name.c_str());
  }
  stream = std::fopen(fullPath.c_str(), runMode.c_str());
  if (!stream) {
    stop_runf(1, StopLog::errors,
              "****  process %d (run directory %s): file %s cannot be opened **** \n", process_rank,
              run_directory.c_str(), name.c_str());
  }
  state = (mode[0] == 'r') ? 1 : 2;
  return stream;
}

int VX_File::Close() {
  if (state == 0) return 0;
  const int result = std::fclose(stream);
  stream = nullptr;
  state = 0;
  return result;
}

FILE* VX_TextFile::Open(const char* mode) {
  FILE* opened = VX_File::Open(mode);
  cardCount = 0;
  cardLineStart = -1;
  cardTitle = nullptr;
  return opened;
}

std::string VX_TextFile::OpenMode(const char* mode) const { return mode; }

FILE* VX_BinaryFile::Open(const char* mode) {
  payloadEnd = -1;
  return VX_File::Open(mode);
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
    bytes += part;
    left -= part;
    // Over the whole file: pages still being written out stay, and go at a later call.
    static_cast<void>(posix_fadvise(fileno(stream), 0, 0, POSIX_FADV_DONTNEED));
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
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(stream);
  if (fseeko(stream, here, SEEK_SET) != 0 || end < here) return -1;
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
