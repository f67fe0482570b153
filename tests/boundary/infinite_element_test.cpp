#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "BoundaryMesh.h"
#include "GaussOnUnit.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_BoundaryFacets.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/infinite/VX_InfiniteElementRadial.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/VX_ElementSettings.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_MaterialConstants.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

// Records the layer nodes and elements written through it.
class LayerRecorder : public VX_PostFileType {
 public:
  void WriteNode(FILE*, int id, const double* xyz) override {
    nodes[id] = {xyz[0], xyz[1], xyz[2]};
  }
  void WriteSolidElement(FILE*, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double, int) override {
    Element e{id, type, property, std::vector<int>(nodeIds, nodeIds + type->NumNodes())};
    elements.push_back(e);
  }
  struct Element {
    int id;
    const VX_SolidElementType* type;
    int property;
    std::vector<int> nodes;
  };
  void WriteNodeValues(FILE*, int id, int count, const double* v) override {
    values[id] = std::vector<double>(v, v + count);
  }
  std::map<int, VX_3dPoint> nodes;
  std::vector<Element> elements;
  std::map<int, std::vector<double>> values;
};

// A 4 x 1 x 1 box of cells (hexahedra or tetrahedra) whose infinite boundary keeps only
// the faces in the plane z = 0: 10 facet nodes. With whole, a 2 x 2 x 1 box whose
// boundary keeps every outer face.
struct BottomBoundary {
  explicit BottomBoundary(vxtest::BoxCells cells, const VX_InfiniteParameters& parameters,
                          bool whole = false) {
    vxtest::record_element_types();
    mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.nx = whole ? 2 : 4;
    box.ny = whole ? 2 : 1;
    box.cells = cells;
    box.Fill(mesh.get());
    mesh->GetEdges();
    vxtest::make_surface_facets(*mesh);
    InfiniteCondition condition;
    condition.parameters = parameters;
    std::unique_ptr<VX_FarBoundary> made = condition.NewFarBoundary(mesh.get(), element, geometry);
    boundary.reset(dynamic_cast<VX_InfiniteElementBase*>(made.release()));
    boundary->TakeBoundaryFacets();
    if (whole) return;
    VX_SimpleArray<VX_SolidFacet> bottom;
    for (int f = 0; f < boundary->facets.Count(); ++f) {
      const VX_SolidFacetRef face(boundary->facets[f].solid, boundary->facets[f].face,
                                  mesh.get());
      bool inPlane = true;
      for (int k = 0; k < face.Type()->NumNodes(); ++k) inPlane = inPlane && face.Node(k)->z == 0;
      if (inPlane) bottom.Append(boundary->facets[f]);
    }
    boundary->facets = bottom;
  }
  VX_ElementSettings element;
  VX_GeometrySettings geometry;
  std::unique_ptr<VX_Mesh> mesh;
  std::unique_ptr<VX_InfiniteElementBase> boundary;
};

VX_InfiniteParameters layered(int layers) {
  VX_InfiniteParameters p;
  p.pole = {2.0, 0.5, 1.0};
  p.outputLayers = true;
  p.layers = layers;
  p.firstStep = 0.5;
  p.growth = 2.0;
  return p;
}

TEST(InfiniteElement, MappingAndElementSize) {
  BottomBoundary b(vxtest::BoxCells::Hexahedra, VX_InfiniteParameters{});
  const VX_InfiniteElementBase& e = *b.boundary;
  EXPECT_EQ(e.parameters.order, 3);
  EXPECT_TRUE(e.parameters.nodeUnknowns);
  const VX_3dPoint x = e.RadialPoint({1.0, 2.0, 3.0}, 2.5);
  EXPECT_DOUBLE_EQ(x.x, 2.5);
  EXPECT_DOUBLE_EQ(x.z, 7.5);
  VX_3dVector t1 = {2.0, 0.0, 0.0}, t2 = {0.0, -4.0, 1.0};
  VX_InfiniteElementBase::ScaleJacobian(2.0, &t1, &t2);
  EXPECT_DOUBLE_EQ(t1.x, 1.0);
  EXPECT_DOUBLE_EQ(t2.y, -2.0);
  // A quadrilateral facet: n (4 edges + 4 nodes), or n 4 without node unknowns.
  EXPECT_EQ(e.ElementSize(0), 24);
  VX_InfiniteParameters edgesOnly;
  edgesOnly.nodeUnknowns = false;
  edgesOnly.order = 1;
  EXPECT_EQ(BottomBoundary(vxtest::BoxCells::Tetrahedra, edgesOnly).boundary->ElementSize(0), 3);
}

// The pole is the centre of the model's box, moved onto the symmetry planes that cut
// the model: a half model on z = 0 has its pole there, a wedge between planes through
// the z axis has it on the axis.
TEST(InfiniteElement, PoleAtTheCentreOfTheModel) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 4>> rows;  // plane rows CX, CY, CZ, C
    VX_3dPoint pole;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"no planes", {}, {1.0, 2.0, 3.0}},
      {"half model on z = 0", {{0.0, 0.0, 1.0, 0.0}}, {1.0, 2.0, 0.0}},
      {"quarter model", {{1.0, 0.0, 0.0, 0.0}, {0.0, 0.0, -2.0, 0.0}}, {0.0, 2.0, 0.0}},
      {"wedge of 45 degrees", {{0.0, 1.0, 0.0, 0.0}, {s, -s, 0.0, 0.0}}, {0.0, 0.0, 3.0}},
  };
  for (const Case& c : cases) {
    std::vector<VX_PlaneSurface> planes(c.rows.size());
    std::vector<const VX_PlaneSurface*> pointers;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const auto& r = c.rows[i];
      ASSERT_TRUE(planes[i].SetRow(r[0], r[1], r[2], r[3]));
      pointers.push_back(&planes[i]);
    }
    const VX_3dPoint pole = infinite_element_pole({0.0, 0.0, 0.0}, {2.0, 4.0, 6.0}, pointers);
    EXPECT_NEAR(pole.x, c.pole.x, 1e-7) << c.name;
    EXPECT_NEAR(pole.y, c.pole.y, 1e-7) << c.name;
    EXPECT_NEAR(pole.z, c.pole.z, 1e-7) << c.name;
  }
}

