#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/TETRA_N4E6.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/RecordingPostFile.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_MeshedCOIL.h"
#include "source/core/VX_FieldSources.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::distance;
using vxtest::norm;

// A hexahedron of the coil mesh: its id, material and eight corners.
struct Hexa {
  int id;
  int material;
  VX_3dPoint corners[8];
};

// The box [x0, x1] x [y0, y1] x [z0, z1], bottom face counter-clockwise seen from +z.
Hexa box(int id, int material, double x0, double x1, double y0, double y1, double z0, double z1) {
  return {id,
          material,
          {{x0, y0, z0},
           {x1, y0, z0},
           {x1, y1, z0},
           {x0, y1, z0},
           {x0, y0, z1},
           {x1, y0, z1},
           {x1, y1, z1},
           {x0, y1, z1}}};
}

// A run directory whose "COIL_geom" the meshed coils read, with the native reader's
// element codes and the coil mesh forgotten after each test.
class MeshedCoilTest : public vxtest::CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    saved = noryx_element_types;
    noryx_element_types.hexa = vxtest::native_entry(HEXA_N8E12::kRegistryIndex, 8);
    noryx_element_types.tetra = vxtest::native_entry(TETRA_N4E6::kRegistryIndex, 4);
    HEXA_N8E12::Instance();
    PRISM_N6E9::Instance();
    TETRA_N4E6::Instance();
  }
  void TearDown() override {
    release_coil_mesh();
    noryx_element_types = saved;
    CardFileTest::TearDown();
  }

  // Writes "COIL_geom" with the hexahedra (node ids 8 (position) + corner + 100) and the
  // extra element lines.
  void WriteMesh(const std::vector<Hexa>& hexas, const std::string& extraNodes = "",
                 const std::string& extraElements = "") {
    std::string text = "GRID\n";
    char line[160];
    for (size_t h = 0; h < hexas.size(); ++h) {
      for (int k = 0; k < 8; ++k) {
        const VX_3dPoint& p = hexas[h].corners[k];
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n",
                      static_cast<int>(8 * h) + k + 101, p.x, p.y, p.z);
        text += line;
      }
    }
    text += extraNodes + "      -1\nCONC\n";
    for (size_t h = 0; h < hexas.size(); ++h) {
      text += std::to_string(hexas[h].id) + " 308 " + std::to_string(hexas[h].material);
      for (int k = 0; k < 8; ++k) text += " " + std::to_string(static_cast<int>(8 * h) + k + 101);
      text += "\n";
    }
    text += extraElements + "      -1\n";
    dir.Write("COIL_geom", text);
    if (!check_stream) check_stream = std::fopen(dir.File("check").c_str(), "w");
  }

  std::unique_ptr<VX_MeshedCOIL> Coil(double current, int meshId) {
    auto coil = std::make_unique<VX_MeshedCOIL>(current, meshId);
    coil->Setup();
    return coil;
  }

  // Reads a SOURCE block whose COIL blocks write the fixture's coil settings.
  void Read(VX_FieldSources& sources, VX_TextFile* input) {
    SourceAnalysis read;
    read.coil = &settings;
    sources.Read(input, read);
  }

  VX_NoryxElementTypes saved;
  VX_CoilSettings settings;
};

