/*
 * Copies one mesh between two processes as a fixed order of typed messages. The sending and
 * receiving helpers come in mirrored pairs, and the order of the calls is the whole protocol: no
 * message says which field it carries. Nodes go first, then solids, lines and facets through one
 * shared element block, then the motion index and the file places. A change to one side therefore
 * needs the same change at the same position on the other.
 */
#include "mesh/part/VX_MeshTransfer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Records.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// Id range, records, node list, largest node and edge counts, property flag: one
// block of the sequence per element array.
template <class T>
void send_elements(const VX_ElementArray<T>& array, int dest) {
  // The explicit type argument picks the id-range part of the array object; the records and the
  // node list follow as messages of their own.
  sendRecord<VX_IdRange>(array, dest);
  sendArray<T>(&array, dest);
  sendArray<int>(&array.nodeList, dest);
  sendRecord<int32_t>(array.maxNodes, dest);
  sendRecord<int32_t>(array.maxEdges, dest);
  sendRecord<uint8_t>(array.propertyIds, dest);
}

// Must read in the exact order of send_elements: the two maxima are both 4-byte integers, so
// swapping them on one side would exchange their values unnoticed.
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
static_assert(sizeof(VX_MeshFilePlaces::Entry) == 8, "file places travel as two ints");
static_assert(sizeof(VX_MeshFilePlaces::Cells) == 12, "cells runs travel as three ints");

template <class T>
void send_vector(const std::vector<T>& records, int dest) {
  const int count = static_cast<int>(records.size());
  mpi_send_count(count, dest);
  // An empty vector ends with its count. The receiver makes the same test, since otherwise it
  // would wait for records that are not sent.
  if (count != 0) mpi_send_records(records.data(), count, record_bytes<T>(), dest, 2);
}

template <class T>
void receive_vector(std::vector<T>& records, int source) {
  const int count = mpi_receive_count(source, record_bytes<T>());
  // Sized before the receive, which writes straight into the storage; a count of zero leaves the
  // vector empty and drops its former contents.
  records.assign(static_cast<size_t>(count > 0 ? count : 0), T());
  if (count > 0) mpi_receive_records(records.data(), count, record_bytes<T>(), source, 2);
}

// The file name, the solid and facet places, their cells (the sweep of a swept mesh),
// the two id shifts and the sweep's kind.
void send_places(const VX_MeshFilePlaces& places, int dest) {
  // The name travels as plain characters without a terminator, so "a.msh" is a count of 5 and then
  // 5 bytes.
  send_vector(std::vector<char>(places.file.begin(), places.file.end()), dest);
  send_vector(places.solids, dest);
  send_vector(places.facets, dest);
  send_vector(places.solidCells, dest);
  send_vector(places.facetCells, dest);
  const int32_t fields[3] = {places.elementShift, places.nodeShift, places.sweptBy};
  mpi_send_records(fields, 3, record_bytes<int32_t>(), dest, 1);
}

void receive_places(VX_MeshFilePlaces& places, int source) {
  std::vector<char> name;
  receive_vector(name, source);
  places.file.assign(name.begin(), name.end());
  receive_vector(places.solids, source);
  receive_vector(places.facets, source);
  receive_vector(places.solidCells, source);
  receive_vector(places.facetCells, source);
  int32_t fields[3] = {};
  mpi_receive_records(fields, 3, record_bytes<int32_t>(), source, 1);
  // The indices follow the order in which send_places fills its array.
  places.elementShift = fields[0];
  places.nodeShift = fields[1];
  places.sweptBy = fields[2];
}

}  // namespace

void sendMesh(const VX_Mesh* mesh, int dest) {
  VX_CHECK(mesh);
  sendRecord<VX_IdRange>(*mesh->nodes, dest);
  sendArray<VX_Node>(mesh->nodes.get(), dest);
  send_elements(*mesh->solids, dest);
  // The face maxima belong to solids alone, so they stay outside the block shared with lines and
  // facets.
  sendRecord<int32_t>(mesh->solids->maxFaceNodes, dest);
  sendRecord<int32_t>(mesh->solids->maxFaceEdges, dest);
  send_elements(*mesh->lines, dest);
  send_elements(*mesh->facets, dest);
  sendRecord<int32_t>(mesh->motionIndex, dest);
  send_places(mesh->places, dest);
}

void recieveMesh(VX_Mesh* mesh, int source) {
  VX_CHECK_MSG(mesh, "recieve");
  VX_NodeArray& nodes = *mesh->nodes;
  recieveRecord<VX_IdRange>(nodes, source);
  recieveArray<VX_Node>(&nodes, source);
  for (int i = 0; i < nodes.Count(); ++i) nodes[i].relatedNode = nullptr;
  if (check_stream) {
    std::fprintf(check_stream, " recieve Nodes fromRank %d\n", source);
    // Flushed at once, so the line is written out even if a later receive blocks.
    std::fflush(check_stream);
  }
  receive_elements(*mesh->solids, source);
  recieveRecord<int32_t>(mesh->solids->maxFaceNodes, source);
  recieveRecord<int32_t>(mesh->solids->maxFaceEdges, source);
  receive_elements(*mesh->lines, source);
  receive_elements(*mesh->facets, source);
  recieveRecord<int32_t>(mesh->motionIndex, source);
  receive_places(mesh->places, source);
}
