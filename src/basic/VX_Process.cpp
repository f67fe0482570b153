#include "basic/VX_Process.h"

int process_rank = 0;
int process_count = 1;
std::string run_directory;
std::string file_names[file_name_count] = {"input",      "source_matrix", "pre_geom",
                                           "rotor_mesh", "deform_mesh",   "deform_mesh2D",
                                           "post.mvo",   "post.hwascii"};
