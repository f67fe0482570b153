#pragma once

#include <memory>

#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"

// Whether a POST_DATA_FILE code names a post-file type of the format family: 1 I-DEAS,
// 2 and 15 Noryx, 3 NASTRAN, 4 Pelto, 5 FEMAP, 6 Mirvo, 7 ABAQUS, 8 HYPERVIEW,
// 11 PROSTAR. 0 (no result files) names none.
bool post_data_file_names_type(int code);

// The post-file type of a POST_DATA_FILE code (owned by the caller): I-DEAS for 1, the
// Noryx type for 2 and 15, NASTRAN for 3, Pelto for 4, FEMAP for 5, Mirvo for 6, ABAQUS
// for 7, HYPERVIEW for 8, PROSTAR for 11 (the card refuses 3 and 7, so no run makes those
// two); null for 0 and for the codes that name no type. The type reads out (the run's
// post-file card) at the moment of writing; out must outlive it.
std::unique_ptr<VX_PostFileType> make_post_file_type(int code, const PostFileOut& out);
