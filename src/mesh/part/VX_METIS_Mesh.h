#pragma once

#include <string>

#include "mesh/part/VX_MeshDivider.h"

// Division by METIS. Process 0 writes the mesh's solids to "graphfile.<mesh number>"
// in the run directory (the solid count, then per solid its 1-based node positions),
// partitions the dual graph of the mesh in-process (elements sharing a node are
// neighbours; k-way, minimum edge cut, METIS's default options), writes the element
// and node partitions to "graphfile.<n>.epart.<P>" and "graphfile.<n>.npart.<P>" (the
// element partition with the solids around the field sources' cut faces gathered into
// one part), and reads the element partition back. Part i holds the solids numbered i,
// in source order. With one part METIS is not run: every solid is in part 0 and the mesh is
// passed on unchanged.
class VX_METIS_Mesh : public VX_MeshDivider {
 public:
  using VX_MeshDivider::VX_MeshDivider;

  bool SetPartCount(int count) override;
  // Partition on process 0, then the distribution of every divider.
  std::unique_ptr<VX_Mesh> Distribute(int& firstDomain, std::unique_ptr<VX_Mesh> mesh,
                                      const VX_SourceFaces* sources) override;
  VX_PartMeshes Divide(std::unique_ptr<VX_Mesh> mesh) override;

  // The file work of process 0: writes the mesh file, runs METIS, gathers the solids
  // around the cut faces of sources (none when null) into one part, writes and reads
  // the partition file into the element-part array. A partition file whose count or
  // values do not fit the mesh stops the job with a METIS error naming the file.
  void Partition(const VX_Mesh& mesh, const VX_SourceFaces* sources = nullptr);
  const std::vector<int>& ElementParts() const { return elementPart; }

  // Reads one part number per solid of mesh from the named run file into the
  // element-part array; too few or too many numbers, or one outside 0 .. part count - 1,
  // stop the job with a METIS error naming the file.
  void ReadPartitionFile(const VX_Mesh& mesh, const std::string& name);

  // "graphfile.<meshNumber>" and "graphfile.<meshNumber>.epart.<parts>".
  static std::string MeshFileName(int meshNumber);
  static std::string PartitionFileName(int meshNumber, int parts);

 private:
  void WriteMeshFile(const VX_Mesh& mesh, const std::string& name) const;
  void RunMetis(const VX_Mesh& mesh, const std::string& meshFile) const;
};
