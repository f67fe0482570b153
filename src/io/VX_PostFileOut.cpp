/*
 * Holds the post-file settings, zero and null until something fills them.
 */
#include "io/VX_PostFileOut.h"

PostFileOut post_file_out = {};
