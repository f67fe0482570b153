#pragma once

#include <cstdio>

#include "basic/VX_HeapVector.h"

class VX_Mesh;
class VX_MeshSet;
class VX_PostFileType;
struct PostFileOut;
class VX_SolidElementArray;
struct VX_SolidElement;

// What every writer of one quantity hands to the post-file type: the result's name,
// set number and flag for FlushResult, its kinds, the value counts it announces with
// BeginResult (also the counts of its value lines) and its block labels with their
// label counts. A kind of 0 and a null label: the result has no such block.
struct PostResult {
  const char* name;
  int setNumber;
  int flag;  // 1 for the displacement
  int elementKind;
  int nodeKind;
  int elementComponents;
  int nodeComponents;
  const char* elementLabel;
  int elementLabelCount;
  const char* nodeLabel;
  int nodeLabelCount;
};

// The results of the system.
namespace post_results {
extern const PostResult disp;
extern const PostResult bmag;
extern const PostResult bmag_two_dimensional;  // with the FLUX column
extern const PostResult elec;
extern const PostResult magnet;
extern const PostResult curr;
extern const PostResult curr_with_v;  // with the V column
extern const PostResult scur;
extern const PostResult lfor;
extern const PostResult nfor;
extern const PostResult heat;
}  // namespace post_results

// The frame of one result of one output step in the block protocol of the post-file
// type: construction announces the result (BeginResult, ResetRecordCount,
// WriteStepTitle with the element kind, the node kind for a result without element
// values); the element and node blocks follow, each only when the result has it and
// its switch (ELEM_OUT, NODE_OUT) is on, the displacement block always; Finish ends
// the result (FlushResult, then the stream is flushed). Every process writes its own
// part of a result; with a type that leaves out zero records (SkipsZeroRecords) the
// block ends are collective: a block that is zero on every process is written in full.
// Every writer of a result through it therefore runs on every process, also on one
// without a domain mesh.
class VX_ResultWriter {
 public:
  VX_ResultWriter(FILE* stream, int step, double time, const PostResult& result,
                  VX_PostFileType* type, const PostFileOut& out);
  VX_ResultWriter(const VX_ResultWriter&) = delete;
  VX_ResultWriter& operator=(const VX_ResultWriter&) = delete;

  // Begins the element block and returns true when it is written; `always` writes it
  // whatever ELEM_OUT is (the period-average heat).
  bool BeginElements(bool always = false);
  // One element's values (elementComponents of them); nodeCount: its type's node count.
  void Element(int id, const double* values, int nodeCount);
  // Collective with a type that leaves out zero records.
  void EndElements();
  // Begins the node block (the displacement block for a displacement result) and
  // returns true when it is written.
  bool BeginNodes();
  // One node's values (nodeComponents of them; three for a displacement).
  void Node(int id, const double* values);
  // Collective with a type that leaves out zero records.
  void EndNodes();
  // FlushResult, then the stream is flushed unless flushStream is false.
  void Finish(bool flushStream = true);

  const PostResult& result;

 private:
  FILE* stream;
  int step;
  double time;
  VX_PostFileType* type;
  // The post-file card: ELEM_OUT and NODE_OUT.
  const PostFileOut& out;

  void EndBlock();
};

// Whether a solid element takes part in the results: its material carries the
// post-output mark. Without a property table every element takes part.
bool post_output_selected(const VX_SolidElementArray& solids, const VX_SolidElement& solid);

// Turns the first three values (a vector of the mesh's frame) into the global frame by
// the rotation of the mesh's motion; a mesh that does not turn leaves them alone.
void rotate_to_global(const VX_Mesh& mesh, double* values);

// Node values as the plain mean of the element values at the node: every selected
// element adds its evaluation at each of its nodes once, with equal weight. A value is
// a vector of three components followed by `extra` further columns. After
// ShareOverDomains the mean of a node on a domain boundary runs over the elements of
// every domain, so it does not depend on how the model was cut.
class VX_NodeAverages {
 public:
  VX_NodeAverages(int nodes, int extra);

  // Adds one contribution at node index `node`: three components, then extra columns.
  void Add(int node, const double* values);
  // Collective. Adds to every node shared with other domains of the mesh set the sums
  // and counts of their elements there (nothing for a set without an inter-mesh
  // boundary). The node indices are those of the set's own mesh; every process calls
  // it once, after its last Add.
  void ShareOverDomains(const VX_MeshSet& set);
  int Count(int node) const {
    return static_cast<int>(rows[static_cast<size_t>(node) * static_cast<size_t>(width + 1) +
                                 static_cast<size_t>(width)]);
  }
  // The mean of the node's contributions (3 + extra values); false without any.
  bool Mean(int node, double* values) const;
  // Writes every node of mesh (node index = position in the mesh) that has a
  // contribution, in index order: the mean components, their norm, the mean extra
  // columns; the vector turned into the global frame by the mesh's motion unless
  // rotated is false.
  void Write(VX_ResultWriter& writer, const VX_Mesh& mesh, bool rotated = true) const;

 private:
  int extra;
  int width;  // 3 + extra
  // Per node the sums of the width values, then the number of contributions: one
  // row, so that the sums and the counts travel together between the domains. Megabytes
  // for a large mesh: on the heap with large blocks.
  VX_HeapVector<double> rows;
};
