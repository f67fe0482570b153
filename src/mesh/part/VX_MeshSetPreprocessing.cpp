#include "mesh/part/VX_MeshSetPreprocessing.h"

#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Cp932.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "basic/VX_Twin.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/data/VX_NodeSearchTree.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/gen/VX_MeshRefiner.h"
#include "mesh/gen/VX_SecondOrder.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "mesh/part/VX_MeshDivider.h"
#include "mesh/part/VX_PeriodicPairingCheck.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

void start(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Start();
}
void stop(int position) {
  if (StopWatch* watch = stop_watch_at(position)) watch->Stop();
}

FILE* output_stream() { return ffile_print_out ? ffile_print_out->Stream() : nullptr; }

// The sum over all processes (in process order) of one int per process.
int sum_over_processes(int own) {
  std::vector<int32_t> all(static_cast<size_t>(mpi_size()));
  const int32_t value = own;
  mpi_allgather_records(&value, static_cast<int>(sizeof value), all.data());
  int sum = 0;
  for (int32_t v : all) sum += v;
  return sum;
}

// Collective (every process passes the same values): a tolerance of the DISTANCE_JUDGE
// card that is not below half the smallest distance between two nodes of an element
// would let the box around one node hold another node too, and every match of
// coincident nodes (domain cuts, periodic and sliding faces, refinement, second-order
// nodes) takes one node for it; the run stops on every process, naming the card.
void refuse_distance_judge_above(const VX_GeometrySettings& geometry, double smallest) {
  if (geometry.distanceJudgeCard == 0 || !(smallest > 0.0) || smallest == DBL_MAX) return;
  if (geometry.distanceJudge < 0.5 * smallest) return;
  char reason[400];
  std::snprintf(reason, sizeof reason,
                "DISTANCE_JUDGE %.5e m is not below half the smallest distance between two "
                "nodes of an element, %.5e m: the nodes it takes as one point would include "
                "distinct nodes of the meshes. Give DISTANCE_JUDGE a value below %.5e m.",
                geometry.distanceJudge, smallest, 0.5 * smallest);
  stop_run_together(1, StopLog::errors_and_check,
                    card_error_text(geometry.distanceJudgeCard, geometry.distanceJudgeFile, reason,
                                    geometry.distanceJudgePlace));
}

// The deformed-mesh file of a deformation whose node positions come from a file: the
// foreign file is converted, a two-dimensional one translated into three dimensions.
void prepare_deformed_mesh_file(VX_MeshSettings& settings, VX_MeshPreprocessingSteps& steps,
                                const MeshConversionRecord& conversion) {
  const bool twoDimensional = settings.geometryKind != 0;
  VX_ConvertedMeshOrigin origin;
  if (settings.inputMeshFile != 2) {
    convert_mesh_file(conversion, twoDimensional ? "deform_mesh2D" : "deform_mesh", origin);
  }
  if (twoDimensional) steps.TranslateDeformedNodes(settings, origin);
}