TEST_F(MeshedCoilTest, ShapeCodesAndCurrentDensities) {
  const double I = 300.0;
  Hexa clockwise = box(2, 2, 0.0, 0.02, 0.0, 0.03, 0.0, 0.1);
  std::swap(clockwise.corners[1], clockwise.corners[3]);
  std::swap(clockwise.corners[5], clockwise.corners[7]);
  Hexa warped = box(3, 3, 0.0, 0.02, 0.0, 0.03, 0.0, 0.1);
  warped.corners[6].z += 0.01;
  warped.corners[2].z += 0.01;
  // Lateral edges along (0.6, 0, 0.8): the section normal to them is 0.02 * 0.8 by 0.03.
  Hexa slanted = box(4, 4, 0.0, 0.02, 0.0, 0.03, 0.0, 0.0);
  for (int k = 4; k < 8; ++k)
    slanted.corners[k] = slanted.corners[k - 4] + VX_3dVector{0.06, 0, 0.08};
  WriteMesh({box(1, 1, 0.0, 0.02, 0.0, 0.03, 0.0, 0.1), clockwise, warped, slanted});
  const struct {
    int meshId;
    VX_MeshedCOIL::ShapeCode shape;
    VX_3dVector J;
  } cases[] = {
      {1, VX_MeshedCOIL::box, {0.0, 0.0, I / (0.02 * 0.03)}},
      {2, VX_MeshedCOIL::box, {0.0, 0.0, -I / (0.02 * 0.03)}},
      {3, VX_MeshedCOIL::warped, {0.0, 0.0, I / (0.02 * 0.03)}},
      {4, VX_MeshedCOIL::box, {0.6 * I / (0.016 * 0.03), 0.0, 0.8 * I / (0.016 * 0.03)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meshId);
    const auto coil = Coil(I, c.meshId);
    ASSERT_EQ(coil->Count(), 1);
    EXPECT_EQ(coil->Item(0).element, c.meshId - 1);
    EXPECT_EQ(coil->Item(0).shape, c.shape);
    EXPECT_LT(distance(coil->Item(0).J, c.J), 1e-9 * norm(c.J));
  }
}

TEST_F(MeshedCoilTest, BoxFieldIsTheBlockFieldAndTheFilamentFarAway) {
  const double I = 250.0;
  WriteMesh({box(7, 5, -0.01, 0.01, -0.02, 0.02, 0.0, 0.1)});
  const auto coil = Coil(I, 5);
  VX_COIL_Block block(I, {0, 0, 0}, {0, 0, 0.1}, {0.01, 0, 0}, {0, 0.02, 0});
  block.SetSettings(settings);
  block.Setup();
  // Outside, near an edge, on a face's plane beyond the box, and inside.
  const VX_3dPoint near[] = {{0.03, 0.01, 0.05},
                             {0.011, 0.021, 0.1},
                             {-0.05, 0.1, -0.02},
                             {0.0, 0.05, 0.1},
                             {0.002, -0.003, 0.04}};
  for (const VX_3dPoint& p : near) {
    VX_3dVector A, B;
    coil->FieldsAt(p, &A, &B);
    EXPECT_LT(distance(A, block.VectorPotentialAt(p)), 1e-10 * norm(A)) << p.x << " " << p.y;
    EXPECT_LT(distance(B, block.FluxDensityAt(p)), 1e-10 * norm(B)) << p.x << " " << p.y;
  }
  FGENERAL_CURRENT_ELEMENT filament({0, 0, 0}, {0, 0, 0.1}, I);
  for (const VX_3dPoint& p : {VX_3dPoint{8.0, 3.0, 5.0}, VX_3dPoint{-6.0, 7.0, -4.0}}) {
    EXPECT_LT(distance(coil->FluxDensityAt(p), filament.FluxDensityAt(p)),
              1e-3 * norm(filament.FluxDensityAt(p)));
    EXPECT_LT(distance(coil->VectorPotentialAt(p), filament.VectorPotentialAt(p)),
              1e-3 * norm(filament.VectorPotentialAt(p)));
  }
}

TEST_F(MeshedCoilTest, WarpedHexahedronIsTwoPrismsAndItsBIsTheCurlOfItsA) {
  Hexa warped = box(1, 1, 0.0, 0.02, 0.0, 0.03, 0.0, 0.1);
  warped.corners[6].z += 0.01;
  // A sheared box: its lateral edges are parallel but slanted.
  Hexa sheared = box(2, 1, 0.04, 0.07, 0.0, 0.02, 0.0, 0.05);
  for (int k = 4; k < 8; ++k)
    sheared.corners[k] = sheared.corners[k] + VX_3dVector{0.01, 0.02, 0.0};
  WriteMesh({warped, sheared});
  const auto coil = Coil(100.0, 1);
  ASSERT_EQ(coil->Count(), 2);
  EXPECT_EQ(coil->Item(0).shape, VX_MeshedCOIL::warped);
  const PRISM_N6E9& prism = *PRISM_N6E9::Instance();
  const VX_3dPoint* c = warped.corners;
  const VX_3dPoint* first[6] = {&c[0], &c[1], &c[2], &c[4], &c[5], &c[6]};
  const VX_3dPoint* second[6] = {&c[0], &c[2], &c[3], &c[4], &c[6], &c[7]};
  const VX_3dPoint* hexa_nodes[8];
  for (int k = 0; k < 8; ++k) hexa_nodes[k] = &sheared.corners[k];
  const auto two_prisms = [&](const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) {
    VX_3dVector a1, b1, a2, b2;
    polyhedron_field(prism, first, coil->Item(0).J, p, &a1, &b1);
    polyhedron_field(prism, second, coil->Item(0).J, p, &a2, &b2);
    *A = a1 + a2;
    *B = b1 + b2;
  };
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-0.2, 0.2);
  for (int n = 0; n < 6; ++n) {
    const VX_3dPoint p{0.035 + u(rng), u(rng), 0.05 + u(rng)};
    if (std::fabs(p.x - 0.035) < 0.06 && std::fabs(p.y) < 0.06 && std::fabs(p.z - 0.05) < 0.08) {
      continue;
    }
    VX_3dVector A, B, prismA, prismB;
    two_prisms(p, &prismA, &prismB);
    coil->FieldsAt(p, &A, &B);
    VX_3dVector shearedA, shearedB;
    polyhedron_field(*HEXA_N8E12::Instance(), hexa_nodes, coil->Item(1).J, p, &shearedA, &shearedB);
    EXPECT_LT(distance(A, prismA + shearedA), 1e-12 * norm(A));
    EXPECT_LT(distance(B, prismB + shearedB), 1e-12 * norm(B));
    const VX_3dVector curl = vxtest::central_curl(
        [&](const VX_3dPoint& x) { return coil->VectorPotentialAt(x); }, p, 1e-5);
    EXPECT_LT(distance(curl, B), 1e-6 * norm(B));
  }
}

