/*
 * Builds a VX_GlobalPotentials on a small box mesh in one domain and checks what the constructor
 * leaves behind: profiles, block numbers, trace lines, the profile record and the statistics. The
 * fixture opens the run files and fills the mesh before a test calls Build, and RecordingSources
 * notes the calls it gets as field sources. The global object and the mesh set's potentials share
 * the same profiles. Later tests merge the unknowns of a sliding set and hand a solution vector
 * back to the mesh potentials.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Field sources without unknowns of their own that record what they were asked.
class RecordingSources : public VX_SystemSources {
 public:
  void MakeLoadVectors(VX_MeshSetPotentials* potentials) override { given = potentials; }
  std::unique_ptr<VX_SystemPotentials> Potentials() override {
    ++potentialsCalls;
    // With no potentials returned, the sources add no unknowns, and the system keeps the mesh
    // set's block alone.
    return nullptr;
  }
  void PrintInterfacePotentials(VX_TextFile*) override { ++printCalls; }

  VX_MeshSetPotentials* given = nullptr;
  int potentialsCalls = 0;
  int printCalls = 0;
};

class GlobalPotentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    process_rank = 0;
    // Has to be set before open_run_files, so that the run files land in the directory from which
    // the tests read them.
    run_directory = dir.Dir() + "/";
    open_run_files();
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.Fill(meshSet.OwnMesh());
    // Each direction has 2 edges on each of 3 x 3 lines, 18 in all, so 3 * 18 = 54.
    ASSERT_EQ(meshSet.OwnMesh()->GetEdges(), 54);
    // system_blocks is a global that outlives a test, and the constructor would keep a record left
    // from before.
    system_blocks.reset();
  }
  void TearDown() override {
    // Closes the files while their directory is still there; the objects local to a test are
    // already gone when this runs.
    close_run_files();
    run_directory.clear();
    system_blocks.reset();
  }
  std::unique_ptr<VX_GlobalPotentials> Build(int print) {
    return std::make_unique<VX_GlobalPotentials>(&meshSet, &sources, &new_A_potentials, print);
  }

  vxtest::RunDirectory dir;
  VX_MeshSet meshSet{1};
  RecordingSources sources;
};

TEST_F(GlobalPotentialsTest, OneDomainTracesProfileAndStatistics) {
  std::unique_ptr<VX_GlobalPotentials> global = Build(0);
  VX_MeshSetPotentials* m = global->MeshSetPotentials();
  ASSERT_TRUE(m);
  EXPECT_EQ(meshSet.meshSetPotentials, m);
  EXPECT_EQ(sources.given, m);
  EXPECT_EQ(sources.potentialsCalls, 1);
  EXPECT_EQ(sources.printCalls, 0);
  EXPECT_EQ(mesh_set_unknown_count(m), 54);
  // One domain: no inter-mesh block, no dependence, no put/get lists.
  ASSERT_TRUE(system_blocks);
  EXPECT_EQ(system_blocks->meshSet, -1);
  EXPECT_EQ(m->ColumnBlockNo(), -1);
  EXPECT_FALSE(m->vectorPutGetProfiles);
  EXPECT_EQ(global->domainVectorProfile, m->domainVectorProfile);
  EXPECT_EQ(global->domainMatrixProfile, m->domainMatrixProfile);
  ASSERT_EQ(global->domainVectorProfile->NumDomains(), 1);
  ASSERT_TRUE(global->domainVectorProfile->OwnProfile());
  EXPECT_EQ(global->domainVectorProfile->OwnProfile()->NumBlocks(), 1);
  EXPECT_EQ(global->domainVectorProfile->OwnProfile()->BlockSize(0), 54);

  // The stream is still open, so its buffer has to reach the file before the file is read by name.
  std::fflush(check_stream);
  const std::string check = dir.Read("check");
  const std::vector<std::string> lines = {"VX_MeshSetPotentials::GetMatrixProfile() 1\n",
                                          "VX_MeshSetPotentials::GetMatrixProfile() 2\n",
                                          "VX_MeshSetPotentials::GetMatrixProfile() 3\n",
                                          "VX_MeshSetPotentials::GetMatrixProfile() 5\n",
                                          "meshSetPotentials->GetMatrixProfile()\n",
                                          "field_sources->MakeLoadVectors(meshSetPotentials)\n",
                                          "field_sources->Potentials()\n"};
  // Searching on from the end of the last match makes the order count, while other output may
  // stand in between.
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = check.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "in\n" << check;
    at = found + line.size();
  }
  EXPECT_EQ(check.find("GetMatrixProfile() 4"), std::string::npos);

  // "system_matrices" starts with the profile record, which reads back to the same
  // pattern: 54 unknowns and 456 couplings below the diagonal.
  ffile_system_matrices->Close();
  VX_BinaryFile file("system_matrices");
  file.Open("r");
  VX_DomainSymmetricMatrixProfile stored;
  stored.Read(file);
  file.Close();
  ASSERT_TRUE(stored.OwnProfile());
  const VX_MatrixProfile* block = stored.OwnProfile()->GetBlock(0, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->GetDimension(), 54);
  // A cell couples its 12 edges in 66 pairs, 528 for 8 cells. The 6 pairs on each of the 12 inner
  // faces belong to two cells and are stored once, so 528 - 72 = 456.
  EXPECT_EQ(block->NumEntries(), 54u + 456u);

  std::fflush(ffile_print_out->Stream());
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("*****************  System matrix    *****************"),
            std::string::npos);
  EXPECT_EQ(output.find("Edge potentials"), std::string::npos);

  global->ReleaseDomainMatrixProfile();
  EXPECT_FALSE(global->domainMatrixProfile);
  EXPECT_FALSE(m->domainMatrixProfile);
}

TEST_F(GlobalPotentialsTest, ThePrintOptionAddsTheEdgePotentialsBeforeTheStatistics) {
  std::unique_ptr<VX_GlobalPotentials> global = Build(1);
  EXPECT_EQ(sources.printCalls, 1);
  std::fflush(ffile_print_out->Stream());
  const std::string output = dir.Read("output");
  const size_t edges = output.find("Edge potentials");
  ASSERT_NE(edges, std::string::npos);
  EXPECT_LT(edges, output.find("System matrix"));
}

TEST_F(GlobalPotentialsTest, ASecondAnalysisKeepsTheBlockRecord) {
  // The constructor makes a record when there is none. The marks 3 and 4 show that this one was
  // neither replaced nor renumbered.
  system_blocks = std::make_unique<SystemBlocks>();
  system_blocks->fieldSources = 3;
  system_blocks->next = 4;
  std::unique_ptr<VX_GlobalPotentials> global = Build(0);
  EXPECT_EQ(system_blocks->fieldSources, 3);
  EXPECT_EQ(system_blocks->next, 4);
}

TEST_F(GlobalPotentialsTest, SlidingSetsMergeAtTheSlidingBlock) {
  std::unique_ptr<VX_GlobalPotentials> global = Build(0);
  // Raw pointers kept to show that the merge changes the profiles in place: holders of the same
  // objects see the added block.
  VX_DomainVectorProfile* vectors = global->domainVectorProfile.get();
  VX_DomainSymmetricMatrixProfile* matrices = global->domainMatrixProfile.get();

  // Sets without potentials change nothing.
  global->AddSlidingProfiles({});
  global->AddSlidingProfiles({nullptr});
  EXPECT_EQ(global->domainVectorProfile.get(), vectors);
  EXPECT_EQ(vectors->OwnProfile()->NumBlocks(), 1);
  EXPECT_EQ(matrices->OwnProfile()->GetNumUnknowns(), 54);

  // A sliding set's unknowns (here those of a one-cell box: 12 edges) follow the mesh
  // set's as a block of their own.
  VX_MeshSet cell{1};
  vxtest::BoxMesh box;
  box.Fill(cell.OwnMesh());
  ASSERT_EQ(cell.OwnMesh()->GetEdges(), 12);
  VX_MeshSetPotentials slide(&cell, &new_A_potentials);
  slide.Create();
  slide.GetMatrixProfile();
  VX_SystemPotentials set;
  set.domainVectorProfile = slide.domainVectorProfile;
  set.domainMatrixProfile = slide.domainMatrixProfile;

  // The sliding block has no number yet, so the merge has no place for it. The next line takes the
  // next free number and advances the counter, which reserves it.
  EXPECT_CHECK_FAILS(global->AddSlidingProfiles({&set}), "block >= 0");
  system_blocks->sliding = system_blocks->next++;
  global->AddSlidingProfiles({&set});
  EXPECT_EQ(global->domainVectorProfile.get(), vectors);
  ASSERT_EQ(vectors->OwnProfile()->NumBlocks(), 2);
  EXPECT_EQ(vectors->OwnProfile()->BlockSize(0), 54);
  EXPECT_EQ(vectors->OwnProfile()->BlockSize(1), 12);
  EXPECT_EQ(matrices->OwnProfile()->GetNumBlockRows(), 2);
  EXPECT_EQ(matrices->OwnProfile()->GetNumUnknowns(), 66);
}

TEST_F(GlobalPotentialsTest, TheSolutionBlockBecomesTheValuesOfTheOwnPotentials) {
  std::unique_ptr<VX_GlobalPotentials> global = Build(0);
  VX_MeshSetPotentials* m = global->MeshSetPotentials();
  VX_DomainVectors<double> v(m->domainVectorProfile.get());
  for (int i = 0; i < 54; ++i) v.Own()->At(i) = 0.5 * i;
  // Passed in as null and set by copy_to_domain_vector; the test deletes the result at the end.
  VX_DomainVectors<double>* copy = nullptr;
  copy_to_domain_vector(copy, v, m);
  ASSERT_TRUE(copy);
  VX_Vector<double>* values = m->SetSolution(copy);
  EXPECT_EQ(values, copy->Own());
  VX_MeshPotentials* own = m->OwnMeshPotentials();
  for (int e = 0; e < 54; ++e) {
    int count = 0;
    const VARIABLE* var = own->EdgePotential(e).Variables(count);
    ASSERT_EQ(count, 1);
    // position is the place of the edge's unknown in the solution, and entry p was set to 0.5 p:
    // position 7 has to give 3.5.
    EXPECT_EQ(own->EdgeValue(e), 0.5 * var[0].position);
  }
  EXPECT_CHECK_FAILS(m->SetSolution(nullptr), "v");
  // values points into copy, so it is cleared before copy is deleted; otherwise the mesh
  // potentials would keep a dangling pointer.
  own->values = nullptr;
  delete copy;
}

}  // namespace
