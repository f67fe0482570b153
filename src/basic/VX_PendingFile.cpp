#include "basic/VX_PendingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_RunFilePath.h"

namespace {
// The paths of the files written now and not yet in place, for the stop path.
std::vector<std::string>& pending_paths() {
  static std::vector<std::string> paths;
  return paths;
}

void forget(const std::string& path) {
  std::vector<std::string>& paths = pending_paths();
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}
}  // namespace

VX_PendingFile::VX_PendingFile(std::string target_)
    : target(std::move(target_)), path(target + suffix) {
  // The target is given up for the new file: it must not be the card input.
  const bool inRunDirectory = target.compare(0, run_directory.size(), run_directory) == 0;
  refuse_writing_over_input(target, inRunDirectory ? target.substr(run_directory.size()) : target);
  pending_paths().push_back(path);
}

VX_PendingFile::~VX_PendingFile() {
  if (!pending) return;
  forget(path);
  std::remove(path.c_str());
}

void VX_PendingFile::PutInPlace() {
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    stop_runf(1, StopLog::errors_and_check,
              "**** File %s cannot be put in the place of %s: %s. Job stops. ****\n", path.c_str(),
              target.c_str(), std::strerror(error));
  }
  pending = false;
  forget(path);
}

void remove_pending_files() {
  for (const std::string& path : pending_paths()) std::remove(path.c_str());
  pending_paths().clear();
}
