#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "RunFields.h"
#include "analysis/ModelRun.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/solver/VX_Equation.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "source/circuit/VX_Network.h"
#include "source/core/VX_FieldSources.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

// Whole linear magnetostatic runs cut into one domain per process, by blocks of the box
// division and by METIS, against the same model as one domain: the flux density of
// every element must agree to 1e-8 of the largest. The runs take place in this
// program, every process in its own run directory, every phase as the executable runs
// them.
namespace {

using vxtest::CubeModel;
using vxtest::ElementField;
using vxtest::expect_same_fields;
using vxtest::FieldCapture;
using vxtest::gather_fields;
using vxtest::run_on_all_processes;

// A smooth vector potential (Wb/m) whose line integral along each edge, by the midpoint
// rule in the edge's own direction, gives the edge's value: two domains that share an
// edge compute the same number for it, with the sign of their own orientation.
double edge_line_value(const VX_Node& a, const VX_Node& b) {
  const double x = 0.5 * (a.x + b.x), y = 0.5 * (a.y + b.y), z = 0.5 * (a.z + b.z);
  const double A[3] = {std::sin(20.0 * y + 3.0 * z), 10.0 * x * std::cos(17.0 * z),
                       std::sin(13.0 * x - 7.0 * y)};
  return A[0] * (b.x - a.x) + A[1] * (b.y - a.y) + A[2] * (b.z - a.z);
}

// Loads K a* for the edge values a* of the smooth potential on the unknowns (the fixed
// boundary edges carry none) and keeps the element fields of a* beside those of the
// solution.
class SmoothManufacturedField : public FieldCapture {
 public:
  void SetStepRHS() override {
    exact = equation->CreateVector();
    auto* a = dynamic_cast<VX_DomainVectors<double>*>(exact.get());
    ASSERT_NE(a, nullptr);
    a->Zero();
    VX_MeshPotentials* potentials = MeshSetPotentials()->OwnMeshPotentials();
    if (VX_BlockVector<double>* own = a->GetDomainVector(process_rank)) {
      ASSERT_NE(potentials, nullptr);
      const VX_Mesh& mesh = *potentials->mesh;
      const VX_EdgeElementArray& edges = *mesh.edges;
      for (int e = 0; e < edges.Count(); ++e) {
        int count = 0;
        const VARIABLE* v = potentials->EdgePotential(e).Variables(count);
        if (count != 1 || v[0].position < 0) continue;
        const double value =
            edge_line_value((*mesh.nodes)[edges[e].startNode], (*mesh.nodes)[edges[e].endNode]);
        own->At(v[0].position) = value / v[0].coefficient;
      }
    }
    a->SetAccumulated(true);
    StepMatrix()->Multiply(*a, *equation->GetLoadVector(), false, 1.0);
  }
  void EndStep() override {
    FieldCapture::EndStep();
    auto* a = dynamic_cast<VX_DomainVectors<double>*>(exact.get());
    if (VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials())
      exactFields = vxtest::element_fields(*own, *a->GetDomainVector(process_rank));
  }
  std::unique_ptr<VX_Vector<double>> exact;
  std::vector<ElementField> exactFields;
};

// The divisions of the model over the processes of this test: blocks of the box
// division (z, x or x and y cut, by the process count), METIS, and from three
// processes on METIS into one domain fewer than processes, so that the last process
// holds none in a run of several domains.
struct Division {
  const char* name;
  CubeModel model;
};

std::vector<Division> divisions_of(const CubeModel& base) {
  const int n = mpi_size();
  if (n == 1) return {};
  Division blocks{"blocks", base};
  blocks.model.domains = n;
  const int shapes[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {3, 1, 1}, {2, 2, 1}};
  for (int k = 0; k < 3; ++k) blocks.model.blocks[k] = shapes[n][k];
  Division metis{"METIS", base};
  metis.model.domains = n;
  metis.model.metis = true;
  if (n < 3) return {blocks, metis};
  Division fewer{"METIS, one process without a domain", metis.model};
  fewer.model.domains = n - 1;
  return {blocks, metis, fewer};
}

CubeModel small_cube() {
  CubeModel model;
  model.cube = 2;
  model.air = 2;
  model.iccgConvergence = 1e-11;
  return model;
}

std::vector<ElementField> magnet_cube_fields(const CubeModel& model) {
  std::vector<ElementField> fields;
  run_on_all_processes(
      model.Input(), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) { fields = dynamic_cast<FieldCapture&>(analysis).fields; });
  return gather_fields(fields);
}

// The one-domain run uses process 0 alone; the others hold no domain and only take
// part in the collective steps.
TEST(MagnetostaticRuns, TheMagnetCubeOnSeveralDomainsEqualsTheOneDomainRun) {
  const CubeModel base = small_cube();
  const std::vector<ElementField> reference = magnet_cube_fields(base);
  if (process_rank == 0) {
    ASSERT_EQ(reference.size(), 6u * 6u * 6u);
    // The cube's elements carry about half of mu0 M = 1 T along z on this coarse mesh.
    const ElementField& inside = reference[(2 * 6 + 2) * 6 + 2];
    EXPECT_GT(inside.B[2], 0.4);
  }
  for (const Division& division : divisions_of(base)) {
    expect_same_fields(magnet_cube_fields(division.model), reference, 1e-8, division.name);
  }
}