// Stops before a refinement whose elements could not be numbered (a pass makes 8 solids,
// 4 facets and 2 lines of one) or not held in the machine's memory: their records and node
// lists alone would take more than it has, and the run would only fail after a long time.
void refuse_refinement_beyond_reach(const VX_Mesh& mesh, const VX_MeshSettings& settings) {
  const int passes = settings.refineLevel;
  const double solids = std::ldexp(static_cast<double>(mesh.solids->Count()), 3 * passes);
  const double facets = std::ldexp(static_cast<double>(mesh.facets->Count()), 2 * passes);
  const double lines = std::ldexp(static_cast<double>(mesh.lines->Count()), passes);
  const double elements = solids + facets + lines;
  // A solid keeps at least its record and four node indices, a facet three.
  const double bytes = solids * (sizeof(VX_SolidElement) + 4 * sizeof(int32_t)) +
                       facets * (sizeof(VX_FacetElement) + 3 * sizeof(int32_t));
  const long long pages = sysconf(_SC_PHYS_PAGES);
  const long long pageSize = sysconf(_SC_PAGE_SIZE);
  const double memory = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * pageSize : 0.0;
  char reason[200];
  if (elements > INT_MAX) {
    std::snprintf(reason, sizeof reason,
                  "more than the 2147483647 element ids the program numbers");
  } else if (memory > 0.0 && bytes > memory) {
    std::snprintf(reason, sizeof reason,
                  "whose records alone take %.3g GB, more than the %.3g GB of this machine's "
                  "memory",
                  bytes / 1e9, memory / 1e9);
  } else {
    return;
  }
  const std::string place = settings.refinePlace.empty() ? "REFINE " + std::to_string(passes)
                                                          : settings.refinePlace;
  stop_runf(1, StopLog::errors_and_check,
            "**** %s: the refinement makes %.0f solids, %.0f facets and %.0f lines of the %d, "
            "%d and %d of the mesh read, %s. Give a smaller REFINE. Job stops. ****\n",
            place.c_str(), solids, facets, lines, mesh.solids->Count(),
            mesh.facets->Count(), mesh.lines->Count(), reason);
}

// Uniform refinement passes over a node search tree that is rebuilt balanced between
// the passes, so the coincident-node searches stay logarithmic.
void refine(VX_Mesh& mesh, int passes, const VX_GeometrySettings& geometry, bool curvedCells) {
  VX_NodeArray& nodes = *mesh.nodes;
  nodes.searchTree = NodeSearchTree::Build(nodes);
  for (int pass = 0; pass < passes; ++pass) {
    VX_MeshRefiner(mesh, geometry, curvedCells).Refine();
    if (pass + 1 < passes) nodes.searchTree = NodeSearchTree::Build(nodes);
  }
  nodes.searchTree.reset();
}

void write_face_count(const char* format, int count) {
  if (check_stream) std::fprintf(check_stream, format, process_rank, count);
}

// The smallest squared distance between two of the n nodes at list, lane by lane for
// the elements whose node lists lists[0] and lists[1] are (with one list twice, both
// lanes hold the same element). A NaN square never wins, as in a scalar comparison.
VX_Twin smallest_squares(const VX_Node* node, const int* const lists[2], int n) {
  VX_Twin x[VX_SolidTypeSizes::maxNodes], y[VX_SolidTypeSizes::maxNodes],
      z[VX_SolidTypeSizes::maxNodes];
  for (int i = 0; i < n; ++i) {
    const VX_Node& a = node[lists[0][i]];
    const VX_Node& b = node[lists[1][i]];
    x[i] = VX_Twin{a.x, b.x};
    y[i] = VX_Twin{a.y, b.y};
    z[i] = VX_Twin{a.z, b.z};
  }
  VX_Twin square = {HUGE_VAL, HUGE_VAL};
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const VX_Twin dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      const VX_Twin d2 = dx * dx + dy * dy + dz * dz;
      square = d2 < square ? d2 : square;
    }
  }
  return square;
}

}  // namespace

// Two elements of the same node count at a time. The smallest distance does not depend
// on the order the pairs and elements are visited in: the squares are the same
// operations on the same coordinates, and the smallest of them is exact.
double VX_Mesh::ComputeMinimumNodeDistance() {
  const double smallest = SmallestNodeDistance();
  if (smallest < minimumNodeDistance) minimumNodeDistance = smallest;
  return minimumNodeDistance;
}

