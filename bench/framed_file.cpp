// Writing and reading a framed work file of "mesh_data"'s size at 10^6 elements: a
// payload of about 100 MB written as the mesh writers write it (a count, then records
// in slices of 4096, straight to the file's stream), framed, closed, then checked and
// read back. The same payload without the frame is the floor: the frame's cost is the
// difference. Prints the best of three rounds of each, in seconds and MB/s (wall clock;
// the disk's own pace shows in the writes, so compare figures of one machine and load).
//
// Usage: framed_file [megabytes, default 100]

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_FramedFile.h"

namespace {

constexpr size_t record_bytes = 104;
constexpr size_t slice_records = 4096;

// The payload: sections of a count and its records, with a few single values between.
void write_payload(VX_BinaryFile& file, const std::vector<unsigned char>& slice, int sections,
                   int slicesPerSection) {
  FILE* stream = file.Stream();
  for (int s = 0; s < sections; ++s) {
    file.WriteInt(static_cast<int32_t>(slicesPerSection * slice_records));
    for (int k = 0; k < slicesPerSection; ++k) std::fwrite(slice.data(), 1, slice.size(), stream);
    const int32_t range[3] = {1, s, 7};
    std::fwrite(range, sizeof range, 1, stream);
  }
}

// Reads the payload back; false when it is not what was written.
bool read_payload(VX_BinaryFile& file, std::vector<unsigned char>& slice, int sections,
                  int slicesPerSection) {
  FILE* stream = file.Stream();
  for (int s = 0; s < sections; ++s) {
    if (file.ReadInt() != static_cast<int32_t>(slicesPerSection * slice_records)) return false;
    for (int k = 0; k < slicesPerSection; ++k) {
      if (std::fread(slice.data(), 1, slice.size(), stream) != slice.size()) return false;
    }
    int32_t range[3];
    if (std::fread(range, sizeof range, 1, stream) != 1 || range[1] != s) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : 100;
  if (megabytes < 1 || megabytes > 100000) {
    std::fprintf(stderr, "usage: framed_file [megabytes 1 to 100000]\n");
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vxbench-framed-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  run_directory = pattern + "/";

  std::vector<unsigned char> slice(record_bytes * slice_records);
  for (size_t k = 0; k < slice.size(); ++k) slice[k] = static_cast<unsigned char>(k * 131 + 7);
  const int slicesPerSection = 16;
  const int sections = std::max(
      1,
      static_cast<int>(megabytes * 1e6 / (static_cast<double>(slice.size()) * slicesPerSection)));
  const double payload =
      1e-6 * sections * (slicesPerSection * static_cast<double>(slice.size()) + 16);

  const VX_FrameOwner owner{0, 1};
  VX_BinaryFile file("framed");
  bool ok = true;
  // Each write makes the file anew after the former one went to the disk, as a run
  // writes its work file once; each read follows its write, as the run's does.
  const auto fresh = [&] {
    std::filesystem::remove(pattern + "/framed");
    sync();
  };
  double plainWrite = 1e30, plainRead = 1e30, framedWrite = 1e30, framedRead = 1e30;
  const auto keep = [](double& best, double seconds) { best = std::min(best, seconds); };
  for (int round = 0; round < 3; ++round) {
    fresh();
    keep(plainWrite, vxbench::seconds([&] {
           file.Open("w");
           write_payload(file, slice, sections, slicesPerSection);
           ok = file.Close() == 0 && ok;
         }));
    keep(plainRead, vxbench::seconds([&] {
           file.Open("r");
           ok = read_payload(file, slice, sections, slicesPerSection) && ok;
           file.Close();
         }));
    fresh();
    keep(framedWrite, vxbench::seconds([&] {
           file.Open("w+");
           begin_frame(file, mesh_data_frame, owner);
           write_payload(file, slice, sections, slicesPerSection);
           end_frame(file);
           ok = file.Close() == 0 && ok;
         }));
    keep(framedRead, vxbench::seconds([&] {
           open_framed_for_reading(file, mesh_data_frame, owner, mesh_data_remedy);
           ok = read_payload(file, slice, sections, slicesPerSection) && file.AtDataEnd() && ok;
           file.Close();
         }));
  }

  std::printf("framed work file, payload %.1f MB (best of 3, wall clock)\n", payload);
  std::printf("  %-22s %8s %10s\n", "", "seconds", "MB/s");
  const struct {
    const char* title;
    double seconds;
  } rows[] = {{"write, no frame", plainWrite},
              {"write, framed", framedWrite},
              {"read, no frame", plainRead},
              {"check and read, framed", framedRead}};
  for (const auto& row : rows)
    std::printf("  %-22s %8.3f %10.1f\n", row.title, row.seconds, payload / row.seconds);
  std::printf("  frame's cost: write %+.3f s, read %+.3f s\n", framedWrite - plainWrite,
              framedRead - plainRead);
  std::filesystem::remove_all(pattern);
  if (!ok) std::fprintf(stderr, "framed_file: the payload did not read back as written\n");
  return ok ? 0 : 1;
}