// A facet whose plane holds the pole has an element without volume: the job stops
// naming the facet; with the pole inside the box every facet faces away from it.
TEST(InfiniteElement, FacetSeenEdgeOnFromThePoleStopsTheJob) {
  VX_InfiniteParameters centred;
  centred.pole = {1.0, 1.0, 0.5};
  BottomBoundary inside(vxtest::BoxCells::Hexahedra, centred, true);
  inside.boundary->CheckFacetsFaceThePole();
  VX_InfiniteParameters onFace;
  onFace.pole = {1.0, 0.5, 0.0};
  for (const auto cells : {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra}) {
    BottomBoundary b(cells, onFace, true);
    EXPECT_STOP(b.boundary->CheckFacetsFaceThePole(), 1,
                "the outer face [0-9]+ of element [0-9]+ is seen edge-on from the pole "
                "\\(1, 0.5, 0\\)");
  }
}

TEST(InfiniteElement, NoLayersWithoutTheOutputFlag) {
  BottomBoundary b(vxtest::BoxCells::Hexahedra, VX_InfiniteParameters{});
  LayerRecorder out;
  b.boundary->NumberOutputNodes(nullptr, &out);
  EXPECT_EQ(b.boundary->NumOutputNodes(), 0);
  EXPECT_EQ(b.boundary->NumOutputElements(), 0);
  EXPECT_TRUE(out.nodes.empty());
  EXPECT_TRUE(out.elements.empty());
}

// 10 facet nodes and L = 3: 30 layer nodes from the largest node id + 1, node c at
// first + 3 (c - 1) ...; factors 1 + s, 1 + s + s q, 1 + s + s q + s q^2 = 1.5, 2.5, 4.5;
// L hexahedra per facet, numbered from the largest element id + 1, the first on the
// facet's own nodes, every one of positive volume.
TEST(InfiniteElement, OutputLayersOfQuadrilateralFacets) {
  BottomBoundary b(vxtest::BoxCells::Hexahedra, layered(3));
  VX_InfiniteElementBase& e = *b.boundary;
  e.SetOutputOption(77);
  LayerRecorder out;
  e.NumberOutputNodes(nullptr, &out);
  ASSERT_EQ(e.facets.Count(), 4);
  EXPECT_EQ(e.NumOutputNodes(), 30);
  EXPECT_EQ(e.NumOutputElements(), 12);
  EXPECT_EQ(e.FirstOutputNode(), 21);   // node ids 1 .. 20
  EXPECT_EQ(e.FirstOutputElement(), 5);  // solid ids 1 .. 4
  ASSERT_EQ(out.nodes.size(), 30u);
  EXPECT_EQ(out.nodes.begin()->first, 21);
  EXPECT_EQ(out.nodes.rbegin()->first, 50);
  int second = -1;
  for (int i = 0; i < b.mesh->nodes->Count(); ++i) {
    if (e.LayerIndex(i) == 2) second = i;
  }
  ASSERT_GE(second, 0);
  const VX_Node& p = (*b.mesh->nodes)[second];
  const double factors[3] = {1.5, 2.5, 4.5};
  for (int j = 0; j < 3; ++j) {
    const VX_3dPoint& x = out.nodes.at(21 + 3 + j);
    EXPECT_DOUBLE_EQ(x.x, 2.0 + factors[j] * (p.x - 2.0));
    EXPECT_DOUBLE_EQ(x.y, 0.5 + factors[j] * (p.y - 0.5));
    EXPECT_DOUBLE_EQ(x.z, 1.0 + factors[j] * (p.z - 1.0));
  }
  ASSERT_EQ(out.elements.size(), 12u);
  auto position = [&](int id) -> VX_3dPoint {
    const auto found = out.nodes.find(id);
    if (found != out.nodes.end()) return found->second;
    for (int i = 0; i < b.mesh->nodes->Count(); ++i) {
      const VX_Node& n = (*b.mesh->nodes)[i];
      if (n.id == id) return {n.x, n.y, n.z};
    }
    ADD_FAILURE() << "no node " << id;
    return {0.0, 0.0, 0.0};
  };
  for (size_t k = 0; k < out.elements.size(); ++k) {
    const LayerRecorder::Element& el = out.elements[k];
    EXPECT_EQ(el.id, 5 + static_cast<int>(k));
    EXPECT_EQ(el.type, HEXA_N8E12::Instance());
    EXPECT_EQ(el.property, 77);
    if (k % 3 == 0) {
      const VX_SolidFacetRef face(e.facets[static_cast<int>(k / 3)].solid,
                                  e.facets[static_cast<int>(k / 3)].face, b.mesh.get());
      for (int i = 0; i < 4; ++i) EXPECT_EQ(el.nodes[i], face.Node(i)->id);
    } else {
      // The inner nodes of a layer are the outer nodes of the layer before.
      for (int i = 0; i < 4; ++i) EXPECT_EQ(el.nodes[i], out.elements[k - 1].nodes[4 + i]);
    }
    // Positive orientation at the first corner: (n2 - n1) x (n4 - n1) . (n5 - n1) > 0.
    const VX_3dPoint n1 = position(el.nodes[0]), n2 = position(el.nodes[1]);
    const VX_3dPoint n4 = position(el.nodes[3]), n5 = position(el.nodes[4]);
    const VX_3dVector a = n2 - n1, c = n4 - n1, d = n5 - n1;
    const double volume = (a.y * c.z - a.z * c.y) * d.x + (a.z * c.x - a.x * c.z) * d.y +
                          (a.x * c.y - a.y * c.x) * d.z;
    EXPECT_GT(volume, 0.0) << el.id;
  }
}

