/*
 * Takes a run's files from the start-up checks to the closing summary. check_start_up has the
 * processes exchange their directories, problems and input checksums, after which they go on
 * together or stop together. open_run_files fills the global file slots and opens "output" and
 * "check", check_run_file_writes looks for refused writes while the files are in use, and
 * close_run_files writes the summary and releases the files. check_start_up and
 * refuse_input_written_as are collective: every process has to call them, at the same point.
 */
#include "io/VX_RunFiles.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_ProcessDirectories.h"
#include "basic/VX_RunFilePath.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_BackgroundWrites.h"
#include "io/VX_FramedFile.h"

// The slots own their objects through raw pointers, and null means that there is no file. Whoever
// deletes a file has to put null in its slot (close_post_file returns null for this), or
// close_run_files would close and delete it a second time.
VX_TextFile* ffile_input = nullptr;
VX_TextFile* ffile_check = nullptr;
VX_TextFile* ffile_2D_to_3D = nullptr;
VX_BinaryFile* ffile_mesh_data = nullptr;
VX_BinaryFile* ffile_system_matrices = nullptr;
VX_BinaryFile* ffile_system_t_matrix = nullptr;
VX_BinaryFile* ffile_h_matrix = nullptr;
VX_BinaryFile* ffile_solutions = nullptr;
VX_TextFile* ffile_print_out = nullptr;
VX_TextFile* ffile_post_geom = nullptr;
VX_TextFile* ffile_current = nullptr;
VX_TextFile* ffile_magnetic = nullptr;
VX_TextFile* ffile_magnetization = nullptr;
VX_TextFile* ffile_force_J_B = nullptr;
VX_TextFile* ffile_force = nullptr;
VX_BinaryFile* ffile_potentials = nullptr;
VX_BinaryFile* ffile_load_vector = nullptr;
VX_TextFile* ffile_history = nullptr;
VX_TextFile* ffile_disp = nullptr;
VX_TextFile* ffile_elem = nullptr;
VX_TextFile* ffile_surface_current = nullptr;
VX_TextFile* ffile_heat = nullptr;
VX_TextFile* ffile_flux = nullptr;
VX_TextFile* ffile_iron_loss = nullptr;
VX_TextFile* ffile_electric = nullptr;
VX_TextFile* ffile_motion = nullptr;
VX_TextFile* ffile_PSIMout = nullptr;
VX_TextFile* ffile_post = nullptr;
VX_TextFile* ffile_coil_force = nullptr;
VX_TextFile* ffile_boundary_surface = nullptr;
VX_TextFile* ffile_t_r_interface = nullptr;

// Both texts hold what format_date writes: 24 characters, a newline and the terminating NUL, 26
// bytes in all.
char start_time_text[26] = "";
// Empty from open_run_files until close_run_files takes the time.
char end_time_text[26] = "";

ProgramRelease program_release = {"VORIX", "4.2", 2, "DOUBLE", "June 12, 2014"};

// Closes the two streams but keeps the objects and their slots, so the files can still be asked
// for afterwards. Either slot may be null, as when a stop comes before open_run_files.
void close_input_and_check() {
  // A stop leaves no work file half written.
  wait_for_background_writes();
  if (ffile_input) ffile_input->CloseStream();
  if (ffile_check) ffile_check->CloseStream();
  // check_stream is the stream that ffile_check opened, not one of its own, so it must not outlive
  // the close.
  check_stream = nullptr;
}

