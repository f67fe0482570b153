#pragma once

#include <cstdint>
#include <memory>

#include "mesh/core/VX_Mesh.h"

class VX_MeshSetPotentials;
class VX_InterMeshBoundary;
struct VX_MeshPreprocessingInput;
struct VX_MeshPreprocessingServices;
struct VX_MeshSettings;
struct VX_FrameOwner;

// Releases an inter-mesh boundary; the boundary code, which is built on the mesh
// library, hands its own release over with the boundary it makes.
using VX_InterMeshBoundaryOwner =
    std::unique_ptr<VX_InterMeshBoundary, void (*)(VX_InterMeshBoundary*)>;

// The domain meshes of a run: one slot per domain, of which each process holds only its
// own, at the index of its rank (with a single domain, slot 0 on every process). The
// analysis makes the set; the mesh-set pre-processing fills it and makes the ids
// unique across the domains.
//
// Its methods: core/VX_MeshSet.cpp (slots, ids, interface facet count),
// core/VX_MeshSetPostIds.cpp (post-file id starts), core/VX_MeshChecks.cpp (the face
// materials of all domains), topo/VX_SurfaceFacets.cpp (boundary facet sets),
// io/VX_MeshBinaryFile.cpp ("mesh_data"), io/VX_MeshReport.cpp (the mesh report) and
// part/VX_MeshSetPreprocessing.cpp (the per-domain set-up).
class VX_MeshSet {
 public:
  // domainCount slots; the slot of the own domain (slot 0 for a single domain, slot r
  // on a process of rank r below domainCount) gets an empty mesh numbered after it.
  // run: the run's answers (not owned), which every mesh of the set borrows; settings:
  // the run's mesh settings (not owned), which the set's own operations and the code
  // handed the set read (Settings). Either is null for a set made outside a run.
  explicit VX_MeshSet(int domainCount, VX_MeshRunServices* run = nullptr,
                      const VX_MeshSettings* settings = nullptr);
  VX_MeshSet(const VX_MeshSet&) = delete;
  VX_MeshSet& operator=(const VX_MeshSet&) = delete;
  ~VX_MeshSet();

  int DomainCount() const { return domainCount; }
  // The run's answers the meshes of the set borrow (not owned); null outside a run.
  VX_MeshRunServices* RunServices() const { return runServices; }
  VX_MeshRunServices& Run() const;
  // The run's mesh settings; asserts that the set has them.
  const VX_MeshSettings& Settings() const;
  // The mesh in slot index (null when the slot is empty).
  VX_Mesh* Mesh(int index) const;
  // The mesh of the own domain; null on a process whose rank is at or above the
  // number of domains.
  VX_Mesh* OwnMesh() const;

  // Deletes the mesh held in slot index, takes mesh in its place, numbers it after the
  // slot (VX_Mesh::SetMeshNumber) and, when the set has them, gives it the run's answers.
  void PutMesh(int index, std::unique_ptr<VX_Mesh> mesh);

  // Widens the own mesh's element range by its arrays and asserts that every stored
  // range matches the ids (a stale range ends the process). Returns true.
  bool CheckIdRanges();

  // Collective over all processes: shifts the element and node ids of the own mesh so
  // that every domain's ids lie above those of all earlier non-empty domains. The
  // shift of a domain that overlaps is the overlap rounded up to the next multiple of
  // 1000 (an overlap of 0 to 999 gives 1000); a domain already above is left as it
  // is. Each shift applied is reported in "check".
  void MakeIdsUnique();

  // Collective over all processes: appends to the run's face material list a default
  // material for every facet material id of any domain that the list lacks, in rank
  // order and within a domain in facet order. Every process then holds one face list,
  // so a face material has one index, and every table over the face materials one
  // width, on every process, whatever facets its domain holds. Runs before the own
  // mesh's facet properties are resolved.
  void AddFaceMaterialsOfAllDomains();

  // Releases the seven per-kind facet sets of the mesh at the slot of this process's
  // rank (their count stays); nothing on a process whose rank is not below the number
  // of domains.
  void DeleteBoundaryFacetArrays();

