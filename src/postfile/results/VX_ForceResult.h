#pragma once

#include <cstdio>

class VX_FieldSources;
class VX_JxBForce;
class VX_MeshSet;
class VX_NodalForce;
class VX_PostField;
struct PostFileOut;
struct VX_AnalysisType;

// The NFOR result of one output step: the nodal forces that the step's force object
// holds, per solid element of a marked material (the element's share), per marked
// thin-conductor facet (its share, in a run that is not static) and per node of the
// own domain mesh (N). Vectors of norm 0 are skipped. With density 2 (the FORCE_NODAL
// switch) element and facet values are densities: divided by the element's volume, by
// the facet's area times its thickness (N/m^3). Node values are written as they are.
void output_force_file(const VX_NodalForce& forces, FILE* stream, int step, double time,
                       int density, const PostFileOut& out);

// The MAGNET result of one output step: per solid element of a marked material that is
// magnetic or a magnet, the magnetisation at the element's centre from the bound step
// (option 1, the MAGNETIZATION switch: M = B - mu0 H in tesla; -1: H in A/m), turned
// into the global frame by the mesh's motion.
void output_magnetization_file(const VX_PostField& field, FILE* stream, int step, double time,
                               int option, const PostFileOut& out);

// The LFOR result of one output step: the J x B forces that the step's force object
// holds, per solid element of a marked material that carries current (turned into the
// global frame by the mesh's motion), per thin-conductor facet of the own mesh (marked
// or not, in the order of the thin-conductor list) and per node of the own domain mesh
// (N). Vectors of norm 0 are skipped. With density 2 (the FORCE_J_B switch) element and
// facet values are densities: divided by the element's volume, by the facet's area
// times its thickness (N/m^3). Node values are written as they are.
void output_force_J_B_file(const VX_JxBForce& forces, FILE* stream, int step, double time,
                           int density, const PostFileOut& out);

// The ELEC result of one output step: the electric field E (V/m) of the bound step
// (E_in_a_v_element) at the centre of every solid of the own domain mesh whose material
// is marked, then its plain mean at the nodes over the marked solids of every domain
// that holds the node (collective when NODE_OUT is set). Not turned by motions.
void output_electric_file(const VX_PostField& field, FILE* stream, int step, double time,
                          const PostFileOut& out);

// The DISP result of one output step: with DISPLACEMENT 1 or 2 (of type, the run's
// analysis kind) the displacement (m) of every node of each mesh of the set that has a
// motion, by that motion; with DISPLACEMENT 3 that of every deformable node from its
// undeformed position. Written whatever NODE_OUT is; empty when nothing moves. With
// DISPLACEMENT 1 the display-mesh nodes of the coils of sources (when not null) follow.
void output_disp_file(FILE* stream, int step, double time, const VX_MeshSet& meshSet,
                      const PostFileOut& out, const VX_AnalysisType& type,
                      const VX_FieldSources* sources = nullptr);
