/*
 * Divides the solids of a mesh into parts with METIS, for the base divider to distribute. On rank
 * 0, Distribute calls Partition, which writes the mesh as text, has METIS divide the same mesh
 * from arrays in memory, writes the partition files and reads the element partition back into
 * elementPart. The base class's Distribute then takes over. Divide splits the mesh by elementPart,
 * so with more than one part Partition must have filled it first.
 */
#include "mesh/part/VX_METIS_Mesh.h"

#include <metis.h>

#include <cstdio>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_File.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// Elements are neighbours in the dual graph when they share at least this many nodes
// (the default of METIS's mesh-partitioning program).
constexpr idx_t common_nodes = 1;

// The numbers are formatted before the path is added, so a "%" in a path is printed as it stands.
// Each format passed here must take exactly two ints.
[[noreturn]] void metis_error(const char* format, const std::string& file, int a, int b) {
  VX_Error error(1, "METIS");
  char text[600];
  std::snprintf(text, sizeof text, format, a, b);
  std::snprintf(error.message, sizeof error.message, "%s: %s\n", file.c_str(), text);
  error.Raise();
}

// The node-list segment of solid s and its length.
const int* solid_nodes(const VX_SolidElementArray& solids, int s, int& count) {
  const VX_SolidElement& solid = solids[s];
  count = element_type_table.Solid(solid.typeIndex).nodes;
  // Checked before the pointer is formed: a solid of 4 nodes starting at 8 needs a node list of at
  // least 12 entries.
  VX_CHECK(solid.nodeStart >= 0 && solid.nodeStart + count <= solids.nodeList.Count());
  return solids.nodeList.Array() + solid.nodeStart;
}

// A template because METIS's idx_t can be wider than int, while the adjusted solid parts are int;
// the cast makes both fit "%d".
template <class Index>
void write_partition(const std::string& name, const Index* parts, size_t count) {
  VX_TextFile file(name.c_str());
  FILE* stream = file.Open("w");
  for (size_t i = 0; i < count; ++i) std::fprintf(stream, "%d\n", static_cast<int>(parts[i]));
  file.Close();
}

}  // namespace

std::string VX_METIS_Mesh::MeshFileName(int meshNumber) {
  return "graphfile." + std::to_string(meshNumber);
}

// Mesh 2 in 4 parts gives "graphfile.2.epart.4".
std::string VX_METIS_Mesh::PartitionFileName(int meshNumber, int parts) {
  return MeshFileName(meshNumber) + ".epart." + std::to_string(parts);
}

bool VX_METIS_Mesh::SetPartCount(int count) { return VX_MeshDivider::SetPartCount(count); }

std::unique_ptr<VX_Mesh> VX_METIS_Mesh::Distribute(int& firstDomain,
                                                   std::unique_ptr<VX_Mesh> mesh,
                                                   const VX_SourceFaces* sources) {
  // The partition is made before the move below, which gives the mesh away.
  if (mpi_rank() == 0) {
    VX_CHECK(mesh);
    Partition(*mesh, sources);
  }
  return VX_MeshDivider::Distribute(firstDomain, std::move(mesh), sources);
}

void VX_METIS_Mesh::Partition(const VX_Mesh& mesh, const VX_SourceFaces* sources) {
  VX_CHECK(partCount >= 1);
  fieldSources = sources;
  // With one part METIS is not run and no files are written or read.
  if (partCount == 1) {
    elementPart.assign(static_cast<size_t>(mesh.solids->Count()), 0);
    return;
  }
  const std::string meshFile = MeshFileName(mesh.meshNumber);
  WriteMeshFile(mesh, meshFile);
  RunMetis(mesh, meshFile);
  ReadPartitionFile(mesh, PartitionFileName(mesh.meshNumber, partCount));
}

void VX_METIS_Mesh::WriteMeshFile(const VX_Mesh& mesh, const std::string& name) const {
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_TextFile file(name.c_str());
  FILE* stream = file.Open("w");
  std::fprintf(stream, "%d \n", solids.Count());
  for (int s = 0; s < solids.Count(); ++s) {
    int count = 0;
    const int* nodes = solid_nodes(solids, s, count);
    // Node indices count from 0 in memory and from 1 in the file: 0 4 7 9 is written as 1 5 8 10.
    for (int k = 0; k < count; ++k) std::fprintf(stream, "%d ", nodes[k] + 1);
    std::fputs("\n", stream);
  }
  file.Close();
}

