#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_FramedFile.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

class FramedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }

  // A framed file of 300 int32 payload values k * 7 + 1; returns its bytes.
  std::string WriteFramed() {
    VX_BinaryFile file("work");
    file.Open("w+");
    begin_frame(file, mesh_data_frame);
    for (int32_t k = 0; k < 300; ++k) file.WriteInt(k * 7 + 1);
    end_frame(file);
    file.Close();
    return dir.Read("work");
  }

  vxtest::RunDirectory dir;
};

// The payload reads back between header and trailer; the data end before the trailer.
TEST_F(FramedFileTest, AnIntactFileReadsItsPayloadUpToTheTrailer) {
  const std::string bytes = WriteFramed();
  ASSERT_EQ(bytes.size(), 16u + 300u * 4u + 16u);
  VX_BinaryFile file("work");
  file.Open("r");
  ASSERT_EQ(check_frame(file, mesh_data_frame), FrameFault::none);
  EXPECT_EQ(file.BytesLeft(), 1200);
  std::vector<int32_t> values(300);
  file.ReadInts(300, values.data());
  for (int32_t k = 0; k < 300; ++k) ASSERT_EQ(values[static_cast<size_t>(k)], k * 7 + 1);
  EXPECT_EQ(file.BytesLeft(), 0);
  EXPECT_TRUE(file.AtDataEnd());
}

// Each way a work file goes wrong after it was written is told apart, and a file of the
// former layout (the payload alone) is recognised as one without a header.
TEST_F(FramedFileTest, DamageIsToldApartFromAnOlderFileAndACutOne) {
  const std::string good = WriteFramed();
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
    FrameFault fault;
  };
  const Case cases[] = {
      {"bytes zeroed in the payload", [](std::string s) { return s.replace(100, 40, 40, '\0'); },
       FrameFault::hashMismatch},
      {"one bit flipped in the trailer's hash",
       [](std::string s) {
         s[s.size() - 1] ^= 1;
         return s;
       },
       FrameFault::hashMismatch},
      {"cut at a record boundary", [](std::string s) { return s.substr(0, 16 + 600); },
       FrameFault::wrongLength},
      {"extended", [](std::string s) { return s + std::string(8, '\0'); }, FrameFault::wrongLength},
      {"header zeroed", [](std::string s) { return s.replace(0, 16, 16, '\0'); },
       FrameFault::noHeader},
      {"the payload alone", [](std::string s) { return s.substr(16, s.size() - 32); },
       FrameFault::noHeader},
      {"another version",
       [](std::string s) {
         s[8] = 2;
         return s;
       },
       FrameFault::otherVersion},
      {"empty", [](std::string) { return std::string(); }, FrameFault::noHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::write_file(dir.File("work"), c.damage(good));
    VX_BinaryFile file("work");
    file.Open("r");
    EXPECT_EQ(check_frame(file, mesh_data_frame), c.fault);
  }
}

// The collective open stops with the file's name, the reason and what to do.
TEST_F(FramedFileTest, TheReaderStopsNamingTheFileAndTheReason) {
  std::string bytes = WriteFramed();
  bytes.replace(400, 64, 64, '\0');
  vxtest::write_file(dir.File("work"), bytes);
  VX_BinaryFile file("work");
  EXPECT_STOP(open_framed_for_reading(file, mesh_data_frame, mesh_data_remedy), 1,
              "Error in file work: it is damaged, its contents do not match the checksum "
              "written with them .* Run the pre-processing again \\(PRE_PROCESSING 1\\)");
}

}  // namespace