// A stand-in facet integration of the infinite elements: positive matrices that vary
// from facet to facet (by the facet's first node), couple the radial functions of each
// edge (E1, E4), an edge with the next (E2 and its transpose E3) and each node with an
// edge (N1), so that the further unknowns of an edge and of a node join the system with
// a different weight from each facet around them. The element matrices stay positive
// definite.
class CouplingIntegrand : public VX_InfiniteFacetIntegrand {
 public:
  void Integrate(const VX_SolidFacetRef& face, VX_InfiniteFacetMatrices* m) override {
    const VX_Node& p = *face.Node(0);
    const double c = 0.2, w = 1.0 + 0.5 * std::sin(40.0 * p.x + 70.0 * p.y + 110.0 * p.z);
    const int edges = face.Type()->NumEdges();
    for (int i = 0; i < edges; ++i) {
      m->E1[i][i] = c * w;
      m->E4[i][i] = c / w;
      m->E2[i][(i + 1) % edges] += 0.05 * c;
      m->E3[(i + 1) % edges][i] += 0.05 * c;
      m->NN[i][i] = c * w;
      m->N1[i][i] = 0.3 * c / w;
    }
  }
};

class CouplingIntegrands : public VX_InfiniteIntegrands {
 public:
  std::unique_ptr<VX_InfiniteFacetIntegrand> New(const VX_InfiniteElementBase&) const override {
    return std::make_unique<CouplingIntegrand>();
  }
};

// The magnet cube closed by infinite elements of the stand-in integration, given to the
// analysis in place of the run's own.
std::vector<ElementField> infinite_element_fields(CubeModel model) {
  model.farBoundary = 2;
  const CouplingIntegrands integrands;
  VX_RunServices services = vxtest::run_services();
  services.infiniteIntegrands = &integrands;
  std::vector<ElementField> fields;
  run_on_all_processes(
      model.Input(),
      [&services] {
        auto* analysis = new FieldCapture();
        analysis->UseServices(services);
        return analysis;
      },
      [&](VX_Analysis& analysis) { fields = dynamic_cast<FieldCapture&>(analysis).fields; });
  return gather_fields(fields);
}

// Every facet's element matrix is written to "h_matrix", read back and added at the
// facet's edge and node unknowns; an edge or node on a cut between domains carries its
// further unknowns once in the global system, so every division gives the field of one
// domain. The layer unknowns change the field against the same box with Bn = 0.
TEST(MagnetostaticRuns, InfiniteElementsOnSeveralDomainsEqualTheOneDomainRun) {
  const CubeModel base = small_cube();
  const std::vector<ElementField> reference = infinite_element_fields(base);
  const std::vector<ElementField> fixed = magnet_cube_fields(base);
  if (process_rank == 0) {
    ASSERT_EQ(reference.size(), fixed.size());
    double largest = 0.0;
    for (size_t e = 0; e < fixed.size(); ++e) {
      for (int k = 0; k < 3; ++k) {
        largest = std::max(largest, std::fabs(reference[e].B[k] - fixed[e].B[k]));
      }
    }
    EXPECT_GT(largest, 1e-3);
  }
  for (const Division& division : divisions_of(base)) {
    expect_same_fields(infinite_element_fields(division.model), reference, 1e-8, division.name);
  }
}

// The magnet cube of side a = 40 mm (mu0 M = 1 T along z) in an air box of side
// 2 box / a times a, in cells of 5 mm, closed by the far-boundary condition given.
CubeModel open_box(int farBoundary, double box) {
  CubeModel model;
  model.half = 0.02;
  model.box = box;
  model.cube = 8;
  model.air = static_cast<int>(std::lround((box - 0.02) / 0.005));
  model.farBoundary = farBoundary;
  model.iccgConvergence = 1e-10;
  return model;
}