TEST_F(MeshedCoilTest, AFaceInThePointsPlaneAddsToBButNotToA) {
  const VX_3dPoint corners[4] = {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}};
  const VX_3dPoint* p[4] = {&corners[0], &corners[1], &corners[2], &corners[3]};
  const CoilMeshFace face = prepare_coil_mesh_face(p, 4);
  double d, h;
  coil_mesh_face_integral(face, {0.3, 0.05, 0.0}, &d, &h);
  EXPECT_EQ(h, 0.0);
  EXPECT_GT(d, 0.0);
  // The integral of 1/R over the square from a point in its plane, by the midpoint rule.
  double reference = 0.0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = (i + 0.5) * 0.1 / n - 0.3;
      const double y = (j + 0.5) * 0.1 / n - 0.05;
      reference += (0.1 / n) * (0.1 / n) / std::sqrt(x * x + y * y);
    }
  }
  EXPECT_NEAR(d, reference, 1e-6 * reference);
  const VX_3dPoint degenerate[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0.1, 0}};
  const VX_3dPoint* q[3] = {&degenerate[0], &degenerate[1], &degenerate[2]};
  EXPECT_STOP(prepare_coil_mesh_face(q, 3), 1, "Edge of element is ZERO");
}

TEST_F(MeshedCoilTest, RefusedElementsAndAMaterialWithoutElements) {
  WriteMesh({box(1, 1, 0, 1, 0, 1, 0, 1)}, "201 2 0 0\n202 3 0 0\n203 2 1 0\n204 2 0 1\n",
            "9 304 6 201 202 203 204\n");
  const auto none = Coil(1.0, 3);
  EXPECT_EQ(none->Count(), 0);
  EXPECT_EQ(norm(none->FluxDensityAt({0.5, 0.5, 2.0})), 0.0);
  EXPECT_EQ(norm(none->VectorPotentialAt({0.5, 0.5, 2.0})), 0.0);
  OpenErrorLog();
  EXPECT_STOP(Coil(1.0, 6), 999, "Element in COIL mesh is not linear hexahedral");
  EXPECT_NE(ErrorLog().find("Error: Element in COIL mesh is not linear hexahedral. Job is stopped"),
            std::string::npos);
  release_coil_mesh();
  Hexa skew = box(12, 1, 0, 1, 0, 1, 0, 1);
  skew.corners[6].x += 0.3;
  WriteMesh({skew});
  EXPECT_STOP(Coil(1.0, 1), 999, "Element 12 in COIL mesh has lateral edges that are not parallel");
}

