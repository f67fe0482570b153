#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "element/type/HEXA_N8E12.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"

namespace {

using vxtest::fake;
using vxtest::ServiceLog;

// A magnetostatic analysis whose step operations record their calls; each Step adds 3
// solver and 2 Newton iterations.
class RecordingAnalysis : public VX_MagneticStaticAnalysis {
 public:
  void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profiles) override {
    ServiceLog::calls.push_back(profiles ? "AssembleLinearMatrices" : "AssembleLinearMatrices(null)");
  }
  void InitialStep() override { ServiceLog::calls.push_back("InitialStep"); }
  void Step() override {
    ServiceLog::calls.push_back("Step");
    cg_iteration_record->totalIterations += 3;
    non_linear_iteration_record->totalIterations += 2;
  }
  void FinalStep() override { ServiceLog::calls.push_back("FinalStep"); }
  void transient_output_control(VX_MeshSet* set) override {
    ServiceLog::calls.push_back(set ? "transient_output_control" : "transient_output_control(null)");
  }
};

// Phases driven directly, with recorders in place of the services and the settings
// filled by hand; "check", "output", "mesh_data" and "potentials" in the run directory.
class PhaseTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    vxtest::record_services();
    Open("");
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
    ffile_mesh_data = new VX_BinaryFile("mesh_data");
    ffile_potentials = new VX_BinaryFile("potentials");
    cg_iteration_record = new cg_iteration{};
    non_linear_iteration_record = new non_linear_iteration{};
    recording = new RecordingAnalysis();
    analysis.reset(recording);
  }
  void TearDown() override {
    analysis.reset();
    delete ffile_print_out;
    delete ffile_mesh_data;
    delete ffile_potentials;
    ffile_print_out = nullptr;
    ffile_mesh_data = nullptr;
    ffile_potentials = nullptr;
    delete cg_iteration_record;
    delete non_linear_iteration_record;
    cg_iteration_record = nullptr;
    non_linear_iteration_record = nullptr;
    AnalysisTest::TearDown();
  }
  std::string Output() {
    ffile_print_out->Close();
    return dir.Read("output");
  }
  static int Count(StopWatchPosition watch) { return stop_watch_at(watch)->count; }

  RecordingAnalysis* recording = nullptr;
};

TEST_F(PhaseTest, PreprocessingBuildsWritesReadsAndReportsTheMeshSet) {
  mesh_settings.noMeshes = 2;
  run_settings.analysis.pre_processing = 1;
  run_settings.output.mesh = 1;
  run_settings.output.elem = 1;
  post_file_out.post_data_file = 2;
  ServiceLog::network = true;
  recording->Preprocessing();
  EXPECT_EQ(ServiceLog::Calls(),
            "set_field_source_time_evolutions,new_mesh_set,mesh_set_pre_processing,"
            "write_mesh_set,write_boundaries,read_mesh_set,read_boundaries,print_mesh_report,"
            "output_post_geom_file,write_t_r_interface,write_boundary_surface,"
            "delete_boundary_facet_arrays,make_network_structure,output_elem_file");
  EXPECT_EQ(recording->meshSet.get(), fake<VX_MeshSet>());
  EXPECT_EQ(mesh_settings.noStatorMeshes, 2);
  EXPECT_TRUE(dir.Exists("mesh_data"));
  EXPECT_EQ(ffile_mesh_data->State(), 0);
  EXPECT_EQ(Count(watch_total_preprocessing), 1);
  EXPECT_EQ(Count(watch_rw_mesh_data), 2);
  EXPECT_EQ(Count(watch_output_geom), 1);
  EXPECT_EQ(Check(),
            "enter VX_Analysis::Preprocessing()\n"
            "\n *** no_meshes=2, no_stator_meshes=2, no_rotor_meshes=0 ***\n\n");
  recording->meshSet.release();
}

