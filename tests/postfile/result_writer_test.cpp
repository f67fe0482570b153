#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "PostMeshFixture.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileType.h"
#include "postfile/VX_ResultWriter.h"
#include "prop/VX_PropertiesSet.h"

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
  void WriteElementValues(FILE*, int id, int count, const double*, int nodes) override {
    Add("e" + std::to_string(id) + ":" + std::to_string(count) + "/" + std::to_string(nodes));
  }
  void BeginNodeResults(FILE*, int, int kind, double, const char* label, int count) override {
    Add("nodes " + std::to_string(kind) + " [" + label + "] " + std::to_string(count));
  }
  void WriteNodeValues(FILE*, int id, int count, const double* v) override {
    std::string line = "n" + std::to_string(id) + ":";
    for (int k = 0; k < count; ++k) line += (k ? "," : "") + std::to_string(v[k]).substr(0, 5);
    Add(line);
  }
  void BeginDisplacementResults(FILE*, int, int kind, double, const char* label,
                                int count) override {
    Add("disp " + std::to_string(kind) + " [" + label + "] " + std::to_string(count));
  }
  void WriteDisplacement(FILE*, int id, const double*) override { Add("d" + std::to_string(id)); }
  void EndResultBlock(FILE*) override { Add("end"); }
  void FlushResult(FILE*, int step, const char* name, int set, int flag, double) override {
    Add(std::string("flush ") + name + "," + std::to_string(step) + "," + std::to_string(set) +
        "," + std::to_string(flag));
  }
  std::string calls;

 private:
  void Add(const std::string& call) { calls += (calls.empty() ? "" : " | ") + call; }
};

// Writes one result with one element and one node where the result has them.
std::string frame(const PostResult& result, int elemOut, int nodeOut, bool always = false) {
  vxtest::PostFileCard card(2, 0);
  post_file_out.elem_out = elemOut;
  post_file_out.node_out = nodeOut;
  RecordingType type;
  VX_ResultWriter writer(nullptr, 7, 0.5, result, &type);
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
  post_file_out.node_out = 1;
  RecordingType type;
  VX_ResultWriter writer(nullptr, 1, 0.0, post_results::scur, &type);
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

}  // namespace