namespace {

// Closes the file (a write it refused stops the job) and releases it.
template <class File>
void release(File*& slot) {
  // A null slot passes through without effect, since deleting null does nothing. The slot is taken
  // by reference and set to null, so a second release of it is harmless.
  if (slot) slot->Close();
  delete slot;
  slot = nullptr;
}

// The text files of the run-file table. The binary ones may be in the hands of a
// background write while the run goes on.
std::vector<VX_TextFile*> text_run_files() {
  // The list is built anew at each call from the slots as they stand, so it may hold nulls, which
  // the caller has to skip.
  return {ffile_check,   ffile_print_out,       ffile_post_geom, ffile_current,  ffile_magnetic,
          ffile_magnetization, ffile_force_J_B, ffile_force,     ffile_history,  ffile_disp,
          ffile_elem,    ffile_surface_current, ffile_heat,      ffile_flux,     ffile_iron_loss,
          ffile_electric, ffile_post,           ffile_coil_force, ffile_boundary_surface,
          ffile_t_r_interface};
}

const char* const box_side = "    **                                                                                  ** \n";

const char* const block_letters[10] = {
    "    **           **      **      ******      ********      **********    **      **     ** \n",
    "    **          **      **      ******      ********      **********    **      **      ** \n",
    "    **         **      **    **      **    **      **        **          **  **         ** \n",
    "    **        **      **    **      **    **      **        **          **  **          ** \n",
    "    **       **      **    **      **    ********          **            **             ** \n",
    "    **      **      **    **      **    ********          **            **              ** \n",
    "    **       **  **      **      **    **    **          **          **  **             ** \n",
    "    **      **  **      **      **    **    **          **          **  **              ** \n",
    "    **       **          ******      **      **    **********    **      **             ** \n",
    "    **      **          ******      **      **    **********    **      **              ** \n",
};

// The line is 91 characters wide before its newline: 5 in front, 83 for seven names of 11
// characters with six blanks between them, and 3 at the end. The starred line of write_banner has
// the same width (4 + 86 + 1).
void write_title_line(FILE* stream) {
  std::fputs("    *", stream);
  for (int i = 0; i < 7; ++i) std::fputs(i == 0 ? "Vorix Field" : " Vorix Field", stream);
  std::fputs(" * \n", stream);
}

void write_repeated(FILE* stream, char c, int n) {
  for (int i = 0; i < n; ++i) std::fputc(c, stream);
}

// One star, 95 blanks and one star make 97 characters, the width of write_star_line; change the
// two together.
void write_box_blank_line(FILE* stream) {
  std::fputc('*', stream);
  write_repeated(stream, ' ', 95);
  std::fputs("*\n", stream);
}

void write_star_line(FILE* stream) {
  write_repeated(stream, '*', 97);
  std::fputc('\n', stream);
}

// The files that the run writes in its run directory, by their fixed names: those made
// before the cards are read, then the work and result files.
const char* const written_run_files[] = {
    "stderr", "alloc_out", "output", "check",
    "2D_to_3D", "mesh_data", "system_matrices", "system_t_matrix", "h_matrix", "solutions",
    "solution", "t_matrix", "boundary_surface",
    "post_geom", "current", "magnetic", "magnetization", "force_J_B", "force", "potentials",
    "load_vector", "history", "disp", "elem", "surface_current", "heat", "flux", "iron_loss",
    "electric", "motion", "PSIMout", "post.mvo", "post.hwascii", "COIL_force"};

}  // namespace

// Returns the text of the first clash between the input and a name in written, or an empty string
// when there is none. The names are appended to run_directory as they are, so that string has to
// end with its separator.
std::string input_written_as(const std::string& inputName,
                             const std::vector<std::string>& written) {
  struct stat input {};
  // An input that cannot be examined has no identity to compare, so it counts as no clash here.
  if (::stat(run_file_path(inputName).c_str(), &input) != 0) return std::string();
  for (const std::string& name : written) {
    struct stat file {};
    // Device and inode together identify a file, whatever path leads to it. An input that is a
    // symbolic or hard link to "output" is therefore found although the names differ. A written
    // file that does not exist yet fails the stat and is passed over.
    if (::stat((run_directory + name).c_str(), &file) == 0 && file.st_dev == input.st_dev &&
        file.st_ino == input.st_ino) {
      return input_overwrite_text(inputName, name);
    }
  }
  return std::string();
}

// Only the names in written_run_files are compared, so a new work or result file has to be added
// to that list to be covered by this check.
std::string input_written_by_run(const std::string& inputName) {
  return input_written_as(inputName, std::vector<std::string>(std::begin(written_run_files),
                                                              std::end(written_run_files)));
}