// The mean Bz of the elements around the z axis (centres within a cell of it) in the
// layer of cells whose centres lie within half a cell of z.
double axial_bz(const std::vector<ElementField>& fields, double z) {
  double sum = 0.0;
  int count = 0;
  for (const ElementField& e : fields) {
    if (std::fabs(e.center.x) < 0.005 && std::fabs(e.center.y) < 0.005 &&
        std::fabs(e.center.z - z) < 0.0025) {
      sum += e.B[2];
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

// Bz on the axis of the uniformly magnetised cube of half-side h (mu0 M = 1 T), outside
// it (z > h): its two faces carry the magnetic charges +-M, and a square of half-side h
// is seen from distance d under the solid angle 4 atan(h^2 / (d sqrt(d^2 + 2 h^2))).
double cube_axial_bz(double h, double z) {
  auto solid_angle = [h](double d) {
    return 4.0 * std::atan(h * h / (d * std::sqrt(d * d + 2.0 * h * h)));
  };
  return (solid_angle(z - h) - solid_angle(z + h)) / (4.0 * M_PI);
}

// The magnet cube in a tight air box (side 2a): with infinite elements B at the centre is
// within 3 % of 2/3 T, while Bn = 0 on the same box is further off; the field on the
// axis outside the cube follows the closed form within 5 % up to the box; growing the
// box to 3a changes B at the centre by less than 1 %.
TEST(MagnetostaticRuns, InfiniteElementsOpenATightAirBox) {
  const std::vector<ElementField> open = magnet_cube_fields(open_box(2, 0.04));
  const std::vector<ElementField> closed = magnet_cube_fields(open_box(0, 0.04));
  const std::vector<ElementField> wider = magnet_cube_fields(open_box(2, 0.06));
  if (process_rank != 0) return;
  // The centre is a node: the mean of the two layers of elements around it.
  auto centre = [](const std::vector<ElementField>& f) {
    return 0.5 * (axial_bz(f, -0.0025) + axial_bz(f, 0.0025));
  };
  const double exact = 2.0 / 3.0;
  const double bOpen = centre(open), bClosed = centre(closed), bWider = centre(wider);
  std::printf(
      "B at the centre: infinite elements %.4f T (%.2f %%), Bn = 0 %.4f T (%.2f %%), "
      "box 3a %.4f T\n",
      bOpen, 100.0 * (bOpen / exact - 1.0), bClosed, 100.0 * (bClosed / exact - 1.0), bWider);
  EXPECT_NEAR(bOpen, exact, 0.03 * exact);
  EXPECT_GT(std::fabs(bClosed - exact), 2.0 * std::fabs(bOpen - exact));
  EXPECT_NEAR(bWider, bOpen, 0.01 * bOpen);
  for (const double z : {0.0225, 0.0275, 0.0325, 0.0375}) {
    const double b = axial_bz(open, z), expected = cube_axial_bz(0.02, z);
    std::printf("z %.4f m: Bz %.4f T, closed form %.4f T\n", z, b, expected);
    EXPECT_NEAR(b, expected, 0.05 * expected) << z;
  }
}

// The largest relative deviation of the field of the tight box from the cube's closed
// form: B at the centre and Bz on the axis between the cube and the box, the positions
// taken from the model's centre `shift`.
double open_box_error(std::vector<ElementField> fields, const double shift[3]) {
  for (ElementField& f : fields) {
    f.center.x -= shift[0];
    f.center.y -= shift[1];
    f.center.z -= shift[2];
  }
  const double exact = 2.0 / 3.0;
  const double centre = 0.5 * (axial_bz(fields, -0.0025) + axial_bz(fields, 0.0025));
  double worst = std::fabs(centre / exact - 1.0);
  for (const double z : {0.0225, 0.0275, 0.0325, 0.0375}) {
    worst = std::max(worst, std::fabs(axial_bz(fields, z) / cube_axial_bz(0.02, z) - 1.0));
  }
  return worst;
}

// The infinite elements extend from the centre of the model, wherever the model lies:
// the tight box moved so that it neither surrounds the origin nor has it on a face
// plane, or moved so that a face runs through the origin, opens the field as well as
// the box around the origin does, on one domain and on several.
TEST(MagnetostaticRuns, InfiniteElementsOfAnOffCentreBoxOpenItAsTheCentredOneDoes) {
  const double none[3] = {0.0, 0.0, 0.0};
  const double centred = open_box_error(magnet_cube_fields(open_box(2, 0.04)), none);
  const double shifts[2][3] = {{0.07, 0.03, 0.05}, {0.04, 0.0, 0.0}};
  for (const auto& shift : shifts) {
    CubeModel model = open_box(2, 0.04);
    std::copy(shift, shift + 3, model.shift);
    const std::vector<ElementField> one = magnet_cube_fields(model);
    if (process_rank == 0) {
      const double error = open_box_error(one, shift);
      std::printf("shift (%g, %g, %g): error %.2f %%, centred box %.2f %%\n", shift[0], shift[1],
                  shift[2], 100.0 * error, 100.0 * centred);
      EXPECT_LT(error, 2.0 * centred) << shift[0];
    }
    for (const Division& division : divisions_of(model)) {
      expect_same_fields(magnet_cube_fields(division.model), one, 1e-8, division.name);
    }
  }
}

// The physical elements on 1 to 4 processes: the same field to 1e-8.
TEST(MagnetostaticRuns, InfiniteElementsOfTheCubeOnSeveralDomainsEqualTheOneDomainRun) {
  const CubeModel base = open_box(2, 0.04);
  const std::vector<ElementField> reference = magnet_cube_fields(base);
  for (const Division& division : divisions_of(base)) {
    expect_same_fields(magnet_cube_fields(division.model), reference, 1e-8, division.name);
  }
}

// Keeps, beside the element fields, the flux density that the infinite elements of the
// own domain give at the listed points and on the ray through the centre of every facet
// at the listed distances from the origin (points no element holds stay out).
class PointFieldCapture : public FieldCapture {
 public:
  void EndStep() override {
    FieldCapture::EndStep();
    VX_InfiniteElementBase* boundary = own_infinite_boundary(run_boundaries.get());
    VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
    if (!boundary || !own) return;
    for (int f = 0; f < boundary->facets.Count(); ++f) {
      const VX_SolidFacetRef face(boundary->facets[f].solid, boundary->facets[f].face,
                                  boundary->mesh);
      const double* c = face.Type()->centre;
      const VX_3dPoint q = boundary->MapPoint(face, c[0], c[1], 1.0);
      const double r = std::sqrt(vector_dot(&q, &q));
      for (const double d : distances) points.push_back((d / r) * q);
    }
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    for (const VX_3dPoint& p : points) {
      VX_3dVector B;
      if (boundary->FieldAtPointOfElements(p, *own, *x->GetDomainVector(process_rank), &B)) {
        found.emplace_back(p, B);
      }
    }
  }
  std::vector<VX_3dPoint> points;
  std::vector<double> distances;
  std::vector<std::pair<VX_3dPoint, VX_3dVector>> found;
};

// Outside the tight box (side 2a), inside the infinite elements, the field of the cube
// (a = 40 mm) is that of its moment, mu0 m = a^3 (1 T), from 3a on: the elements' field
// follows it within 5 % on the ray through the centre of every facet at 3a, 4.5a and 8a,
// and on the x and y axes, whose rays run along facet edges (the mean of the four
// elements there).
TEST(MagnetostaticRuns, InfiniteElementsCarryTheDipoleFieldOfTheCube) {
  const double a = 0.04, mu0m = a * a * a;
  const std::vector<double> distances = {3 * a, 4.5 * a, 8 * a};
  std::vector<VX_3dPoint> axes;
  for (const double d : distances) {
    for (const VX_3dPoint& p : {VX_3dPoint{d, 0, 0}, VX_3dPoint{0, -d, 0}}) axes.push_back(p);
  }
  std::vector<std::pair<VX_3dPoint, VX_3dVector>> found;
  run_on_all_processes(
      open_box(2, 0.04).Input(),
      [&] {
        auto* capture = new PointFieldCapture();
        capture->points = axes;
        capture->distances = distances;
        return capture;
      },
      [&](VX_Analysis& analysis) { found = dynamic_cast<PointFieldCapture&>(analysis).found; });
  if (process_rank != 0) return;
  // Every axis point and the three points of each of the 6 x 16 x 16 facets.
  EXPECT_EQ(found.size(), axes.size() + 3 * 6 * 16 * 16);
  double worst = 0.0;
  for (const auto& [p, B] : found) {
    const double r = std::sqrt(vector_dot(&p, &p));
    const VX_3dVector n = (1.0 / r) * p;
    const VX_3dVector dipole =
        (1.0 / (4.0 * M_PI * r * r * r)) * (3.0 * mu0m * n.z * n - VX_3dVector{0.0, 0.0, mu0m});
    const VX_3dVector error = B - dipole;
    const double relative = std::sqrt(vector_dot(&error, &error) / vector_dot(&dipole, &dipole));
    worst = std::max(worst, relative);
    EXPECT_LT(relative, 0.05) << p.x << " " << p.y << " " << p.z;
  }
  std::printf("infinite elements against the dipole from 3a on: largest deviation %.2f %%\n",
              100.0 * worst);
}

// Switches the infinite elements' output layers on (no card reads them): L = 2 layers
// at the radial factors 3 and 4.5.
class LayerCapture : public FieldCapture {
 public:
  void ReadInput(VX_TextFile* input) override {
    FieldCapture::ReadInput(input);
    auto* condition = dynamic_cast<InfiniteCondition*>(run_boundaries->condition.get());
    ASSERT_NE(condition, nullptr);
    condition->parameters.outputLayers = true;
    condition->parameters.layers = 2;
    condition->parameters.firstStep = 2.0;
    condition->parameters.growth = 0.75;
  }
  void EndStep() override {
    FieldCapture::EndStep();
    LayerNodes(&nodes);
    if (VX_InfiniteElementBase* boundary = own_infinite_boundary(run_boundaries.get())) {
      firstElement = boundary->FirstOutputElement();
      elements = boundary->NumOutputElements();
    }
  }
  int firstElement = 0;
  int elements = 0;
  // The layer nodes of the own domain: id to position and to the field of the elements
  // there.
  std::map<int, std::pair<VX_3dPoint, VX_3dVector>> nodes;
  void LayerNodes(std::map<int, std::pair<VX_3dPoint, VX_3dVector>>* nodes) {
    VX_InfiniteElementBase* boundary = own_infinite_boundary(run_boundaries.get());
    VX_MeshPotentials* own = MeshSetPotentials()->OwnMeshPotentials();
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    if (!boundary || !own || !x) return;
    const VX_Mesh& mesh = *boundary->mesh;
    for (int i = 0; i < mesh.nodes->Count(); ++i) {
      const int c = boundary->LayerIndex(i);
      if (c == 0) continue;
      const VX_Node& node = (*mesh.nodes)[i];
      for (int j = 1; j <= 2; ++j) {
        const VX_3dPoint p =
            boundary->RadialPoint({node.x, node.y, node.z}, boundary->LayerFactor(j));
        VX_3dVector B;
        ASSERT_TRUE(
            boundary->FieldAtPointOfElements(p, *own, *x->GetDomainVector(process_rank), &B));
        (*nodes)[(c - 1) * 2 + boundary->FirstOutputNode() + j - 1] = {p, B};
      }
    }
  }
};

// The node lines of the "STRE" block of a Noryx result file: id to the four values.
std::map<int, std::vector<double>> node_lines(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::map<int, std::vector<double>> lines;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("STRE", 0) == 0) {
      inBlock = true;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    std::vector<double> v(4);
    if (inBlock && fields >> id >> v[0] >> v[1] >> v[2] >> v[3]) {
      lines[id] = v;
    } else if (inBlock) {
      inBlock = false;
    }
  }
  return lines;
}

// A run with output layers writes, after the mesh's nodes, one line for every layer node
// in the node block of "magnetic": the field of the infinite elements there (the mean
// over the elements around its ray), which on the z axis, 3a and 4.5a from the centre,
// follows the closed form of the cube within 5 %. Its "post_geom" reads back through
// the native reader with the layer elements as solids of positive volume.
TEST(MagnetostaticRuns, InfiniteElementsWriteTheFieldOfTheirOutputLayers) {
  CubeModel model = open_box(2, 0.04);
  model.postProcessing = true;
  std::map<int, std::pair<VX_3dPoint, VX_3dVector>> expected;
  std::map<int, std::vector<double>> written;
  int layerSolids = 0;
  run_on_all_processes(
      model.Input(), [] { return new LayerCapture(); },
      [&](VX_Analysis& analysis) {
        auto& capture = dynamic_cast<LayerCapture&>(analysis);
        expected = capture.nodes;
        written = node_lines(run_directory + "magnetic");
        if (process_rank != 0) return;
        // The post geometry (in metres, MESH_UNIT 0) read back as a native mesh: the
        // layer elements are solids of positive volume.
        VX_Mesh readBack(0);
        VX_TextFile file("post_geom");
        readBack.ReadFile(&file, 0, 1, true, false, false, false);
        readBack.CheckVolumes();
        for (int e = 0; e < readBack.solids->Count(); ++e) {
          const VX_SolidElement& solid = (*readBack.solids)[e];
          if (solid.id < capture.firstElement) continue;
          ++layerSolids;
          EXPECT_GT(solid.volume, 0.0) << solid.id;
        }
        EXPECT_EQ(layerSolids, capture.elements);
      });
  if (process_rank != 0) return;
  // 6 faces of 17 x 17 nodes, less the 12 edges and 8 corners counted twice and thrice.
  ASSERT_EQ(expected.size(), 2u * (6 * 17 * 17 - 12 * 17 + 8));
  int onAxis = 0;
  for (const auto& [id, point] : expected) {
    ASSERT_EQ(written.count(id), 1u) << id;
    const std::vector<double>& v = written[id];
    const VX_3dVector& B = point.second;
    const double size = std::sqrt(vector_dot(&B, &B));
    EXPECT_NEAR(v[0], B.x, 1e-4 * size) << id;
    EXPECT_NEAR(v[1], B.y, 1e-4 * size) << id;
    EXPECT_NEAR(v[2], B.z, 1e-4 * size) << id;
    const VX_3dPoint& p = point.first;
    if (std::fabs(p.x) < 1e-12 && std::fabs(p.y) < 1e-12 && p.z > 0.0) {
      ++onAxis;
      const double closed = cube_axial_bz(0.02, p.z);
      std::printf("layer node at z %.3f m: Bz %.5f T, closed form %.5f T\n", p.z, v[2], closed);
      EXPECT_NEAR(v[2], closed, 0.05 * closed);
    }
  }
  EXPECT_EQ(onAxis, 2);
  // Two layers of hexahedra on the 6 x 16 x 16 outer faces.
  EXPECT_EQ(layerSolids, 2 * 6 * 16 * 16);
}

std::vector<ElementField> hysteresis_core_fields(const CubeModel& model) {
  std::vector<ElementField> fields;
  run_on_all_processes(
      vxtest::hysteresis_core_input(model, 1, 0, true, 1e-10), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) { fields = dynamic_cast<FieldCapture&>(analysis).fields; });
  return gather_fields(fields);
}

// A box of hysteresis steel around the magnet, evaluated at every integration point,
// one step from the demagnetised state: each domain makes, rewinds and commits the
// states of its own elements in its own element order. The Newton iteration runs to a
// residual of 1e-10.
TEST(MagnetostaticRuns, AHysteresisCoreOnSeveralDomainsEqualsTheOneDomainRun) {
  CubeModel base = small_cube();
  base.mz = 5.0;
  base.matPoints = 1;
  const std::vector<ElementField> reference = hysteresis_core_fields(base);
  if (process_rank == 0) {
    ASSERT_EQ(reference.size(), 6u * 6u * 6u);
  }
  for (const Division& division : divisions_of(base)) {
    expect_same_fields(hysteresis_core_fields(division.model), reference, 1e-8, division.name);
  }
}

// A core of temperature-dependent steel (the air box, material 2, ANISOTROPY 2 on the
// curve set 1 of two curves at 20 and 100 degrees over one H table) around the magnet,
// or, with `curve` not empty, the same core on that ordinary curve ("H B" rows) in a run
// without temperatures. The Newton iteration runs to 1e-10.
const double core_h[] = {0.0, 50.0, 200.0, 2000.0};
const double core_b20[] = {0.0, 0.6, 1.3, 1.7};
const double core_b100[] = {0.0, 0.45, 1.05, 1.5};

std::string temperature_core_input(const CubeModel& model, const std::string& curve) {
  std::string input = model.Input();
  const bool dependent = curve.empty();
  const std::string step = model.steps > 0 ? "1" : "0";
  input = vxtest::replaced(input, "\n1 " + step + " 0 0 0 0 0 0\n",
                           "\n1 " + step + (dependent ? " 0 0 0 1 1 0\n" : " 0 0 0 1 0 0\n"));
  input = vxtest::replaced(input, "1.0e-3 1.0 20 0 0 0 0 0\n", "1.0e-10 1.0 40 0 1.0e-3 0 0 0\n");
  input = vxtest::replaced(input, "2 0 0 0.0 1.0 1.0 0 0\n",
                           dependent ? "2 0 1 0.0 1.0 1.0 2 0\n" : "2 0 1 0.0 1.0 1.0 0 0\n");
  std::ostringstream curves;
  curves.precision(17);
  if (dependent) {
    curves << "0 1 0\n1 4 2\n*\n20 100\n*\n";
    for (int k = 0; k < 4; ++k)
      curves << core_h[k] << " " << core_b20[k] << " " << core_b100[k] << "\n";
    curves << "*\n3 80\n*\n0 50 150\n*\n1.6 1.55 1.3\n";
  } else {
    curves << "1 0 0\n1 4 0 0.0\n" << curve;
  }
  return input + curves.str();
}

// The curve set's working curve at temperature t, by hand: the B tables of the two
// curves mixed with the weight o = (Bm(t) - Bm(20)) / (Bm(100) - Bm(20)) of the
// reference flux densities Bm (1.6, 1.55, 1.3 T at 0, 50, 150 degrees).
std::string working_curve(double t) {
  const auto bm = [](double T) {
    return T <= 50.0 ? 1.6 + (1.55 - 1.6) * T / 50.0 : 1.55 + (1.3 - 1.55) * (T - 50.0) / 100.0;
  };
  const double o = (bm(t) - bm(20.0)) / (bm(100.0) - bm(20.0));
  std::ostringstream rows;
  rows.precision(17);
  for (int k = 0; k < 4; ++k) {
    rows << core_h[k] << " " << (1.0 - o) * core_b20[k] + o * core_b100[k] << "\n";
  }
  return rows.str();
}

// Every element of the 6 x 6 x 6 model, in reverse order of its number, at 20 degrees
// at 0 s and 100 degrees at 1 s: the whole model's file, which every process reads
// from its own run directory.
std::string core_temperature_file() {
  const int elements = 6 * 6 * 6;
  std::ostringstream text;
  text << "2 " << elements << " 1\nthe whole box\n";
  for (int e = elements; e >= 1; --e) text << e << " ";
  for (const char* row : {"0.0", "1.0"}) {
    text << "\n" << row;
    for (int e = 1; e <= elements; ++e) text << (row[0] == '0' ? " 20" : " 100");
  }
  return text.str() + "\n";
}

// A magnetostatic analysis that keeps the time and the element fields of every step.
class StepFieldCapture : public FieldCapture {
 public:
  void EndStep() override {
    FieldCapture::EndStep();
    times.push_back(timeSteps->time);
    steps.push_back(fields);
  }
  std::vector<double> times;
  std::vector<std::vector<ElementField>> steps;
};

struct StepFields {
  std::vector<double> times;
  std::vector<std::vector<ElementField>> fields;  // gathered, per step
};

StepFields temperature_core_steps(const CubeModel& model) {
  StepFields result;
  std::vector<std::vector<ElementField>> own;
  run_on_all_processes(
      temperature_core_input(model, ""), [] { return new StepFieldCapture(); },
      [&](VX_Analysis& analysis) {
        auto& run = dynamic_cast<StepFieldCapture&>(analysis);
        result.times = run.times;
        own = run.steps;
      },
      {{"temperature.dat", core_temperature_file()}});
  for (const auto& fields : own) result.fields.push_back(gather_fields(fields));
  return result;
}

std::vector<ElementField> ordinary_core_fields(const CubeModel& model, const std::string& curve) {
  std::vector<ElementField> fields;
  run_on_all_processes(
      temperature_core_input(model, curve), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) { fields = dynamic_cast<FieldCapture&>(analysis).fields; });
  return gather_fields(fields);
}

