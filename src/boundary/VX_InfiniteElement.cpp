/*
 * Builds far-boundary elements that run outward from the kept outer facets along rays from a pole,
 * and can describe finite layers of them as a mesh for post files. Facets are gathered first,
 * because matrix records, output numbering and element sizes all go by facet index. One pair of
 * methods writes packed symmetric matrices to a binary file and reads them back, with both sides
 * sizing a record through the same function. For post output, a per-node running number set once
 * by the numbering step links layer node ids, layer elements and later the averaged values.
 */
#include "boundary/VX_InfiniteElement.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/VX_FacetElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_Geometry.h"

namespace {

// The largest id of the mesh's nodes and of its elements (solids, facets, lines); 0 for
// none.
int largest_node_id(const VX_Mesh& mesh) {
  int largest = 0;
  for (int i = 0; i < mesh.nodes->Count(); ++i) largest = std::max(largest, (*mesh.nodes)[i].id);
  return largest;
}

// The caller's largest is the starting value, so chained calls give one maximum over several
// arrays and an empty array leaves it unchanged.
template <class Array>
int largest_id(const Array& elements, int largest) {
  for (int e = 0; e < elements.Count(); ++e) largest = std::max(largest, elements[e].id);
  return largest;
}

[[noreturn]] void bad_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad infinite-element record in file %s: %s ***\n",
            file->Name().c_str(), what);
}

}  // namespace

// The result of the base call is dropped: true is returned for each face passed in.
bool VX_InfiniteElementBase::IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) {
  VX_FarBoundary::IsBoundaryFacet(face, facet);
  Keep(face, facet);
  return true;
}

VX_3dPoint VX_InfiniteElementBase::RadialPoint(const VX_3dPoint& p, double t) const {
  return parameters.pole + t * (p - parameters.pole);
}

VX_3dPoint VX_InfiniteElementBase::MapPoint(const VX_SolidFacetRef& face, double xi, double eta,
                                            double t) {
  VX_3dVector t1, t2;
  VX_3dPoint p;
  FacetGeometry(face, xi, eta, &t1, &t2, &p);
  return RadialPoint(p, t);
}

// Works in place, so a second call on the same tangents divides them again. t must not be zero; on
// the elements it is at least 1.
void VX_InfiniteElementBase::ScaleJacobian(double t, VX_3dVector* t1, VX_3dVector* t2) {
  *t1 = (1.0 / t) * *t1;
  *t2 = (1.0 / t) * *t2;
}

void VX_InfiniteElementBase::MappingJacobian(const VX_SolidFacetRef& face, double xi, double eta,
                                             double t, VX_3dVector* t1, VX_3dVector* t2,
                                             VX_3dVector* poleVector) {
  VX_3dPoint p;
  FacetGeometry(face, xi, eta, t1, t2, &p);
  ScaleJacobian(t, t1, t2);
  *poleVector = p - parameters.pole;
}

// With order 3, a facet of 4 edges and 4 nodes gives 3 * (4 + 4) = 24 with node unknowns and 12
// without. The index f is not checked here, so callers must pass a kept facet.
int VX_InfiniteElementBase::ElementSize(int f) const {
  const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
  const VX_FacetElementType* type = face.Type();
  return parameters.order * (type->NumEdges() + (parameters.nodeUnknowns ? type->NumNodes() : 0));
}

void VX_InfiniteElementBase::WriteElementMatrixRecords(VX_BinaryFile* file,
                                                       VX_InfiniteFacetIntegrand& integrand) const {
  std::vector<double> packed;
  VX_InfiniteFacetMatrices matrices;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].facet, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    const int m = ElementSize(f);
    // A symmetric matrix needs only one triangle: m = 24 takes 24 * 25 / 2 = 300 values. The
    // buffer is reused between facets, so assign also clears the previous facet's values.
    packed.assign(static_cast<size_t>(m) * (m + 1) / 2, 0.0);
    // The integrand adds to the matrices, so without this each facet would also contain the sums
    // of those before it.
    matrices.Zero();
    integrand.Integrate(face, &matrices);
    fill_infinite_element_matrix(matrices, parameters.order, type->NumEdges(),
                                 parameters.nodeUnknowns ? type->NumNodes() : 0, packed.data());
    file->WriteIndexedDoubles(f + 1, static_cast<int32_t>(packed.size()), packed.data());
  }
  file->WriteInt(-1);
}