double VX_Mesh::SmallestNodeDistance() const {
  double minimum = DBL_MAX;
  const VX_SolidElementArray& array = *solids;
  const VX_Node* node = nodes->Array();
  const int count = array.Count();
  const int* nodeList = array.nodeList.Array();
  // The square root is monotonic and correctly rounded, so the root of the smallest
  // finite square is the smallest distance: one root per element.
  auto take = [&minimum](double square) {
    const double smallest = square < HUGE_VAL ? std::sqrt(square) : DBL_MAX;
    if (smallest < minimum) minimum = smallest;
  };
  for (int e = 0; e < count;) {
    const int n = element_type_table.Solid(array[e].typeIndex).nodes;
    VX_CHECK(n <= VX_SolidTypeSizes::maxNodes);
    const bool paired =
        e + 1 < count && element_type_table.Solid(array[e + 1].typeIndex).nodes == n;
    const int* const lists[2] = {nodeList + array[e].nodeStart,
                                 nodeList + array[paired ? e + 1 : e].nodeStart};
    const VX_Twin square = smallest_squares(node, lists, n);
    take(square[0]);
    if (paired) take(square[1]);
    e += paired ? 2 : 1;
  }
  return minimum;
}

void check_mesh_set(VX_MeshSet& set, VX_MeshSettings& settings, VX_MeshPreprocessingSteps& steps,
                    const VX_MeshPreprocessingInput& input, VX_GeometrySettings& geometry) {
  start(watch_mesh_generate_1);
  set.AddFaceMaterialsOfAllDomains();
  VX_Mesh* mesh = set.OwnMesh();
  if (mesh) {
    VX_MeshMaterialList* solidMaterials = mesh->Run().SolidMaterials();
    VX_MeshMaterialList* faceMaterials = mesh->Run().FaceMaterials();
    if (!solidMaterials || !faceMaterials) {
      stop_run(1, StopLog::errors_and_check,
               "**** The mesh-set check needs the materials of the run, which were not read. "
               "Job stops. ****\n");
    }
    mesh->CheckProperties(*solidMaterials, *faceMaterials);
    mesh->CountThinConductorFacets();
    if (mesh->meshNumber == 0 && mesh->Run().AnalysisType().displacement3 &&
        input.controlVolumeId == 0) {
      VX_CHECK(input.meshConversion != nullptr);
      prepare_deformed_mesh_file(settings, steps, *input.meshConversion);
    }
  }
  // The smallest node distance as the meshes were read (reported) and as the matching
  // of nodes meets them, after a refinement or the second-order conversion.
  struct Distances {
    double read = DBL_MAX;
    double matched = DBL_MAX;
  } own;
  static_assert(sizeof(Distances) == 16, "two doubles travel");
  if (mesh) {
    own.read = mesh->ComputeMinimumNodeDistance();
    start(watch_mesh_refine);
    if (settings.refineLevel != 0) {
      refuse_refinement_beyond_reach(*mesh, settings);
      refine(*mesh, settings.refineLevel, geometry, settings.curvedCells);
    }
    stop(watch_mesh_refine);
    if (settings.nodeOrder == 2) convert_to_second_order(mesh, geometry, settings.curvedCells);
    mesh->solids->ComputeMaxSizes();
    own.matched = settings.refineLevel != 0 || settings.nodeOrder == 2
                      ? mesh->SmallestNodeDistance()
                      : own.read;
  }
  stop(watch_mesh_generate_1);

  std::vector<Distances> distances(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&own, static_cast<int>(sizeof own), distances.data());
  double minimum = DBL_MAX;
  double matched = DBL_MAX;
  for (const Distances& d : distances) {
    if (d.read < minimum) minimum = d.read;
    if (d.matched < matched) matched = d.matched;
  }
  FILE* output = output_stream();
  if (output) std::fprintf(output, " **** Minimum node distance = %15.5e *****\n\n", minimum);
  refuse_distance_judge_above(geometry, matched);
  if (geometry.distanceJudge == 0.0) set_distance_judge(geometry, minimum / 10.0);
  if (output) {
    std::fprintf(output, " **** VX_MeshCriteria::minimumDistance was reset to %15.5e *****\n\n",
                 geometry.distanceJudge);
  }

  set.impedanceFacetTotal = 0;
  set.thinConductorFacetTotal = 0;
  set.gapElementTotal = 0;
  // Every process takes part in the gathers; one without a domain adds nothing.
  set.impedanceFacetTotal = sum_over_processes(mesh ? mesh->ImpedanceFacetCount() : 0);
  set.thinConductorFacetTotal = sum_over_processes(mesh ? mesh->thinConductorFacetCount : 0);
  set.gapElementTotal = sum_over_processes(mesh ? mesh->GapElementCount() : 0);

  start(watch_mesh_generate_2);
  if (mesh) mesh->WidenElementIdRange();
  stop(watch_mesh_generate_2);
}