// Three steps at temperatures between the file's two times: each step's field is that
// of the core on the working curve of the step's temperature, from the first step on
// (the temperatures are set before the first assembly), and a division of the model
// into domains, each process reading the whole model's file for its own elements,
// gives the same steps.
TEST(MagnetostaticRuns, ATemperatureDependentCoreTakesTheWorkingCurveOfEveryStep) {
  CubeModel base = small_cube();
  base.mz = 5.0;
  base.steps = 3;
  base.dt = 0.3;
  const StepFields run = temperature_core_steps(base);
  ASSERT_EQ(run.times.size(), 3u);
  ASSERT_EQ(run.fields.size(), 3u);
  CubeModel single = small_cube();
  single.mz = 5.0;
  for (size_t k = 0; k < run.times.size(); ++k) {
    const double temperature = 20.0 + 80.0 * run.times[k];
    const std::string step = "step " + std::to_string(k + 1);
    if (process_rank == 0) {
      ASSERT_EQ(run.fields[k].size(), 6u * 6u * 6u);
    }
    expect_same_fields(run.fields[k], ordinary_core_fields(single, working_curve(temperature)),
                       1e-7, step);
  }
  if (process_rank == 0) {
    // The steps see different curves: the core's field changes from step to step.
    double change = 0.0;
    for (size_t e = 0; e < run.fields[0].size(); ++e) {
      change = std::max(change, std::fabs(run.fields[2][e].B[2] - run.fields[0][e].B[2]));
    }
    EXPECT_GT(change, 1e-3);
  }
  // Domains whose element-number ranges overlap get the numbers of the later ones moved
  // up by thousands (the mesh set's unique ids), and then the whole model's file does
  // not name their elements. The two halves of the model along z, by blocks and by
  // METIS, keep the model's numbers.
  if (mpi_size() != 2) return;
  for (const Division& division : divisions_of(base)) {
    const StepFields divided = temperature_core_steps(division.model);
    ASSERT_EQ(divided.fields.size(), run.fields.size()) << division.name;
    for (size_t k = 0; k < run.fields.size(); ++k) {
      expect_same_fields(divided.fields[k], run.fields[k], 1e-7,
                         std::string(division.name) + ", step " + std::to_string(k + 1));
    }
  }
}

