/*
 * Carries the results of a step to the post-file type as a fixed sequence of blocks, and prepares
 * the values that go into them. The PostResult tables decide which blocks exist and how many
 * values a line has; VX_ResultWriter turns them into calls on the type, from the announcement in
 * its constructor to Finish. VX_NodeAverages collects element contributions by node, shares them
 * between domains and then yields means, which it can send through a writer itself. Element
 * selection reads the global current_properties.
 */
#include "postfile/results/VX_ResultWriter.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_PropertiesSet.h"
#include "source/motion/VX_Motion.h"

namespace post_results {
// With element kind 0 the element block is refused and the step title falls back to node kind 10.
// The flag of 1 sends the node block through the displacement calls.
const PostResult disp = {"DISP", 100, 1, 0, 10, 0, 3, nullptr, 0, "DISP - DX, DY, DZ, - NODAL", 3};
const PostResult bmag = {
    "BMAG", 30, 0, 3, 4, 4, 4, "ELEMENT - BX, BY, BZ, |B|", 4, "VX_Node - BX, BY, BZ, |B|, FLUX",
    4};
// Differs from bmag only in the node value count and the node label count, 5 instead of 4, which
// make room for FLUX.
const PostResult bmag_two_dimensional = {
    "BMAG", 30, 0, 3, 4, 4, 5, "ELEMENT - BX, BY, BZ, |B|", 4, "VX_Node - BX, BY, BZ, |B|, FLUX",
    5};
// The node lines carry no PHI (magnetic analyses compute none): the label names the four
// columns they hold.
const PostResult elec = {
    "ELEC", 170, 0, 17, 18, 4, 4, "ELEMENT - EX, EY, EZ, |E|", 4, "VX_Node - EX, EY, EZ, |E|", 4};
// Node kind 0 makes BeginNodes return false, so this result has element lines only.
const PostResult magnet = {"MAGNET", 50,      0, 5, 0, 4, 0, "MAGNETIZATION - MX, MY, MZ, |M|",
                           4,        nullptr, 0};
const PostResult curr = {
    "CURR", 10, 0, 1, 2, 5, 5, "ELEMENT - JX, JY, JZ, |J|, Q", 5, "VX_Node - JX, JY, JZ, |J|, Q",
    5};
// Kinds and labels are those of curr; only the counts rise to 6, so the sixth value has no name in
// the label text.
const PostResult curr_with_v = {
    "CURR", 10, 0, 1, 2, 6, 6, "ELEMENT - JX, JY, JZ, |J|, Q", 6, "VX_Node - JX, JY, JZ, |J|, Q",
    6};
const PostResult scur = {
    "SCUR", 110, 0, 11, 12, 4, 4, "ELEMENT - JX, JY, JZ, |J|", 4, "VX_Node - JX, JY, JZ, |J|", 4};
const PostResult lfor = {"LFOR", 60,
                         0,      6,
                         7,      4,
                         4,      "ELEMENT - FX, FY, FZ, |F| _ JXB",
                         4,      "VX_Node - FX, FY, FZ, |F| _ JXB",
                         4};
const PostResult nfor = {"NFOR", 80,
                         0,      8,
                         9,      4,
                         4,      "ELEMENT - FX, FY, FZ, |F| - NODAL",
                         4,      "VX_Node - FX, FY, FZ, |F| - NODAL",
                         4};
const PostResult heat = {"HEAT", 130, 0, 13, 0, 2, 0, "HEAT - Q, Q*V", 2, nullptr, 0};
}  // namespace post_results

// The result and the post-file card are kept as references and the type as a pointer, so all three
// must outlive the writer. The value counts are announced before the title is written.
VX_ResultWriter::VX_ResultWriter(FILE* stream, int step, double time, const PostResult& result,
                                 VX_PostFileType* type, const PostFileOut& out)
    : result(result), stream(stream), step(step), time(time), type(type), out(out) {
  VX_CHECK(type);
  type->BeginResult(result.elementComponents, result.nodeComponents);
  type->ResetRecordCount();
  type->WriteStepTitle(stream, step, result.elementKind ? result.elementKind : result.nodeKind,
                       time);
}

// On false nothing has been begun, so the caller must skip Element and EndElements as well.
bool VX_ResultWriter::BeginElements(bool always) {
  if (!result.elementKind || !(always || out.elem_out)) return false;
  type->BeginElementResults(stream, step, result.elementKind, time, result.elementLabel,
                            result.elementLabelCount);
  return true;
}

void VX_ResultWriter::Element(int id, const double* values, int nodeCount) {
  type->WriteElementValues(stream, id, result.elementComponents, values, nodeCount);
}

void VX_ResultWriter::EndElements() { EndBlock(); }

bool VX_ResultWriter::BeginNodes() {
  if (!result.nodeKind) return false;
  // This test stands before the one on node_out, which is why the switch cannot suppress a
  // displacement block.
  if (result.flag) {
    type->BeginDisplacementResults(stream, step, result.nodeKind, time, result.nodeLabel,
                                   result.nodeLabelCount);
    return true;
  }
  if (!out.node_out) return false;
  type->BeginNodeResults(stream, step, result.nodeKind, time, result.nodeLabel,
                         result.nodeLabelCount);
  return true;
}

