/*
 * Checks how numeric post file codes select behaviour. One test turns codes into type objects and
 * confirms their dynamic class, another turns codes into mesh conversion settings. The last opens,
 * writes and closes a real per-quantity file in a run directory of its own. That last test
 * replaces the globals run_directory and post_file_type and puts them back at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PostFileTestSupport.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "postfile/types/VX_ABAQUS_PostFileType.h"
#include "postfile/types/VX_FEMAP_PostFileType.h"
#include "postfile/types/VX_IDEAS_PostFileType.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "postfile/types/VX_NASTRAN_PostFileType.h"
#include "postfile/types/VX_NORYX_PostFileType.h"
#include "postfile/types/VX_PELTO_PostFileType.h"
#include "postfile/types/VX_PROSTAR_PostFileType.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "support/TestSupport.h"

namespace {

using vxtest::PostFileCard;

TEST(PostFileFactory, CodesToTypes) {
  for (int code : {2, 15}) {
    const auto type = make_post_file_type(code, vxtest::test_post_file_card());
    // A cast of a null pointer is null as well, so this fails both for a wrong class and for a
    // code that yields no type.
    EXPECT_NE(dynamic_cast<VX_NORYX_PostFileType*>(type.get()), nullptr) << code;
  }
  // These codes are the gaps between the known ones plus values outside their range; factory and
  // predicate must agree on them.
  for (int code : {0, 9, 10, 12, 13, 14, 16, 100, -1}) {
    EXPECT_EQ(make_post_file_type(code, vxtest::test_post_file_card()), nullptr) << code;
    EXPECT_FALSE(post_data_file_names_type(code)) << code;
  }
  // The temporary owner lives until the end of the full expression, so the raw pointer is still
  // valid during the cast.
  EXPECT_NE(dynamic_cast<VX_FEMAP_PostFileType*>(
                make_post_file_type(5, vxtest::test_post_file_card()).get()),
            nullptr);
  // NASTRAN and ABAQUS belong to the family although the card refuses their codes;
  // HYPERVIEW is a NASTRAN type with its own result records.
  const auto nastran = make_post_file_type(3, vxtest::test_post_file_card());
  EXPECT_NE(dynamic_cast<VX_NASTRAN_PostFileType*>(nastran.get()), nullptr);
  // The cast to the NASTRAN base also succeeds for derived objects, so only this check tells code
  // 3 from code 8.
  EXPECT_EQ(dynamic_cast<VX_HYPERVIEW_PostFileType*>(nastran.get()), nullptr);
  EXPECT_NE(dynamic_cast<VX_HYPERVIEW_PostFileType*>(
                make_post_file_type(8, vxtest::test_post_file_card()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<VX_ABAQUS_PostFileType*>(
                make_post_file_type(7, vxtest::test_post_file_card()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<VX_PROSTAR_PostFileType*>(
                make_post_file_type(11, vxtest::test_post_file_card()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<VX_IDEAS_PostFileType*>(
                make_post_file_type(1, vxtest::test_post_file_card()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<VX_PELTO_PostFileType*>(
                make_post_file_type(4, vxtest::test_post_file_card()).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<VX_MIRVO_PostFileType*>(
                make_post_file_type(6, vxtest::test_post_file_card()).get()),
            nullptr);
}

TEST(PostFileFactory, MeshConversionByInputMeshFile) {
  MeshConversionRecord conversion;
  struct Case {
    int code;
    const char* extension;
    int flag;
    MeshConverter converter;
  };
  // No case expects 7, so a first call that left the flag untouched would be noticed.
  conversion.runDirectoryFlag = 7;
  // One record is reused, so order matters: code 2 follows code 4 and must replace ".pto" and its
  // converter with an empty string and null. Code 0 expects the same settings as code 6, although
  // the factory makes no type for it.
  for (const Case& c :
       {Case{4, ".pto", 1, &convert_pelto_mesh}, Case{2, "", 1, nullptr},
        Case{5, ".neu", 0, &convert_femap_mesh}, Case{1, ".ids", 0, &convert_ideas_mesh},
        Case{6, ".mvo", 1, &convert_mirvo_mesh}, Case{0, ".mvo", 1, &convert_mirvo_mesh},
        Case{7, ".inp", 0, &convert_abaqus_mesh}, Case{3, ".nas", 0, &convert_nastran_mesh},
        Case{8, ".nas", 0, &convert_nastran_mesh}}) {
    set_mesh_conversion(conversion, c.code, 2);
    EXPECT_EQ(conversion.inputMeshFile, c.code);
    EXPECT_EQ(conversion.unit, 2);
    EXPECT_STREQ(conversion.extension, c.extension) << c.code;
    EXPECT_EQ(conversion.runDirectoryFlag, c.flag) << c.code;
    EXPECT_EQ(conversion.converter, c.converter) << c.code;
  }
}

// A per-quantity file is opened with the type's header (none for Noryx) and closed
// through the type and released; the single-file codes leave it alone.
TEST(PostFileFactory, OpeningAndClosingPerQuantityFiles) {
  vxtest::RunDirectory dir;
  const std::string savedRunDirectory = run_directory;
  run_directory = dir.Dir() + "/";
  std::unique_ptr<VX_PostFileType> saved = std::move(post_file_type);
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  {
    PostFileCard card(6, 0);
    // A local object, which the close call must not delete; the heap object further down is
    // released by it instead.
    VX_TextFile file("magnetic");
    open_post_file(&file, vxtest::test_post_file_card());
    EXPECT_EQ(file.State(), 0);
    EXPECT_EQ(close_post_file(&file, vxtest::test_post_file_card()), nullptr);
    EXPECT_FALSE(dir.Exists("magnetic"));
  }
  PostFileCard card(2, 0);
  auto* file = new VX_TextFile("magnetic");
  open_post_file(file, vxtest::test_post_file_card());
  // The stream is passed to the writing calls below, so a null one has to stop the test here.
  ASSERT_NE(file->Stream(), nullptr);
  // A value line still held by the type reaches the file when it closes.
  const double q = 2.0;
  post_file_type->BeginElementResults(file->Stream(), 1, 13, 0.0, "ELEMENT - Q", 1);
  post_file_type->WriteElementValues(file->Stream(), 4, 1, &q, 8);
  EXPECT_EQ(close_post_file(file, vxtest::test_post_file_card()), nullptr);
  // The text starts directly with the EVAL line, as no header precedes it. Element 4 fills eight
  // columns (I8) and 2.0 fills fourteen (E14).
  EXPECT_EQ(dir.Read("magnetic"), "EVAL   1(I8,6E14.0)\n       4   2.00000e+00\n");
  post_file_type = std::move(saved);
  run_directory = savedRunDirectory;
}

}  // namespace
