/*
 * Reads the two-count head of a binary potentials file, and writes solved potentials and the solid
 * element list as text. Both potential prints push their values through one EntryLine, which
 * leaves out zeros, breaks the lines and closes the print when it goes out of scope. The element
 * list goes over the meshes of the set and takes one of two layouts, but opens and closes the same
 * run file for both.
 */
#include "postfile/results/VX_PotentialOutput.h"

#include <cstdint>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodePotential.h"
#include "post/VX_PostField.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/types/VX_NORYX_PostFileType.h"

namespace {

// The entries of a print, five a line.
class EntryLine {
 public:
  explicit EntryLine(FILE* output_) : output(output_) {}
  // The break is written before an entry, not after it: the sixth nonzero value finds written at 5
  // and starts a new line, so a print of exactly five entries gets no extra line feed. A zero
  // returns before written is touched and therefore leaves no gap in the columns.
  void Add(int number, double value) {
    if (value == 0.0) return;
    if (written > 0 && written % 5 == 0) std::fputc('\n', output);
    std::fprintf(output, " %4d: %11.4e ", number, value);
    ++written;
  }
  // Ending the print in the destructor gives the closing line feeds on every return path, also
  // when print_V_at_nodes leaves early without a mesh.
  ~EntryLine() { std::fputs("\n\n\n", output); }

 private:
  FILE* output;
  int written = 0;
};

}  // namespace

int read_potentials_head(VX_BinaryFile& file, int* variables, VX_MeshSetPotentials& potentials) {
  FILE* stream = file.Stream();
  int32_t head[2] = {0, 0};
  // The stream may stand anywhere when the caller hands it over, and the two counts are the first
  // values of the file.
  if (stream) std::rewind(stream);
  if (!stream || std::fread(head, sizeof head[0], 2, stream) != 2)
    stop_short_potential_record(file, 0);
  *variables = head[0];
  // This has to follow the read of the counts, because the stored block begins where that read
  // leaves the stream.
  potentials.SkipPotentials(&file);
  return head[1];
}

void read_potentials(VX_BinaryFile* file, VX_MeshSet*) {
  FILE* stream = file ? file->Stream() : nullptr;
  int32_t head[2] = {0, 0};
  // Unlike read_potentials_head, nothing rewinds here: the counts are taken from where the stream
  // stands. They serve only to fill the stop message.
  if (!stream || std::fread(head, sizeof head[0], 2, stream) != 2)
    stop_short_potential_record(*file, 0);
  stop_runf(1, StopLog::errors_and_check,
            "**** File %s holds the potentials of %d variables and %d unknowns of an earlier "
            "run, which this program cannot restore. Job stops. ****\n",
            file->Name().c_str(), head[0], head[1]);
}

void print_A_on_edges(FILE* output, const VX_MeshSet& meshSet, const VX_PostField& field) {
  std::fputs(
      "***    A ( Line integral of magnetic vector potential along edges )  (Tm)       "
      "************\n"
      "   No.      A         No.      A         No.      A         No.      A         No.      "
      "A         \n",
      output);
  EntryLine line(output);
  const VX_PotentialField::Accessor& solution = field.field.accessors[0];
  int number = 0;
  for (int m = 0; m < meshSet.DomainCount(); ++m) {
    const VX_Mesh* mesh = meshSet.Mesh(m);
    if (!mesh || !mesh->edges) continue;
    // The entries of the solution are indexed by domain, as the meshes are. A domain past their
    // end or without a block has no values to evaluate here.
    const bool held = m < static_cast<int>(solution.entries.size()) &&
                      solution.entries[static_cast<size_t>(m)].block;
    const int count = mesh->edges->Count();
    for (int e = 0; e < count; ++e) {
      // The number advances also for edges that are not held, so that an edge keeps its number
      // whichever blocks are present. With 100 edges in a first mesh without a block, the first
      // edge of the second mesh is still printed as 101.
      ++number;
      if (held) line.Add(number, edge_field_value(solution, VX_ItemRef{e, mesh}, false, nullptr));
    }
  }
}

void print_V_at_nodes(FILE* output, const VX_MeshSet& meshSet, const VX_PostField& field) {
  std::fputs(
      "***    V (  Electric scalar potential at nodes    )  (Volt)     "
      "*********************************\n"
      "   No.      V         No.      V         No.      V         No.      V         No.      "
      "V         \n",
      output);
  EntryLine line(output);
  const VX_Mesh* mesh = meshSet.OwnMesh();
  if (!mesh || !mesh->nodes) return;
  const VX_NodeArray& nodes = *mesh->nodes;
  for (int k = 0; k < nodes.Count(); ++k) {
    line.Add(nodes[k].id, V_at_a_node(field, VX_ItemRef{k, mesh}));
  }
}

void output_elem_file(VX_MeshSet* meshSet, int elemSwitch, const PostFileOut& out) {
  VX_CHECK(ffile_elem != nullptr && meshSet != nullptr);
  FILE* stream = ffile_elem->Open("w");
  VX_NORYX_PostFileType noryx(out);
  const bool noryxLines = elemSwitch == 1;
  std::fputs(noryxLines ? "      No  Volume(m**3)    X(m)         Y(m)        Z(m)\n"
                        : "      No   Prop.No  Volume(m**3)    X(m)         Y(m)        Z(m)\n",
             stream);
  const char* number = out.wide == 0 ? "%14.5e" : "%17.8e";
  for (int m = 0; m < meshSet->DomainCount(); ++m) {
    VX_Mesh* mesh = meshSet->Mesh(m);
    if (!mesh || !mesh->solids) continue;
    // The loop below dereferences centres for each element, so they must exist before it starts.
    if (!mesh->solids->centres) mesh->ComputeElementCenters();
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int e = 0; e < solids.Count(); ++e) {
      const VX_SolidElement& solid = solids[e];
      const VX_3dPoint& c = (*solids.centres)[e];
      const double values[4] = {solid.volume, c.x, c.y, c.z};
      // Every element is handed to the Noryx type in this layout; the zero test further down is
      // reached only by the lines formatted here.
      if (noryxLines) {
        noryx.WriteElementValues(stream, solid.id, 4, values, 0);
        continue;
      }
      if (values[0] == 0.0 && values[1] == 0.0 && values[2] == 0.0 && values[3] == 0.0) continue;
      std::fprintf(stream, "%8d %8d", solid.id, solid_material_id(solids, solid));
      for (double v : values) std::fprintf(stream, number, v);
      std::fputc('\n', stream);
    }
  }
  noryx.Close(ffile_elem);
}