TEST_F(PhaseTest, PreprocessingWithoutPreProcessingReadsTheMeshesOfAnEarlierRun) {
  mesh_settings.noMeshes = 1;
  ServiceLog::geometryKind = 4;
  dir.Write("mesh_data", "");
  recording->Preprocessing();
  EXPECT_EQ(ServiceLog::Calls(),
            "set_field_source_time_evolutions,read_2d_to_3d_layers,new_mesh_set,read_mesh_set,"
            "read_boundaries,print_mesh_report,delete_boundary_facet_arrays");
  EXPECT_EQ(Count(watch_rw_mesh_data), 1);
  recording->meshSet.release();

  // Bytes that this run's reads leave over: the file was written for other mesh cards.
  dir.Write("mesh_data", "left over");
  EXPECT_STOP(recording->Preprocessing(), 1,
              "File mesh_data does not match the mesh cards of this run");
  ffile_mesh_data->Close();
  recording->meshSet = nullptr;

  // Without the file of the earlier run the job stops at its opening.
  std::remove(dir.File("mesh_data").c_str());
  EXPECT_STOP(recording->Preprocessing(), 1, "file mesh_data cannot be opened");
  recording->meshSet.release();
}

TEST_F(PhaseTest, AMeshlessRunSkipsEveryMeshStep) {
  mesh_settings.noMeshes = 0;
  ServiceLog::geometryKind = 4;
  run_settings.output.mesh = 1;
  post_file_out.post_data_file = 2;
  recording->Preprocessing();
  EXPECT_EQ(ServiceLog::Calls(), "set_field_source_time_evolutions");
  EXPECT_EQ(recording->meshSet.get(), nullptr);
  EXPECT_EQ(Check(), "enter VX_Analysis::Preprocessing()\n");
}

TEST_F(PhaseTest, StatorAndRotorMeshesAreSharedOutByTheirElementCounts) {
  struct Case {
    int parts, stator, rotor;
    const char* line;
  };
  const Case cases[] = {
      {4, 3000, 1000, " *** no_meshes=4, no_stator_meshes=3, no_rotor_meshes=1 ***"},
      {4, 1000, 3000, " *** no_meshes=4, no_stator_meshes=1, no_rotor_meshes=3 ***"},
      {1, 3000, 1000, " *** no_meshes=2, no_stator_meshes=1, no_rotor_meshes=1 ***"},
  };
  analysis_type.displacement2 = 1;
  dir.Write("mesh_data", "");
  for (const Case& c : cases) {
    Open("");
    mesh_settings.noMeshes = 2;
    run_settings.analysis.parallel_no = c.parts;
    ServiceLog::elements[0] = c.stator;
    ServiceLog::elements[1] = c.rotor;
    ServiceLog::calls.clear();
    recording->Preprocessing();
    EXPECT_NE(Check().find(c.line), std::string::npos) << c.line;
    EXPECT_EQ(ServiceLog::calls[1], "mesh_element_count");
    EXPECT_EQ(ServiceLog::calls[2], "mesh_element_count");
  }
  recording->meshSet.release();
}

TEST(StatorRotorSplit, CountsFollowTheShareOfElements) {
  struct Case {
    int parts;
    long long stator, rotor;
    StatorRotorMeshes expected;
  };
  const Case cases[] = {
      {4, 3000, 1000, {4, 3, 1}}, {4, 1000, 3000, {4, 1, 3}}, {1, 3000, 1000, {2, 1, 1}},
      {3, 1, 1000, {3, 1, 2}},    {6, 1, 1, {6, 3, 3}},       {4, 0, 0, {4, 1, 3}},
      // Counts of large meshes do not overflow the product.
      {8, 3000000000LL, 1000000000LL, {8, 6, 2}},
  };
  for (const Case& c : cases) {
    const StatorRotorMeshes s = split_stator_rotor_meshes(c.parts, c.stator, c.rotor);
    EXPECT_EQ(s.meshes, c.expected.meshes) << c.parts << " " << c.stator << " " << c.rotor;
    EXPECT_EQ(s.stator, c.expected.stator) << c.parts << " " << c.stator << " " << c.rotor;
    EXPECT_EQ(s.rotor, c.expected.rotor) << c.parts << " " << c.stator << " " << c.rotor;
  }
}