// For written files whose names are not in the fixed list. Each process examines its own input,
// process 0 joins the findings into one report, and the broadcast lets all of them take the same
// decision.
void refuse_input_written_as(const std::vector<std::string>& written) {
  const std::vector<std::string> problems =
      mpi_gather_strings(input_written_as(input_file_name(), written), 0);
  const std::vector<std::string> directories = mpi_gather_strings(run_directory, 0);
  // Only process 0 builds the report; the others start with an empty one, which the broadcast
  // replaces. An empty report means that no process found a clash.
  std::string report = process_rank == 0 ? start_up_report(problems, directories) : "";
  mpi_broadcast_string(report, 0);
  if (!report.empty()) stop_run_together(1, StopLog::errors_and_check, report);
}

bool open_stderr_file() {
  const std::string path = run_directory + "stderr";
  // Mode "w" empties a file that is already there, which is why check_start_up first makes sure
  // that "stderr" is neither the input nor in a directory shared with a lower-ranked process.
  stderr_stream = std::fopen(path.c_str(), "w");
  // Room for the stop messages taken now, where the file system can reserve it without
  // growing the file: a disk that fills later still takes the message of its stop.
  if (stderr_stream) {
    // The result is dropped on purpose: where the file system cannot reserve the 64 KiB, the file
    // is still usable.
    static_cast<void>(fallocate(fileno(stderr_stream), FALLOC_FL_KEEP_SIZE, 0, 65536));
  }
  return stderr_stream != nullptr;
}

// A process that finds a problem does not leave early: it keeps the problem as text and goes
// through every exchange below, because the others would wait for ever in a collective call that
// one process skipped. The state is returned only when no process has a problem.
StartUpState check_start_up(const std::string& inputName) {
  const DirectoryIdentity ownDirectory = directory_identity(run_directory);
  std::vector<DirectoryIdentity> identities(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&ownDirectory, sizeof ownDirectory, identities.data());
  // Every process holds all the identities, so each can tell by itself whether a lower rank has
  // its directory. Of several sharing one, the lowest rank sees no conflict and may create
  // "stderr".
  const int sharedWith = process_sharing_directory(identities, process_rank);

  // A process whose run directory is a lower-ranked process's does not create "stderr"
  // there, so the report of process 0 is not overwritten.
  std::string problem;
  // The order of these tests matters: the first two must pass before open_stderr_file empties
  // anything, and the input is examined last so that a fault in it can be written to the open
  // "stderr".
  if (sharedWith >= 0) {
    problem =
        "the run directory is the same directory as that of process " + std::to_string(sharedWith);
  } else if (const std::string written = input_written_by_run(inputName); !written.empty()) {
    // Nothing is opened for writing, "stderr" neither: it may be the input.
    problem = written;
  } else if (!open_stderr_file()) {
    problem = "file stderr cannot be created in the run directory " + run_directory;
  } else {
    problem = input_problem(inputName);
  }
  struct ChecksumRecord {
    uint64_t checksum;
  };
  static_assert(sizeof(ChecksumRecord) == 8, "one checksum per process");
  // The 0 of a process with a problem is not compared with anything, since the run then stops
  // before the state is returned.
  const ChecksumRecord own = {problem.empty() ? file_checksum(run_file_path(inputName)) : 0};

  std::vector<std::string> problems = mpi_gather_strings(problem, 0);
  StartUpState state;
  state.directories = mpi_gather_strings(run_directory, 0);
  std::string joined;
  // A path cannot contain a NUL, so it serves as the end mark of each directory. The joined string
  // carries the whole list to every process in one broadcast.
  for (const std::string& directory : state.directories) joined += directory + '\0';
  mpi_broadcast_string(joined, 0);
  std::vector<std::string> directories;
  // Cuts the string after each end mark. With "/a/" and "/b/" joined, the marks stand at 3 and 7:
  // the first pass takes 3 characters from 0, the second 3 characters from 4, and the search from
  // 8 finds nothing and ends the loop.
  for (size_t from = 0, to = 0; (to = joined.find('\0', from)) != std::string::npos;
       from = to + 1) {
    directories.push_back(joined.substr(from, to - from));
  }
  set_process_run_directories(std::move(directories));
  // The checksums arrive as raw bytes in the order of the processes, 8 for each, so 24 bytes give
  // three entries. They are copied out with memcpy because the byte buffer holds no ChecksumRecord
  // objects to point at.
  const std::vector<unsigned char> records = mpi_gather_records(&own, sizeof own, 0);
  for (size_t k = 0; k < records.size() / sizeof own; ++k) {
    ChecksumRecord record;
    std::memcpy(&record, records.data() + k * sizeof own, sizeof own);
    state.inputChecksums.push_back(record.checksum);
  }

  std::vector<int> failures(static_cast<size_t>(mpi_size()));
  // Every process receives all the flags, so all take the same branch: either each returns its
  // state or each goes on to the stop.
  mpi_allgather_int(problem.empty() ? 0 : 1, failures.data());
  if (std::find(failures.begin(), failures.end(), 1) == failures.end()) {
    // Reached only when every process passed its checks; close_run_files undoes it with
    // forget_input_identity.
    keep_input_identity();
    return state;
  }

  if (process_rank == 0) {
    // For a shared directory, adds the path as the lower-ranked process names it, since the two
    // may spell the same directory differently.
    for (size_t k = 0; k < problems.size(); ++k) {
      const int j = process_sharing_directory(identities, static_cast<int>(k));
      if (j >= 0) problems[k] += " (" + state.directories[static_cast<size_t>(j)] + ")";
    }
    const std::string report = start_up_report(problems, state.directories);
    // Process 0 reports the problems of all processes, on the standard error stream and in its own
    // "stderr" file if that was opened. The others write only their own problem, to their own
    // file.
    std::fputs(report.c_str(), stderr);
    if (stderr_stream) std::fputs(report.c_str(), stderr_stream);
  } else if (stderr_stream && !problem.empty()) {
    std::fprintf(stderr_stream, "****  process %d (run directory %s): %s **** \n", process_rank,
                 run_directory.c_str(), problem.c_str());
  }
  // Closing writes out the buffered report before the processes are stopped.
  if (stderr_stream) std::fclose(stderr_stream);
  stderr_stream = nullptr;
  // No return follows in a function that has to give a value, so this call must not come back.
  stop_all_processes(1);
}