void VX_ResultWriter::Node(int id, const double* values) {
  if (result.flag) {
    type->WriteDisplacement(stream, id, values);
  } else {
    type->WriteNodeValues(stream, id, result.nodeComponents, values);
  }
}

void VX_ResultWriter::EndNodes() { EndBlock(); }

void VX_ResultWriter::EndBlock() {
  // Each process writes its own part of the result: a block is zero, and written in full
  // by a type that otherwise leaves out zero records, only when it is zero on every
  // process, so that which lines are written does not depend on how the model was cut.
  if (type->SkipsZeroRecords() && mpi_largest_int(type->BlockIsZero() ? 0 : 1) != 0) {
    // Reached when at least one process has a nonzero value: if two processes report 0 and 1, the
    // maximum is 1 and both drop their zero records. The type is asked first, so a type that keeps
    // zero records never enters the reduction.
    type->DropZeroRecords();
  }
  type->EndResultBlock(stream);
}

void VX_ResultWriter::Finish(bool flushStream) {
  type->FlushResult(stream, step, result.name, result.setNumber, result.flag, time);
  if (flushStream && stream) std::fflush(stream);
}

// Bit 0 of the material's flags is the mark tested in both branches. What solid.property means
// depends on propertyIds: without that table it is a position in the material list, with it a
// material id that has to be searched for.
bool post_output_selected(const VX_SolidElementArray& solids, const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return true;
  const VX_SolidProperties& materials = *current_properties->solids;
  if (!solids.propertyIds) {
    VX_CHECK(solid.property >= 0 && solid.property < materials.Count());
    return (materials[solid.property]->flags & 1) != 0;
  }
  for (int k = 0; k < materials.Count(); ++k) {
    if (materials[k]->id == solid.property) return (materials[k]->flags & 1) != 0;
  }
  // An id that no material carries leaves the element out of the results, whereas a missing
  // property table above lets it in.
  return false;
}

void rotate_to_global(const VX_Mesh& mesh, double* values) {
  const double* R = motion_rotation_of_mesh(mesh);
  if (!R) return;
  // The copy is needed because each component of the result uses all three old ones, while values
  // is overwritten in place. R is stored by rows: with rows (0,-1,0), (1,0,0), (0,0,1) the vector
  // (1,0,0) becomes (0,1,0). Entries from values[3] on are not touched, and a norm stored there
  // stays right under a rotation.
  const double v[3] = {values[0], values[1], values[2]};
  for (int m = 0; m < 3; ++m)
    values[m] = R[3 * m] * v[0] + R[3 * m + 1] * v[1] + R[3 * m + 2] * v[2];
}

VX_NodeAverages::VX_NodeAverages(int nodes, int extra)
    : extra(extra),
      width(3 + extra),
      rows(static_cast<size_t>(nodes) * static_cast<size_t>(4 + extra), 0.0) {
  // The limit of 3 extra columns matches the fixed buffers in Write: six mean values, and seven on
  // a line once the norm is added.
  VX_CHECK(nodes >= 0 && extra >= 0 && extra <= 3);
}

// A row is width + 1 doubles long. With extra 0, node 2 starts at rows[8] and its count is in
// rows[11]. The node index is not checked here.
void VX_NodeAverages::Add(int node, const double* values) {
  double* row = &rows[static_cast<size_t>(node) * static_cast<size_t>(width + 1)];
  for (int k = 0; k < width; ++k) row[k] += values[k];
  row[width] += 1.0;
}

void VX_NodeAverages::ShareOverDomains(const VX_MeshSet& set) {
  if (!set.interMeshBoundary) return;
  // The node count is not stored, so it is recovered from the table: 400 values in rows of 4 are
  // 100 nodes.
  const int nodes = static_cast<int>(rows.size() / static_cast<size_t>(width + 1));
  set.interMeshBoundary->SumSharedNodeValues(rows.data(), width + 1, nodes);
}

bool VX_NodeAverages::Mean(int node, double* values) const {
  const double* row = &rows[static_cast<size_t>(node) * static_cast<size_t>(width + 1)];
  const double count = row[width];
  // Counts are sums of 1.0, so the exact comparison holds. Returning here avoids a division by
  // zero and leaves values as the caller had them.
  if (count == 0.0) return false;
  for (int k = 0; k < width; ++k) values[k] = row[k] / count;
  return true;
}

void VX_NodeAverages::Write(VX_ResultWriter& writer, const VX_Mesh& mesh, bool rotated) const {
  const int nodes = mesh.nodes->Count();
  // Mean does no range check of its own, so a mesh with more nodes than the table has rows must be
  // stopped before the loop.
  VX_CHECK(static_cast<size_t>(nodes) * static_cast<size_t>(width + 1) <= rows.size());
  double line[7];
  for (int i = 0; i < nodes; ++i) {
    double mean[6];
    if (!Mean(i, mean)) continue;
    for (int k = 0; k < 3; ++k) line[k] = mean[k];
    // This is the norm of the mean vector, not the mean of the norms: contributions (1,0,0) and
    // (-1,0,0) give 0, not 1.
    line[3] = std::sqrt(line[0] * line[0] + line[1] * line[1] + line[2] * line[2]);
    for (int k = 0; k < extra; ++k) line[4 + k] = mean[3 + k];
    if (rotated) rotate_to_global(mesh, line);
    writer.Node((*mesh.nodes)[i].id, line);
  }
}
