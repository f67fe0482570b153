#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "postfile/results/VX_History.h"
#include "prop/VX_PropertiesSet.h"
#include "support/TestSupport.h"

namespace {

// A run directory with an input file, the history run file and the solid materials
// MAT_ID 5 and 3 (in that list order).
class History : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRunDirectory = run_directory;
    run_directory = dir.Dir() + "/";
    savedInputName = file_names[0];
    file_names[0] = "input";
    savedFile = ffile_history;
    ffile_history = new VX_TextFile("history");
    savedProperties = current_properties;
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    for (int id : {5, 3}) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = id;
      properties->solids->Add(std::move(material));
    }
    current_properties = properties.get();
  }
  void TearDown() override {
    release_history();
    delete ffile_history;
    ffile_history = savedFile;
    current_properties = savedProperties;
    file_names[0] = savedInputName;
    run_directory = savedRunDirectory;
  }
  // Reads the input text's HISTORY block, binds the time, the total force and the
  // per-material forces, and writes two rows.
  int Run(const std::string& input) {
    dir.Write("input", input);
    const int found = read_history();
    bind_history_terms(&time, "TIME");
    bind_history_terms(total, "FORCT");
    bind_history_terms(perMaterial, "FORC");
    write_history();
    time = 0.5;
    total[0] = -1.0;
    write_history();
    return found;
  }

  vxtest::RunDirectory dir;
  std::unique_ptr<VX_PropertiesSet> properties;
  double time = 0.25;
  double total[3] = {1.0, 2.0, 3.0};
  double perMaterial[6] = {10, 11, 12, 20, 21, 22};  // MAT_ID 5, then MAT_ID 3

 private:
  std::string savedRunDirectory;
  std::string savedInputName;
  VX_TextFile* savedFile = nullptr;
  VX_PropertiesSet* savedProperties = nullptr;
};

TEST_F(History, WithoutAHistoryLineNothingIsWritten) {
  EXPECT_EQ(Run("* cards\n HISTORY indented\nHISTOR\nTIME\n"), 0);
  EXPECT_FALSE(dir.Exists("history"));
}

// Two header rows before the first value row only; terms read across lines up to END,
// not from the HISTORY line itself; FORCZ3 takes MAT_ID 3's z value.
TEST_F(History, TermsBecomeColumnsWithTheirUnits) {
  EXPECT_EQ(Run("* cards\nhistoryX FORCYT\nTIME FORCXT\n  FORCZ3\nEND\nFORCX5\n"), 1);
  EXPECT_EQ(dir.Read("history"),
            "TIME         FORCXT       FORCZ3       \n"
            "sec          N            N            \n"
            " 2.50000e-01  1.00000e+00  2.20000e+01 \n"
            " 5.00000e-01 -1.00000e+00  2.20000e+01 \n");
}

// Terms that nothing binds (a wrong axis letter, a material that does not exist, a
// heat term in a run that binds none) keep an empty unit and write 0; a missing END
// ends the list at the end of the file.
TEST_F(History, UnboundTermsWriteZero) {
  EXPECT_EQ(Run("HISTORY\nFORCW5 FORCX9 Q3 FORCY5"), 1);
  EXPECT_EQ(dir.Read("history"),
            "FORCW5       FORCX9       Q3           FORCY5       \n"
            "                                       N            \n"
            " 0.00000e+00  0.00000e+00  0.00000e+00  1.10000e+01 \n"
            " 0.00000e+00  0.00000e+00  0.00000e+00  1.10000e+01 \n");
}

}  // namespace