TEST(InfiniteElement, TriangularFacetsGivePrisms) {
  BottomBoundary b(vxtest::BoxCells::Tetrahedra, layered(2));
  LayerRecorder out;
  b.boundary->NumberOutputNodes(nullptr, &out);
  const int facets = b.boundary->facets.Count();
  ASSERT_EQ(facets, 8);  // two triangles per cell face
  EXPECT_EQ(b.boundary->NumOutputNodes(), 20);
  ASSERT_EQ(static_cast<int>(out.elements.size()), 2 * facets);
  for (const auto& el : out.elements) EXPECT_EQ(el.type, PRISM_N6E9::Instance());
}

// The layer values: the mean of the summed vector over its samples and the magnitude,
// at the layer node of index base + (c - 1) L + j - 1; no samples, no line.
TEST(InfiniteElement, OutputLayerValues) {
  BottomBoundary b(vxtest::BoxCells::Hexahedra, layered(2));
  LayerRecorder out;
  b.boundary->NumberOutputNodes(nullptr, &out);
  const int base = 3;
  const int size = base + b.boundary->NumOutputNodes();
  std::vector<double> x(size, 0.0), y(size, 0.0), z(size, 0.0), fifth(size, 9.0);
  std::vector<int> counts(size, 0);
  // Facet node c = 2, layer j = 2: index base + 2 + 1.
  x[base + 3] = 6.0;
  y[base + 3] = 8.0;
  counts[base + 3] = 2;
  b.boundary->WriteOutputValues(nullptr, &out, 0, x.data(), y.data(), z.data(), counts.data(),
                                fifth.data(), base);
  ASSERT_EQ(out.values.size(), 1u);
  EXPECT_EQ(out.values.begin()->first, b.boundary->FirstOutputNode() + 3);
  EXPECT_EQ(out.values.begin()->second, (std::vector<double>{3.0, 4.0, 0.0, 5.0}));
}

// A test integrand: facet matrices that differ from facet to facet (by the solid's
// index) and from entry to entry.
class TestIntegrand : public VX_InfiniteFacetIntegrand {
 public:
  void Integrate(const VX_SolidFacetRef& face, VX_InfiniteFacetMatrices* m) override {
    const double a = 1.0 + face.index;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        const double sym = a * (1.0 + i + j) + (i == j ? 10.0 : 0.0);
        m->E1[i][j] = sym;
        m->E2[i][j] = 0.5 * sym + i;
        m->E3[i][j] = 0.5 * sym + j;
        m->E4[i][j] = 2.0 * sym;
        m->N1[i][j] = a * (i - j);
        m->N2[i][j] = a + i * j;
        m->NN[i][j] = sym;
      }
    }
  }
};

class InfiniteRecords : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }
  vxtest::RunDirectory dir;
};

// The records read back hold every facet's matrix as the fill and the change to the edge
// basis make it; a quadrilateral
// of radial order 1 has 10 values, 36 with node unknowns; a boundary without facets
// writes only -1.
TEST_F(InfiniteRecords, WrittenAndReadBack) {
  for (bool nodes : {false, true}) {
    SCOPED_TRACE(nodes);
    VX_InfiniteParameters p;
    p.order = 1;
    p.nodeUnknowns = nodes;
    BottomBoundary b(vxtest::BoxCells::Hexahedra, p);
    TestIntegrand integrand;
    VX_BinaryFile file("h_matrix");
    file.Open("w");
    b.boundary->WriteElementMatrixRecords(&file, integrand);
    file.Close();
    const int values = nodes ? 36 : 10;
    EXPECT_EQ(dir.Read("h_matrix").size(), 4u * (8u + 8u * values) + 4u);
    std::vector<int> seen;
    file.Open("r");
    b.boundary->ReadElementMatrixRecords(&file, [&](int f, const double* packed) {
      seen.push_back(f);
      const VX_SolidFacetRef face(b.boundary->facets[f].solid, b.boundary->facets[f].face,
                                  b.mesh.get());
      VX_InfiniteFacetMatrices m;
      m.Zero();
      integrand.Integrate(face, &m);
      std::vector<double> expected(static_cast<size_t>(values));
      infinite_element_matrix(m, 1, 4, nodes ? 4 : 0, expected.data());
      EXPECT_EQ(std::vector<double>(packed, packed + values), expected);
    });
    file.Close();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  }
  BottomBoundary empty(vxtest::BoxCells::Hexahedra, VX_InfiniteParameters{});
  empty.boundary->facets.SetCount(0);
  TestIntegrand integrand;
  VX_BinaryFile file("h_matrix");
  file.Open("w");
  empty.boundary->WriteElementMatrixRecords(&file, integrand);
  file.Close();
  EXPECT_EQ(dir.Read("h_matrix"), std::string("\xff\xff\xff\xff", 4));
}

