#pragma once

#include <string>

// Where a run file lies, and the guard that keeps the run's writes off the card input.

// The path of a run file by its name: a name that begins with "/" as given, any other
// relative to the run directory (run_directory + name).
std::string run_file_path(const std::string& name);

// The reason a card input cannot serve when the run writes the file WRITTEN over it:
// "the input file INPUT is the file WRITTEN that the run writes, which would overwrite
// the input: give the input another name".
std::string input_overwrite_text(const std::string& input, const std::string& written);

// Records which file the card input is (its device and inode), so that no later write
// of the run goes over it; called once the start-up check has passed. Before the call
// (and in unit tests that do not make it) the guard below does nothing.
void keep_input_identity();
// Forgets the recorded input (the run files are closed).
void forget_input_identity();
// Stops the job with code 1 when path, a file about to be opened for writing or to be
// put in another file's place, is the recorded card input (compared by device and
// inode, so a link, "./" or ".." on the way and an absolute path are all found), with
// "****  process P (run directory DIR): " input_overwrite_text " **** " in "stderr" and
// "check"; shown is the file's name in the message. Nothing happens for a path that
// does not exist yet. Every file that a run writes in some configuration only (a mesh
// converted or swept from another file, a partition file) passes here before its first
// byte is written.
void refuse_writing_over_input(const std::string& path, const std::string& shown);