// Leaves both numbers 0 when the path cannot be examined or is not a directory;
// process_sharing_directory reads that pair as unknown.
DirectoryIdentity directory_identity(const std::string& path) {
  DirectoryIdentity identity{0, 0};
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
  }
  return identity;
}

// Returns the lowest rank before process with the same directory, or -1. With the inodes 10, 20,
// 10 on one device, process 2 gets 0, while processes 0 and 1 get -1.
int process_sharing_directory(const std::vector<DirectoryIdentity>& identities, int process) {
  const DirectoryIdentity& own = identities[static_cast<size_t>(process)];
  // Without this test, two processes whose directories are both unknown would count as sharing
  // one.
  if (own.device == 0 && own.inode == 0) return -1;
  for (int j = 0; j < process; ++j) {
    const DirectoryIdentity& other = identities[static_cast<size_t>(j)];
    if (other.device == own.device && other.inode == own.inode) return j;
  }
  return -1;
}

// Entry k of both lists belongs to process k, so directories needs an entry for each problem that
// is not empty. With no problems the report is empty, which refuse_input_written_as takes as leave
// to go on.
std::string start_up_report(const std::vector<std::string>& problems,
                            const std::vector<std::string>& directories) {
  std::string report;
  for (size_t k = 0; k < problems.size(); ++k) {
    if (problems[k].empty()) continue;
    report += "****  process " + std::to_string(k) + " (run directory " + directories[k] + "): ";
    report += problems[k] + " **** \n";
  }
  return report;
}

// Each block of 64 KiB continues the hash of the one before, so the result does not depend on how
// the file is cut into reads. A file that cannot be opened gives fnv1a_start, the same as an empty
// file.
uint64_t file_checksum(const std::string& path) {
  uint64_t hash = fnv1a_start;
  FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return hash;
  unsigned char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) hash = fnv1a(hash, buffer, n);
  std::fclose(stream);
  return hash;
}