// A record that names no facet, or whose count is not its facet's, stops the job
// naming the file.
TEST_F(InfiniteRecords, BadRecordsStopTheJob) {
  BottomBoundary b(vxtest::BoxCells::Hexahedra, VX_InfiniteParameters{});
  const int m = b.boundary->ElementSize(0);
  struct Case {
    int facet;
    int count;
    const char* what;
  } cases[] = {{5, m * (m + 1) / 2, "no such facet"},
               {0, m * (m + 1) / 2, "no such facet"},
               {1, m * (m + 1) / 2 - 1, "the count is not the facet's"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_BinaryFile file("h_matrix");
    file.Open("w");
    std::vector<double> values(static_cast<size_t>(c.count), 1.0);
    file.WriteIndexedDoubles(c.facet, c.count, values.data());
    file.WriteInt(-1);
    file.Close();
    file.Open("r");
    EXPECT_STOP(b.boundary->ReadElementMatrixRecords(&file, [](int, const double*) {}), 1,
                std::string("Bad infinite-element record in file .*h_matrix: ") + c.what);
    file.Close();
  }
}

// The magnetic vector potential of a whole 2 x 2 x 1 box closed by infinite elements,
// bound the way a run binds it: the solids' unknowns, the elements' further variables,
// then the numbering.
struct BoundBox {
  explicit BoundBox(vxtest::BoxCells cells, const VX_InfiniteParameters& parameters)
      : b(cells, parameters, true), potentials(new_A_potentials(b.mesh.get())) {
    potentials->CreatePotentials();
    b.boundary->AddUnknowns(*potentials);
    potentials->SetBoundaryConditions();
  }
  std::vector<VX_InfiniteRow> Rows(int f) {
    std::vector<VX_InfiniteRow> rows(static_cast<size_t>(b.boundary->ElementSize(f)));
    EXPECT_EQ(b.boundary->FacetRows(f, *potentials, rows.data()), static_cast<int>(rows.size()));
    return rows;
  }
  int OwnUnknown(int edge) {
    int count = 0;
    const VARIABLE* v = potentials->EdgePotential(edge).Variables(count);
    return count > 0 ? v[0].position : -1;
  }
  BottomBoundary b;
  std::unique_ptr<VX_MeshPotentials> potentials;
};

VX_InfiniteParameters order(int n, bool nodes) {
  VX_InfiniteParameters p;
  p.order = n;
  p.nodeUnknowns = nodes;
  return p;
}

// Every facet's rows are distinct unknowns: radial function 0 of an edge is the edge's
// own unknown, the others and the node rows are new, and every facet holding an edge or
// a node binds it to the same unknowns. The surface is closed and outward, so the two
// facets at an edge run round it in opposite directions: the signs of their rows, taken
// round each face, differ.
TEST(InfiniteBinding, FacetsShareTheUnknownsOfTheirEdgesAndNodes) {
  for (const vxtest::BoxCells cells : {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra}) {
    for (const bool nodes : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cells == vxtest::BoxCells::Hexahedra) << nodes);
      const int n = 3;
      BoundBox box(cells, order(n, nodes));
      const VX_InfiniteElementBase& e = *box.b.boundary;
      const VX_Mesh& mesh = *box.b.mesh;
      std::map<int, std::vector<int>> edgeRows, nodeRows;
      std::map<int, std::vector<double>> edgeSigns;
      std::set<int> all;
      for (int f = 0; f < e.facets.Count(); ++f) {
        const std::vector<VX_InfiniteRow> rows = box.Rows(f);
        const VX_SolidFacetRef face(e.facets[f].solid, e.facets[f].face, &mesh);
        const int edges = face.Type()->NumEdges();
        std::set<int> distinct;
        for (const VX_InfiniteRow& r : rows) {
          ASSERT_GE(r.position, 0);
          distinct.insert(r.position);
          all.insert(r.position);
        }
        EXPECT_EQ(distinct.size(), rows.size());
        for (int i = 0; i < edges; ++i) {
          const int edge = face_edge(&mesh, face, i);
          std::vector<int> positions;
          for (int u = 0; u < n; ++u) positions.push_back(rows[i * n + u].position);
          EXPECT_EQ(positions[0], box.OwnUnknown(edge));
          if (edgeRows.count(edge)) {
            EXPECT_EQ(edgeRows[edge], positions);
          }
          edgeRows[edge] = positions;
          // Whether the face's edge i runs the way round the face its node order runs.
          const int* ends = face.Type()->edge_table[i];
          const double around = ends[1] == ends[0] % face.Type()->NumNodes() + 1 ? 1.0 : -1.0;
          edgeSigns[edge].push_back(around * rows[i * n].sign);
          for (int u = 1; u < n; ++u) EXPECT_EQ(rows[i * n + u].sign, rows[i * n].sign);
        }
        for (int k = 0; nodes && k < face.Type()->NumNodes(); ++k) {
          std::vector<int> positions;
          for (int u = 0; u < n; ++u) positions.push_back(rows[(edges + k) * n + u].position);
          const int node = face.NodeIndex(k);
          if (nodeRows.count(node)) {
            EXPECT_EQ(nodeRows[node], positions);
          }
          nodeRows[node] = positions;
        }
      }
      for (const auto& signs : edgeSigns) {
        ASSERT_EQ(signs.second.size(), 2u);
        EXPECT_EQ(signs.second[0], -signs.second[1]);
      }
      const size_t expected = n * edgeRows.size() + n * nodeRows.size();
      EXPECT_EQ(all.size(), expected);
      // The solids' own unknowns and the new ones, nothing else.
      EXPECT_EQ(
          box.potentials->numVariables,
          mesh.edges->Count() + static_cast<int>((n - 1) * edgeRows.size() + n * nodeRows.size()));
      // The further variables leave the edge's value that of its own unknown.
      int count = 0;
      const VARIABLE* v = box.potentials->EdgePotential(edgeRows.begin()->first).Variables(count);
      ASSERT_GE(count, n);
      for (int u = 1; u < count; ++u) EXPECT_EQ(v[u].coefficient, 0.0);
    }
  }
}

// The run's couplings of the far-boundary unknowns: those of one infinite-element
// boundary.
class ProfiledRun : public vxtest::FakeMeshRun {
 public:
  explicit ProfiledRun(VX_InfiniteElementBase& boundary) : boundary(boundary) {}
  void ConnectFarBoundaryUnknowns(VX_Mesh&, VX_MeshPotentials& potentials,
                                  VX_PotentialConnection& connection) override {
    boundary.MakeElementProfile(potentials, connection);
  }
  VX_InfiniteElementBase& boundary;
};