TEST_F(PhaseTest, MakeSystemMatricesBuildsThePotentialsAndAssembles) {
  run_settings.analysis.make_system_matrices = 1;
  ServiceLog::unknowns = 1234;
  recording->MakeSystemMatrices();
  EXPECT_EQ(ServiceLog::Calls(),
            "set_mat_properties_of_current_and_magnet,new_global_potentials,"
            "domain_matrix_profiles,AssembleLinearMatrices,mesh_set_potentials,"
            "mesh_set_unknown_count,write_load_vectors(1234),release_domain_matrix_profiles");
  EXPECT_EQ(Count(watch_make_system_matrices), 1);
  EXPECT_EQ(Check(),
            " enter MakeSystemMatrices()\n"
            " set_mat_properties_of_current_and_magnet()\n"
            "new VX_GlobalPotentials(\n"
            "  globalPotentials->MeshSetPotentials()\n"
            "  AssembleLinearMatrices\n"
            "  AssembleLinearMatrices\n"
            " exit MakeSystemMatrices()\n");
  recording->globalPotentials.release();
}

TEST_F(PhaseTest, MakeSystemMatricesSwitchedOffWritesOnlyItsEnterLine) {
  recording->MakeSystemMatrices();
  EXPECT_EQ(ServiceLog::Calls(), "");
  EXPECT_EQ(recording->globalPotentials.get(), nullptr);
  EXPECT_EQ(Count(watch_make_system_matrices), 0);
  EXPECT_EQ(Check(), " enter MakeSystemMatrices()\n");
}

TEST_F(PhaseTest, MissingDomainMatrixProfilesFailTheirCheck) {
  run_settings.analysis.make_system_matrices = 1;
  ServiceLog::noProfiles = true;
  EXPECT_CHECK_FAILS(recording->MakeSystemMatrices(),
                     "Assertion failed: domainSymmetricMatrixProfiles, file src/analysis/VX_Analysis.cpp");
}

TEST_F(PhaseTest, SolveEquationRunsTheTimeLoopAndPrintsTheTotals) {
  run_settings.analysis.solve_equation = 1;
  run_settings.analysis.make_system_matrices = 1;
  cg_iteration_record->totalIterations = 99;
  non_linear_iteration_record->totalIterations = 99;
  time_steps = new TimeSteps();
  ServiceLog::steps = 2;
  recording->SolveEquation();
  EXPECT_EQ(ServiceLog::Calls(),
            "set_mat_properties_of_current_and_magnet,InitialStep,advance,Step,advance,Step,"
            "advance,FinalStep");
  EXPECT_EQ(recording->timeSteps, time_steps);
  EXPECT_EQ(Output(), "**** Total number of ICCG interations:      6 *********\n\n");
}

TEST_F(PhaseTest, SolveEquationOfANonlinearRunAfterStoredMatricesAlsoPrintsTheNewtonTotal) {
  run_settings.analysis.solve_equation = 1;
  analysis_type.effectiveNonLinear = 1;
  ServiceLog::steps = 1;
  dir.Write("potentials", "");
  recording->SolveEquation();
  EXPECT_EQ(ServiceLog::Calls(),
            "read_potentials,set_mat_properties_of_current_and_magnet,InitialStep,advance,Step,"
            "advance,FinalStep");
  EXPECT_EQ(Output(),
            "**** Total number of ICCG interations:      3 *********\n"
            "**** Total number of nonlinear interations: 2 *********\n\n");
}

TEST_F(PhaseTest, SolveEquationSwitchedOffDoesNothing) {
  run_settings.analysis.make_system_matrices = 1;
  recording->SolveEquation();
  EXPECT_EQ(ServiceLog::Calls(), "");
  EXPECT_EQ(Output(), "");
}

TEST_F(PhaseTest, PostProcessingOrderForEachCombinationOfSwitches) {
  struct Case {
    int solve, make, temp;
    const char* calls;
  };
  const Case cases[] = {
      {1, 1, 0, "mark_post_output_materials,transient_output_control,free_nodal_force_regions(1)"},
      {0, 1, 0,
       "set_mat_properties_of_current_and_magnet,mark_post_output_materials,"
       "transient_output_control,free_nodal_force_regions(1)"},
      {0, 0, 0,
       "read_potentials,read_load_vectors,set_mat_properties_of_current_and_magnet,"
       "mark_post_output_materials,transient_output_control,free_nodal_force_regions(1)"},
      {1, 0, 1,
       "mark_post_output_materials,link_temperature_data,transient_output_control,"
       "free_nodal_force_regions(1)"},
      {0, 1, 1,
       "set_mat_properties_of_current_and_magnet,mark_post_output_materials,"
       "set_temperature_data,transient_output_control,free_nodal_force_regions(1)"},
  };
  dir.Write("potentials", "");
  run_settings.analysis.post_processing = 1;
  for (const Case& c : cases) {
    run_settings.analysis.solve_equation = c.solve;
    run_settings.analysis.make_system_matrices = c.make;
    analysis_type.tempDepend = c.temp;
    ServiceLog::calls.clear();
    recording->PostProcessing(fake<VX_MeshSet>());
    EXPECT_EQ(ServiceLog::Calls(), c.calls) << c.solve << c.make << c.temp;
  }
  run_settings.analysis.post_processing = 0;
  ServiceLog::calls.clear();
  recording->PostProcessing(fake<VX_MeshSet>());
  EXPECT_EQ(ServiceLog::Calls(), "");
}