TEST_F(MeshedCoilTest, CardsOfTheMeshedCoil) {
  WriteMesh({box(1, 4, 0, 0.01, 0, 0.01, 0, 0.05), box(2, 4, 0, 0.01, 0, 0.01, 0.05, 0.1)});
  VX_FieldSources sources;
  Read(sources, Open("SOURCE\nCOIL 1 0 2 0 0\nMESH 10 4\nMESH- 10 4\n-1 2 2 0\nEND\nEND\n"));
  EXPECT_NE(Check().find("* MESH   * VARIABLE::CURRENT * MESH_ID *\nMESH 10 4\n"),
            std::string::npos);
  EXPECT_TRUE(meshed_coil_read());
  const VX_COIL& coil = *static_cast<VX_COIL*>(sources.Source(0));
  const auto& plain = *static_cast<VX_MeshedCOIL*>(coil.Element(0));
  const auto& minus = *static_cast<VX_MeshedCOIL*>(coil.Element(1));
  EXPECT_STREQ(plain.Tag(), "MESH");
  EXPECT_TRUE(plain.Contributes());
  EXPECT_EQ(plain.NumDivisions(), 0);
  EXPECT_FALSE(minus.Contributes());
  EXPECT_EQ(minus.NumDivisions(), 2);
  EXPECT_EQ(minus.Integration()->NDIV, 1);
  EXPECT_EQ(minus.Integration()->INT_X, 5);  // the coil default of NDIV -1
  const VX_3dPoint p{0.1, 0.05, 0.02};
  EXPECT_LT(distance(coil.FluxDensityAt(p), plain.FluxDensityAt(p)), 1e-15);
  for (const char* bad : {"MESH 10 0\n", "MESH 10 -2\n"}) {
    VX_TextFile* file = Open(bad);
    read_card_line(CARD_INPUT.line, card_line_length, file->Stream());
    ++file->cardCount;
    VX_MeshedCOIL element;
    EXPECT_STOP(element.Read(file), 1, "Error in card No.1 in file input");
  }
}

// The uniform field B0 (A_FORM 0) in which the integrands of a bar are checked.
const VX_3dVector uniform_B0{0.0, 0.0, 0.7};
VX_3dVector uniform_flux_density(const VX_3dPoint&) { return uniform_B0; }