struct ManufacturedFields {
  std::vector<ElementField> solved;
  std::vector<ElementField> exact;
};

ManufacturedFields manufactured_fields(const CubeModel& model) {
  ManufacturedFields result;
  run_on_all_processes(
      model.Input(), [] { return new SmoothManufacturedField(); },
      [&](VX_Analysis& analysis) {
        auto& run = dynamic_cast<SmoothManufacturedField&>(analysis);
        result.solved = run.fields;
        result.exact = run.exactFields;
      });
  result.solved = gather_fields(result.solved);
  result.exact = gather_fields(result.exact);
  return result;
}

// Tetrahedra cut by METIS: a domain can hold an edge of the outer Bn = 0 box through
// elements without a face on the box, while its neighbour's face there fixes it.
TEST(MagnetostaticRuns, TetrahedraCutByMetisEqualTheOneDomainRun) {
  CubeModel base = small_cube();
  base.air = 3;
  base.elementType = 2;
  base.divisionType = 2;
  const std::vector<ElementField> reference = magnet_cube_fields(base);
  for (Division& division : divisions_of(base)) {
    if (!division.model.metis) continue;
    expect_same_fields(magnet_cube_fields(division.model), reference, 1e-8, division.name);
  }
}

TEST(MagnetostaticRuns, AManufacturedFieldIsReproducedOnEveryDivision) {
  CubeModel base = small_cube();
  base.magnetised = false;
  const ManufacturedFields reference = manufactured_fields(base);
  if (process_rank == 0) {
    ASSERT_EQ(reference.solved.size(), 6u * 6u * 6u);
  }
  expect_same_fields(reference.solved, reference.exact, 1e-8, "one domain against a*");
  for (const Division& division : divisions_of(base)) {
    const ManufacturedFields run = manufactured_fields(division.model);
    expect_same_fields(run.exact, reference.exact, 1e-12, std::string(division.name) + ", a*");
    expect_same_fields(run.solved, reference.solved, 1e-8, division.name);
  }
}

