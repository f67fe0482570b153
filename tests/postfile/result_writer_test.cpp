#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PostMeshFixture.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileType.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_JxBForce.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_ForceResult.h"
#include "postfile/results/VX_ResultWriter.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_Motion.h"
#include "support/BoxMesh.h"
#include "support/ItemUnknowns.h"

namespace {

using vxtest::PostMeshFixture;

// Records the result calls of the block protocol with their arguments.
class RecordingType : public VX_PostFileType {
 public:
  void BeginResult(int e, int n) override {
    Add("result " + std::to_string(e) + "," + std::to_string(n));
  }
  void ResetRecordCount() override { Add("reset"); }
  void WriteStepTitle(FILE*, int step, int kind, double) override {
    Add("title " + std::to_string(step) + "," + std::to_string(kind));
  }
  void BeginElementResults(FILE*, int, int kind, double, const char* label, int count) override {
    Add("elements " + std::to_string(kind) + " [" + label + "] " + std::to_string(count));
  }
  void WriteElementValues(FILE*, int id, int count, const double* v, int nodes) override {
    std::string line =
        "e" + std::to_string(id) + ":" + std::to_string(count) + "/" + std::to_string(nodes);
    for (int k = 0; elementValues && k < count; ++k) line += (k ? "," : "=") + Short(v[k]);
    Add(line);
  }
  void BeginNodeResults(FILE*, int, int kind, double, const char* label, int count) override {
    Add("nodes " + std::to_string(kind) + " [" + label + "] " + std::to_string(count));
  }
  void WriteNodeValues(FILE*, int id, int count, const double* v) override {
    std::string line = "n" + std::to_string(id) + ":";
    for (int k = 0; k < count; ++k) line += (k ? "," : "") + std::to_string(v[k]).substr(0, 5);
    Add(line);
  }
  static std::string Short(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
  }
  void BeginDisplacementResults(FILE*, int, int kind, double, const char* label,
                                int count) override {
    Add("disp " + std::to_string(kind) + " [" + label + "] " + std::to_string(count));
  }
  void WriteDisplacement(FILE*, int id, const double* d) override {
    std::string line = "d" + std::to_string(id);
    for (int k = 0; elementValues && k < 3; ++k) line += (k ? "," : "=") + Short(d[k]);
    Add(line);
  }
  void EndResultBlock(FILE*) override { Add("end"); }
  void FlushResult(FILE*, int step, const char* name, int set, int flag, double) override {
    Add(std::string("flush ") + name + "," + std::to_string(step) + "," + std::to_string(set) +
        "," + std::to_string(flag));
  }
  std::string calls;
  bool elementValues = false;  // element and displacement lines show their values