// The element matrices written, read back and assembled into a matrix on the profile of
// the potentials with the elements' couplings (nothing else is assembled) equal the sum
// over the facets of P^T M P, made directly from the unpacked element matrices and the
// rows; a coupling missing from the profile would stop the assembly.
TEST_F(InfiniteRecords, AssembledMatricesEqualTheSumOfTheElementMatrices) {
  for (const bool nodes : {false, true}) {
    SCOPED_TRACE(nodes);
    BoundBox box(vxtest::BoxCells::Hexahedra, order(2, nodes));
    VX_InfiniteElementBase& e = *box.b.boundary;
    e.integrand = std::make_unique<TestIntegrand>();
    box.potentials->Create();
    ProfiledRun run(e);
    box.b.mesh->SetRunServices(&run);
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = box.potentials->MakeMatrixProfile();
    box.b.mesh->SetRunServices(nullptr);
    ASSERT_TRUE(profile);
    VX_BlockSymmetricMatrix<double> K(profile.get());
    K.Zero(0);
    VX_BinaryFile file("h_matrix");
    file.Open("w");
    e.WriteElementMatrices(&file);
    file.Close();
    file.Open("r");
    e.AssembleMatrix(&file, *box.potentials, K);
    file.Close();

    const int N = box.potentials->numVariables;
    std::vector<double> expected(static_cast<size_t>(N) * N, 0.0);
    for (int f = 0; f < e.facets.Count(); ++f) {
      const std::vector<VX_InfiniteRow> rows = box.Rows(f);
      const int m = static_cast<int>(rows.size());
      const VX_SolidFacetRef face(e.facets[f].solid, e.facets[f].face, box.b.mesh.get());
      VX_InfiniteFacetMatrices fm;
      fm.Zero();
      TestIntegrand().Integrate(face, &fm);
      std::vector<double> packed(static_cast<size_t>(m) * (m + 1) / 2);
      infinite_element_matrix(fm, 2, 4, nodes ? 4 : 0, packed.data());
      std::vector<double> M(static_cast<size_t>(m) * m, 0.0);
      for_each_packed_entry(2, nodes ? 8 : 4, [&](int i, int r, int c) {
        M[static_cast<size_t>(r) * m + c] = M[static_cast<size_t>(c) * m + r] = packed[i];
      });
      for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c) {
          expected[static_cast<size_t>(rows[r].position) * N + rows[c].position] +=
              rows[r].sign * rows[c].sign * M[static_cast<size_t>(r) * m + c];
        }
      }
    }
    double largest = 0.0;
    for (const double x : expected) largest = std::max(largest, std::fabs(x));
    int checked = 0;
    for (int i = 0; i < N; ++i) {
      for (int j = 0; j <= i; ++j) {
        const double x = expected[static_cast<size_t>(i) * N + j];
        if (x == 0.0) continue;
        EXPECT_NEAR(K.Value(i, j), x, 1e-12 * largest) << i << " " << j;
        ++checked;
      }
    }
    EXPECT_GT(checked, 100);
  }
}

// One element function of an infinite element as a field in space, made without the
// facet matrices: at (xi, eta, t) the mapping x = O + t (p - O) gives the tangents
// e1 = t r_xi, e2 = t r_eta, e3 = r and the coordinate gradients; edge i with radial
// index d is phi_d(t) (W_xi grad xi + W_eta grad eta), phi_0 = g_0 and
// phi_d = g_d - g_0; node k is s g_d(t) N_k grad t.
struct ElementFunction {
  const VX_SolidFacetRef* face;
  VX_3dPoint pole;
  bool node;
  int item;
  int d;
  VX_3dVector At(double xi, double eta, double t, VX_3dVector grad[3]) const {
    const VX_FacetElementType* type = face->Type();
    double N[4], dN[8], W[8];
    type->ShapeFunctions(xi, eta, N);
    type->ShapeDerivatives(xi, eta, dN);
    type->EdgeFunctions(xi, eta, W);
    VX_3dVector r = {0, 0, 0}, rx = {0, 0, 0}, ry = {0, 0, 0};
    for (int k = 0; k < type->NumNodes(); ++k) {
      const VX_3dVector x = {face->Node(k)->x, face->Node(k)->y, face->Node(k)->z};
      r = r + N[k] * x;
      rx = rx + dN[2 * k] * x;
      ry = ry + dN[2 * k + 1] * x;
    }
    r = r - pole;
    const VX_3dVector e1 = t * rx, e2 = t * ry, e3 = r;
    VX_3dVector c23, c31, c12;
    vector_cross(&e2, &e3, &c23);
    vector_cross(&e3, &e1, &c31);
    vector_cross(&e1, &e2, &c12);
    const double J = vector_dot(&e1, &c23);
    grad[0] = (1.0 / J) * c23;
    grad[1] = (1.0 / J) * c31;
    grad[2] = (1.0 / J) * c12;
    const double g = infinite_radial::radial_function(d, t);
    if (node) return (g / t * N[item]) * grad[2];
    const double phi = d == 0 ? g : g - infinite_radial::radial_function(0, t);
    return phi * (W[2 * item] * grad[0] + W[2 * item + 1] * grad[1]);
  }
  // The curl by central differences in (xi, eta, t) and the chain rule; |J| too.
  VX_3dVector Curl(double xi, double eta, double t, double* volume) const {
    VX_3dVector grad[3], unused[3];
    At(xi, eta, t, grad);
    VX_3dVector e1 = grad[1], e2 = grad[2], c;
    vector_cross(&e1, &e2, &c);
    *volume = 1.0 / std::fabs(vector_dot(&grad[0], &c));
    const double h[3] = {1e-5, 1e-5, 1e-5 * t};
    VX_3dVector dA[3];
    for (int a = 0; a < 3; ++a) {
      const double q[3] = {xi, eta, t};
      double plus[3] = {q[0], q[1], q[2]}, minus[3] = {q[0], q[1], q[2]};
      plus[a] += h[a];
      minus[a] -= h[a];
      dA[a] = (0.5 / h[a]) *
              (At(plus[0], plus[1], plus[2], unused) - At(minus[0], minus[1], minus[2], unused));
    }
    // D[i][j] = dA_i / dx_j = sum over a of dA_i/dq_a dq_a/dx_j.
    double D[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        D[i][j] = 0.0;
        for (int a = 0; a < 3; ++a) {
          const double dAi = i == 0 ? dA[a].x : i == 1 ? dA[a].y : dA[a].z;
          const double dq = j == 0 ? grad[a].x : j == 1 ? grad[a].y : grad[a].z;
          D[i][j] += dAi * dq;
        }
      }
    }
    return {D[2][1] - D[1][2], D[0][2] - D[2][0], D[1][0] - D[0][1]};
  }
};