void VX_MeshSet::SetUpDomainMesh(const VX_MeshPreprocessingServices& services,
                                 const VX_MeshPreprocessingInput& input,
                                 const VX_GeometrySettings& geometry) {
  VX_MeshPreprocessingSteps& steps = services.steps;
  VX_Mesh* m = OwnMesh();
  if (!m) {
    // The inter-mesh steps are collective: a process without a domain takes part with
    // nothing to pair.
    if (domainCount > 1) {
      steps.FindPlaneFacetsOnCuts(*this);
      steps.SetUpInterMeshBoundary(*this);
      steps.ExchangeInterfaceMarks(*this);
    }
    if (input.periodicCount > 0) {
      steps.SetUpPeriodicBoundaries(*this);
      refuse_unpaired_periodic_faces(nullptr, input.periodicList, geometry.distanceJudge);
    }
    if (domainCount > 1) {
      steps.ShareFixedInterfaceItems(*this);
      steps.ShareConductorNodeMarks(*this);
    }
    return;
  }

  const VX_MeshSettings& settings = Settings();
  const VX_AnalysisType& type = Run().AnalysisType();
  start(watch_mesh_define_1);
  m->SetPotentialRegions(settings.extendTotal);
  m->WidenElementIdRange();
  m->CheckVolumes();
  steps.CheckCurvedSolids(*m);
  steps.StoreMetricVolumes(*m);
  m->GetEdges();
  const uint16_t meshBits = static_cast<uint16_t>((m->meshNumber % 8) << 7);
  for (int i = 0; i < m->nodes->Count(); ++i) {
    VX_Node& node = (*m->nodes)[i];
    node.state = static_cast<uint16_t>((node.state & ~VX_Node::MeshNumberMask) | meshBits);
  }
  m->BuildSurfaceFacets(settings.gapSurfaces, geometry, input.sourceFaces);
  stop(watch_mesh_define_1);
  // A symmetry plane acts on the outer surface only: the facets of a cut between domains
  // that lie on a plane stay for the inter-mesh boundary.
  if (domainCount > 1) steps.FindPlaneFacetsOnCuts(*this);

  if (type.displacement2) steps.CreateSlidingExtrusions(*this);
  std::unique_ptr<VX_TextFile> conformalEdges;
  if (settings.quadTri) {
    conformalEdges = std::make_unique<VX_TextFile>("conformal_edges");
    conformalEdges->Open("w");
  }
  if (input.periodicList) {
    periodicList = input.periodicList;
    m->periodicList = input.periodicList;
  }

  start(watch_faces_1);
  m->ReduceSurfaceFacets(services.facetTakers, geometry);
  stop(watch_faces_1);
  if (type.displacement2) steps.SetUpSlidingBoundaries(*this);

  int facets = m->surfaceFacets->Count();
  if (domainCount > 1) {
    steps.SetUpInterMeshBoundary(*this);
    write_face_count(cp932::faces_without_inter_mesh_boundary, facets - m->surfaceFacets->Count());
    facets = m->surfaceFacets->Count();
    steps.ExchangeInterfaceMarks(*this);
  }
  if (input.periodicCount > 0) {
    steps.SetUpPeriodicBoundaries(*this);
    refuse_unpaired_periodic_faces(m, input.periodicList, geometry.distanceJudge);
  }
  write_face_count(cp932::faces_without_periodic_boundaries, facets - m->surfaceFacets->Count());

  start(watch_faces_2);
  // A facet that no boundary takes stops the job there (MESH-7).
  VX_CHECK(AssignBoundaryFacets(*m, services.facetTakers) == 0);
  stop(watch_faces_2);
  if (domainCount > 1) steps.ShareFixedInterfaceItems(*this);
  if (input.periodicCount > 0) m->TreatRotationAxis();

  start(watch_mesh_define_2);
  if (input.fixedLines) steps.FlagFixedLines(*m);
  mark_interface_solids(nullptr, m, settings.totalReducedOption);
  m->SetElementMeshNumber();
  m->MarkConductorNodes();
  if (type.acOption2) m->MarkDielectricNodes();
  if (domainCount > 1) steps.ShareConductorNodeMarks(*this);
  m->MarkNoSourceEdges();
  steps.IdentifyTreeEdges(*m);
  stop(watch_mesh_define_2);
  if (conformalEdges) conformalEdges->Close();
}

