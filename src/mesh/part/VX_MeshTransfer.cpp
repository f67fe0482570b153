#include "mesh/part/VX_MeshTransfer.h"

#include <cstdint>
#include <cstdio>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Records.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// Id range, records, node list, largest node and edge counts, property flag: one
// block of the sequence per element array.
template <class T>
void send_elements(const VX_ElementArray<T>& array, int dest) {
  sendRecord<VX_IdRange>(array, dest);
  sendArray<T>(&array, dest);
  sendArray<int>(&array.nodeList, dest);
  sendRecord<int32_t>(array.maxNodes, dest);
  sendRecord<int32_t>(array.maxEdges, dest);
  sendRecord<uint8_t>(array.propertyIds, dest);
}

template <class T>
void receive_elements(VX_ElementArray<T>& array, int source) {
  recieveRecord<VX_IdRange>(array, source);
  recieveArray<T>(&array, source);
  recieveArray<int>(&array.nodeList, source);
  recieveRecord<int32_t>(array.maxNodes, source);
  recieveRecord<int32_t>(array.maxEdges, source);
  recieveRecord<uint8_t>(array.propertyIds, source);
}

static_assert(sizeof(int) == sizeof(int32_t), "node lists travel as 4-byte records");

}  // namespace

void sendMesh(const VX_Mesh* mesh, int dest) {
  VX_CHECK(mesh);
  sendRecord<VX_IdRange>(*mesh->nodes, dest);
  sendArray<VX_Node>(mesh->nodes.get(), dest);
  send_elements(*mesh->solids, dest);
  sendRecord<int32_t>(mesh->solids->maxFaceNodes, dest);
  sendRecord<int32_t>(mesh->solids->maxFaceEdges, dest);
  send_elements(*mesh->lines, dest);
  send_elements(*mesh->facets, dest);
  sendRecord<int32_t>(mesh->motionIndex, dest);
}

void recieveMesh(VX_Mesh* mesh, int source) {
  VX_CHECK_MSG(mesh, "recieve");
  VX_NodeArray& nodes = *mesh->nodes;
  recieveRecord<VX_IdRange>(nodes, source);
  recieveArray<VX_Node>(&nodes, source);
  for (int i = 0; i < nodes.Count(); ++i) nodes[i].relatedNode = nullptr;
  if (check_stream) {
    std::fprintf(check_stream, " recieve Nodes fromRank %d\n", source);
    std::fflush(check_stream);
  }
  receive_elements(*mesh->solids, source);
  recieveRecord<int32_t>(mesh->solids->maxFaceNodes, source);
  recieveRecord<int32_t>(mesh->solids->maxFaceEdges, source);
  receive_elements(*mesh->lines, source);
  receive_elements(*mesh->facets, source);
  recieveRecord<int32_t>(mesh->motionIndex, source);
}