TEST_F(MeshedCoilTest, ForceAndFluxLinkageOfABarInAUniformField) {
  // A bar along x from 0 to 0.3 of section 0.02 x 0.01 centred at (y, z) = (0.05, 0),
  // three hexahedra, one of them warped at its top face: J x B0 and J . A0 with
  // A0 = B0 x r / 2 are linear in the point, so the rules integrate them exactly.
  std::vector<Hexa> hexas;
  for (int k = 0; k < 3; ++k) {
    // Lateral edges along x: the bottom face at x = 0.1 k, ordered so J runs along +x.
    const double x0 = 0.1 * k, x1 = 0.1 * (k + 1);
    Hexa h{k + 1,
           2,
           {{x0, 0.04, -0.005},
            {x0, 0.06, -0.005},
            {x0, 0.06, 0.005},
            {x0, 0.04, 0.005},
            {x1, 0.04, -0.005},
            {x1, 0.06, -0.005},
            {x1, 0.06, 0.005},
            {x1, 0.04, 0.005}}};
    hexas.push_back(h);
  }
  hexas[1].corners[6].x += 0.004;
  WriteMesh(hexas);
  VX_FieldSources sources;
  Read(sources, Open("SOURCE\nCOIL 1 0 1 0 0\nMESH- 40 2\n1 3 3 2\nEND\nEND\n"));
  const VX_COIL& coil = *static_cast<VX_COIL*>(sources.Source(0));
  const auto& bar = *static_cast<VX_MeshedCOIL*>(coil.Element(0));
  ASSERT_EQ(bar.Count(), 3);
  EXPECT_EQ(bar.Item(1).shape, VX_MeshedCOIL::warped);

  std::vector<double> forces(9);
  EXPECT_EQ(
      coil.ForceIntegrals(2.0, forces.data(), vxtest::FunctionForceField(&uniform_flux_density)),
      forces.data() + 9);
  // F = a I L x B0 per hexahedron: along -y, the warped one by its longer mean length.
  // The warped corner lengthens the mean of the bar's lateral extent by a quarter of its
  // shift.
  const double lengths[3] = {0.1, 0.1 + 0.004 / 4.0, 0.1};
  for (int k = 0; k < 3; ++k) {
    const double F = -2.0 * 40.0 * lengths[k] * uniform_B0.z;
    EXPECT_NEAR(forces[3 * k + 1], F, 1e-10 * std::fabs(F)) << k;
    EXPECT_NEAR(forces[3 * k], 0.0, 1e-10 * std::fabs(F));
    EXPECT_NEAR(forces[3 * k + 2], 0.0, 1e-10 * std::fabs(F));
  }

  VX_COIL field;
  auto unif = std::make_unique<UNIFORM_FIELD>();
  unif->B = uniform_B0;
  field.AddElement(std::move(unif));
  field.Initialize();
  // J . A0 = -J B0 y / 2 over the bar. The warped corner (y = 0.06) adds the volume
  // a b 0.004 w, w = (1 + s)(1 + t)/4 over the section's coordinates, y = 0.05 + 0.01 s:
  // its mean of y w is 0.05 / 4 + 0.01 / 12.
  const double moment = 3.0 * 0.1 * 0.05 + 0.004 * (0.05 / 4.0 + 0.01 / 12.0);
  const double linkage = -0.5 * 40.0 * uniform_B0.z * moment;
  EXPECT_NEAR(bar.JdotAIntegral(&field), linkage, 1e-6 * std::fabs(linkage));
}

TEST_F(MeshedCoilTest, PostIdsAboveTheRunningIdsShareTheForceOutput) {
  WriteMesh(
      {box(5, 3, 0, 1, 0, 1, 0, 1), box(9, 4, 0, 1, 0, 1, 1, 2), box(3, 3, 0, 1, 0, 1, 2, 3)});
  VX_MeshedCOIL coil(2.0, 3);
  coil.Setup();
  FILE* file = nullptr;
  vxtest::RecordingPostFile writer;
  int property = 2, node = 2000, cell = 5000;
  write_COIL_mesh(file, writer, true, true, &property, &node, &cell);
  EXPECT_EQ(node, 2024);
  EXPECT_EQ(cell, 5003);
  EXPECT_EQ(property, 5);  // above MAT_ID 4 of the coil mesh
  ASSERT_EQ(writer.lines.size(), 26u);
  EXPECT_EQ(writer.lines[1], "node 2001 0 0 0");
  EXPECT_EQ(writer.lines[24], "node 2024 0 1 3");
  writer.lines.clear();
  coil.WriteVisualMesh(file, writer, true, true, 9, &node, &cell);
  EXPECT_EQ(node, 2024);
  ASSERT_EQ(writer.lines.size(), 4u);
  EXPECT_EQ(writer.lines[1], "solid 5001 " + std::string(HEXA_N8E12::Instance()->name) +
                                 " 2001 2002 2003 2004 2005 2006 2007 2008 p3 v0 c124");
  EXPECT_EQ(writer.lines[2].substr(0, 11), "solid 5003 ");
  writer.lines.clear();
  const double values[6] = {0.0, 0.0, 0.0, 3.0, 0.0, 4.0};
  const double* position = values;
  int running = 77;
  coil.WriteForces(writer, file, &position, &running);
  EXPECT_EQ(position, values);  // without an integration record nothing is written
  coil.SetIntegration({1, 2, 2, 2});
  coil.WriteForces(writer, file, &position, &running);
  EXPECT_EQ(position, values + 6);
  ASSERT_EQ(writer.lines.size(), 1u);
  EXPECT_EQ(writer.lines[0], "values 5003 n4 3 0 4 5 w8");
}

}  // namespace
