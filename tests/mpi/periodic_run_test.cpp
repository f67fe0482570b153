#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/ModelRun.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_PeriodicNodeRows.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "support/PeriodicModels.h"
#include "support/TestSupport.h"

// Whole magnetostatic runs of a model sector with a periodic condition against the
// whole model meshed in full: the flux density of every sector element, turned (or
// shifted) into each copy, equals that of the full model's element there, with the
// image's sign. Each model is cut by METIS into one domain per process, so a sector's
// two sides fall into different domains, and the cyclic pairing works across
// processes as well as within one.
namespace {

using vxtest::ElementField;
using vxtest::GridMesh;
using vxtest::ring_magnet;
using vxtest::ring_mesh;

constexpr double pi = 3.14159265358979323846;

// The cards of the model on one domain per process.
std::string run_input(const std::string& cyclic, const std::string& magnet) {
  return vxtest::periodic_input(cyclic, magnet, mpi_size());
}

// The first coefficients of the edges that the cyclic pairing marked (paired with
// another domain, not within the own one), with the relation kind they carry, and
// whether each is -1 for kind 1 and +1 for kind 0; the number of such edges of each
// kind on this process.
struct EdgeSigns {
  int images = 0;  // kind 1
  int others = 0;  // kind 0
  int wrong = 0;
};

EdgeSigns edge_signs(VX_Analysis& analysis) {
  EdgeSigns signs;
  VX_MeshPotentials* potentials = analysis.MeshSetPotentials()->OwnMeshPotentials();
  if (!potentials) return signs;
  const VX_EdgeElementArray& edges = *potentials->mesh->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (!(edges[e].flags & VX_EdgeElement::OnInterMeshPeriodic)) continue;
    int count = 0;
    const VARIABLE* v = potentials->EdgePotential(e).Variables(count);
    if (count == 0) continue;
    const bool image = (edges[e].state & VX_EdgeElement::PeriodicSignMask) == 1;
    (image ? signs.images : signs.others) += 1;
    if (v[0].coefficient != (image ? -1.0 : 1.0)) ++signs.wrong;
  }
  return signs;
}

// A whole run of the mesh and cards on all processes; after it, inspect sees the
// analysis on each process.
void run_model(const GridMesh& mesh, const std::string& input,
               const std::function<void(VX_Analysis&)>& inspect) {
  vxtest::RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", mesh.Text());
  process_count = mpi_size();
  process_rank = mpi_rank();
  vxtest::run_phases(
      dir.Dir(), [] { return new vxtest::FieldCapture(); }, inspect);
}

// The element fields of a whole run of the mesh and cards on all processes, on process
// 0. After the run the signs of the cross-domain edge ties are checked, and again after
// every condition has made its put/get profiles a second time.
std::vector<ElementField> run_fields(const GridMesh& mesh, const std::string& input,
                                     bool periodic = true) {
  std::vector<ElementField> fields;
  run_model(mesh, input, [&](VX_Analysis& analysis) {
    fields = dynamic_cast<vxtest::FieldCapture&>(analysis).fields;
    if (!periodic) return;
    const EdgeSigns first = edge_signs(analysis);
    EXPECT_EQ(first.wrong, 0);
    VX_PeriodicConditions& list = *run_boundaries->periodicConditions;
    for (int k = 0; k < list.Count(); ++k) {
      list.Condition(k).MakeEdgePutGetProfile(analysis.MeshSetPotentials(), 0, 0);
    }
    const EdgeSigns again = edge_signs(analysis);
    EXPECT_EQ(again.wrong, 0);
    EXPECT_EQ(again.images, first.images);
    // The models here have one condition: a periodic one marks no image of kind 1;
    // on several domains some edges are paired across them.
    const bool antiperiodic = list[0].symmetricity == 1;
    if (!antiperiodic) {
      EXPECT_EQ(first.images, 0);
    }
    std::vector<int> counts(static_cast<size_t>(mpi_size()), 0);
    mpi_allgather_int(antiperiodic ? first.images : first.others, counts.data());
    int total = 0;
    for (int c : counts) total += c;
    if (mpi_size() > 1) {
      EXPECT_GT(total, 0) << "no edge was paired across domains";
    }
  });
  return vxtest::gather_fields(fields);
}

double norm(const double* B) { return std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]); }

