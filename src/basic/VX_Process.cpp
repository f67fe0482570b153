/*
 * Defines the process-wide values as they hold until main sets them: a lone process of rank 0 with
 * no run-directory prefix.
 */
#include "basic/VX_Process.h"

#include <csignal>

int process_rank = 0;
int process_count = 1;
std::string run_directory;
std::string file_names[file_name_count] = {"input",      "source_matrix", "pre_geom",
                                           "rotor_mesh", "deform_mesh",   "deform_mesh2D",
                                           "post.mvo",   "post.hwascii"};

void take_file_size_limit_as_write_error() { std::signal(SIGXFSZ, SIG_IGN); }
