#pragma once

// The settings of the post-file card, a sub-record of the run's settings. The analysis
// input fills them; the post-file types, the mesh writers and the result writers are
// handed them and read them at the moment they write.
struct PostFileOut {
  int post_data_file;  // the post-file type (0: no result files)
  int elem_out;
  int node_out;
  int number_output_mats;  // entries of mat_nos
  int* mat_nos;            // materials whose results are written (named allocation
                           // "post_file_out.mat_nos"); null when empty
  int average;
  int wide;         // output precision 0, 1 or 2
  int suf_option;   // 1: facets of every face material go into the mesh files
  int coil_option;  // 0: the coils' display meshes go into the post geometry
};
