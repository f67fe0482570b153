#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "io/VX_File.h"

// The run-file table: one global slot per run file, named after the file. Slots are
// created by open_run_files (null before) and each file is opened by the code that
// uses it, so a slot that is never opened leaves no file on disk.
extern VX_TextFile* ffile_input;  // the card input file (input_file_name())
extern VX_TextFile* ffile_check;
extern VX_TextFile* ffile_2D_to_3D;
extern VX_BinaryFile* ffile_mesh_data;
extern VX_BinaryFile* ffile_system_matrices;
extern VX_BinaryFile* ffile_system_t_matrix;
// The element matrices of the infinite elements, written and read back by one process.
extern VX_BinaryFile* ffile_h_matrix;
extern VX_BinaryFile* ffile_solutions;
extern VX_TextFile* ffile_print_out;  // "output"
extern VX_TextFile* ffile_post_geom;
extern VX_TextFile* ffile_current;
extern VX_TextFile* ffile_magnetic;
extern VX_TextFile* ffile_magnetization;
extern VX_TextFile* ffile_force_J_B;
extern VX_TextFile* ffile_force;
extern VX_BinaryFile* ffile_potentials;
extern VX_BinaryFile* ffile_load_vector;
extern VX_TextFile* ffile_history;
extern VX_TextFile* ffile_disp;
extern VX_TextFile* ffile_elem;
extern VX_TextFile* ffile_surface_current;
extern VX_TextFile* ffile_heat;
extern VX_TextFile* ffile_flux;
extern VX_TextFile* ffile_iron_loss;
extern VX_TextFile* ffile_electric;
extern VX_TextFile* ffile_motion;
extern VX_TextFile* ffile_PSIMout;
// Filled by the code that writes them.
extern VX_TextFile* ffile_post;  // "post.mvo"
extern VX_TextFile* ffile_coil_force;  // "COIL_force"
extern VX_TextFile* ffile_boundary_surface;
extern VX_TextFile* ffile_t_r_interface;

// Start and end time texts: 24-character date and a line end.
extern char start_time_text[26];
extern char end_time_text[26];

// The release record printed by the banner.
struct ProgramRelease {
  const char* shortName;  // "VORIX"
  const char* release;    // "4.2"
  int revision;           // 2
  const char* precision;  // "DOUBLE"
  const char* buildDate;  // "June 12, 2014"
};
extern ProgramRelease program_release;

// Creates "stderr" in the run directory as stderr_stream; false when it cannot be
// created (check_start_up then reports it).
bool open_stderr_file();

// What the start-up check gathers on process 0 (empty on the others): per process in
// rank order, its run directory and the checksum of its input file.
struct StartUpState {
  std::vector<std::string> directories;
  std::vector<uint64_t> inputChecksums;
};

// A directory as the file system knows it: two paths name one directory exactly when
// their device and inode numbers agree. Fixed-width, as it travels between processes.
struct DirectoryIdentity {
  uint64_t device;
  uint64_t inode;
};
static_assert(sizeof(DirectoryIdentity) == 16, "two 64-bit numbers");
// The identity of the directory at path; {0, 0} when it is not a readable directory.
DirectoryIdentity directory_identity(const std::string& path);
// The lowest-ranked process before `process` whose identity equals that of `process`
// (identities in rank order), or -1 (always -1 for an unknown identity {0, 0}).
int process_sharing_directory(const std::vector<DirectoryIdentity>& identities, int process);

// Why the input file (run_file_path(inputName): an absolute name as given, any other in
// the run directory) cannot serve when the run writes it: "" when it is none of the
// files that every run writes in the run directory, by their fixed names (compared by
// device and inode, so a link under another name, "./", ".." and an absolute path are
// found), else input_overwrite_text. The files that a run writes in some configurations
// only are refused when the run comes to write them (refuse_writing_over_input).
std::string input_written_by_run(const std::string& inputName);
// The same for the files of `written`, names in the run directory: "" when the input is
// none of them, else input_overwrite_text naming the first it is.
std::string input_written_as(const std::string& inputName, const std::vector<std::string>& written);
// Collective, once the cards tell which files this run writes in its configuration only:
// when the input file of any process is one of the files of `written` of that process,
// every process stops together (exit code 1) before any of them is written, with one line
// "****  process K (run directory DIR): input_overwrite_text **** " per such process in
// standard error (once), "stderr" and "check".
void refuse_input_written_as(const std::vector<std::string>& written);
// Collective start-up check, run once run_directory is set: processes whose run
// directories are one directory (compared by device and inode, so a link to another
// process's directory is found) fail, the later ones naming the earlier's process and
// directory, and create no "stderr" of their own; so do processes whose input file is
// one that the run writes (input_written_by_run); every other process creates
// "stderr" in its run directory (without stopping when it cannot) and checks that its
// input file can be read. Process 0 gathers the results; when any process failed it
// writes start_up_report to standard error and its "stderr" (when that exists), and
// every process then ends with exit code 1. Otherwise records the input's identity
// (keep_input_identity) and returns the gathered state.
StartUpState check_start_up(const std::string& inputName);
// The report of the failing processes: problems[k] is "" for a process that passed.
// One line "****  process K (run directory DIR): PROBLEM **** \n" per failing process.
std::string start_up_report(const std::vector<std::string>& problems,
                            const std::vector<std::string>& directories);
// The FNV-1a 64-bit checksum of the bytes of the file at path (that of no bytes when
// it cannot be read).
uint64_t file_checksum(const std::string& path);
// The warning about processes whose input checksum differs from process 0's: one line
// "**** Warning: the input file NAME of process K (run directory DIR) differs from
// that of process 0 ****\n" per such process; "" when all agree.
std::string differing_input_warning(const StartUpState& state, const std::string& inputName);
// Creates the run-file table, opens "output" and "check" and writes the banner.
void open_run_files();
// Waits for pending background writes, then closes the input and "check" files
// (those that are open): the stop path's close_input_and_check_files, which the run
// object installs for its life.
void close_input_and_check();
// On the main thread: stops the job on a write that a text run file (the results,
// "output", "check") or the allocation trace refused so far, naming the file and the
// reason; what their streams hold is written out first.
void check_run_file_writes();
// Waits for pending background writes, writes the end-of-run report to "output",
// closes and releases the run files and the allocation trace. A write that any of them
// refused, also one of the text written out at the close, stops the job naming the
// file and the reason (VX_File::Close).
void close_run_files();
// Writes the current local date, "Www Mmm dd hh:mm:ss yyyy\n", into the buffer.
void date_text(char buffer[26]);
// Writes the date of time in the same layout; the day of the month is padded with a
// blank, as the standard date text has it ("Fri Dec  4 09:05:03 2026\n").
void format_date(const std::tm& time, char buffer[26]);
void write_banner(FILE* stream, const char* startTime);
