#include <gtest/gtest.h>

#include <algorithm>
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
    begin_frame(file, mesh_data_frame, owner);
    for (int32_t k = 0; k < 300; ++k) file.WriteInt(k * 7 + 1);
    end_frame(file);
    file.Close();
    return dir.Read("work");
  }

  vxtest::RunDirectory dir;
  const VX_FrameOwner owner{1, 3, 0x1234567890abcdefull};
};

// The payload reads back between header and trailer; the data end before the trailer.
TEST_F(FramedFileTest, AnIntactFileReadsItsPayloadUpToTheTrailer) {
  const std::string bytes = WriteFramed();
  ASSERT_EQ(bytes.size(), 32u + 300u * 4u + 16u);
  VX_BinaryFile file("work");
  file.Open("r");
  ASSERT_EQ(check_frame(file, mesh_data_frame, owner), FrameFault::none);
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
  // The bits of mask flipped in the byte at `at` (of the header: version at 8, domain at
  // 12, count of domains at 16, division stamp from 24).
  const auto flip = [](size_t at, char mask) {
    return [at, mask](std::string s) {
      s[at] = static_cast<char>(s[at] ^ mask);
      return s;
    };
  };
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
      {"cut at a record boundary", [](std::string s) { return s.substr(0, 32 + 600); },
       FrameFault::wrongLength},
      {"extended", [](std::string s) { return s + std::string(8, '\0'); }, FrameFault::wrongLength},
      {"header zeroed", [](std::string s) { return s.replace(0, 32, 32, '\0'); },
       FrameFault::noHeader},
      {"the payload alone", [](std::string s) { return s.substr(32, s.size() - 48); },
       FrameFault::noHeader},
      {"another version", flip(8, 5), FrameFault::otherVersion},
      {"empty", [](std::string) { return std::string(); }, FrameFault::noHeader},
      {"another domain", flip(12, 3), FrameFault::otherDomain},
      {"another count of domains", flip(16, 1), FrameFault::otherDomain},
      {"another division", flip(26, 1), FrameFault::otherDivision},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::write_file(dir.File("work"), c.damage(good));
    VX_BinaryFile file("work");
    file.Open("r");
    EXPECT_EQ(check_frame(file, mesh_data_frame, owner), c.fault);
  }
}

// The collective open stops with the file's name, the reason and what to do.
TEST_F(FramedFileTest, TheReaderStopsNamingTheFileAndTheReason) {
  std::string bytes = WriteFramed();
  bytes.replace(400, 64, 64, '\0');
  vxtest::write_file(dir.File("work"), bytes);
  VX_BinaryFile file("work");
  EXPECT_STOP(open_framed_for_reading(file, mesh_data_frame, owner, mesh_data_remedy), 1,
              "Error in file work: it is damaged, its contents do not match the checksum "
              "written with them .* Run the pre-processing again \\(PRE_PROCESSING 1\\)");
  // An intact file of another process's domain names both domains.
  WriteFramed();
  VX_FrameOwner reader = owner;
  reader.domain = 0;
  EXPECT_STOP(open_framed_for_reading(file, mesh_data_frame, reader, mesh_data_remedy), 1,
              "Error in file work: it holds domain 1 of a division into 3 domains, and this "
              "process reads domain 0 of 3 ");
}

// The payload's hash is that of the whole whatever the pieces it is fed in, and any
// changed byte changes it (every position of a payload that is not a multiple of the
// lanes' 32 bytes).
TEST(FrameHash, PiecesOfAnySizeGiveTheHashOfTheWholeAndEveryByteCounts) {
  std::vector<unsigned char> bytes(1000);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 37 + 11);
  VX_FrameHash whole;
  whole.Add(bytes.data(), bytes.size());
  for (const size_t piece :
       {size_t{1}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{500}}) {
    VX_FrameHash pieces;
    for (size_t at = 0; at < bytes.size(); at += piece)
      pieces.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(pieces.Value(), whole.Value()) << piece;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<unsigned char> changed = bytes;
    changed[at] ^= 0x10;
    VX_FrameHash h;
    h.Add(changed.data(), changed.size());
    ASSERT_NE(h.Value(), whole.Value()) << at;
  }
  VX_FrameHash shorter;
  shorter.Add(bytes.data(), bytes.size() - 1);
  EXPECT_NE(shorter.Value(), whole.Value());
}

}  // namespace