// On process 0: for every part element and every copy q, the full model's element at
// the copy's centre map(q, centre) carries the field field(q, B) of the part element's,
// to `tolerance` of the largest |B|; every full element is reached once.
void expect_copies(const std::vector<ElementField>& part, const std::vector<ElementField>& full,
                   int copies, const std::function<VX_3dPoint(int, const VX_3dPoint&)>& map,
                   const std::function<VX_3dVector(int, const double*)>& field,
                   const std::string& what) {
  if (process_rank != 0) return;
  ASSERT_EQ(part.size() * static_cast<size_t>(copies), full.size()) << what;
  double largest = 0.0;
  for (const ElementField& f : full) largest = std::max(largest, norm(f.B));
  ASSERT_GT(largest, 0.0) << what;
  std::vector<int> reached(full.size(), 0);
  for (const ElementField& p : part) {
    for (int q = 0; q < copies; ++q) {
      const VX_3dPoint c = map(q, p.center);
      size_t nearest = 0;
      double distance = 1e300;
      for (size_t e = 0; e < full.size(); ++e) {
        const double d =
            std::hypot(full[e].center.x - c.x, full[e].center.y - c.y, full[e].center.z - c.z);
        if (d < distance) {
          distance = d;
          nearest = e;
        }
      }
      ASSERT_LT(distance, 1e-9) << what << ": no full element at copy " << q;
      ++reached[nearest];
      const VX_3dVector want = field(q, p.B);
      const double diff[3] = {full[nearest].B[0] - want.x, full[nearest].B[1] - want.y,
                              full[nearest].B[2] - want.z};
      EXPECT_LT(norm(diff), 1e-8 * largest)
          << what << ", copy " << q << " at (" << c.x << ", " << c.y << ", " << c.z << ")";
    }
  }
  for (int r : reached) EXPECT_EQ(r, 1) << what;
}

VX_3dPoint turn(double angle, const VX_3dPoint& p) {
  return {p.x * std::cos(angle) - p.y * std::sin(angle),
          p.x * std::sin(angle) + p.y * std::cos(angle), p.z};
}

TEST(PeriodicRuns, RingSectorsWithRotationalConditionsEqualTheFullRing) {
  const std::vector<ElementField> full =
      run_fields(ring_mesh(4), run_input("0 0 0 0 0.0 0 0\n", ring_magnet), false);
  if (process_rank == 0) {
    double largest = 0.0;
    for (const ElementField& f : full) largest = std::max(largest, norm(f.B));
    EXPECT_GT(largest, 0.1);
  }

  // A quarter turn: one pole, antiperiodic.
  const std::vector<ElementField> quarter =
      run_fields(ring_mesh(1), run_input("2 1 0 0 0.0 0 1\n90\n", ring_magnet));
  expect_copies(
      quarter, full, 4, [](int q, const VX_3dPoint& c) { return turn(q * pi / 2, c); },
      [](int q, const double* B) {
        const VX_3dVector b = turn(q * pi / 2, {B[0], B[1], B[2]});
        const double sign = q % 2 == 0 ? 1.0 : -1.0;
        return VX_3dVector{sign * b.x, sign * b.y, sign * b.z};
      },
      "quarter, antiperiodic");

  // A half turn: two poles, periodic.
  const std::vector<ElementField> half =
      run_fields(ring_mesh(2), run_input("2 0 0 0 0.0 0 1\n180\n", ring_magnet));
  expect_copies(
      half, full, 2, [](int q, const VX_3dPoint& c) { return turn(q * pi, c); },
      [](int q, const double* B) {
        return turn(q * pi, {B[0], B[1], B[2]});
      },
      "half, periodic");
}

// A strip of `copies` cells along x, each with a magnet block in its middle magnetised
// along z and x, periodic in x with the strip's length.
GridMesh strip_mesh(int copies) {
  const double cell = 0.04;
  const int perCell = 4;
  GridMesh mesh{perCell * copies, 3, 4, false, nullptr, nullptr};
  mesh.place = [=](int i, int j, int k) {
    return VX_3dPoint{i * cell / perCell, 0.01 * j, 0.01 * k};
  };
  mesh.material = [](int i, int j, int k) {
    return (i % 4 == 1 || i % 4 == 2) && j == 1 && (k == 1 || k == 2) ? 1 : 2;
  };
  return mesh;
}

