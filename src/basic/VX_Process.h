#pragma once

#include <string>

// Process-wide values set once by main and read everywhere.

// Rank of this process in the world communicator; this process owns domain process_rank.
extern int process_rank;
// Number of processes (domains) of the run.
extern int process_count;
// Prefix of every run file name; ends with "/" once main has formed it, empty before.
extern std::string run_directory;

// The fixed file-name table: "input", "source_matrix", "pre_geom", "rotor_mesh",
// "deform_mesh", "deform_mesh2D", "post.mvo", "post.hwascii". Only entry 0 (the input
// file name) changes at run time, through "-f"; it may be an absolute path
// (run_file_path, VX_RunFilePath.h).
constexpr int file_name_count = 8;
extern std::string file_names[file_name_count];
inline const std::string& input_file_name() { return file_names[0]; }

// A write beyond the process's file-size limit (ulimit -f) fails with EFBIG, which the
// file layer reports as a refused write, instead of ending the process by SIGXFSZ with
// no word. Called first thing in main, before MPI starts: MPI's own files meet the
// limit as well, and it then names the failure itself.
void take_file_size_limit_as_write_error();
