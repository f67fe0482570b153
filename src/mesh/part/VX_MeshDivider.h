#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_SourceFaces.h"

using VX_PartMeshes = std::vector<std::unique_ptr<VX_Mesh>>;

// Cuts a whole mesh into part meshes on process 0 and hands part i to the process of
// rank first domain + i. A part mesh holds its solids (ids, types, properties kept, in
// the order they were assigned), every source face, the other facets and the lines
// whose nodes it holds all (each to the first part made that holds them), the nodes its
// elements use in source order with their records and the source's node id range, and
// the source's motion index. Points, edges, surface facets, gaps and control volumes
// are not carried into parts; a mesh that is not cut is passed on unchanged.
class VX_MeshDivider {
 public:
  explicit VX_MeshDivider(int domainCount) : domainCount(domainCount) {}
  virtual ~VX_MeshDivider() = default;
  VX_MeshDivider(const VX_MeshDivider&) = delete;
  VX_MeshDivider& operator=(const VX_MeshDivider&) = delete;

  // Stores the number of parts the next Distribute hands out (at least 1); returns true.
  virtual bool SetPartCount(int count);
  // Collective in the sense that every process calls it with the same part count and
  // first domain (no barrier). Process 0 divides mesh (owned; ignored elsewhere) and
  // sends part i to process firstDomain + i with sendMesh, writing "send to ..." to
  // "check"; that process receives it. Returns the domain mesh this process gets (part
  // 0 on process 0 when firstDomain is 0, else the received part, with the rotor flag
  // set when firstDomain is not 0), or null; the caller places it in the mesh set at
  // index firstDomain + i (its own rank). firstDomain grows by the part count. The
  // parts' processes must exist (firstDomain + part count <= number of processes).
  virtual std::unique_ptr<VX_Mesh> Distribute(int& firstDomain, std::unique_ptr<VX_Mesh> mesh,
                                              const VX_SourceFaces* sources);
  // Cuts mesh (consumed) into the parts; process 0 only.
  virtual VX_PartMeshes Divide(std::unique_ptr<VX_Mesh> mesh) = 0;

  int PartCount() const { return partCount; }
  int DomainCount() const { return domainCount; }

 protected:
  // Fills part with the source's facets that are source faces, marked in flags (one
  // per source facet, cleared first), and cuts its facet array to its count.
  void CopySourceFacets(const VX_SourceFaces* sources, const VX_Mesh& source, VX_Mesh& part,
                        uint8_t* flags) const;
  // The steps after the solids and source faces are in the part: the source's nodes
  // with their range, the node compaction, the lines and remaining facets the part
  // holds all nodes of (taken from the source), the motion index.
  static void FinishPart(VX_Mesh& source, VX_Mesh& part, int* nodeMap, const uint8_t* flags);
  // Whether a facet of mesh is a cut face of the field sources.
  bool HasCutFace(const VX_Mesh& mesh) const;
  // Cuts mesh (consumed) into the parts that solidParts gives its solids (one part
  // number per solid): part i holds the solids numbered i in source order, with their
  // centres when withCentres, then what every part holds.
  VX_PartMeshes DivideByParts(std::unique_ptr<VX_Mesh> mesh, const std::vector<int>& solidParts,
                              bool withCentres) const;
  // Moves every solid of mesh that holds a node of a cut face of the field sources into
  // the one part that holds most of them (the lowest such part on a tie), so that no
  // domain boundary passes through a cut. parts holds one part number per solid; it is
  // left as it is when there is no cut face.
  void KeepCutsInOnePart(const VX_Mesh& mesh, std::vector<int>& parts) const;

  int partCount = 0;
  int domainCount;
  // The field sources of the current distribution (not owned).
  const VX_SourceFaces* fieldSources = nullptr;
  // The part number of each solid of the mesh being divided (METIS only).
  std::vector<int> elementPart;
};

// Equal-count blocks of solids in coordinate order: NX slabs by x, each cut into NY
// columns by y, each into NZ blocks by z. Block (i, j, k) is part i + NX j + NX NY k.
// The source mesh must carry solid centres, which are ordered by the tolerance
// comparisons of the geometry settings (borrowed, read at every comparison).
class VX_BlockMeshDivider : public VX_MeshDivider {
 public:
  // Counts of at least 1 each.
  VX_BlockMeshDivider(int domainCount, int nx, int ny, int nz, const VX_GeometrySettings& geometry);
  // The part count must equal NX NY NZ; otherwise the job stops with a card error.
  bool SetPartCount(int count) override;
  // A mesh with a cut face of the field sources is divided by BlockParts with the solids
  // around the cut gathered into one part (each part in source order); any other mesh
  // by the cuts of CutLevel.
  VX_PartMeshes Divide(std::unique_ptr<VX_Mesh> mesh) override;
  // The block of every solid, as the cuts of CutLevel give it.
  std::vector<int> BlockParts(const VX_Mesh& mesh) const;
  // Fills part with the solids at sorted positions first .. last - 1 of the source
  // (order[] holds solid indices) and their centres, then the source faces, nodes,
  // lines and facets as every part; returns part.
  VX_Mesh* MakeBlockMesh(VX_Mesh& source, VX_Mesh* part, int first, int last,
                         const uint32_t* order);

  int BlockCount(int axis) const { return blocks[axis]; }

 private:
  // Cuts each mesh of `meshes` into `count` runs along the axis order of `compare`.
  VX_PartMeshes CutLevel(VX_PartMeshes meshes, int count,
                         int (*compare)(const VX_3dPoint*, const VX_3dPoint*,
                                        const VX_GeometrySettings&),
                         uint32_t* order);

  int blocks[3];
  const VX_GeometrySettings& geometry;
};

// A new divider chosen by the division method of the input-mesh card: 1 METIS, 2
// blocks of blocks[0] x blocks[1] x blocks[2] ordered with the tolerance of geometry
// (borrowed); null for any other method.
std::unique_ptr<VX_MeshDivider> make_mesh_divider(int domainCount, int method, const int blocks[3],
                                                  const VX_GeometrySettings& geometry);