void mesh_set_pre_processing(VX_MeshSet& set, VX_MeshSettings& settings,
                             const VX_MeshPreprocessingServices& services,
                             const VX_MeshPreprocessingInput& input,
                             VX_GeometrySettings& geometry) {
  VX_CHECK(&set.Settings() == &settings);
  const VX_AnalysisType& type = set.Run().AnalysisType();
  const MeshConversionRecord noConversion;
  const VX_DeformationInput noDeformation;
  const MeshConversionRecord& conversion =
      input.meshConversion ? *input.meshConversion : noConversion;
  const VX_DeformationInput& deformation = input.deformedMesh ? *input.deformedMesh : noDeformation;
  std::unique_ptr<VX_MeshDivider> divider = make_mesh_divider(
      set.DomainCount(), settings.divisionMethod, settings.blockDivisions, geometry);
  if (divider) {
    int firstDomain = 0;
    const auto distribute = [&](int meshNumber, int parts) {
      divider->SetPartCount(parts);
      std::unique_ptr<VX_Mesh> part = divider->Distribute(
          firstDomain,
          make_domain_mesh(meshNumber, services.input, set.RunServices(), settings,
                           conversion, deformation),
          input.sourceFaces);
      if (part) set.PutMesh(process_rank, std::move(part));
    };
    distribute(0, settings.noStatorMeshes);
    if (type.displacement2) distribute(1, settings.noRotorMeshes);
  } else if (settings.inputMeshFile != 0) {
    if (VX_Mesh* own = set.OwnMesh()) {
      // A layered section (GEOMETRY 4) needs nothing more here: the translation of its
      // two-dimensional file, which read_mesh_files runs, already takes each layer's
      // materials and surfaces from the geometry's layer table.
      read_mesh_files(*own, services.input, settings, conversion, deformation);
      if (settings.noStatorMeshes != 0 && process_rank >= settings.noStatorMeshes)
        own->rotorFlag = 1;
    }
  } else if (input.boxDivision) {
    if (VX_Mesh* own = set.OwnMesh()) input.boxDivision->MakeDomainMesh(*own);
    services.steps.ReleaseBoxDivision();
  }

  VX_CHECK(set.CheckIdRanges());
  set.MakeIdsUnique();
  stop(watch_mesh_generation);
  services.steps.CreateFarBoundaries(set);
  check_mesh_set(set, settings, services.steps, input, geometry);
  // Refinement and second-order conversion number their new nodes and elements above
  // each domain's own ids, which may reach into the ids of the next domain.
  if (settings.refineLevel > 0 || settings.nodeOrder == 2) set.MakeIdsUnique();
  set.SetUpDomainMesh(services, input, geometry);
  // The impedance boundary takes its facets with the other boundaries in the set-up of
  // the domain mesh, where the surface facets also make the gap elements: both counted
  // again once they exist.
  VX_Mesh* own = set.OwnMesh();
  set.impedanceFacetTotal = sum_over_processes(own ? own->ImpedanceFacetCount() : 0);
  set.SumGapElements();
  if (type.displacement3 && input.controlVolumeId != 0) {
    services.steps.WriteDeformMesh(set);
  }
  if (settings.geometryKind == 4 && model_geometry && model_geometry->layers) {
    free_2d_to_3d_layers(model_geometry->layers.get());
  }
}
