#pragma once

#include <string>

// A file written under a name of its own beside the file that it is to become (the
// target's path followed by ".partial") and put in the target's place only once it is
// whole. A run that stops while the file is written leaves the target as it was, and
// nothing of the new file behind: the stop path removes every pending file
// (remove_pending_files), and so does the destructor of one that was not put in place
// (a stop that leaves by an exception, in the unit tests).
class VX_PendingFile {
 public:
  // target: the path of the file to make, absolute or relative to the current directory.
  explicit VX_PendingFile(std::string target);
  ~VX_PendingFile();
  VX_PendingFile(const VX_PendingFile&) = delete;
  VX_PendingFile& operator=(const VX_PendingFile&) = delete;

  // What the pending file's name adds to the target's.
  static constexpr const char* suffix = ".partial";
  // The path to write: the target's followed by the suffix.
  const std::string& Path() const { return path; }
  // Renames the written file to the target, which it replaces. A rename that the system
  // refuses stops the job naming both files and the reason.
  void PutInPlace();

 private:
  std::string target;
  std::string path;
  bool pending = true;
};

// Removes the file of every VX_PendingFile that is not yet in place; the stop path calls
// it before the process ends.
void remove_pending_files();