 private:
  void Add(const std::string& call) { calls += (calls.empty() ? "" : " | ") + call; }
};

// Writes one result with one element and one node where the result has them.
std::string frame(const PostResult& result, int elemOut, int nodeOut, bool always = false) {
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().elem_out = elemOut;
  vxtest::test_post_file_card().node_out = nodeOut;
  RecordingType type;
  VX_ResultWriter writer(nullptr, 7, 0.5, result, &type, card.out);
  const double values[6] = {};
  if (writer.BeginElements(always)) {
    writer.Element(3, values, 8);
    writer.EndElements();
  }
  if (writer.BeginNodes()) {
    writer.Node(9, values);
    writer.EndNodes();
  }
  writer.Finish();
  return type.calls;
}

TEST(ResultWriter, BlocksFollowTheSwitchesAndTheResultTable) {
  EXPECT_EQ(frame(post_results::bmag, 0, 0), "result 4,4 | reset | title 7,3 | flush BMAG,7,30,0");
  EXPECT_EQ(
      frame(post_results::bmag, 1, 1),
      "result 4,4 | reset | title 7,3 | elements 3 [ELEMENT - BX, BY, BZ, |B|] 4 | e3:4/8 | "
      "end | nodes 4 [VX_Node - BX, BY, BZ, |B|, FLUX] 4 | n9:0.000,0.000,0.000,0.000 | end | "
      "flush BMAG,7,30,0");
  // ELEC: the node label names the four values of every node line.
  EXPECT_EQ(frame(post_results::elec, 0, 1),
            "result 4,4 | reset | title 7,17 | nodes 18 [VX_Node - EX, EY, EZ, |E|] 4 | "
            "n9:0.000,0.000,0.000,0.000 | end | flush ELEC,7,170,0");
  // The displacement block is written whatever NODE_OUT is; its title takes kind 10.
  EXPECT_EQ(frame(post_results::disp, 1, 0),
            "result 0,3 | reset | title 7,10 | disp 10 [DISP - DX, DY, DZ, - NODAL] 3 | d9 | end | "
            "flush DISP,7,100,1");
  // The period-average heat writes its element block whatever ELEM_OUT is.
  EXPECT_EQ(frame(post_results::heat, 0, 1, true),
            "result 2,0 | reset | title 7,13 | elements 13 [HEAT - Q, Q*V] 2 | e3:2/8 | end | "
            "flush HEAT,7,130,0");
}

class NodeAverages : public PostMeshFixture {};

// Three elements in a row, materials 1, 1, 2 with only 1 marked for output: a node of
// the first two gets the plain mean of their values, a node of the third alone none.
TEST_F(NodeAverages, PlainMeanOverTheSelectedElements) {
  VX_PropertiesSet properties{MaterialAnalysis{}};
  for (int id : {1, 2}) {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = id;
    properties.solids->Add(std::move(material));
  }
  properties.MarkPostOutputMaterials(std::vector<int>{1}.data(), 1);
  VX_PropertiesSet* saved = current_properties;
  current_properties = &properties;

  VX_Mesh mesh(0);
  FillBox(&mesh, 3, 1, 1);  // x = 0, 0.25, 0.5, 0.75
  (*mesh.solids)[2].property = 2;
  (*mesh.solids)[1].volume = 100.0;  // sizes do not weigh
  const double values[3][3] = {{1, 0, 0}, {3, 4, 0}, {9, 9, 9}};
  VX_NodeAverages averages(mesh.nodes->Count(), 0);
  for (int e = 0; e < 3; ++e) {
    const VX_SolidElement& solid = (*mesh.solids)[e];
    if (!post_output_selected(*mesh.solids, solid)) continue;
    for (int k = 0; k < 8; ++k) averages.Add(mesh.solids->nodeList[solid.nodeStart + k], values[e]);
  }
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().node_out = 1;
  RecordingType type;
  VX_ResultWriter writer(nullptr, 1, 0.0, post_results::scur, &type, card.out);
  ASSERT_TRUE(writer.BeginNodes());
  averages.Write(writer, mesh);
  current_properties = saved;

  // Node ids along x for y = z = 0: 1, 2, 3, 4.
  const std::string calls = type.calls;
  EXPECT_NE(calls.find("n1:1.000,0.000,0.000,1.000"), std::string::npos) << calls;
  EXPECT_NE(calls.find("n2:2.000,2.000,0.000,2.828"), std::string::npos) << calls;
  EXPECT_NE(calls.find("n3:3.000,4.000,0.000,5.000"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("n4:"), std::string::npos) << calls;
}

// Writes one force result of the objects through a recording type.
template <class Write>
std::string force_calls(Write write) {
  RecordingType type;
  type.elementValues = true;
  VX_PostFileType* saved = post_file_type.release();
  post_file_type.reset(&type);
  write();
  post_file_type.release();
  post_file_type.reset(saved);
  return type.calls;
}

// 2 x 2 x 2 cells of side 0.5 (volume 0.125): solids of material 1 (marked, carries
// current) for x < 0.5 but solid 3, of material 3 (marked, no current), and material 2
// (unmarked, carries current) for x > 0.5; thin-conductor facets of area 0.25 on the
// plane x = 0.5 (ids 100-103, material 7, marked, t = 0.002) and x = 1 (ids 200-203,
// material 8, unmarked, t = 0.004). Every solid and facet force is set to (0, 3, 4)
// except solid 1's and facet 100's (zero); node 1 carries (0, 0, 2).
TEST(ForceResults, WhatLforAndNforWriteOfTheForceObjects) {
  process_rank = 0;
  vxtest::record_element_types();
  set_integration_rules(3, 3, 5, 0);
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().elem_out = vxtest::test_post_file_card().node_out = 1;
  const VX_AnalysisType type;  // a time-dependent run: the thin-conductor facets count
  VX_MeshSet set(1);
  VX_Mesh* mesh = set.OwnMesh();
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.dx = box.dy = box.dz = 0.5;
  box.Fill(mesh);
  box.AddFacetsAtX(mesh, 1, 7, 100);
  box.AddFacetsAtX(mesh, 2, 8, 200);
  mesh->GetEdges();
  mesh->CheckVolumes();
  mesh->solids->propertyIds = 0;
  for (int e = 0; e < mesh->solids->Count(); ++e) {
    VX_SolidElement& solid = (*mesh->solids)[e];
    double x = 0.0;
    for (int k = 0; k < 8; ++k) x += (*mesh->nodes)[mesh->solids->nodeList[solid.nodeStart + k]].x;
    solid.property = x / 8 > 0.5 ? 1 : solid.id == 3 ? 2 : 0;
  }
  VX_PropertiesSet properties{MaterialAnalysis{}};
  for (int id : {1, 2, 3}) {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = id;
    if (id != 3) material->solidFlags |= current_flag;
    properties.solids->Add(std::move(material));
  }
  const int marked[2] = {1, 3};
  properties.MarkPostOutputMaterials(marked, 2);
  properties.faces = std::make_unique<VX_FaceProperties>();
  for (const auto& [id, t] : {std::pair{7, 0.002}, std::pair{8, 0.004}}) {
    auto thin = std::make_unique<ThinConductorProperty>(
        1.0, std::make_unique<VX_LinearProperty<double>>(1.0), t);
    thin->id = id;
    if (id == 7) thin->flags |= 1;
    properties.faces->Append(thin.release());
  }
  VX_PropertiesSet* savedProperties = current_properties;
  current_properties = &properties;
  set.thinConductorFacetTotal = mesh->facets->Count();
  material_block.thinConductorElements =
      std::make_unique<VX_SimpleArray<VX_ThinConductorElement>>();
  set_thin_conductor_elements(*material_block.thinConductorElements, set, *properties.faces);

  const int items = mesh->edges->Count() + mesh->nodes->Count();
  vxtest::ItemUnknowns unknowns(mesh->edges->Count(), mesh->nodes->Count());
  VX_DenseVector<double> zero(items);
  VX_MeshSetPotentials potentials(&set, &new_A_potentials);
  potentials.Create();
  const VX_PotentialSettings settings;
  VX_PostField field(&set, &potentials, VX_FluxDensityOptions{}, settings, type);
  for (auto& accessor : field.field.accessors) accessor.entries[0] = {&unknowns, &zero};

  // A step of the zero field caches the facet areas; then the forces are set.
  const VX_GeometrySettings geometry;
  VX_JxBForceOptions jxbOptions;
  jxbOptions.thin = jxbOptions.nodeOut = true;
  VX_JxBForce jxb(field, jxbOptions, geometry);
  jxb.Calculate();
  VX_NodalForceOptions nodalOptions;
  nodalOptions.thinShares = true;
  VX_NodalForce nodal(field, nodalOptions, geometry);
  nodal.force_symmerry();
  const auto set_forces = [](std::vector<double>& solids, std::vector<double>& facets,
                             std::vector<double>& nodes) {
    for (size_t k = 3; k < solids.size(); k += 3) solids[k + 1] = 3, solids[k + 2] = 4;
    for (size_t k = 3; k < facets.size(); k += 3) facets[k + 1] = 3, facets[k + 2] = 4;
    nodes[2] = 2.0;
  };
  set_forces(jxb.forces_to_v_elements, jxb.forces_in_thin_conductor_elements, jxb.nodal_forces);
  set_forces(nodal.forces_to_v_elements, nodal.forces_in_thin_conductor_elements,
             nodal.nodal_forces);
  ASSERT_EQ(jxb.forces_in_thin_conductor_elements.size(), 24u);

  const struct {
    const char* name;
    bool jxb;
    int density;
    std::vector<std::string> present, absent;
  } cases[] = {
      // LFOR: marked current-carrying solids, every thin facet, node forces; zeros skipped.
      {"LFOR",
       true,
       1,
       {"e5:4/8=0,3,4,5", "e101:4/4=0,3,4,5", "e200:4/4=0,3,4,5", "n1:0.000,0.000,2.000,2.000",
        "flush LFOR,5,60,0"},
       {"e1:", "e2:", "e3:", "e100:", "n2:"}},
      // NFOR: marked solids with or without current, marked thin facets only.
      {"NFOR",
       false,
       1,
       {"e3:4/8=0,3,4,5", "e5:4/8=0,3,4,5", "e101:4/4=0,3,4,5", "n1:0.000,0.000,2.000,2.000"},
       {"e1:", "e2:", "e100:", "e200:", "e201:"}},
      // Density 2: F / V for solids, F / (A t) for facets; nodes as they are.
      {"LFOR densities",
       true,
       2,
       {"e5:4/8=0,24,32,40", "e101:4/4=0,6000,8000,10000", "e200:4/4=0,3000,4000,5000",
        "n1:0.000,0.000,2.000,2.000"},
       {}},
      {"NFOR densities", false, 2, {"e3:4/8=0,24,32,40", "e101:4/4=0,6000,8000,10000"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string calls = force_calls([&] {
      if (c.jxb) {
        output_force_J_B_file(jxb, nullptr, 5, 0.0, c.density, card.out);
      } else {
        output_force_file(nodal, nullptr, 5, 0.0, c.density, card.out);
      }
    });
    for (const std::string& line : c.present)
      EXPECT_NE(calls.find(line), std::string::npos) << line << "\n" << calls;
    for (const std::string& line : c.absent)
      EXPECT_EQ(calls.find(line), std::string::npos) << line << "\n" << calls;
  }
  material_block.thinConductorElements.reset();
  current_properties = savedProperties;
}

// DISP is written whatever NODE_OUT is and holds nothing when no mesh moves; with
// DISPLACEMENT 3 each deformable node's displacement from its undeformed position, whose
// stored cylindrical (r, theta, z) about a rotating motion's axis is converted first.
TEST(ForceResults, DispOfStillAndDeformedMeshes) {
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().node_out = 0;
  VX_MeshSet set(1);
  VX_AnalysisType type;
  const std::string frame =
      "result 0,3 | reset | title 5,10 | disp 10 [DISP - DX, DY, DZ, - NODAL] 3 | ";
  EXPECT_EQ(force_calls([&] { output_disp_file(nullptr, 5, 0.0, set, card.out, type); }),
            frame + "end | flush DISP,5,100,1");

  VX_Node nodes[2] = {};
  nodes[0].id = 4;
  nodes[0].x = 0.0, nodes[0].y = 2.0, nodes[0].z = 1.5;  // from (r, theta, z) = (2, 0, 1)
  nodes[1].id = 9;
  nodes[1].x = 1.0, nodes[1].y = 1.0, nodes[1].z = 0.0;  // from (1, 90 degrees, 0)
  TIME_EVOLUTION angle{};
  MOTION turning;
  turning.PHI = &angle;
  deformed_mesh = std::make_unique<VX_DeformedMesh>();
  deformed_mesh->motion = &turning;
  deformed_mesh->nodes = {&nodes[0], &nodes[1]};
  deformed_mesh->nodes1 = {{2.0, 0.0, 1.0}, {1.0, std::acos(-1.0) / 2, 0.0}};
  type.displacement3 = 1;
  EXPECT_EQ(force_calls([&] { output_disp_file(nullptr, 5, 0.0, set, card.out, type); }),
            frame + "d4=-2,2,0.5 | d9=1,0,0 | end | flush DISP,5,100,1");
  deformed_mesh.reset();
}

}  // namespace
