#pragma once

#include <memory>

// The mesh operations of the analysis services that the mesh library provides,
// with the run's mesh-input settings handed to it first.

#include <cstdio>

class VX_BinaryFile;
class VX_Mesh;
class VX_MeshMaterialList;
class VX_MeshSet;
struct VX_RunServices;
struct VX_Settings;

// Reads the layer cards of "2D_to_3D" into the layer table of the model geometry
// (GEOMETRY 4), once per process.
void read_model_2d_to_3d_layers();
// Reads mesh meshNumber from its files into a mesh of its own and gives its number of
// solid plus facet elements; the mesh is released again.
int mesh_element_count(int meshNumber, const VX_RunServices& run);
// A new mesh set of the number of domains, whose meshes ask the run's mesh services and
// which reads the run's mesh settings.
std::unique_ptr<VX_MeshSet> new_mesh_set(int meshes, const VX_RunServices& run);
void delete_mesh_set(VX_MeshSet* meshSet);
// Releases the per-kind boundary facet sets of the own domain mesh
// (VX_MeshSet::DeleteBoundaryFacetArrays).
void delete_boundary_facet_arrays(VX_MeshSet* meshSet);
// The mesh-set pre-processing of the run (collective), with the run's steps and the
// run's box division, field sources, periodic conditions, A = 0 lines and deformation;
// then a magnetic model whose Bn = 0 boundary has a hole through it is refused
// (refuse_magnetic_model_with_holed_fixed_boundary).
void run_mesh_set_pre_processing(VX_MeshSet* meshSet, const VX_RunServices& run);
// The mesh-set section of "mesh_data" (VX_MeshSet::Write and Read); a run without the
// pre-processing makes its far boundaries (run.meshSteps) once the section is read.
void write_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file);
void read_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file, const VX_RunServices& run);
// The mesh report of the own domain into "output".
void print_mesh_report(VX_MeshSet* meshSet);

// What the mesh library asks of the run through the run's mesh services
// (analysis/wiring). The material questions take the resolved property index of an
// element in the solid or face list of the run's property set.
namespace analysis_mesh {
bool solid_is_conductor(int property);
bool solid_has_permittivity(int property);
bool solid_conductive_flag(int property);
bool solid_is_linear(int property);
bool solid_is_magnetic(int property);
int solid_potential_kind(int property);
bool face_is_conductor(int property);
bool face_is_thin_conductor(int property);
bool face_is_gap(int property);
// The material table of the solid materials (nothing before the materials are read).
void print_material_table(FILE* output);
// The solid and face lists of the run's property set as the mesh sees them; null until
// both are read.
VX_MeshMaterialList* solid_materials();
VX_MeshMaterialList* face_materials();
// Deletes the run's box division once it has made the domain meshes.
void release_box_division();
// Generates the box-division mesh into the mesh and deletes the division; nothing when
// the run has no division record.
void generate_box_mesh(VX_Mesh* mesh);
// The tree identification of the mesh's edges with TREE_GAUGE of settings and the
// far-boundary condition of the cards.
void identify_tree_edges(VX_Mesh* mesh, const VX_Settings& settings);
}  // namespace analysis_mesh
