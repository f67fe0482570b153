#pragma once

class VX_Division;
class VX_Mesh;
class VX_MeshSet;
class VX_PeriodicConditions;
class VX_SourceFaces;
class VX_TextFile;

// What the mesh-set pre-processing needs of the run beyond the mesh library: settings
// that the analysis fills from its cards, and the steps of the subsystems built on the
// mesh library (surface facets, boundaries, motion), which the run's wiring
// (analysis/wiring) installs: the operation, or its stand-in while the subsystem is not
// built. A step that a run needs and that is null (outside a run) stops the job with a
// message naming it; steps that only some runs need are asked for only by those runs.
struct VX_MeshPreprocessing {
  // Settings.
  int refine = 0;                   // REFINE: uniform refinement passes
  int nodeOrder = 1;                // NODE_ORDER
  int divisionMethod = 0;           // 0 none, 1 METIS, 2 blocks
  int blocks[3] = {1, 1, 1};        // NX, NY, NZ of the division into blocks
  int statorDomains = 0;            // the number of stator domains
  int rotorDomains = 0;             // the number of rotor domains
  bool displacement3 = false;       // DISPLACEMENT 3: deformed meshes
  int controlVolumeId = -1;         // CONTROL_VOLUME_ID of the deformation
  bool quadTri = false;             // QUAD_TRI: the set-up writes "conformal_edges"
  bool acOption2 = false;           // AC 2: dielectric nodes are marked
  bool totalReducedOption = false;  // POTENTIAL 1 or 3
  // The box division of the division cards (not owned); null without one.
  VX_Division* boxDivision = nullptr;
  // Releases the box division once it has made the domain meshes.
  void (*releaseBoxDivision)() = nullptr;
  // The field sources asked which facets every part keeps (not owned); may be null.
  const VX_SourceFaces* sourceFaces = nullptr;
  // The run's periodic conditions (not owned) and their number; null without any.
  VX_PeriodicConditions* periodicList = nullptr;
  int periodicCount = 0;
  // The run has A = 0 lines.
  bool fixedLines = false;
  // "conformal_edges" while the per-domain set-up of a QUAD_TRI run has it open for
  // the inter-mesh steps; null otherwise.
  VX_TextFile* conformalEdges = nullptr;

  // The tree identification of the edges.
  void (*identifyTreeEdges)(VX_Mesh* mesh) = nullptr;

  // Steps of the boundary and motion code. Null while the run has no boundaries: then
  // no far boundary exists, and outer facets that no boundary takes stop the set-up.
  void (*createFarBoundaries)(VX_MeshSet* set) = nullptr;
  // Collective: creates the inter-mesh boundary, sets it up for the set, stores it in
  // the set and lets it pair the meshes (its faces leave the surface facets).
  void (*setUpInterMeshBoundary)(VX_MeshSet* set) = nullptr;
  // Collective, after the face count of the pairing is printed: the inter-mesh boundary
  // makes the potential-interface marks of its paired nodes and edges agree.
  void (*exchangeInterfaceMarks)(VX_MeshSet* set) = nullptr;
  // Collective, after the boundary facets are taken: a node or edge paired with another
  // domain that a boundary fixes on either side is fixed on both (a domain can hold an
  // item of the outer boundary through elements without a face there).
  void (*shareFixedInterfaceItems)(VX_MeshSet* set) = nullptr;
  // Every periodic condition with a boundary number sets itself up and takes its facets.
  void (*setUpPeriodicBoundaries)(VX_MeshSet* set) = nullptr;
  void (*createSlidingExtrusions)(VX_MeshSet* set) = nullptr;
  // Collective: sliding edge chains, node positions, marks and contacts.
  void (*setUpSlidingBoundaries)(VX_MeshSet* set) = nullptr;
  void (*flagFixedLines)(VX_Mesh* mesh) = nullptr;
  // Applies the layer data of a GEOMETRY 4 model to a mesh read from its own file.
  void (*applyGeometryLayers)(VX_Mesh* mesh) = nullptr;
  // Writes the node cards of the three-dimensional deformed-mesh file "deform_mesh"
  // from the two-dimensional "deform_mesh2D".
  void (*translateDeformedNodes)() = nullptr;
  // Writes the deformed-mesh file of a deformation by control volumes.
  void (*writeDeformMesh)(VX_MeshSet* set) = nullptr;
};

extern VX_MeshPreprocessing mesh_preprocessing;

// "**** The mesh pre-processing needs <what>, which is not available yet. Job stops.
// ****\n" in "stderr" and "check"; stops the job with code 1. For the steps of the
// table that are missing, and for their stand-ins.
[[noreturn]] void stop_missing_mesh_step(const char* what);

// Completes the own domain mesh once the ids are unique and the far boundaries exist:
// resolves the solid properties, counts thin-conductor facets, prepares the deformed-
// mesh file, measures the minimum node distance, refines and converts to second order
// as asked, and agrees with the other processes on the minimum node distance (written
// to "output" with the tolerance, which a DISTANCE_JUDGE of 0 sets to a tenth of it) and
// on the impedance, thin-conductor and gap totals. Collective: one double and three int
// all-gathers, in that order.
void check_mesh_set(VX_MeshSet& set);

// The mesh pre-processing of a run, on every process in lock step: obtains the domain
// meshes (divided on process 0, read per process or generated by the box division),
// makes the ids unique, creates the far boundaries, checks the set and sets up the own
// domain mesh.
void mesh_set_pre_processing(VX_MeshSet& set);