TEST(PeriodicRuns, TranslationalStripsOfOneTwoAndThreeCellsCarryTheSameField) {
  const char* magnet = "MAGNET 1 1 1 0\n1 0 0.5 0 1.0\n";
  const auto shift = [](int copies) {
    return "1 0 0 0 0.0 0 1\n" + std::to_string(0.04 * copies) + " 0 0\n";
  };
  const std::vector<ElementField> one = run_fields(strip_mesh(1), run_input(shift(1), magnet));
  for (int copies : {2, 3}) {
    const std::vector<ElementField> strip =
        run_fields(strip_mesh(copies), run_input(shift(copies), magnet));
    expect_copies(
        one, strip, copies,
        [](int q, const VX_3dPoint& c) {
          return VX_3dPoint{c.x + 0.04 * q, c.y, c.z};
        },
        [](int, const double* B) {
          return VX_3dVector{B[0], B[1], B[2]};
        },
        std::to_string(copies) + " cells");
  }
}

// The rows of node values completed across the periodic faces, on a field that the
// period carries into itself: row (x, y, 0, 1) at (x, y, z) for a rotation, (1, 2, 3, 1)
// for a translation. Every node on a face adds its partner's row once, turned back to its
// own place, so its row doubles; the other nodes keep theirs. The nodes of a face are
// found by their coordinates, whatever the cut into domains; a half turn pairs each two
// nodes once although either is the other's image.
void expect_face_rows_double(const GridMesh& mesh, const std::string& cyclic,
                             const std::function<bool(const VX_Node&)>& onFace, bool turning) {
  run_model(mesh, run_input(cyclic, ring_magnet), [&](VX_Analysis& analysis) {
    const VX_PeriodicNodeRows pairs(analysis.MeshSet(), run_boundaries->periodicConditions.get(),
                                    analysis.Settings().geometry);
    const VX_Mesh* own = analysis.MeshSet()->OwnMesh();
    const int count = own ? own->nodes->Count() : 0;
    std::vector<double> rows(4 * static_cast<size_t>(count));
    const auto row = [turning](const VX_Node& n, double* r) {
      r[0] = turning ? n.x : 1.0;
      r[1] = turning ? n.y : 2.0;
      r[2] = turning ? 0.0 : 3.0;
      r[3] = 1.0;
    };
    for (int i = 0; i < count; ++i) row((*own->nodes)[i], &rows[4 * static_cast<size_t>(i)]);
    pairs.AddPartnerRows(rows.data(), 4, true);
    int faceNodes = 0;
    for (int i = 0; i < count; ++i) {
      const VX_Node& n = (*own->nodes)[i];
      const bool face = onFace(n);
      faceNodes += face;
      EXPECT_EQ(pairs.Partnered(i), face) << n.x << " " << n.y << " " << n.z;
      double expected[4];
      row(n, expected);
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(rows[4 * static_cast<size_t>(i) + c], (face ? 2 : 1) * expected[c], 1e-12)
            << c << " at " << n.x << " " << n.y << " " << n.z;
      }
    }
    std::vector<int> counts(static_cast<size_t>(mpi_size()), 0);
    mpi_allgather_int(faceNodes, counts.data());
    int total = 0;
    for (int c : counts) total += c;
    EXPECT_GT(total, 0);
  });
}

TEST(PeriodicRuns, NodesOnThePeriodicFacesAddTheirPartnersRowsOnce) {
  const auto onAngle = [](double degrees) {
    return [degrees](const VX_Node& n) {
      const double r = std::hypot(n.x, n.y);
      const double at[2] = {std::fabs(n.y), std::fabs(n.x * std::sin(degrees * pi / 180) -
                                                      n.y * std::cos(degrees * pi / 180))};
      return at[0] < 1e-9 * r || at[1] < 1e-9 * r;
    };
  };
  // A quarter turn, antiperiodic; a half turn, periodic (the faces at 0 and 180
  // degrees are one plane).
  expect_face_rows_double(ring_mesh(1), "2 1 0 0 0.0 0 1\n90\n", onAngle(90), true);
  expect_face_rows_double(ring_mesh(2), "2 0 0 0 0.0 0 1\n180\n", onAngle(180), true);
  expect_face_rows_double(
      strip_mesh(2), "1 0 0 0 0.0 0 1\n0.08 0 0\n",
      [](const VX_Node& n) { return n.x < 1e-9 || n.x > 0.08 - 1e-9; }, false);
}

}  // namespace