// The pointer handed to visit is valid only during the call, since the next record reuses the
// buffer.
void VX_InfiniteElementBase::ReadElementMatrixRecords(
    VX_BinaryFile* file, const std::function<void(int, const double*)>& visit) const {
  std::vector<double> packed;
  for (;;) {
    int32_t head[2] = {0, 0};
    if (std::fread(head, sizeof(int32_t), 1, file->Stream()) != 1) {
      bad_record(file, "the end mark -1 is missing");
    }
    // The end mark stands alone with no count after it, so it must be tested before the second
    // integer is read.
    if (head[0] == -1) return;
    // This range check must come before ElementSize, which indexes the facets with the number.
    if (head[0] < 1 || head[0] > facets.Count()) bad_record(file, "no such facet");
    if (std::fread(head + 1, sizeof(int32_t), 1, file->Stream()) != 1) {
      bad_record(file, "the count is missing");
    }
    const int f = head[0] - 1;
    const int m = ElementSize(f);
    // Compared before the buffer is resized, so a damaged count never sets its size. A file
    // written with another order or node-unknown setting generally fails here too.
    if (head[1] != m * (m + 1) / 2) bad_record(file, "the count is not the facet's");
    packed.resize(static_cast<size_t>(head[1]));
    if (std::fread(packed.data(), sizeof(double), packed.size(), file->Stream()) != packed.size()) {
      bad_record(file, "the values are cut short");
    }
    visit(f, packed.data());
  }
}

void VX_InfiniteElementBase::NumberOutputNodes(FILE* stream, VX_PostFileType* type) {
  if (!parameters.outputLayers) return;
  VX_CHECK(mesh && type && parameters.layers >= 1);
  // Zero means the node is on no facet, which is why the running numbers start at 1.
  layerIndex.assign(static_cast<size_t>(mesh->nodes->Count()), 0u);
  uint32_t count = 0;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    for (int k = 0; k < face.Type()->NumNodes(); ++k) {
      uint32_t& c = layerIndex[static_cast<size_t>(face.NodeIndex(k))];
      // A node shared by several facets is numbered only at its first appearance, so neighbouring
      // facets share their layer nodes and the layers join up.
      if (c == 0) c = ++count;
    }
  }
  const int L = parameters.layers;
  outputNodes = static_cast<int>(count) * L;
  outputElements = facets.Count() * L;
  firstOutputNode = largest_node_id(*mesh) + 1;
  // Solids, facets and lines are searched together so that a layer element's id repeats none of
  // theirs.
  firstOutputElement =
      largest_id(*mesh->lines, largest_id(*mesh->facets, largest_id(*mesh->solids, 0))) + 1;
  WriteOutputNodes(stream, type);
  WriteOutputElements(stream, type);
}