// What an element-current run gives on one division: the field, the source's
// resistance and its load, per edge (keyed by the edge's middle, signed for the edge
// running from its lower to its higher end point) summed over the domains.
struct BarRun {
  std::vector<ElementField> fields;
  double resistance = 0.0;
  std::map<std::tuple<long, long, long>, double> load;
  std::string check;     // process 0's "check"
  double current = 0.0;  // of the network's FEM element, with a network
};

// On process 0: the runs load the same edges alike, to tolerance times the largest
// load of the reference.
void expect_same_loads(const BarRun& run, const BarRun& reference, double tolerance,
                       const std::string& what) {
  if (process_rank != 0) return;
  double largest = 0.0;
  for (const auto& entry : reference.load) largest = std::max(largest, std::fabs(entry.second));
  ASSERT_EQ(run.load.size(), reference.load.size()) << what;
  for (const auto& entry : reference.load) {
    const auto found = run.load.find(entry.first);
    ASSERT_NE(found, run.load.end()) << what;
    EXPECT_NEAR(found->second, entry.second, tolerance * largest) << what;
  }
}

BarRun bar_run(const CubeModel& model) {
  BarRun result;
  std::ostringstream text;
  text.precision(17);
  run_on_all_processes(
      model.Input(), [] { return new FieldCapture(); },
      [&](VX_Analysis& analysis) {
        result.fields = dynamic_cast<FieldCapture&>(analysis).fields;
        const VX_FieldSources& sources = *analysis.fieldSources;
        result.resistance = (*sources.resistance)(0, 0);
        if (sources.network) {
          for (const auto& element : sources.network->elements) {
            if (element->type == network_fem) result.current = element->current;
          }
        }
        if (process_rank == 0) {
          std::fflush(check_stream);
          result.check = vxtest::read_file(run_directory + "check");
        }
        VX_MeshPotentials* own = analysis.MeshSetPotentials()->OwnMeshPotentials();
        VX_BlockVector<double>* load = sources.Source(0)->loadVector->Own();
        if (!own || !load) return;
        // The load's unknowns: those its profile lists (the others read as 0).
        std::set<int> listed;
        const auto& profile = *static_cast<const VX_BlockVectorProfile*>(load->GetProfile());
        for (int b = 0; b < profile.NumBlocks(); ++b) {
          const VX_SparseVectorProfile* entries = profile.GetBlockProfile(b);
          for (int k = 0; entries && k < entries->Size(); ++k) {
            listed.insert(static_cast<int>(profile.Shifts()[b]) + (*entries)[k]);
          }
        }
        const VX_Mesh& mesh = *own->mesh;
        for (int e = 0; e < mesh.edges->Count(); ++e) {
          int count = 0;
          const VARIABLE* v = own->EdgePotential(e).Variables(count);
          if (count != 1 || !listed.count(v[0].position)) continue;
          const VX_Node& a = (*mesh.nodes)[(*mesh.edges)[e].startNode];
          const VX_Node& b = (*mesh.nodes)[(*mesh.edges)[e].endNode];
          const bool up = std::make_tuple(a.x, a.y, a.z) < std::make_tuple(b.x, b.y, b.z);
          const double value = load->Get(v[0].position) * v[0].coefficient * (up ? 1.0 : -1.0);
          text << 0.5 * (a.x + b.x) << ' ' << 0.5 * (a.y + b.y) << ' ' << 0.5 * (a.z + b.z) << ' '
               << value << '\n';
        }
      });
  result.fields = gather_fields(result.fields);
  // Every process solves the network alone and finds the same current.
  std::ostringstream current;
  current.precision(17);
  current << result.current;
  for (const std::string& other : mpi_gather_strings(current.str(), 0))
    EXPECT_EQ(other, current.str()) << "the network current of a process";
  for (const std::string& part : mpi_gather_strings(text.str(), 0)) {
    std::istringstream in(part);
    double x, y, z, value;
    while (in >> x >> y >> z >> value) {
      result.load[std::make_tuple(std::lround(x * 1e6), std::lround(y * 1e6),
                                  std::lround(z * 1e6))] += value;
    }
  }
  return result;
}

