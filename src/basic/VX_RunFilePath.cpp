/*
 * Resolves run file names and compares files by identity rather than by path. One static record
 * carries the input's device and inode from keep_input_identity to later refuse_writing_over_input
 * calls, until forget_input_identity resets it. The input's path is built from run_directory,
 * which must therefore be set before the record is taken.
 */
#include "basic/VX_RunFilePath.h"

#include <sys/stat.h>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"

namespace {

struct InputIdentity {
  bool kept = false;
  dev_t device = 0;
  ino_t inode = 0;
};

InputIdentity& input_identity() {
  static InputIdentity identity;
  return identity;
}

}  // namespace

std::string run_file_path(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return run_directory + name;
}

std::string input_overwrite_text(const std::string& input, const std::string& written) {
  return "the input file " + input + " is the file " + written +
         " that the run writes, which would overwrite the input: give the input another name";
}

void keep_input_identity() {
  InputIdentity& identity = input_identity();
  struct stat status {};
  // A stat that fails leaves kept false, and the guard then lets every path through.
  identity.kept = ::stat(run_file_path(input_file_name()).c_str(), &status) == 0;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
}

void forget_input_identity() { input_identity() = InputIdentity(); }

void refuse_writing_over_input(const std::string& path, const std::string& shown) {
  const InputIdentity& identity = input_identity();
  if (!identity.kept) return;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return;
  // One differing number is enough to mean another file, since inodes are unique only within a
  // device.
  if (status.st_dev != identity.device || status.st_ino != identity.inode) return;
  stop_runf(1, StopLog::errors_and_check, "****  process %d (run directory %s): %s **** \n",
            process_rank, run_directory.c_str(),
            input_overwrite_text(input_file_name(), shown).c_str());
}