// Compares each process with process 0 and gives one line for each that differs. With no checksums
// or a single one the loop does not run, so entry 0 is read only when it exists.
std::string differing_input_warning(const StartUpState& state, const std::string& inputName) {
  std::string warning;
  for (size_t k = 1; k < state.inputChecksums.size(); ++k) {
    if (state.inputChecksums[k] == state.inputChecksums[0]) continue;
    warning += "**** Warning: the input file " + inputName + " of process " + std::to_string(k) +
               " (run directory " + state.directories[k] + ") differs from that of process 0 ****\n";
  }
  return warning;
}

void date_text(char buffer[26]) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  format_date(local, buffer);
}

// The day is padded to two places, so a text such as "Mon Jan  5 09:07:03 2015" has 24 characters,
// and with the newline and the NUL it just fills the buffer. A longer result makes strftime return
// 0 and leaves the contents undefined, hence the empty string.
void format_date(const std::tm& time, char buffer[26]) {
  if (std::strftime(buffer, 26, "%a %b %e %H:%M:%S %Y\n", &time) == 0) buffer[0] = '\0';
}

void write_banner(FILE* stream, const char* startTime) {
  std::fputs("\n\n", stream);
  std::fputs(" Last Coding 2015/03/02 enable A-phi for Windows and Linux\n\n", stream);
  write_title_line(stream);
  std::fputs(box_side, stream);
  for (const char* line : block_letters) std::fputs(line, stream);
  std::fputs(box_side, stream);
  write_title_line(stream);
  std::fputs(box_side, stream);
  std::fputs("    **      Vorix Field is newly developed electro-magnetic analysis system,            ** \n",
             stream);
  std::fputs("    ", stream);
  write_repeated(stream, '*', 86);
  std::fputs(" \n", stream);
  write_repeated(stream, ' ', 91);
  std::fputc('\n', stream);
  // With the values of program_release the line reads "VORIX r4.2.2 DOUBLE", followed by the build
  // date.
  std::fprintf(stream,
               "                        %s r%s.%d %s  %s                                           \n",
               program_release.shortName, program_release.release, program_release.revision,
               program_release.precision, program_release.buildDate);
  // A startTime from date_text brings its own newline, so the line breaks before the blank and the
  // two newlines of the format.
  std::fprintf(stream, "  %s has started at %s \n\n", program_release.shortName, startTime);
}

// Makes the file objects but opens only "output" and "check". The slots of the post, coil force,
// boundary surface and interface files are not filled here, so code that walks the slots has to
// allow for null.
void open_run_files() {
  date_text(start_time_text);
  end_time_text[0] = '\0';

  ffile_input = new VX_TextFile(input_file_name().c_str());
  ffile_input->keepCards = true;
  ffile_check = new VX_TextFile("check");
  ffile_2D_to_3D = new VX_TextFile("2D_to_3D");
  ffile_mesh_data = new VX_BinaryFile("mesh_data");
  ffile_system_matrices = new VX_BinaryFile("system_matrices");
  ffile_system_t_matrix = new VX_BinaryFile("system_t_matrix");
  ffile_h_matrix = new VX_BinaryFile("h_matrix");
  ffile_solutions = new VX_BinaryFile("solutions");
  ffile_print_out = new VX_TextFile("output");
  ffile_post_geom = new VX_TextFile("post_geom");
  ffile_current = new VX_TextFile("current");
  ffile_magnetic = new VX_TextFile("magnetic");
  ffile_magnetization = new VX_TextFile("magnetization");
  ffile_force_J_B = new VX_TextFile("force_J_B");
  ffile_force = new VX_TextFile("force");
  ffile_potentials = new VX_BinaryFile("potentials");
  ffile_load_vector = new VX_BinaryFile("load_vector");
  ffile_history = new VX_TextFile("history");
  ffile_disp = new VX_TextFile("disp");
  ffile_elem = new VX_TextFile("elem");
  ffile_surface_current = new VX_TextFile("surface_current");
  ffile_heat = new VX_TextFile("heat");
  ffile_flux = new VX_TextFile("flux");
  ffile_iron_loss = new VX_TextFile("iron_loss");
  ffile_electric = new VX_TextFile("electric");
  ffile_motion = new VX_TextFile("motion");
  ffile_PSIMout = new VX_TextFile("PSIMout");

  FILE* output = ffile_print_out->Open("w");
  check_stream = ffile_check->Open("w");
  write_banner(output, start_time_text);
  // Puts the banner in the file at once instead of leaving it in the stream's buffer.
  std::fflush(output);
}