void VX_METIS_Mesh::RunMetis(const VX_Mesh& mesh, const std::string& meshFile) const {
  const VX_SolidElementArray& solids = *mesh.solids;
  idx_t elements = solids.Count();
  idx_t nodeCount = mesh.nodes->Count();
  // Solid s owns nodes[starts[s]] up to, but not including, nodes[starts[s + 1]]. A solid of 4
  // nodes followed by one of 8 gives starts 0, 4, 12; hence the one extra entry.
  std::vector<idx_t> starts(static_cast<size_t>(elements) + 1);
  std::vector<idx_t> nodes;
  nodes.reserve(static_cast<size_t>(solids.nodeList.Count()));
  for (int s = 0; s < solids.Count(); ++s) {
    int count = 0;
    const int* list = solid_nodes(solids, s, count);
    for (int k = 0; k < count; ++k) {
      VX_CHECK(list[k] >= 0 && list[k] < nodeCount);
      nodes.push_back(list[k]);
    }
    starts[static_cast<size_t>(s) + 1] = static_cast<idx_t>(nodes.size());
  }
  std::vector<idx_t> elementParts(static_cast<size_t>(elements));
  std::vector<idx_t> nodeParts(static_cast<size_t>(nodeCount));
  idx_t common = common_nodes;
  idx_t parts = partCount;
  idx_t edgeCut = 0;
  // A mesh without solids skips the call and ends in the same error as a failed division. The null
  // arguments leave solids unweighted, parts of equal target size and METIS's default options,
  // which number from 0 as the arrays do.
  const int status = elements == 0
                         ? METIS_ERROR_INPUT
                         : METIS_PartMeshDual(&elements, &nodeCount, starts.data(), nodes.data(),
                                              nullptr, nullptr, &common, &parts, nullptr,
                                              nullptr, &edgeCut, elementParts.data(),
                                              nodeParts.data());
  if (status != METIS_OK) {
    metis_error("METIS could not divide %d solids into %d parts", meshFile, solids.Count(),
                partCount);
  }
  // The element partition written is the one the division reads back: METIS's, with
  // the solids around a cut face moved into one part.
  std::vector<int> solidParts(elementParts.begin(), elementParts.end());
  KeepCutsInOnePart(mesh, solidParts);
  write_partition(PartitionFileName(mesh.meshNumber, partCount), solidParts.data(),
                  solidParts.size());
  // The node partition stays as METIS gave it; moving solids between parts does not change it.
  write_partition(MeshFileName(mesh.meshNumber) + ".npart." + std::to_string(partCount),
                  nodeParts.data(), static_cast<size_t>(nodeCount));
}

void VX_METIS_Mesh::ReadPartitionFile(const VX_Mesh& mesh, const std::string& name) {
  const int elements = mesh.solids->Count();
  VX_TextFile file(name.c_str());
  FILE* stream = file.Open("r");
  elementPart.assign(static_cast<size_t>(elements), 0);
  for (int s = 0; s < elements; ++s) {
    int part = 0;
    // Here s is also the count read so far: a file that ends after 3 numbers for 5 solids is
    // reported as holding 3.
    if (std::fscanf(stream, "%d", &part) != 1) {
      metis_error("holds %d part numbers for %d solids", file.FullPath(), s, elements);
    }
    if (part < 0 || part >= partCount) {
      metis_error("part number %d is not between 0 and %d", file.FullPath(), part,
                  partCount - 1);
    }
    elementPart[static_cast<size_t>(s)] = part;
  }
  int extra = 0;
  // Trailing blanks and newlines are skipped, so a complete file reaches its end here. Another
  // number gives 1, and other text stops the scan before the end; both are refused.
  if (std::fscanf(stream, "%d", &extra) == 1 || !std::feof(stream)) {
    metis_error("holds more than the %d part numbers of its %d solids", file.FullPath(), elements,
                elements);
  }
  file.Close();
}

VX_PartMeshes VX_METIS_Mesh::Divide(std::unique_ptr<VX_Mesh> mesh) {
  VX_CHECK(mesh);
  // A single part is the whole mesh, handed on undivided without consulting elementPart.
  if (partCount == 1) {
    VX_PartMeshes parts(1);
    parts[0] = std::move(mesh);
    return parts;
  }
  return DivideByParts(std::move(mesh), elementPart, false);
}
