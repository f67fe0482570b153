#pragma once

struct MeshConversionRecord;
struct PostFileOut;
struct VX_MeshSettings;

// Makes the run's post-file type (post_file_type) from POST_DATA_FILE of out, which the
// type keeps reading, and records the mesh conversion of INPUT_MESH_FILE and UNIT of
// settings in conversion. Run once, right after the post-file card.
void create_post_file_type(const VX_MeshSettings& settings, MeshConversionRecord& conversion,
                           const PostFileOut& out);
