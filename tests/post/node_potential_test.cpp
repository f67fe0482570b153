#include <gtest/gtest.h>

#include <memory>

#include "matrix/vector/VX_DenseVector.h"
#include "post/VX_NodePotential.h"
#include "support/AllocationCount.h"
#include "support/BoxPostField.h"
#include "support/JobStop.h"

namespace {

// Node potentials of their own: node 0 has none, node 1 one variable, node 2 two (a
// node linked to two unknowns), node 3 a blank variable beside a real one.
class LinkedNodePotentials : public VX_MeshPotentials {
 public:
  LinkedNodePotentials() {
    potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    for (const POTENTIAL& p : {POTENTIAL{1, 0, 0}, POTENTIAL{2, 0, 1}, POTENTIAL{2, 0, 3}}) {
      potentials->Append(p);
    }
    for (const VARIABLE& v : {VARIABLE{0, 0, 1.0}, VARIABLE{1, 0, 2.0}, VARIABLE{2, 0, -0.5},
                              VARIABLE{-1, 0, 7.0}, VARIABLE{3, 0, 4.0}}) {
      variables->Append(v);
    }
  }
  VX_PotentialRef NodePotential(int node) override { return {node - 1, this}; }
};

// The field's solution entry reads the node potentials above over the values 10, 20, 30,
// 40.
class NodePotentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box.Bind(&nodes, &values);
    for (int k = 0; k < 4; ++k) values.At(k) = 10.0 * (k + 1);
  }
  double V(int node) { return V_at_a_node(*box.field, VX_ItemRef{node, box.meshSet.OwnMesh()}); }

  vxtest::BoxPostField box{1};
  LinkedNodePotentials nodes;
  VX_DenseVector<double> values{4};
};

TEST_F(NodePotentialTest, TheNodeValueIsTheWeightedSumOfItsVariables) {
  EXPECT_EQ(V(0), 0.0) << "outside every phi region";
  EXPECT_EQ(V(1), 10.0);
  EXPECT_EQ(V(2), 2.0 * 20.0 - 0.5 * 30.0) << "linked to two unknowns";
  EXPECT_EQ(V(3), 4.0 * 40.0) << "a blank variable adds nothing";
  box.potential.edge_only_option = 1;
  EXPECT_EQ(V(2), 0.0) << "edge unknowns alone carry no node potential";
  box.potential.edge_only_option = 0;
  const vxtest::AllocationCount count;
  for (int k = 0; k < 4; ++k) V(k);
  EXPECT_EQ(count.Count(), 0) << "nothing is allocated per call";
}

// The phasor of a node: the same weighted sum over complex values, read by the face
// field of a surface impedance through the complex solution values.
TEST_F(NodePotentialTest, TheNodePhasorIsTheWeightedSumOfItsComplexVariables) {
  VX_DenseVector<std::complex<double>> phasors(4);
  for (int k = 0; k < 4; ++k) phasors.At(k) = {10.0 * (k + 1), -1.0 * (k + 1)};
  nodes.mesh = box.meshSet.OwnMesh();
  VX_PotentialSettings potential;
  const VX_ComplexSolutionValues values(nodes, phasors, potential);
  EXPECT_EQ(values.NodeValue(0), std::complex<double>(0.0, 0.0));
  EXPECT_EQ(values.NodeValue(2), 2.0 * phasors.At(1) - 0.5 * phasors.At(2));
  EXPECT_EQ(values.NodeValue(3), 4.0 * phasors.At(3));
  potential.edge_only_option = 1;
  EXPECT_EQ(values.NodeValue(2), std::complex<double>(0.0, 0.0));
}

// A steady-current run is refused at input (its system is not symmetric), so its
// node potential is never asked for: asking fails a consistency check.
TEST_F(NodePotentialTest, TheNodePotentialOfASteadyCurrentRunFailsItsCheck) {
  box.analysisType.steadyCurrent = 1;
  EXPECT_CHECK_FAILS(V(1), "steady-current");
}

}  // namespace