// Nodes are written in mesh order but numbered in facet order, so the ids in the block need not
// ascend.
void VX_InfiniteElementBase::WriteOutputNodes(FILE* stream, VX_PostFileType* type) const {
  const int L = parameters.layers;
  type->BeginNodeBlock(stream);
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    const int c = static_cast<int>(layerIndex[static_cast<size_t>(i)]);
    if (c == 0) continue;
    const VX_Node& node = (*mesh->nodes)[i];
    const VX_3dPoint p = {node.x, node.y, node.z};
    double t = 1.0;
    double step = parameters.firstStep;
    for (int j = 0; j < L; ++j) {
      // The step is added before the point is placed, so the first layer node lies off the facet.
      // With firstStep 0.5 and growth 2, the layers stand at t = 1.5, 2.5 and 4.5.
      t += step;
      const VX_3dPoint x = RadialPoint(p, t);
      const double xyz[3] = {x.x, x.y, x.z};
      // Each facet node owns L consecutive ids. With L = 3 and firstOutputNode 101, the node with
      // c = 2 gets 104, 105 and 106.
      type->WriteNode(stream, (c - 1) * L + firstOutputNode + j, xyz);
      step *= parameters.growth;
    }
  }
  type->EndNodeBlock(stream);
}

void VX_InfiniteElementBase::WriteOutputElements(FILE* stream, VX_PostFileType* type) const {
  const int L = parameters.layers;
  type->BeginElementBlock(stream);
  int id = firstOutputElement;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const int n = face.Type()->NumNodes();
    VX_CHECK(n == 3 || n == 4);
    const VX_SolidElementType* solid =
        n == 4 ? static_cast<const VX_SolidElementType*>(HEXA_N8E12::Instance())
               : static_cast<const VX_SolidElementType*>(PRISM_N6E9::Instance());
    int ids[8];
    for (int k = 0; k < n; ++k) {
      const int node = face.NodeIndex(k);
      // The first n ids are the inner face, at first the mesh's own facet nodes, and the next n
      // are the outer face in the same order.
      ids[k] = (*mesh->nodes)[node].id;
      ids[n + k] = (static_cast<int>(layerIndex[static_cast<size_t>(node)]) - 1) * L +
                   firstOutputNode;
    }
    for (int j = 0; j < L; ++j) {
      type->WriteSolidElement(stream, id++, solid, ids, outputProperty, 0.0, 7);
      // Moves one layer outward: the outer face becomes the next inner one, and its successor is
      // one id higher because a node's layers are numbered consecutively.
      for (int k = 0; k < n; ++k) {
        ids[k] = ids[n + k];
        ++ids[n + k];
      }
    }
  }
  type->EndNodeBlock(stream);
}

void VX_InfiniteElementBase::WriteOutputValues(FILE* stream, VX_PostFileType* type, int flag,
                                               const double* x, const double* y, const double* z,
                                               const int* counts, const double* fifth,
                                               int base) const {
  // The index stays empty until NumberOutputNodes has run with the flag set, so earlier calls
  // write nothing.
  if (!parameters.outputLayers || layerIndex.empty()) return;
  const bool twoDimensional = model_geometry && model_geometry->IsTwoDimensional();
  const int count = flag == 0 && twoDimensional ? 5 : 4;
  const int L = parameters.layers;
  for (size_t node = 0; node < layerIndex.size(); ++node) {
    const int c = static_cast<int>(layerIndex[node]);
    if (c == 0) continue;
    for (int j = 1; j <= L; ++j) {
      // The offset from base equals the node id's offset from firstOutputNode. With L = 3, c = 2,
      // j = 1 and base 10, index 13 belongs to node firstOutputNode + 3.
      const int i = base + (c - 1) * L + j - 1;
      if (counts[i] == 0) continue;
      double values[5] = {x[i] / counts[i], y[i] / counts[i], z[i] / counts[i], 0.0, 0.0};
      // This is the magnitude of the mean vector, not the mean of the sample magnitudes: opposite
      // samples cancel to zero.
      values[3] = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      if (count == 5) values[4] = fifth[i];
      type->WriteNodeValues(stream, (c - 1) * L + firstOutputNode + j - 1, count, values);
    }
  }
}

// The boundary holds its own copy of the parameters, so later changes to the condition do not
// reach boundaries already made.
std::unique_ptr<VX_FarBoundary> InfiniteCondition::NewFarBoundary(VX_Mesh* mesh) const {
  return std::make_unique<VX_InfiniteElementBase>(mesh, parameters);
}