// The element matrix of the facet integration, filled and changed to the edge basis,
// equals the 3-D quadrature of nu curl w_i . curl w_j over the mapped element (t = 1/s,
// the radial integral over s on (0, 1]) with the curls taken by differences: for
// triangles and quadrilaterals, radial orders 1 to 4, with and without node unknowns.
TEST(InfiniteIntegrand, ElementMatrixIsTheEnergyOfTheMappedElement) {
  const vxtest::GaussOnUnit<double> facetRule(6), radialRule(16);
  const std::vector<double>&xs = facetRule.x, &ws = facetRule.w;
  const std::vector<double>&sx = radialRule.x, &sw = radialRule.w;
  for (const vxtest::BoxCells cells : {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra}) {
    for (const bool nodes : {false, true}) {
      for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(testing::Message() << (cells == vxtest::BoxCells::Hexahedra) << nodes << n);
        VX_InfiniteParameters p = order(n, nodes);
        p.pole = {1.3, 0.4, 0.9};
        BottomBoundary b(cells, p);
        const int f = 1;
        const VX_SolidFacetRef face(b.boundary->facets[f].solid, b.boundary->facets[f].face,
                                    b.mesh.get());
        const VX_FacetElementType* type = face.Type();
        const int edges = type->NumEdges(), groups = edges + (nodes ? type->NumNodes() : 0);
        const int m = n * groups;
        VX_InfiniteFacetMatrices fm;
        fm.Zero();
        VX_PointInfiniteIntegrand(p.pole).Integrate(face, &fm);
        std::vector<double> packed(static_cast<size_t>(m) * (m + 1) / 2);
        infinite_element_matrix(fm, n, edges, nodes ? type->NumNodes() : 0, packed.data());

        std::vector<ElementFunction> functions;
        for (int J = 0; J < groups; ++J) {
          for (int u = 0; u < n; ++u) {
            functions.push_back({&face, p.pole, J >= edges, J >= edges ? J - edges : J, u});
          }
        }
        std::vector<double> brute(static_cast<size_t>(m) * m, 0.0);
        const bool triangle = type->NumSides() == 3;
        std::vector<VX_3dVector> curls(static_cast<size_t>(m));
        for (size_t i = 0; i < xs.size(); ++i) {
          for (size_t j = 0; j < xs.size(); ++j) {
            double xi = 2.0 * xs[i] - 1.0, eta = 2.0 * xs[j] - 1.0, w = 4.0 * ws[i] * ws[j];
            if (triangle) {
              xi = xs[i];
              eta = xs[j] * (1.0 - xs[i]);
              w = ws[i] * ws[j] * (1.0 - xs[i]);
            }
            for (size_t k = 0; k < sx.size(); ++k) {
              const double t = 1.0 / sx[k];
              double volume = 0.0;
              for (int a = 0; a < m; ++a) curls[a] = functions[a].Curl(xi, eta, t, &volume);
              const double weight = w * sw[k] * t * t * volume;
              for (int a = 0; a < m; ++a) {
                for (int c = 0; c < m; ++c) {
                  brute[static_cast<size_t>(a) * m + c] +=
                      weight * vector_dot(&curls[a], &curls[c]);
                }
              }
            }
          }
        }
        double largest = 0.0;
        for (const double x : packed) largest = std::max(largest, std::fabs(x));
        for_each_packed_entry(n, groups, [&](int i, int r, int c) {
          EXPECT_NEAR(packed[i], brute[static_cast<size_t>(r) * m + c] / mu0, 1e-8 * largest)
              << r << " " << c;
        });
      }
    }
  }
}

// The flux density of an element with arbitrary coefficients equals the curl, by
// differences, of the sum of its functions, at points near and far along the rays of
// triangles and quadrilaterals, with and without node unknowns; a point of the element
// is found again in its facet at its (xi, eta, t), and a point inside the mesh in none.
TEST(InfiniteField, FieldIsTheCurlOfTheElementsPotential) {
  for (const vxtest::BoxCells cells : {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra}) {
    for (const bool nodes : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cells == vxtest::BoxCells::Hexahedra) << nodes);
      const int n = 3;
      VX_InfiniteParameters p = order(n, nodes);
      p.pole = {1.3, 0.4, 0.9};
      BottomBoundary b(cells, p);
      VX_InfiniteElementBase& e = *b.boundary;
      const int f = 1;
      const VX_SolidFacetRef face(e.facets[f].solid, e.facets[f].face, b.mesh.get());
      const VX_FacetElementType* type = face.Type();
      const int groups = type->NumEdges() + (nodes ? type->NumNodes() : 0);
      std::vector<double> c(static_cast<size_t>(n * groups));
      for (size_t a = 0; a < c.size(); ++a) c[a] = std::sin(1.7 * a + 0.3);
      const double points[3][2] = {{0.2, 0.3}, {0.6, 0.1}, {0.1, 0.7}};
      for (const auto& q : points) {
        const double xi = type->NumSides() == 4 ? 2.0 * q[0] - 1.0 : q[0];
        const double eta = type->NumSides() == 4 ? 2.0 * q[1] - 1.0 : q[1];
        for (const double t : {1.0, 1.4, 3.0, 12.0}) {
          VX_3dVector expected = {0.0, 0.0, 0.0};
          double volume = 0.0;
          for (int J = 0; J < groups; ++J) {
            for (int u = 0; u < n; ++u) {
              const ElementFunction w{&face, p.pole, J >= type->NumEdges(),
                                      J >= type->NumEdges() ? J - type->NumEdges() : J, u};
              expected = expected + c[static_cast<size_t>(J * n + u)] * w.Curl(xi, eta, t, &volume);
            }
          }
          const VX_3dVector B = e.FieldValueAt(face, xi, eta, t, c.data());
          const double scale = std::sqrt(vector_dot(&expected, &expected));
          EXPECT_NEAR(B.x, expected.x, 1e-6 * scale) << t;
          EXPECT_NEAR(B.y, expected.y, 1e-6 * scale) << t;
          EXPECT_NEAR(B.z, expected.z, 1e-6 * scale) << t;

          int found = -1;
          double fx = 0.0, fe = 0.0, ft = 0.0;
          ASSERT_TRUE(e.LocatePoint(e.MapPoint(face, xi, eta, t), &found, &fx, &fe, &ft));
          EXPECT_EQ(found, f);
          EXPECT_NEAR(fx, xi, 1e-10);
          EXPECT_NEAR(fe, eta, 1e-10);
          EXPECT_NEAR(ft, t, 1e-10 * t);
        }
      }
      int found = -1;
      double fx = 0.0, fe = 0.0, ft = 0.0;
      EXPECT_FALSE(e.LocatePoint(e.MapPoint(face, 0.25, 0.25, 0.5), &found, &fx, &fe, &ft));
    }
  }
}

