/*
 * Checks a single mesh: its construction and naming, the id ranges it keeps, id shifts, memory
 * trimming and the marks derived from materials. Each element array carries its own id range, and
 * the mesh joins these into elementIdRange; much of the file changes one side and checks whether
 * the other follows or the mismatch is reported. Questions about the run go to a FakeMeshRun
 * passed to the constructor, which tests configure or override. The potential interface count and
 * the check stream are globals, so the fixture restores or closes them after each test.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Error.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

// Restores the run-wide values the mesh reads and points "check" at a file of a
// temporary run directory.
class MeshTest : public ::testing::Test {
 protected:
  // The count is read when a mesh gets its number, so a value left behind would change the
  // interfaces of meshes in later tests.
  void SetUp() override { savedInterfaceCount = potential_interface_count; }
  void TearDown() override {
    CloseCheck();
    potential_interface_count = savedInterfaceCount;
  }
  // Shift messages go to check_stream, so a test opens it just before the shifts whose text it
  // compares.
  void OpenCheck() { check_stream = std::fopen(dir.File("check").c_str(), "w"); }
  void CloseCheck() {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }
  // Closing comes first because text still buffered in the stream would be absent from the file
  // read back. TearDown may close again, since CloseCheck leaves a null pointer.
  std::string CheckText() {
    CloseCheck();
    return dir.Read("check");
  }

  vxtest::RunDirectory dir;
  int savedInterfaceCount = 0;
};

void expect_range(const VX_IdRange& range, int min, int max, int third) {
  EXPECT_EQ(range.min, min);
  EXPECT_EQ(range.max, max);
  EXPECT_EQ(range.third, third);
}

// With min at INT_MAX and max at 0, an empty range changes nothing when it is joined by minimum
// and maximum with a range of positive ids.
void expect_empty_range(const VX_IdRange& range) { expect_range(range, INT_MAX, 0, 0); }

// AppendNew leaves the array's range alone, so each id is also widened in by hand. Without that
// the array would count as stale in the id range check. The ids need not be in ascending order.
template <class Array>
void set_ids(Array& array, std::initializer_list<int> ids) {
  for (int id : ids) {
    array.AppendNew().id = id;
    array.Widen(id);
  }
}

TEST_F(MeshTest, NewMeshHasEmptyOwnedContainers) {
  // Must precede the constructor, which creates this many interfaces for a numbered mesh.
  potential_interface_count = 3;
  VX_Mesh mesh(0);
  EXPECT_EQ(mesh.accessor, &mesh);
  EXPECT_EQ(mesh.meshNumber, 0);
  EXPECT_EQ(mesh.nodes->Count(), 0);
  EXPECT_EQ(mesh.edges->Count(), 0);
  expect_empty_range(*mesh.nodes);
  expect_empty_range(*mesh.solids);
  expect_empty_range(*mesh.facets);
  expect_empty_range(*mesh.lines);
  expect_empty_range(*mesh.points);
  expect_empty_range(mesh.elementIdRange);
  // A value of 1 marks property ids that are not resolved yet; the node marks demand 0 before they
  // run.
  EXPECT_EQ(mesh.facets->propertyIds, 1);
  EXPECT_EQ(mesh.lines->centres, nullptr);

  // The largest double lets any real distance replace it in a search for the minimum.
  EXPECT_EQ(mesh.minimumNodeDistance, DBL_MAX);
  EXPECT_EQ(mesh.controlVolumes, nullptr);
  EXPECT_EQ(mesh.gapData, nullptr);
  EXPECT_EQ(mesh.impedanceBoundary, nullptr);
  EXPECT_EQ(mesh.periodicList, nullptr);
  EXPECT_EQ(mesh.periodicNodeMap, nullptr);
  EXPECT_EQ(mesh.periodicEdgeMap, nullptr);
  EXPECT_EQ(mesh.thinConductorFacetCount, 0);
  EXPECT_EQ(mesh.rotorFlag, 0);

  ASSERT_NE(mesh.surfaceFacets, nullptr);
  EXPECT_EQ(mesh.surfaceFacets->Count(), 0);
  EXPECT_EQ(mesh.surfaceFacets->mesh, &mesh);
  EXPECT_EQ(mesh.perKindFacets->count, 0);
  for (const std::unique_ptr<VX_FacetElementArray>& set : mesh.perKindFacets->arrays) {
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Count(), 0);
    EXPECT_EQ(set->mesh, &mesh);
  }
  // Access by kind and the plain array must agree: this kind sits at index 6.
  EXPECT_EQ((*mesh.perKindFacets)[FacetKind::InterMeshPeriodic], mesh.perKindFacets->arrays[6].get());

  ASSERT_NE(mesh.potentialInterfaces, nullptr);
  ASSERT_EQ(mesh.potentialInterfaces->Count(), 3);
  // Interfaces are numbered from 1, so the loop runs from 1 to the count inclusive.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(mesh.potentialInterfaces->Interface(k).number, k);
    EXPECT_EQ(mesh.potentialInterfaces->Interface(k).mesh, &mesh);
    EXPECT_EQ(mesh.potentialInterfaces->Interface(k).faces.Count(), 0);
  }
}

TEST_F(MeshTest, NameFileBaseNameAndMotionFollowTheMeshNumber) {
  struct Case {
    int number;
    bool displacement2;
    const char* name;
    const char* file;
    int motion;
  };
  // Only mesh 0 changes its name with displacement2, while the file name depends on the number
  // alone. The motion index is the mesh number when displacement2 is set and 0 otherwise, so mesh
  // 3 gives 3 or 0. The nine-digit number shows that a long name is not cut.
  const Case cases[] = {{0, false, "Global Mesh", "pre_geom", 0},
                        {0, true, "Stator Mesh", "pre_geom", 0},
                        {1, false, "Rotor Mesh1", "rotor_mesh", 0},
                        {3, false, "Rotor Mesh3", "rotor_mesh", 0},
                        {3, true, "Rotor Mesh3", "rotor_mesh", 3},
                        {123456789, true, "Rotor Mesh123456789", "rotor_mesh", 123456789}};
  for (const Case& c : cases) {
    vxtest::FakeMeshRun run;
    run.analysisType.displacement2 = c.displacement2;
    VX_Mesh mesh(c.number, &run);
    EXPECT_STREQ(mesh.Name(), c.name);
    EXPECT_STREQ(mesh.FileBaseName(), c.file);
    EXPECT_EQ(mesh.motionIndex, c.motion) << c.name;
  }
}

TEST_F(MeshTest, ReceivingMeshIsUnnamedUntilItTakesItsPlace) {
  potential_interface_count = 2;
  vxtest::FakeMeshRun run;
  run.analysisType.displacement2 = true;
  // The number -1 stands for a mesh that has no place yet. Its facet containers exist already, but
  // the name, file name and interfaces wait for SetMeshNumber.
  VX_Mesh mesh(-1, &run);
  EXPECT_EQ(mesh.meshNumber, -1);
  EXPECT_STREQ(mesh.Name(), "");
  EXPECT_EQ(mesh.FileBaseName(), nullptr);
  EXPECT_EQ(mesh.potentialInterfaces, nullptr);
  EXPECT_EQ(mesh.motionIndex, 0);
  EXPECT_NE(mesh.surfaceFacets, nullptr);
  EXPECT_NE(mesh.perKindFacets, nullptr);

  // These stand for values received with the mesh. SetMeshNumber has to leave them alone: although
  // displacement2 is set, the motion index stays 5 and does not become the new number 2.
  mesh.motionIndex = 5;
  mesh.rotorFlag = 1;
  mesh.SetMeshNumber(2);
  EXPECT_EQ(mesh.meshNumber, 2);
  EXPECT_STREQ(mesh.Name(), "Rotor Mesh2");
  EXPECT_STREQ(mesh.FileBaseName(), "rotor_mesh");
  ASSERT_NE(mesh.potentialInterfaces, nullptr);
  EXPECT_EQ(mesh.potentialInterfaces->Count(), 2);
  EXPECT_EQ(mesh.potentialInterfaces->Interface(2).mesh, &mesh);
  EXPECT_EQ(mesh.motionIndex, 5);
  EXPECT_EQ(mesh.rotorFlag, 1);

  // A second placement replaces the interfaces by new empty ones.
  mesh.potentialInterfaces->Interface(1).faces.AppendNew().solid = 4;
  mesh.SetMeshNumber(0);
  EXPECT_STREQ(mesh.Name(), "Stator Mesh");
  EXPECT_EQ(mesh.potentialInterfaces->Interface(1).faces.Count(), 0);
}

TEST_F(MeshTest, ElementRangeIsTheSolidRangeJoinedWithFacetsLinesAndPoints) {
  VX_Mesh mesh(0);
  // The ids are out of order on purpose: the range must come from the smallest and largest, 10 and
  // 20, not from the first and last.
  set_ids(*mesh.solids, {12, 10, 20});
  mesh.solids->third = 7;
  mesh.UpdateElementIdRange();
  expect_range(mesh.elementIdRange, 10, 20, 7);

  set_ids(*mesh.facets, {5, 8});
  set_ids(*mesh.lines, {40, 30});
  // The join takes third from the solids alone, so the 7 set above survives and this 99 does not
  // show up. The facets lower min to 5 and the lines raise max to 40.
  mesh.lines->third = 99;
  mesh.UpdateElementIdRange();
  expect_range(mesh.elementIdRange, 5, 40, 7);
  expect_empty_range(*mesh.points);

  // Control volumes are joined only by UpdateIdRanges.
  mesh.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&mesh);
  set_ids(*mesh.controlVolumes, {100, 200});
  mesh.UpdateElementIdRange();
  expect_range(mesh.elementIdRange, 5, 40, 7);
  mesh.UpdateIdRanges();
  expect_range(mesh.elementIdRange, 5, 200, 7);
}

// Records the control volumes the mesh hands the deformation.
class PublishRecorder : public vxtest::FakeMeshRun {
 public:
  void PublishControlVolumes(int n, VX_ControlSolidElement* records) override {
    count = n;
    published = records;
  }
  // Starting at -1 tells a call that never came from a call with no records.
  int count = -1;
  VX_ControlSolidElement* published = nullptr;
};

TEST_F(MeshTest, UpdateIdRangesHandsTheControlVolumesToTheDeformation) {
  PublishRecorder run;
  VX_Mesh mesh(0, &run);
  mesh.UpdateIdRanges();
  EXPECT_EQ(run.count, -1);

  mesh.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&mesh);
  // An array that exists but is empty is still published, with count 0 and a null pointer. Without
  // the array, as in the first call, nothing is published.
  mesh.UpdateIdRanges();
  EXPECT_EQ(run.count, 0);
  EXPECT_EQ(run.published, nullptr);
  expect_empty_range(mesh.elementIdRange);

  set_ids(*mesh.controlVolumes, {3, 4});
  mesh.UpdateIdRanges();
  EXPECT_EQ(run.count, 2);
  EXPECT_EQ(run.published, mesh.controlVolumes->Array());
  expect_range(mesh.elementIdRange, 3, 4, 0);
}

TEST_F(MeshTest, WidenKeepsTheCurrentRangeAndTakesControlVolumes) {
  VX_Mesh mesh(0);
  // The range 15 to 2000 is deliberately not backed by any array. Widening by solids 10 to 20
  // lowers min to 10 and keeps 2000, and unlike UpdateElementIdRange it also takes in the control
  // volumes, here up to 2500.
  mesh.elementIdRange.Widen(15);
  mesh.elementIdRange.Widen(2000);
  set_ids(*mesh.solids, {10, 20});
  mesh.WidenElementIdRange();
  expect_range(mesh.elementIdRange, 10, 2000, 0);
  mesh.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&mesh);
  set_ids(*mesh.controlVolumes, {2500});
  mesh.WidenElementIdRange();
  expect_range(mesh.elementIdRange, 10, 2500, 0);
}

TEST_F(MeshTest, CheckElementIdRangesComparesTheMeshRangeWithTheJoin) {
  VX_Mesh mesh(0);
  EXPECT_TRUE(mesh.CheckElementIdRanges());
  vxtest::BoxMesh box;
  box.nx = 2;
  box.Fill(&mesh);
  // The point widens its own array but not the mesh range, which stays 1 to 2 while the join is 1
  // to 9. Since each array is consistent in itself, the check returns false and raises no
  // assertion.
  set_ids(*mesh.points, {9});
  EXPECT_FALSE(mesh.CheckElementIdRanges());
  mesh.UpdateIdRanges();
  EXPECT_TRUE(mesh.CheckElementIdRanges());
  mesh.elementIdRange.third = 12;  // only min and max are compared
  EXPECT_TRUE(mesh.CheckElementIdRanges());
  mesh.elementIdRange.min = 0;
  EXPECT_FALSE(mesh.CheckElementIdRanges());
}

TEST_F(MeshTest, StaleArrayRangeFailsTheIdRangeCheck) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 3;
  box.Fill(&mesh);
  (*mesh.solids)[1].id = 50;
  // The array's stored range is still 1 to 3 although one solid now has id 50. Such a mismatch
  // inside an array fails an assertion in the array's own check, before the mesh ranges can be
  // compared.
  EXPECT_CHECK_FAILS(mesh.CheckElementIdRanges(),
                     "Assertion failed: rc, file src/mesh/data/VX_ElementArray.cpp, line [0-9]+");

  // A fresh mesh is needed because the solids of the first one stay inconsistent. Here the solids
  // are in order, so the failure shows that control volumes are checked as well.
  VX_Mesh other(0);
  box.Fill(&other);
  other.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&other);
  other.controlVolumes->AppendNew().id = 8;  // the range was never widened
  EXPECT_CHECK_FAILS(other.CheckElementIdRanges(), "Assertion failed: rc, file src/mesh/data/VX_ElementArray");
}

TEST_F(MeshTest, ElementShiftMovesElementIdsAndNonEmptyRangesOnly) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 10;
  box.ny = 10;
  box.nz = 5;
  box.Fill(&mesh);
  ASSERT_EQ(mesh.solids->Count(), 500);
  expect_range(mesh.elementIdRange, 1, 500, 0);

  OpenCheck();
  // The shift is added to each element id, to both ends of the non-empty ranges and shows up in
  // third. Empty ranges must be skipped: adding 1000 to a min of INT_MAX would overflow, and the
  // array would no longer count as empty.
  mesh.ShiftElementIds(1000);
  for (int i = 0; i < 500; ++i) ASSERT_EQ((*mesh.solids)[i].id, 1001 + i);
  expect_range(*mesh.solids, 1001, 1500, 1000);
  expect_range(mesh.elementIdRange, 1001, 1500, 1000);
  expect_empty_range(*mesh.facets);
  expect_empty_range(*mesh.lines);
  expect_empty_range(*mesh.points);
  // The box of 10 x 10 x 5 cells has 11 x 11 x 6 = 726 nodes, and none of their ids may move with
  // the elements.
  expect_range(*mesh.nodes, 1, 11 * 11 * 6, 0);
  for (int i = 0; i < mesh.nodes->Count(); ++i) ASSERT_EQ((*mesh.nodes)[i].id, i + 1);
  EXPECT_TRUE(mesh.CheckElementIdRanges());
  EXPECT_EQ(CheckText(), " *********** Element ids of Mesh 0 are added by shift=1000 . ******\n");
}

TEST_F(MeshTest, ElementShiftMovesControlVolumesAndLeavesAnEmptyMeshEmpty) {
  VX_Mesh empty(4);
  // The check stream is still closed here, so the text compared at the end holds the line of mesh
  // 2 alone.
  empty.ShiftElementIds(1000);
  expect_empty_range(empty.elementIdRange);

  VX_Mesh mesh(2);
  set_ids(*mesh.lines, {7});
  mesh.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&mesh);
  set_ids(*mesh.controlVolumes, {30, 31});
  mesh.UpdateIdRanges();
  OpenCheck();
  // A negative shift works the same way: the line goes from 7 to 2, the control volumes from 30
  // and 31 to 25 and 26, and the mesh range from 7 to 31 to 2 to 26.
  mesh.ShiftElementIds(-5);
  EXPECT_EQ((*mesh.lines)[0].id, 2);
  EXPECT_EQ((*mesh.controlVolumes)[1].id, 26);
  expect_range(*mesh.controlVolumes, 25, 26, -5);
  expect_range(mesh.elementIdRange, 2, 26, -5);
  expect_empty_range(*mesh.solids);
  EXPECT_EQ(CheckText(), " *********** Element ids of Mesh 2 are added by shift=-5 . ******\n");
}

TEST_F(MeshTest, NodeShiftMovesNodeIdsAndTheirRange) {
  VX_Mesh mesh(1);
  vxtest::BoxMesh box;
  box.Fill(&mesh);
  OpenCheck();
  // The eight nodes of the single cell go from 1 to 8 to 51 to 58, while the solid and the element
  // range keep id 1.
  mesh.ShiftNodeIds(50);
  expect_range(*mesh.nodes, 51, 58, 50);
  for (int i = 0; i < 8; ++i) EXPECT_EQ((*mesh.nodes)[i].id, 51 + i);
  expect_range(mesh.elementIdRange, 1, 1, 0);
  EXPECT_EQ((*mesh.solids)[0].id, 1);

  VX_Mesh empty(3);
  // The message is written even for a mesh without nodes, although its range stays empty.
  empty.ShiftNodeIds(50);
  expect_empty_range(*empty.nodes);
  EXPECT_EQ(CheckText(),
            " *********** Node ids of Mesh 1 are added by shift=50 . ******\n"
            " *********** Node ids of Mesh 3 are added by shift=50 . ******\n");
}

TEST_F(MeshTest, MaxIdsRaisesOnlyLowerMaxima) {
  const int solidMaterialMaxId = 7;
  VX_Mesh mesh(0);
  mesh.nodes->Widen(1);
  mesh.nodes->Widen(2000);
  mesh.elementIdRange.Widen(3);
  mesh.elementIdRange.Widen(900);

  struct Case {
    int material, node, element;
    int materialOut, nodeOut, elementOut;
  };
  // Each argument is both input and result, and is raised only if it is below the mesh's value.
  // For nodes and elements that value is one less than the range's max, so 2000 gives 1999 and 900
  // gives 899; the material value 7 is taken as it is. The last row mixes both outcomes.
  const Case cases[] = {{0, 0, 0, 7, 1999, 899},
                        {9, 5000, 900, 9, 5000, 900},
                        {7, 1999, 899, 7, 1999, 899},
                        {3, 2000, 899, 7, 2000, 899}};
  for (const Case& c : cases) {
    int material = c.material, node = c.node, element = c.element;
    mesh.MaxIds(solidMaterialMaxId, material, node, element);
    EXPECT_EQ(material, c.materialOut);
    EXPECT_EQ(node, c.nodeOut);
    EXPECT_EQ(element, c.elementOut);
  }

}

TEST_F(MeshTest, ShrinkToFitCutsEveryArrayToItsCount) {
  VX_Mesh mesh(0);
  vxtest::BoxMesh box;
  box.nx = 3;
  box.Fill(&mesh);
  mesh.nodes->Reserve(100);
  mesh.solids->Reserve(50);
  mesh.solids->nodeList.Reserve(400);
  mesh.solids->secondList.Reserve(10);
  mesh.lines->nodeList.Reserve(6);
  mesh.edges->Reserve(8);
  mesh.edges->AppendNew();
  mesh.solids->centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>();
  mesh.solids->centres->Reserve(20);
  mesh.controlVolumes = std::make_unique<VX_ControlSolidElementArray>(&mesh);
  mesh.controlVolumes->Reserve(9);
  mesh.controlVolumes->nodeList.Reserve(9);
  mesh.controlVolumes->AppendNew().id = 1;

  mesh.ShrinkToFit();
  // The box of 3 cells has 4 x 2 x 2 = 16 nodes and 3 x 8 = 24 node list entries. Lists without
  // entries give up their memory entirely and end with a null array.
  EXPECT_EQ(mesh.nodes->Capacity(), 16);
  EXPECT_EQ(mesh.solids->Capacity(), 3);
  EXPECT_EQ(mesh.solids->nodeList.Capacity(), 24);
  EXPECT_EQ(mesh.solids->secondList.Capacity(), 0);
  EXPECT_EQ(mesh.solids->secondList.Array(), nullptr);
  EXPECT_EQ(mesh.lines->nodeList.Capacity(), 0);
  EXPECT_EQ(mesh.edges->Capacity(), 1);
  // The centres are the exception: their reserved capacity is kept.
  EXPECT_EQ(mesh.solids->centres->Capacity(), 20);
  EXPECT_EQ(mesh.controlVolumes->Capacity(), 1);
  EXPECT_EQ(mesh.controlVolumes->nodeList.Capacity(), 0);
  // The last solid and its last node index are read back to show that the contents survive the
  // cut.
  EXPECT_EQ((*mesh.solids)[2].id, 3);
  EXPECT_EQ(mesh.solids->nodeList[23], 14);

  VX_PrimitiveMesh primitive(0);
  primitive.nodes->Reserve(5);
  primitive.ShrinkToFit();
  EXPECT_EQ(primitive.nodes->Capacity(), 0);
}

TEST_F(MeshTest, GapElementCountComesFromTheGapData) {
  VX_Mesh mesh(0);
  // The count is 0 both without gap data and with an empty set, so callers need not test the
  // pointer first.
  EXPECT_EQ(mesh.GapElementCount(), 0);
  mesh.gapData = std::make_unique<VX_GapElementSet>(&mesh);
  EXPECT_EQ(mesh.GapElementCount(), 0);
  mesh.gapData->gapElements.SetCount(3);
  EXPECT_EQ(mesh.GapElementCount(), 3);
}

// Material answers by property: solids of property 1 conduct, those of property 2 have
// a permittivity, faces of property conductingFace conduct, odd faces are thin
// conductors.
class MaterialsByProperty : public vxtest::FakeMeshRun {
 public:
  bool SolidIsConductor(int property) override { return property == 1; }
  bool SolidHasPermittivity(int property) override { return property == 2; }
  bool FaceIsConductor(int property) override { return property == conductingFace; }
  bool FaceIsThinConductor(int property) override { return property % 2 == 1; }
  int conductingFace = 1;
};

// Two hexahedra side by side along x (properties 1 and 2) and a facet on the far face
// x = 2 of the second one (property 1).
void two_cells_with_a_facet(VX_Mesh* mesh) {
  vxtest::BoxMesh box;
  box.nx = 2;
  box.Fill(mesh);
  (*mesh->solids)[1].property = 2;
  // A value of 0 declares the properties resolved. The box and the new facet array start
  // unresolved, and the marking methods would stop with an assertion.
  mesh->solids->propertyIds = 0;
  VX_FacetElement& facet = mesh->facets->AppendNew();
  facet.id = 1;
  facet.property = 1;
  for (int node : {2, 5, 11, 8}) mesh->facets->nodeList.Append(node);
  mesh->facets->propertyIds = 0;
}

TEST_F(MeshTest, ConductorAndDielectricMarksFollowTheMaterials) {
  MaterialsByProperty run;
  VX_Mesh mesh(0, &run);
  two_cells_with_a_facet(&mesh);

  mesh.MarkConductorNodes();
  // Nodes at x = 0 and x = 1 belong to the conducting cell, those at x = 2 to the facet.
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    // The nodes already have state 3 from the box, and the mark is added to these bits without
    // replacing them.
    EXPECT_EQ((*mesh.nodes)[i].state, VX_Node::Conductor | 3) << i;
  }

  // A second mesh keeps the conductor marks out of the states compared below.
  VX_Mesh other(0, &run);
  two_cells_with_a_facet(&other);
  other.MarkDielectricNodes();
  for (int i = 0; i < other.nodes->Count(); ++i) {
    // Nodes run along x first with three per row, so i % 3 is the x position. Nodes at x = 1 are
    // shared by both cells and get the mark from the second one.
    const bool inSecondCell = i % 3 != 0;
    EXPECT_EQ((*other.nodes)[i].state, inSecondCell ? VX_Node::Dielectric | 3 : 3) << i;
  }

  // The facet has property 1 and no longer conducts, so the nodes at x = 2 lose their only source
  // of the mark.
  run.conductingFace = 2;
  VX_Mesh third(0, &run);
  two_cells_with_a_facet(&third);
  third.MarkConductorNodes();
  for (int i = 0; i < third.nodes->Count(); ++i) {
    const bool inFirstCell = i % 3 != 2;
    EXPECT_EQ((*third.nodes)[i].state & VX_Node::Conductor, inFirstCell ? VX_Node::Conductor : 0)
        << i;
  }
}

TEST_F(MeshTest, NodeMarksNeedResolvedProperties) {
  MaterialsByProperty run;
  VX_Mesh mesh(0, &run);
  vxtest::BoxMesh box;
  box.Fill(&mesh);
  EXPECT_CHECK_FAILS(mesh.MarkConductorNodes(), "Assertion failed: .*propertyIds");
  mesh.solids->propertyIds = 0;
  mesh.MarkConductorNodes();  // no facets: the facet question is not asked
  EXPECT_EQ((*mesh.nodes)[7].state, VX_Node::Conductor | 3);
}

TEST_F(MeshTest, ThinConductorFacetsAddUpWithoutReset) {
  MaterialsByProperty run;
  VX_Mesh mesh(0, &run);
  mesh.CountThinConductorFacets();
  EXPECT_EQ(mesh.thinConductorFacetCount, 0);
  for (int property : {1, 2, 3}) mesh.facets->AppendNew().property = property;
  mesh.facets->propertyIds = 0;
  // Properties 1 and 3 are odd, which gives 2 facets. The count is added to the member, so a
  // second call on the same mesh counts them again and reaches 4.
  mesh.CountThinConductorFacets();
  EXPECT_EQ(mesh.thinConductorFacetCount, 2);
  mesh.CountThinConductorFacets();
  EXPECT_EQ(mesh.thinConductorFacetCount, 4);
}

}  // namespace
