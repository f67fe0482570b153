#pragma once

#include <cstdio>

class VX_FieldSources;
class VX_Mesh;
class VX_MeshSet;
class VX_PostFileType;
struct PostFileOut;

// Writes the post geometry file "post_geom" (run-file slot ffile_post_geom) through the
// post-file type (not null) and closes it: for POST_DATA_FILE 6 every mesh of the mesh
// set (all node blocks, then all element blocks), otherwise the own domain mesh; then
// the far boundaries' output mesh and, with COIL_OPTION 0, the display meshes of the
// coils of sources (none when null). Collective: every process calls it at the same
// point of pre-processing. out: the run's post-file card.
void output_post_geom_file(VX_MeshSet* meshSet, VX_PostFileType* type, const PostFileOut& out,
                           const VX_FieldSources* sources = nullptr);
// The same through the run's post_file_type.
void output_post_geom_file(VX_MeshSet* meshSet, const VX_FieldSources* sources,
                           const PostFileOut& out);
// The element block of one mesh: solids, facets and lines in array order (for
// POST_DATA_FILE 6 solids and facets merged by increasing id, no lines). Solids and
// facets of exclusion kind 1 are left out, and facets whose face material is no
// surface material unless SUF_OPTION is set. Solids carry their material id, volume and
// colour 7 x (mesh number + 1) (124 for POST_DATA_FILE 6).
void output_post_geom_elements(FILE* stream, VX_Mesh* mesh, VX_PostFileType* type,
                               const PostFileOut& out);
// Collective: the display meshes of the coils of sources into a post geometry file;
// nothing without sources or coils.
void write_post_coil_meshes(FILE* stream, VX_PostFileType* type, int writeElements, int writeNodes,
                            VX_MeshSet* meshSet, const VX_FieldSources* sources);
// One element block of the faces of every potential interface of every mesh that the
// mesh set holds here (interface 1 of all meshes first, then interface 2 ...), each
// face a facet element with the id of its solid + 1000000 and the material 10000, its
// nodes in the outward order of the face. Without interfaces the block is empty.
void write_potential_interface_facets(FILE* stream, VX_MeshSet* meshSet, VX_PostFileType* type);
// The same through the run's post_file_type.
void write_potential_interface_facets(FILE* stream, VX_MeshSet* meshSet);