void check_run_file_writes() {
  for (VX_TextFile* file : text_run_files()) {
    if (file) file->CheckWrites();
  }
  // The allocation trace has no slot in the table, so its error is asked for separately and
  // reported under its file name.
  if (const int error = allocation_trace_error()) stop_on_refused_write("alloc_out", error);
}

// Needs open_run_files to have run, since the summary goes to the stream of "output". That text
// has to be complete before the releases, which close the file and delete its object.
void close_run_files() {
  // A background write may still be using a binary file that is deleted further down.
  wait_for_background_writes();
  // The used region is replayed from the trace, which must be whole.
  if (const int error = allocation_trace_error()) stop_on_refused_write("alloc_out", error);
  FILE* out = ffile_print_out->Stream();
  std::fflush(out);
  std::fputs("\n\n", out);
  write_star_line(out);
  std::fprintf(out,
               "*                      Used region                      %15lld byte :                     *\n",
               used_region_peak());
  write_box_blank_line(out);

  date_text(end_time_text);

  double utotal = 0.0;
  double stotal = 0.0;
  // Sums both times over all the phases, so the TOTAL row also covers any phase beyond the five
  // printed below it.
  for (const auto& phase : phase_times) {
    utotal += phase[0];
    stotal += phase[1];
  }
  write_star_line(out);
  write_box_blank_line(out);
  std::fputs("*                     CPU Times                               second                            *\n",
             out);
  static const char* const rows[6] = {
      "*                      TOTAL                            %10.1f : %10.1f                 *\n",
      "*                      Input, Pre-processing            %10.1f : %10.1f                 *\n",
      "*                      Matrix making                    %10.1f : %10.1f                 *\n",
      "*                      Pre-conditioning                 %10.1f : %10.1f                 *\n",
      "*                      Equation solving                 %10.1f : %10.1f                 *\n",
      "*                      Post-processing                  %10.1f : %10.1f                 *\n",
  };
  std::fprintf(out, rows[0], utotal, stotal);
  // Row 0 is the total, so phase i is printed with row i + 1; the order of the rows has to follow
  // that of phase_times.
  for (int i = 0; i < 5; ++i) std::fprintf(out, rows[i + 1], phase_times[i][0], phase_times[i][1]);
  write_box_blank_line(out);
  write_star_line(out);
  std::fputc('\n', out);

  std::fputs("                               **********  Start Time  **********\n\n", out);
  std::fprintf(out, "                                   %s\n", start_time_text);
  std::fputs("                               **********  End  Time  **********\n\n", out);
  // The end time brings its own newline, so the format adds none; the start time above gets a
  // second one, which leaves a blank line.
  std::fprintf(out, "                                   %s", end_time_text);

  // Cleared before the release of ffile_check, which closes the stream that this pointer refers
  // to.
  check_stream = nullptr;
  release(ffile_check);
  release(ffile_2D_to_3D);
  release(ffile_mesh_data);
  release(ffile_system_matrices);
  release(ffile_system_t_matrix);
  release(ffile_h_matrix);
  release(ffile_solutions);
  release(ffile_print_out);
  release(ffile_post_geom);
  release(ffile_potentials);
  release(ffile_load_vector);
  release(ffile_history);
  release(ffile_elem);
  release(ffile_motion);
  release(ffile_PSIMout);
  release(ffile_boundary_surface);
  release(ffile_t_r_interface);
  release(ffile_coil_force);
  release(ffile_input);
  release(ffile_current);
  release(ffile_magnetic);
  release(ffile_magnetization);
  release(ffile_force_J_B);
  release(ffile_force);
  release(ffile_disp);
  release(ffile_surface_current);
  release(ffile_heat);
  release(ffile_flux);
  release(ffile_iron_loss);
  release(ffile_electric);
  // Comes after used_region_peak has read the trace and after the releases above.
  close_allocation_trace();
  forget_input_identity();
}
