#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ModelRun.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_SolidMetric.h"
#include "matrix/solver/VX_Equation.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"
#include "support/TestSupport.h"

// Element currents in whole magnetostatic runs: the field of a bar that crosses an air
// box from face to face obeys Ampere's law around it.
namespace {

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4e-7 * pi;

// The flux density at the global point p of a mesh of axis-parallel hexahedra, from the
// edge values of the solution: B = sum of a_e curl N_e in the element holding p.
class PointField {
 public:
  PointField(VX_MeshPotentials& potentials, const VX_Vector<double>& values)
      : mesh(*potentials.mesh),
        items(potentials, values),
        metric(mesh.solids->maxNodes, mesh.solids->maxEdges) {}

  bool At(const VX_3dPoint& p, double* B) {
    const VX_SolidElementArray& solids = *mesh.solids;
    for (int e = 0; e < solids.Count(); ++e) {
      VX_MetricSolidRef ref(e, &mesh, &metric);
      const VX_Node* o = ref.Node(0);
      const VX_Node* axes[3] = {ref.Node(1), ref.Node(3), ref.Node(4)};
      double xi[3];
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        const double a[3] = {axes[k]->x - o->x, axes[k]->y - o->y, axes[k]->z - o->z};
        const double t = ((p.x - o->x) * a[0] + (p.y - o->y) * a[1] + (p.z - o->z) * a[2]) /
                         (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        inside = t >= -1e-12 && t <= 1.0 + 1e-12;
        xi[k] = 2.0 * t - 1.0;
      }
      if (!inside) continue;
      ref.BindMetric();
      metric.Evaluate(xi[0], xi[1], xi[2]);
      metric.ComputeEdgeCurls();
      const double* curls = metric.edge_curls.get();
      B[0] = B[1] = B[2] = 0.0;
      for (int i = 0; i < ref.Type()->num_edges; ++i) {
        const double a = ref.EdgeSign(i) * items.EdgeValue(ref.EdgeIndex(i));
        for (int k = 0; k < 3; ++k) B[k] += a * curls[3 * i + k];
      }
      return true;
    }
    return false;
  }

 private:
  VX_Mesh& mesh;
  VX_PotentialValues items;
  VX_SolidMetric<VX_MetricSolidRef> metric;
};

// The circulation of H = B / mu0 around circles about the z axis in the plane z.
class AmpereCapture : public vxtest::FieldCapture {
 public:
  AmpereCapture(std::vector<double> radii, double z) : radii(std::move(radii)), z(z) {}
  void EndStep() override {
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    ASSERT_TRUE(x && x->Accumulated());
    VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
    ASSERT_NE(own, nullptr);
    PointField field(*own, *x->GetDomainVector(process_rank));
    const int n = 720;
    for (double r : radii) {
      double circulation = 0.0;
      for (int i = 0; i < n; ++i) {
        const double t = 2.0 * pi * (i + 0.5) / n;
        double B[3];
        ASSERT_TRUE(field.At({r * std::cos(t), r * std::sin(t), z}, B));
        circulation += (-B[0] * std::sin(t) + B[1] * std::cos(t)) / mu0 * r * 2.0 * pi / n;
      }
      circulations.push_back(circulation);
    }
  }
  std::vector<double> radii;
  double z;
  std::vector<double> circulations;
};

// The largest relative error of the circulations around a bar of density j (A/m2)
// carried by an element current, on the model with the given cells.
double ampere_error(int cube, int air, int zCells) {
  vxtest::CubeModel model;
  model.bar = true;
  model.cube = cube;
  model.air = air;
  model.zCells = zCells;
  const double j = 1.0e4;
  model.sourceCards = "ELMCUR 1 1 1 0\n1 1 2 1.0e4 5.8e7\n";
  const double current = j * (2 * model.half) * (2 * model.half);
  // Circles two air cells and more away from the bar (|x|, |y| <= 0.02).
  const std::vector<double> radii = {0.08, 0.12};
  vxtest::RunDirectory dir;
  vxtest::run_model(
      dir.Dir(), model.Input(), [&] { return new AmpereCapture(radii, 0.003); },
      [&](VX_Analysis& analysis) {
        std::ofstream out(dir.File("circulations"));
        out.precision(17);
        for (double c : dynamic_cast<AmpereCapture&>(analysis).circulations) out << c << "\n";
      });
  std::istringstream in(dir.Read("circulations"));
  double worst = 0.0;
  int count = 0;
  for (double c; in >> c; ++count) worst = std::max(worst, std::fabs(c - current) / current);
  EXPECT_EQ(count, 2);
  return worst;
}

TEST(ElementCurrentRun, AmperesLawAroundABarThroughTheBox) {
  const double coarse = ampere_error(4, 6, 8);
  EXPECT_LT(coarse, 0.01);
  const double fine = ampere_error(8, 12, 16);
  EXPECT_LT(fine, coarse);
}

}  // namespace
