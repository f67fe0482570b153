/*
 * Moves single potential records between memory and a binary work file one field at a time, so the
 * file layout does not depend on how VARIABLE lies in memory. Reading and skipping share one check
 * of the count, made before memory is sized or the file position moved. A count that fails it ends
 * the job through stop_short_potential_record, which does not return.
 */
#include "potential/VX_PotentialRecordFile.h"

#include <cstdint>
#include <cstdio>

#include "basic/VX_Error.h"
#include "io/VX_File.h"

namespace {

// The file's position, for naming a record in a message.
long long position_of(VX_BinaryFile& file) {
  FILE* stream = file.Stream();
  return stream ? static_cast<long long>(ftello(stream)) : -1;
}

// Reads a record's count; a file that ends before it, or a count the rest of the file
// cannot hold, stops the job.
int32_t read_record_count(VX_BinaryFile& file, long long at) {
  int32_t count = 0;
  FILE* stream = file.Stream();
  if (!stream || std::fread(&count, sizeof count, 1, stream) != 1)
    stop_short_potential_record(file, at);
  const int64_t left = file.BytesLeft();
  // Each variable takes 16 bytes, so a count of 3 needs 48 more. The product is formed in 64 bits
  // to keep a huge count from overflowing; a negative BytesLeft switches the size comparison off.
  if (count < 0 || (left >= 0 && int64_t{count} * 16 > left)) stop_short_potential_record(file, at);
  return count;
}

}  // namespace

void stop_short_potential_record(VX_BinaryFile& file, long long at) {
  stop_runf(1, StopLog::errors_and_check,
            "**** File %s ends inside the potential record at byte %lld. Job stops. ****\n",
            file.Name().c_str(), at);
}

void write_potential_variables(VX_BinaryFile& file, const VX_PotentialRef& potential) {
  int count = 0;
  const VARIABLE* v = potential.Variables(count);
  file.WriteInt(count);
  for (int i = 0; i < count; ++i) {
    file.WriteInt(v[i].name);
    file.WriteInt(v[i].position);
    file.WriteDouble(v[i].coefficient);
  }
}

int read_potential_variables(VX_BinaryFile& file, std::vector<VARIABLE>& variables) {
  // Taken before the count is read, so that a message names the start of the record.
  const long long at = position_of(file);
  const int32_t count = read_record_count(file, at);
  variables.resize(static_cast<size_t>(count));
  FILE* stream = file.Stream();
  for (VARIABLE& v : variables) {
    if (std::fread(&v.name, sizeof v.name, 1, stream) != 1 ||
        std::fread(&v.position, sizeof v.position, 1, stream) != 1 ||
        std::fread(&v.coefficient, sizeof v.coefficient, 1, stream) != 1) {
      stop_short_potential_record(file, at);
    }
  }
  return count == 0 ? -1 : count;
}

int skip_potential_variables(VX_BinaryFile& file) {
  const int32_t count = read_record_count(file, position_of(file));
  return fseeko(file.Stream(), static_cast<off_t>(count) * 16, SEEK_CUR);
}