TEST_F(PhaseTest, TheDestructorReleasesTheMembersAndListsTheStopWatchesInRoleOrder) {
  recording->globalPotentials.reset(fake<VX_GlobalPotentials>());
  recording->meshSet.reset(fake<VX_MeshSet>());
  recording->fieldSources.reset(fake<VX_FieldSources>());
  recording->properties.reset(fake<VX_PropertiesSet>());
  stop_watch_at(watch_mesh_generation)->Start();
  stop_watch_at(watch_mesh_generation)->Stop();
  analysis.reset();
  EXPECT_EQ(ServiceLog::Calls(),
            "delete_global_potentials,delete_mesh_set,delete_field_sources,delete_properties");
  EXPECT_EQ(stop_watches, nullptr);
  const std::string output = Output();
  EXPECT_EQ(output.rfind("\n********** Time performances *************\n"
                         "**********  0  Mesh_Generation           : 1 :       ",
                         0),
            0u)
      << output;
  EXPECT_NE(output.find("**********  9  Total_Preprocessing       : 0 :"), std::string::npos);
  EXPECT_NE(output.find("**********  60  VX_A_SourceMeshSetPotentials::AssembleLoadVector : 0"),
            std::string::npos);
}

TEST_F(PhaseTest, MeshPotentialsFollowTheFieldOfTheAnalysis) {
  VX_MagneticStaticAnalysis statics;
  VX_ElectroStaticAnalysis electric;
  VX_QuasiStaticMagneticTransientAnalysis transient;
  VX_QuasiStaticMagneticAC_Analysis ac;
  VX_Analysis* analyses[] = {&statics, &electric, &transient, &ac, &transient, &ac};
  potential_settings.edge_only_option = 1;
  for (int k = 0; k < 6; ++k) {
    if (k == 4) potential_settings.edge_only_option = 0;
    analyses[k]->CreateMeshPotentials(nullptr);
  }
  EXPECT_EQ(ServiceLog::Calls(),
            "new_A_potentials,new_Phi_potentials,new_A_potentials,new_A_potentials,"
            "new_A_Phi_potentials,new_A_Phi_potentials");
}

TEST_F(PhaseTest, StepOperationsThatAnAnalysisMustProvideFailTheirCheck) {
  VX_ElectroStaticAnalysis electric;
  EXPECT_CHECK_FAILS(electric.SetStepMatrix(),
                     "Assertion failed: false, file src/analysis/VX_Analysis.cpp");
  // Operations that only some analyses need do nothing in the others.
  electric.SaveMatrices();
  electric.ReleaseMatrices();
  electric.EndStep();
}

using PendingServiceTest = vxtest::AnalysisTest;

TEST_F(PendingServiceTest, APhaseThatReachesAMissingSubsystemStopsNamingIt) {
  Open("");
  const std::string log = dir.File("stderr");
  stderr_stream = std::fopen(log.c_str(), "w");
  ffile_mesh_data = new VX_BinaryFile("mesh_data");
  {
    VX_MagneticStaticAnalysis statics;
    mesh_settings.noMeshes = 1;
    mesh_settings.inputMeshFile = 0;  // no mesh file: the box division's empty mesh
    run_settings.analysis.pre_processing = 1;
    EXPECT_STOP(statics.Preprocessing(), 1, "needs the materials of the run");
  }
  delete ffile_mesh_data;
  ffile_mesh_data = nullptr;
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  const std::string message =
      "**** The mesh-set check needs the materials of the run, which were not read. Job "
      "stops. ****\n";
  EXPECT_EQ(dir.Read("stderr"), message);
  EXPECT_EQ(Check(),
            "enter VX_Analysis::Preprocessing()\n"
            "\n *** no_meshes=1, no_stator_meshes=1, no_rotor_meshes=0 ***\n\n" +
                message);
}