  // The mesh-set section of the binary mesh file: the own mesh's section (its property
  // fields turned back into material ids first; they stay ids), the inter-mesh
  // boundary's section with more than one domain, then the thin-conductor and the
  // impedance facet totals.
  void Write(VX_BinaryFile* file);
  // Reads what Write wrote; the own mesh's properties are resolved again. With more
  // than one domain the inter-mesh boundary must exist (the pre-processing makes it):
  // without it the job stops.
  void Read(VX_BinaryFile* file);
  // Opens "mesh_data" for reading (rewinds it when open), checks its frame (collective:
  // a damaged file on any process stops every process), reads the mesh-set section,
  // checks that the file did not change while it was read (collective, as the frame)
  // and closes the file with DISPLACEMENT 2; otherwise the file stays open, standing
  // after the mesh-set section.
  void ReadMeshData();

  // The mesh report into output: the material table (every process), then the summary
  // of the own mesh and, with the MESH print option, its node, volume-element,
  // connection and edge tables and its potential interfaces.
  void PrintReport(FILE* output) const;

  // The per-domain set-up of the own mesh after the mesh-set check: potential regions,
  // volumes, edges, surface facets and the boundary facet sets (every surface facet
  // must go to a boundary, else the job stops), the node and element marks the
  // potentials need, with the run's steps and facet takers of services and the run's
  // objects of input, comparing points with the tolerance of geometry. The inter-mesh
  // and sliding steps are collective. A process without a domain takes part only in
  // the inter-mesh and periodic steps.
  void SetUpDomainMesh(const VX_MeshPreprocessingServices& services,
                       const VX_MeshPreprocessingInput& input, const VX_GeometrySettings& geometry);

  // Collective over all processes: the numbers above the finite-element meshes from
  // which the post files number the coil meshes. property is raised to the largest
  // solid material id; nodeStart and elementStart to the largest node and element
  // maxima (VX_Mesh::MaxIds) over all processes (a process without a domain mesh adds
  // 0); then each becomes (value / 1000) * 1000 + 1000.
  void PostMaxIds(int* property, int* nodeStart, int* elementStart) const;

  // The faces of all potential interfaces of the meshes held.
  int PotentialInterfaceFacetCount() const;
  // Collective: gapElementTotal becomes the sum, over the processes in rank order, of
  // the own mesh's gap elements (a process without a domain adds 0). The gap elements
  // exist once the domain mesh is set up, or once it is read from "mesh_data".
  void SumGapElements();

  // Where, in the file that Read read, the record of the mesh cards ends and what was
  // made of them begins (-1 before Read): a card written otherwise is no other mesh.
  int64_t meshesStart = -1;
  // Sums over all domains, formed by the mesh-set check.
  int impedanceFacetTotal = 0;
  int thinConductorFacetTotal = 0;
  int gapElementTotal = 0;
  VX_IdRange elementIdRange;
  VX_IdRange nodeIdRange;
  // The global potentials store their mesh-set potentials here (not owned).
  VX_MeshSetPotentials* meshSetPotentials = nullptr;
  // Made by the per-domain set-up when there is more than one domain.
  VX_InterMeshBoundaryOwner interMeshBoundary{nullptr, nullptr};
  // The run's periodic conditions (not owned).
  VX_PeriodicMaps* periodicList = nullptr;

 private:
  int domainCount;
  VX_MeshRunServices* runServices;
  const VX_MeshSettings* settings;
  std::unique_ptr<std::unique_ptr<VX_Mesh>[]> meshes;
};

// The shifts that make the id ranges of domains 0 .. count-1 (in domain order)
// disjoint and increasing: shifts[0] = 0; a non-empty domain whose min is not above
// the largest max of the earlier non-empty domains (as shifted) gets the overlap
// rounded up to the next multiple of 1000, the others 0. The shifted ranges are left
// in ranges.
void id_range_shifts(int count, VX_IdRange* ranges, int* shifts);

// The owner that the frame of this process's "mesh_data" names: the process's domain
// and the count of processes, so that a re-run reads only the file of its own domain.
// Whether the file was made from this run's cards the file's payload tells: it begins
// with the cards the pre-processing read (VX_PreprocessingCards.h), and the mesh set's
// section with the material settings it turned into the meshes (VX_MeshSet::Read).
VX_FrameOwner mesh_data_owner();

// The stop of a run that skips the pre-processing (PRE_PROCESSING 0) and reads a file
// that a pre-processing run wrote from other settings: `what` names the setting (its
// card and field) with its value in this run and in the pre-processing run.
std::string changed_preprocessing_settings_stop(const std::string& file, const std::string& what);