// A sphere of radius R faceted by the icosahedron divided `level` times (20 4^level
// triangles, nodes on the sphere), each triangle the outer face of a tetrahedron whose
// apex is the centre.
std::unique_ptr<VX_Mesh> faceted_sphere(int level, double R) {
  vxtest::record_element_types();
  const double g = 0.5 * (1.0 + std::sqrt(5.0));
  std::vector<VX_3dPoint> points = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                                    {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                                    {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  std::vector<std::array<int, 3>> triangles = {
      {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
      {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
      {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      const std::pair<int, int> key = std::minmax(a, b);
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      points.push_back(0.5 * (points[a] + points[b]));
      return middle[key] = static_cast<int>(points.size()) - 1;
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& t : triangles) {
      const int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
      finer.push_back({t[0], ab, ca});
      finer.push_back({t[1], bc, ab});
      finer.push_back({t[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    triangles = finer;
  }
  auto mesh = std::make_unique<VX_Mesh>(0);
  VX_NodeArray& nodes = *mesh->nodes;
  auto add_node = [&](const VX_3dPoint& p) {
    VX_Node& node = nodes.AppendNew();
    node.x = p.x;
    node.y = p.y;
    node.z = p.z;
    node.id = nodes.Count();
    nodes.Widen(node.id);
  };
  add_node({0.0, 0.0, 0.0});
  for (const VX_3dPoint& p : points) add_node((R / std::sqrt(vector_dot(&p, &p))) * p);
  VX_SolidElementArray& solids = *mesh->solids;
  for (const auto& t : triangles) {
    const VX_Node &a = nodes[t[0] + 1], &b = nodes[t[1] + 1], &c = nodes[t[2] + 1];
    const VX_3dVector pa = {a.x, a.y, a.z}, pb = {b.x, b.y, b.z}, pc = {c.x, c.y, c.z};
    VX_3dVector bxc;
    vector_cross(&pb, &pc, &bxc);
    const bool outward = vector_dot(&pa, &bxc) > 0.0;
    VX_SolidElement& solid = solids.AppendNew();
    solid.id = solids.Count();
    solid.nodeStart = solids.nodeList.Count();
    solid.typeIndex = vxtest::types::tetrahedron;
    solid.property = 1;
    const int corners[4] = {0, t[0] + 1, outward ? t[1] + 1 : t[2] + 1,
                            outward ? t[2] + 1 : t[1] + 1};
    for (const int k : corners) solids.nodeList.Append(k);
    solids.Widen(solid.id);
  }
  mesh->UpdateIdRanges();
  mesh->GetEdges();
  vxtest::make_surface_facets(*mesh);
  return mesh;
}

// The energy of the infinite elements outside a faceted sphere of radius R = 1 m whose
// facet edges carry the line integrals of the vector potential of a point dipole
// m = 1 A m^2 at the centre, the elements' further unknowns taken at the minimum of the
// energy: it approaches the exterior energy mu0 m^2 / (12 pi R^3) as the facets are
// refined (80, 320, 1280), with the pole at the dipole and away from it (where the
// further unknowns carry the part of the field that is not radial from the pole).
TEST(InfiniteIntegrand, EnergyOutsideASphereApproachesThatOfTheDipole) {
  const double R = 1.0, exact = mu0 / (12.0 * M_PI * R * R * R);
  // mu0 / (4 pi) m x x / |x|^3 integrated along the segment from p to q.
  auto line_integral = [](const VX_3dPoint& p, const VX_3dPoint& q) {
    const vxtest::GaussOnUnit<double> rule(5);
    double sum = 0.0;
    for (size_t k = 0; k < rule.x.size(); ++k) {
      const VX_3dPoint x = p + rule.x[k] * (q - p);
      const double r3 = std::pow(vector_dot(&x, &x), 1.5);
      const VX_3dVector A = {-1e-7 * x.y / r3, 1e-7 * x.x / r3, 0.0};
      const VX_3dVector dl = q - p;
      sum += rule.w[k] * vector_dot(&A, &dl);
    }
    return sum;
  };
  for (const VX_3dPoint pole : {VX_3dPoint{0.0, 0.0, 0.0}, VX_3dPoint{0.15, -0.1, 0.2}}) {
    std::vector<double> errors;
    for (int level = 1; level <= 3; ++level) {
      std::unique_ptr<VX_Mesh> mesh = faceted_sphere(level, R);
      VX_InfiniteParameters parameters;
      parameters.pole = pole;
      const VX_ElementSettings element;
      const VX_GeometrySettings geometry;
      VX_InfiniteElementBase boundary(mesh.get(), parameters, element, geometry);
      boundary.TakeBoundaryFacets();
      ASSERT_EQ(boundary.facets.Count(), 20 << (2 * level));
      std::unique_ptr<VX_MeshPotentials> potentials = new_A_potentials(mesh.get());
      potentials->CreatePotentials();
      boundary.AddUnknowns(*potentials);
      potentials->SetBoundaryConditions();
      const int N = potentials->numVariables, n = boundary.parameters.order;

      // The global matrix, and the unknowns that the facet edges fix (radial function 0).
      std::vector<std::map<int, double>> K(static_cast<size_t>(N));
      std::vector<double> x(static_cast<size_t>(N), 0.0);
      std::vector<char> fixed(static_cast<size_t>(N), 0), used(static_cast<size_t>(N), 0);
      VX_PointInfiniteIntegrand integrand(boundary.parameters.pole);
      for (int f = 0; f < boundary.facets.Count(); ++f) {
        const VX_SolidFacetRef face(boundary.facets[f].solid, boundary.facets[f].face, mesh.get());
        const VX_FacetElementType* type = face.Type();
        std::vector<VX_InfiniteRow> rows(static_cast<size_t>(boundary.ElementSize(f)));
        const int m = boundary.FacetRows(f, *potentials, rows.data());
        VX_InfiniteFacetMatrices fm;
        fm.Zero();
        integrand.Integrate(face, &fm);
        std::vector<double> packed(static_cast<size_t>(m) * (m + 1) / 2);
        infinite_element_matrix(fm, n, type->NumEdges(), type->NumNodes(), packed.data());
        for_each_packed_entry(n, type->NumEdges() + type->NumNodes(), [&](int i, int r, int c) {
          const VX_InfiniteRow &a = rows[static_cast<size_t>(r)], &b = rows[static_cast<size_t>(c)];
          K[a.position][b.position] += a.sign * b.sign * packed[i];
          if (r != c) K[b.position][a.position] += a.sign * b.sign * packed[i];
        });
        for (int i = 0; i < type->NumEdges(); ++i) {
          const VX_Node* p = face.Node(type->edge_table[i][0] - 1);
          const VX_Node* q = face.Node(type->edge_table[i][1] - 1);
          const VX_InfiniteRow& row = rows[static_cast<size_t>(i * n)];
          x[row.position] = line_integral({p->x, p->y, p->z}, {q->x, q->y, q->z}) / row.sign;
          fixed[row.position] = 1;
        }
        for (const VX_InfiniteRow& row : rows) used[row.position] = 1;
      }
      // K in compressed rows, and its diagonal.
      std::vector<int> start(1, 0), column;
      std::vector<double> value, diagonal(static_cast<size_t>(N), 1.0);
      for (int i = 0; i < N; ++i) {
        for (const auto& [j, k] : K[i]) {
          column.push_back(j);
          value.push_back(k);
          if (j == i) diagonal[i] = k;
        }
        start.push_back(static_cast<int>(column.size()));
      }
      auto product = [&](const std::vector<double>& v, bool freeOnly) {
        std::vector<double> y(v.size(), 0.0);
        for (int i = 0; i < N; ++i) {
          if (freeOnly && fixed[i]) continue;
          for (int k = start[i]; k < start[i + 1]; ++k) y[i] += value[k] * v[column[k]];
        }
        return y;
      };
      // The minimum over the free unknowns: K_ff y = -K_fc a by conjugate gradients
      // with the diagonal as preconditioner. K_ff is singular (the system is consistent,
      // but rounding grows in the null space once the residual is at its floor): each step
      // lowers the energy by alpha r.z / 2, and the iteration stops when that is below
      // 1e-14 of the starting energy.
      const std::vector<double> Kx0 = product(x, false);
      double startEnergy = 0.0;
      for (int i = 0; i < N; ++i) startEnergy += 0.5 * x[i] * Kx0[i];
      std::vector<double> r = product(x, true), z(r.size()), d(r.size());
      for (int i = 0; i < N; ++i) r[i] = fixed[i] || !used[i] ? 0.0 : -r[i];
      for (int i = 0; i < N; ++i) z[i] = r[i] / diagonal[i];
      d = z;
      double rz = 0.0;
      for (int i = 0; i < N; ++i) rz += r[i] * z[i];
      int iterations = 0;
      for (double drop = startEnergy; iterations < 5000 && drop > 1e-22 * startEnergy;
           ++iterations) {
        const std::vector<double> Kd = product(d, true);
        double dKd = 0.0;
        for (int i = 0; i < N; ++i) dKd += d[i] * Kd[i];
        const double alpha = rz / dKd;
        drop = 0.5 * alpha * rz;
        for (int i = 0; i < N; ++i) {
          x[i] += alpha * d[i];
          r[i] -= alpha * Kd[i];
          z[i] = r[i] / diagonal[i];
        }
        double next = 0.0;
        for (int i = 0; i < N; ++i) next += r[i] * z[i];
        for (int i = 0; i < N; ++i) d[i] = z[i] + next / rz * d[i];
        rz = next;
      }
      EXPECT_LT(iterations, 5000);
      const std::vector<double> Kx = product(x, false);
      double energy = 0.0;
      for (int i = 0; i < N; ++i) energy += 0.5 * x[i] * Kx[i];
      errors.push_back(energy / exact - 1.0);
      std::printf("%d facets: energy %.6e J, exact %.6e J, error %.3f %% (%d iterations)\n",
                  boundary.facets.Count(), energy, exact, 100.0 * errors.back(), iterations);
    }
    EXPECT_LT(std::fabs(errors[2]), 0.02);
    EXPECT_LT(std::fabs(errors[1]), std::fabs(errors[0]));
    EXPECT_LT(std::fabs(errors[2]), std::fabs(errors[1]));
  }
}

}  // namespace