// The mesh operations of the table see the INPUT_MESH_FILE card: a foreign format is
// converted from the file of its extension first.
TEST_F(PendingServiceTest, MeshLoadingReadsTheMeshFileKindOfTheInput) {
  Open("");
  const MeshConversionRecord savedConversion = MeshConversion;
  mesh_settings.inputMeshFile = 5;
  set_mesh_conversion(5, 0);
  EXPECT_STOP(analysis_services.mesh_element_count(1), 1, "file rotor_mesh\\.neu cannot be opened");
  MeshConversion = savedConversion;
  mesh_settings.inputMeshFile = 2;
  VX_ServiceOwned<VX_MeshSet> set = analysis_services.new_mesh_set(1);
  EXPECT_EQ(mesh_settings.inputMeshFile, 2);
  EXPECT_EQ(mesh_settings.geometryKind, 0);
  ASSERT_NE(set->OwnMesh(), nullptr);
}

// A run that skips the pre-processing takes its mesh from the "mesh_data" an earlier
// run wrote, resolves its material ids again and reports it.
TEST_F(PendingServiceTest, WithoutPreprocessingTheMeshComesFromMeshData) {
  Open("");
  ffile_mesh_data = new VX_BinaryFile("mesh_data");
  ffile_print_out = new VX_TextFile("output");
  ffile_print_out->Open("w");
  auto properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
  for (int id : {5, 3}) {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = id;
    properties->solids->Add(std::move(material));
  }
  current_properties = properties.get();
  set_mesh_run_context();
  {
    // The earlier run: a one-cell box whose solid carries material 3.
    VX_MeshSet earlier(1);
    auto mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.property = 3;
    box.typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
    box.Fill(mesh.get());
    mesh->GetEdges();
    earlier.PutMesh(0, std::move(mesh));
    ffile_mesh_data->Open("w");
    earlier.Write(ffile_mesh_data);
    ffile_mesh_data->Close();
  }
  analysis_services.read_boundaries = [](VX_BinaryFile*) {};
  analysis_services.delete_boundary_facet_arrays = [](VX_MeshSet*) {};
  analysis_services.mesh_set_pre_processing = [](VX_MeshSet*) { FAIL() << "pre-processing ran"; };
  {
    VX_MagneticStaticAnalysis statics;
    mesh_settings.noMeshes = 1;
    run_settings.analysis.pre_processing = 0;
    statics.Preprocessing();
    const VX_Mesh* mesh = statics.MeshSet()->OwnMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nodes->Count(), 8);
    EXPECT_EQ(mesh->edges->Count(), 12);
    ASSERT_EQ(mesh->solids->Count(), 1);
    EXPECT_EQ((*mesh->solids)[0].property, 1);  // material 3 is the second of the list
    EXPECT_EQ(mesh->solids->propertyIds, 0);
  }
  current_properties = nullptr;
  delete ffile_mesh_data;
  ffile_mesh_data = nullptr;
  ffile_print_out->Close();
  delete ffile_print_out;
  ffile_print_out = nullptr;
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("Material properties"), std::string::npos);
  EXPECT_NE(output.find("total number of nodes                   =      8\n"), std::string::npos);
  EXPECT_NE(output.find("total number of edges                   =     12\n"), std::string::npos);
}

TEST(MeshGeometryFile, NamesFollowTheMeshIndex) {
  const std::pair<int, const char*> cases[] = {
      {0, "pre_geom"}, {1, "rotor_mesh"}, {2, "rotor_mesh2"}, {12, "rotor_mesh12"}};
  for (const auto& [index, name] : cases) {
    std::unique_ptr<VX_TextFile> file(mesh_geometry_file(index));
    EXPECT_EQ(file->Name(), name);
    EXPECT_EQ(file->State(), 0);
  }
}

}  // namespace