// A bar of element current along z through the box, cut across the bar (blocks along
// x: from four processes on, the outer blocks hold no bar element), by the divisions
// of the magnet cube, and by METIS with a process without a domain: the resistance and
// the load of every edge equal the one-domain run's to 1e-12, the field to the solver's
// tolerance.
TEST(MagnetostaticRuns, AnElementCurrentBarOnSeveralDomainsEqualsTheOneDomainRun) {
  CubeModel base = small_cube();
  base.bar = true;
  base.air = 3;
  base.zCells = 4;
  base.sourceCards = "ELMCUR 1 1 0 0\n1 1 2 2.5 3.0e7\n";
  const BarRun reference = bar_run(base);
  if (process_rank == 0) {
    ASSERT_GT(reference.load.size(), 0u);
    // 16 elements of 2 cm x 2 cm x 8 cm, each carrying 2.5 A.
    EXPECT_NEAR(reference.resistance, 16 * 2.5 * 2.5 * 0.08 / (3.0e7 * 0.02 * 0.02),
                1e-12 * reference.resistance);
  }
  std::vector<Division> divisions = divisions_of(base);
  if (mpi_size() == 2 || mpi_size() == 4) {
    Division across{"blocks across the bar", base};
    across.model.domains = mpi_size();
    across.model.blocks[0] = mpi_size();
    divisions.push_back(across);
  }
  for (const Division& division : divisions) {
    const BarRun run = bar_run(division.model);
    EXPECT_NEAR(run.resistance, reference.resistance, 1e-12 * reference.resistance)
        << division.name;
    expect_same_fields(run.fields, reference.fields, 1e-8, division.name);
    expect_same_loads(run, reference, 1e-12, division.name);
  }
}

