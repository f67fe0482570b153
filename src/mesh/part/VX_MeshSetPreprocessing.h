#pragma once

class VX_BoundaryFacetTakers;
class VX_ConvertedMeshOrigin;
class VX_Division;
class VX_Mesh;
class VX_MeshInputServices;
class VX_MeshSet;
struct VX_MeshSettings;
class VX_PeriodicMaps;
class VX_SourceFaces;
struct MeshConversionRecord;
struct VX_DeformationInput;
struct VX_GeometrySettings;

// The steps of the mesh-set pre-processing that belong to the subsystems built on the
// mesh library (tree identification, boundaries, motion). The run implements them
// (analysis/wiring); the pre-processing gets them as an argument. Steps that only some
// runs need are asked for only by those runs.
class VX_MeshPreprocessingSteps {
 public:
  virtual ~VX_MeshPreprocessingSteps() = default;
  // Releases the box division once it has made the domain meshes.
  virtual void ReleaseBoxDivision() = 0;
  // The tree identification of the edges.
  virtual void IdentifyTreeEdges(VX_Mesh& mesh) = 0;
  // After the volume checks: the Jacobian of the second-order solids at the integration
  // points of the element code and at their nodes, which stops the job on a folded
  // curved element.
  virtual void CheckCurvedSolids(VX_Mesh& mesh) = 0;
  // After the volume checks: the volumes of the element metric that the run's settings
  // choose replace the corner volumes where it is not the Cartesian one (the modified
  // cylindrical metric of the solids off the z axis).
  virtual void StoreMetricVolumes(VX_Mesh& mesh) = 0;
  // The far boundaries of the set's meshes (nothing while the run has no boundaries:
  // then outer facets that no boundary takes stop the set-up).
  virtual void CreateFarBoundaries(VX_MeshSet& set) = 0;
  // Collective, on a set of several domains before the planes take their facets: the
  // Bn = 0 and Ht = 0 planes find the facets of the own mesh that lie on the cut to
  // another domain, which they leave to the inter-mesh boundary.
  virtual void FindPlaneFacetsOnCuts(VX_MeshSet& set) = 0;
  // Collective: creates the inter-mesh boundary, sets it up for the set, stores it in
  // the set and lets it pair the meshes (its faces leave the surface facets).
  virtual void SetUpInterMeshBoundary(VX_MeshSet& set) = 0;
  // Collective, after the face count of the pairing is printed: the inter-mesh boundary
  // makes the potential-interface marks of its paired nodes and edges agree.
  virtual void ExchangeInterfaceMarks(VX_MeshSet& set) = 0;
  // Collective, after the boundary facets are taken: a node or edge paired with another
  // domain that a boundary fixes on either side is fixed on both (a domain can hold an
  // item of the outer boundary through elements without a face there).
  virtual void ShareFixedInterfaceItems(VX_MeshSet& set) = 0;
  // Collective, after the conductor and dielectric nodes are marked: a node paired with
  // another domain of the same body carries those marks when either side does (a domain
  // can hold a conductor's node through elements that conduct nothing, and the node's
  // scalar potential must be the one of the domains that hold the conductor).
  virtual void ShareConductorNodeMarks(VX_MeshSet& set) = 0;
  // Every periodic condition with a boundary number sets itself up and takes its facets.
  virtual void SetUpPeriodicBoundaries(VX_MeshSet& set) = 0;
  virtual void CreateSlidingExtrusions(VX_MeshSet& set) = 0;
  // Collective: sliding edge chains, node positions, marks and contacts.
  virtual void SetUpSlidingBoundaries(VX_MeshSet& set) = 0;
  // Flags the edges on the A = 0 lines.
  virtual void FlagFixedLines(VX_Mesh& mesh) = 0;
  // Writes the node cards of the three-dimensional deformed-mesh file "deform_mesh"
  // from the two-dimensional "deform_mesh2D"; the file written is in metres, so the
  // mesh unit of settings becomes 0. origin: where the records of a converted
  // "deform_mesh2D" come from, for the messages of its reader.
  virtual void TranslateDeformedNodes(VX_MeshSettings& settings,
                                      const VX_ConvertedMeshOrigin& origin) = 0;
  // Writes the deformed-mesh file of a deformation by control volumes.
  virtual void WriteDeformMesh(VX_MeshSet& set) = 0;
};

// What the run hands the pre-processing beyond the mesh settings and the run's answers
// of the mesh set (the analysis kind among them): the services it calls, all three
// borrowed.
struct VX_MeshPreprocessingServices {
  VX_MeshPreprocessingSteps& steps;
  VX_MeshInputServices& input;
  VX_BoundaryFacetTakers& facetTakers;
};

// The run's objects and counts the pre-processing reads (none owned).
struct VX_MeshPreprocessingInput {
  // CONTROL_VOLUME_ID of the deformation; -1 without a deformation record.
  int controlVolumeId = -1;
  // The run's mesh-file conversion and deformation record, which the loading of the
  // mesh files reads; null: no conversion, no deformation.
  const MeshConversionRecord* meshConversion = nullptr;
  const VX_DeformationInput* deformedMesh = nullptr;
  // The box division of the division cards; null without one.
  VX_Division* boxDivision = nullptr;
  // The field sources asked which facets every part keeps; may be null.
  const VX_SourceFaces* sourceFaces = nullptr;
  // The run's periodic conditions and their number; null without any.
  VX_PeriodicMaps* periodicList = nullptr;
  int periodicCount = 0;
  // The run has A = 0 lines.
  bool fixedLines = false;
};

// Completes the own domain mesh once the ids are unique and the far boundaries exist:
// resolves the solid properties, counts thin-conductor facets, prepares the deformed-
// mesh file, measures the minimum node distance, refines and converts to second order
// as asked, and agrees with the other processes on the minimum node distance (written
// to "output" with the tolerance, which a DISTANCE_JUDGE of 0 sets to a tenth of it) and
// on the impedance, thin-conductor and gap totals. Collective: one double and three int
// all-gathers, in that order. The deformed-mesh file of a deformation whose node
// positions come from a file (CONTROL_VOLUME_ID 0 in input) is prepared with steps, its
// foreign file converted by the conversion of input. Reads the
// run's mesh settings, which the translation of a two-dimensional deformed-mesh file
// writes (its mesh unit becomes 0). geometry is the run's tolerance: the refinement and
// the second-order conversion read it, and this is the one place below the input that
// writes it (the zero tolerance replaced).
void check_mesh_set(VX_MeshSet& set, VX_MeshSettings& settings, VX_MeshPreprocessingSteps& steps,
                    const VX_MeshPreprocessingInput& input, VX_GeometrySettings& geometry);

// The mesh pre-processing of a run, on every process in lock step: obtains the domain
// meshes (divided on process 0, read per process or generated by the box division),
// makes the ids unique, creates the far boundaries, checks the set and sets up the own
// domain mesh. settings: the run's mesh settings, the same the set reads; the
// translation of two-dimensional mesh files writes them (the mesh unit becomes 0).
// geometry is the run's tolerance, which check_mesh_set may set.
void mesh_set_pre_processing(VX_MeshSet& set, VX_MeshSettings& settings,
                             const VX_MeshPreprocessingServices& services,
                             const VX_MeshPreprocessingInput& input, VX_GeometrySettings& geometry);
