#pragma once

#include <cstdio>
#include <vector>

#include "matrix/vector/VX_PotentialRecords.h"
#include "potential/VX_PotentialRecordFile.h"

class VX_BinaryFile;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_PostField;
struct PostFileOut;

// Potential records in binary work files, the prints of the solved potentials into
// "output" and the element list "elem". Each process reads and writes its own files;
// nothing here communicates.

// From the start of a "solutions" or "potentials" file: the independent-variable count
// into *variables, the unknown count returned, and the stored block of the mesh-set
// potentials skipped, so that the file stands at the first stored vector. A file
// shorter than its two counts stops the job naming it.
int read_potentials_head(VX_BinaryFile& file, int* variables, VX_MeshSetPotentials& potentials);
// The restoring of the potentials of an earlier run from "potentials": reads the head's
// two counts and stops the job, since no phase of this system writes the file.
void read_potentials(VX_BinaryFile* file, VX_MeshSet* meshSet);

// The print switch A: the edge values of the step's solution, edges numbered from 1
// over the meshes of the set in order, as " %4d: %11.4e " entries, five a line, zeros
// left out, then three line feeds.
void print_A_on_edges(FILE* output, const VX_MeshSet& meshSet, const VX_PostField& field);
// The print switch V: the electric scalar potential of every node of the own domain
// mesh by node id, in the layout of print_A_on_edges.
void print_V_at_nodes(FILE* output, const VX_MeshSet& meshSet, const VX_PostField& field);

// The run file "elem": the volume and the centre of every solid element of the meshes of
// the set (centres computed where a mesh has none), in the Noryx value-line layout with
// the ELEM switch elemSwitch 1, else with the material id and in the precision of WIDE.
// An element whose volume and centre are all zero is left out. out: the post-file card.
void output_elem_file(VX_MeshSet* meshSet, int elemSwitch, const PostFileOut& out);