// The same bar of tetrahedra with the current regularisation: each tetrahedron's
// current runs between two of its faces, in directions that change from element to
// element, so the regularisation has work to do. Its solve is traced in "check", and
// the corrected load and resistance agree with the one-domain run to the solver's
// tolerance on every division.
TEST(MagnetostaticRuns, ARegularisedElementCurrentOnSeveralDomainsEqualsTheOneDomainRun) {
  CubeModel base = small_cube();
  base.bar = true;
  base.air = 3;
  base.zCells = 4;
  base.elementType = 2;
  base.divisionType = 2;
  base.regularization = 1;
  base.sourceCards = "ELMCUR 1 1 0 0\n1 1 2 2.5 3.0e7\n";
  const BarRun reference = bar_run(base);
  if (process_rank == 0) {
    EXPECT_NE(reference.check.find("Current regularisation of field source SERIES_NO 1: "),
              std::string::npos);
  }
  CubeModel plain = base;
  plain.regularization = 0;
  const BarRun unregularised = bar_run(plain);
  if (process_rank == 0) {
    EXPECT_GT(std::fabs(unregularised.resistance - reference.resistance),
              1e-3 * reference.resistance);
  }
  for (Division& division : divisions_of(base)) {
    if (!division.model.metis) continue;
    const BarRun run = bar_run(division.model);
    EXPECT_NEAR(run.resistance, reference.resistance, 1e-8 * reference.resistance) << division.name;
    expect_same_loads(run, reference, 1e-8, division.name);
  }
}

// The bar driven through a network of a source and a resistor: every process of a run
// solves the network alone and finds the same current, which equals the one-domain
// run's to 1e-12 on every division; the field agrees to the solver's tolerance.
TEST(MagnetostaticRuns, ABarDrivenThroughANetworkOnSeveralDomainsEqualsTheOneDomainRun) {
  CubeModel base = small_cube();
  base.bar = true;
  base.air = 3;
  base.zCells = 4;
  base.sourceCards =
      "ELMCUR 1 1 0 0\n1 1 2 2.5 3.0e7\nNETWORK 0\nVPS 1 1 2 2\nR 2 2 3 1.0e-4\n"
      "FEM 3 3 1 1\nEND\n";
  base.timeFunctions = "2\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n1.0e-3 0 0 0 0 0 0\n0 0\n";
  const BarRun reference = bar_run(base);
  if (process_rank == 0) {
    // 16 elements of 2 cm x 2 cm x 8 cm carrying 2.5 A each at amplitude 1.
    const double bar = 16 * 2.5 * 2.5 * 0.08 / (3.0e7 * 0.02 * 0.02);
    EXPECT_NEAR(reference.current, 1.0e-3 / (1.0e-4 + bar), 1e-12 * reference.current);
  }
  for (const Division& division : divisions_of(base)) {
    const BarRun run = bar_run(division.model);
    EXPECT_NEAR(run.current, reference.current, 1e-12 * reference.current) << division.name;
    expect_same_fields(run.fields, reference.fields, 1e-8, division.name);
  }
}

}  // namespace
