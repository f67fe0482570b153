// Cost of one coil's load vector: a plate of n x n x 2 hexahedra whose lower layer is the
// total region and whose upper layer is reduced air, so the interface is the n x n
// facets between them (10^5 for the default n = 317), with a uniform coil field, whose
// own evaluation costs almost nothing. For A_SOURCE_METHOD 0 and 2, with the
// regularisation on, prints the CPU time of the whole assembly and of its parts: the
// facet integration (with the number of coil evaluations and the time per evaluation),
// the regularisation solve with its correction, the source values (the line integrals of
// method 0 or the solve of method 2) and the layer term. Goal: method 0 with the
// regularisation under 2 s; one coil evaluation per facet point, A and B in one pass
// for method 2.
//
// Usage: coil_load [cells per edge, default 317]

#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "basic/VX_StopWatch.h"
#include "element/VX_IntegrationRules.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "potential/VX_EdgePotentials.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"

namespace {

// A uniform field that counts its evaluations (A and B together count once).
class CountingUniformField : public UNIFORM_FIELD {
 public:
  VX_3dVector VectorPotentialAt(const VX_3dPoint& p) const override {
    ++evaluations;
    return UNIFORM_FIELD::VectorPotentialAt(p);
  }
  VX_3dVector FluxDensityAt(const VX_3dPoint&) const override {
    ++evaluations;
    return B;
  }
  void FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* b) const override {
    ++evaluations;
    *A = UNIFORM_FIELD::VectorPotentialAt(p);
    *b = B;
  }
  mutable long long evaluations = 0;
};

// The lower layer (material 1) is the total-potential region, the rest reduced region 1.
class LayerRegions : public vxtest::FakeMeshRun {
 public:
  int SolidPotential(int property) override { return property == 1 ? 0 : 1; }
};

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 317, 2, 2000);
  if (n == 0) return 1;
  vxtest::record_element_types();
  set_integration_rules(2, 3, 4, 0);
  potential_interface_count = 1;
  system_blocks = std::make_unique<SystemBlocks>();

  LayerRegions regions;
  VX_MeshSet meshSet(1, &regions);
  VX_Mesh* mesh = meshSet.OwnMesh();
  vxtest::BoxMesh box;
  box.nx = box.ny = n;
  box.nz = 2;
  box.dx = box.dy = box.dz = 1.0 / n;
  box.property = 0;
  box.Fill(mesh);
  // The cells are numbered with x fastest: the first n^2 form the lower layer.
  for (int s = 0; s < mesh->solids->Count(); ++s) (*mesh->solids)[s].property = s < n * n ? 1 : 0;
  vxtest::prepare_potential_interfaces(mesh);
  VX_MeshSetPotentials analysis(&meshSet, &new_A_potentials);
  analysis.Create();
  meshSet.meshSetPotentials = &analysis;

  VX_COIL coil;
  auto field = std::make_unique<CountingUniformField>();
  field->B = {0.1, 0.2, 0.3};
  CountingUniformField* counter = field.get();
  coil.AddElement(std::move(field));
  coil.Initialize();

  std::printf(
      "interface facets                  %d\n",
      mesh->potentialInterfaces ? mesh->potentialInterfaces->Interface(1).faces.Count() : 0);
  std::printf("hexahedra                         %d\n", mesh->solids->Count());
  for (int method : {0, 2}) {
    SourceAnalysis settings;
    settings.aSourceMethod = method;
    settings.regularization = true;
    settings.iccgConvergence = 1e-9;
    double start = cpu_seconds();
    VX_A_SourcePotentialsSet set(&meshSet, settings);
    const double setUp = cpu_seconds() - start;
    bind_coil_source_potentials(coil, set);
    counter->evaluations = 0;
    start = cpu_seconds();
    set.Entry(1)->AssembleLoadVector(coil, &analysis);
    const double total = cpu_seconds() - start;
    const auto& t = set.Entry(1)->lastTimes;
    std::printf("A_SOURCE_METHOD %d, regularisation %s\n", method,
                set.regularization ? "on" : "off");
    std::printf("  set-up of the source potentials %.3f s\n", setUp);
    std::printf("  load vector                     %.3f s (goal for method 0: under 2 s)\n", total);
    std::printf(
        "  facet integration               %.3f s, %lld facet points (one coil evaluation "
        "each), %.3f us per point\n",
        t.facets, t.facetPoints,
        t.facetPoints ? 1e6 * t.facets / static_cast<double>(t.facetPoints) : 0.0);
    std::printf("  regularisation solve            %.3f s\n", t.regularizationSolve);
    std::printf("  %s %.3f s\n",
                method == 0 ? "line integrals                 " : "source-value solve             ",
                t.sourceValues);
    std::printf("  layer term                      %.3f s\n", t.layer);
    std::printf("  coil evaluations in all         %lld (facet and line-integral points)\n",
                counter->evaluations);
  }
  system_blocks.reset();
  release_integration_rules();
  return 0;
}
