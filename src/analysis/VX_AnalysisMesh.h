#pragma once

#include "analysis/VX_ServiceOwned.h"

// The mesh operations of the analysis's service table that the mesh library provides,
// with the run's mesh-input settings handed to it first.

class VX_BinaryFile;
class VX_MeshSet;

// Hands the mesh library's mesh_input the translator of two-dimensional mesh files and
// the box-mesh generation (when the run has a box division).
void set_mesh_input();
// Hands the mesh library what it needs to ask the run: the material lists of the run's
// property set and the questions about materials.
void set_mesh_run_context();
// Reads the layer cards of "2D_to_3D" into the layer table of the model geometry
// (GEOMETRY 4), once per process.
void read_model_2d_to_3d_layers();
// Reads mesh meshNumber from its files into a mesh of its own and gives its number of
// solid plus facet elements; the mesh is released again.
int mesh_element_count(int meshNumber);
// A new mesh set of the number of domains; the mesh-input settings are set first, so
// that the pre-processing that fills the set reads them.
VX_ServiceOwned<VX_MeshSet> new_mesh_set(int meshes);
void delete_mesh_set(VX_MeshSet* meshSet);
// Releases the per-kind boundary facet sets of the own domain mesh
// (VX_MeshSet::DeleteBoundaryFacetArrays).
void delete_boundary_facet_arrays(VX_MeshSet* meshSet);
// The mesh-set pre-processing of the run (collective).
void run_mesh_set_pre_processing(VX_MeshSet* meshSet);
// The mesh-set section of "mesh_data" (VX_MeshSet::Write and Read).
void write_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file);
void read_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file);
// The mesh report of the own domain into "output".
void print_mesh_report(VX_MeshSet* meshSet);
