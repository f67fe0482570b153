#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  ASSERT_EQ(bytes.size(), 32u + 300u * 4u + 24u);
  VX_BinaryFile file("work");
  file.Open("r");
  ASSERT_EQ(check_frame(file, mesh_data_frame, owner), FrameFault::none);
  // The check loaded the file, and the payload is read from memory.
  int64_t size = 0;
  EXPECT_NE(file.LoadIntoMemory(&size), nullptr);
  EXPECT_EQ(size, 1256);
  EXPECT_EQ(file.BytesLeft(), 1200);
  std::vector<int32_t> values(300);
  file.ReadInts(300, values.data());
  for (int32_t k = 0; k < 300; ++k) ASSERT_EQ(values[static_cast<size_t>(k)], k * 7 + 1);
  EXPECT_EQ(file.BytesLeft(), 0);
  EXPECT_TRUE(file.AtDataEnd());
}

// What the readers get are the bytes the check saw: a file written over or cut after
// the check does not reach them.
TEST_F(FramedFileTest, TheReadersGetTheBytesThatWereChecked) {
  WriteFramed();
  VX_BinaryFile file("work");
  file.Open("r");
  ASSERT_EQ(check_frame(file, mesh_data_frame, owner), FrameFault::none);
  FILE* other = std::fopen(dir.File("work").c_str(), "r+b");
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(std::fseek(other, 32, SEEK_SET), 0);
  const std::vector<int32_t> changed(100, -9);
  ASSERT_EQ(std::fwrite(changed.data(), sizeof(int32_t), changed.size(), other), changed.size());
  ASSERT_EQ(std::fflush(other), 0);
  ASSERT_EQ(ftruncate(fileno(other), 600), 0);
  std::fclose(other);
  std::vector<int32_t> values(300);
  file.ReadInts(300, values.data());
  for (int32_t k = 0; k < 300; ++k) ASSERT_EQ(values[static_cast<size_t>(k)], k * 7 + 1);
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
         s[s.size() - 9] ^= 1;
         return s;
       },
       FrameFault::hashMismatch},
      {"cut at a record boundary", [](std::string s) { return s.substr(0, 32 + 600); },
       FrameFault::wrongLength},
      {"extended", [](std::string s) { return s + std::string(8, '\0'); }, FrameFault::wrongLength},
      {"header zeroed", [](std::string s) { return s.replace(0, 32, 32, '\0'); },
       FrameFault::noHeader},
      {"the payload alone", [](std::string s) { return s.substr(32, s.size() - 56); },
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
  // A directory or a pipe in the file's place is named as such; the pipe is not opened,
  // which would wait for a writer for ever.
  for (const bool pipe : {false, true}) {
    SCOPED_TRACE(pipe ? "pipe" : "directory");
    ASSERT_EQ(std::remove(dir.File("work").c_str()), 0);
    ASSERT_EQ(pipe ? mkfifo(dir.File("work").c_str(), 0600) : mkdir(dir.File("work").c_str(), 0700),
              0);
    EXPECT_STOP(open_framed_for_reading(file, mesh_data_frame, owner, mesh_data_remedy), 1,
                "Error in file work: it is not a regular file \\(a directory, a pipe or a device "
                "stands in its place\\)\\. Run the pre-processing again");
  }
  ASSERT_EQ(std::remove(dir.File("work").c_str()), 0);
  // An intact file of another process's domain names both domains.
  WriteFramed();
  VX_FrameOwner reader = owner;
  reader.domain = 0;
  EXPECT_STOP(open_framed_for_reading(file, mesh_data_frame, reader, mesh_data_remedy), 1,
              "Error in file work: it holds domain 1 of a division into 3 domains, and process "
              "0 reads domain 0 of 3 ");
  // A sound file whose set stamp is not that of the files read with it (here: of this
  // one process's file) was written by another run.
  std::string stamped = WriteFramed();
  stamped[stamped.size() - 1] ^= 1;
  vxtest::write_file(dir.File("work"), stamped);
  VX_BinaryFile other("work");
  EXPECT_STOP(open_framed_for_reading(other, mesh_data_frame, owner, mesh_data_remedy), 1,
              "Error in file work: it was written by another run of the pre-processing than "
              "the files of the other processes");
}

// A file that refuses the writes (a full disk) stops the job naming the file and the
// reason, rather than leaving a frame whose trailer does not describe the file.
TEST_F(FramedFileTest, AWriteTheDiskRefusesStopsNamingTheFile) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ASSERT_EQ(symlink("/dev/full", dir.File("work").c_str()), 0);
  VX_BinaryFile file("work");
  file.Open("w");
  begin_frame(file, mesh_data_frame, owner);
  const std::vector<int32_t> values(100000, 5);
  std::fwrite(values.data(), sizeof(int32_t), values.size(), file.Stream());
  EXPECT_STOP(end_frame(file), 1,
              "\\*\\*\\*\\* File work cannot be written: No space left on device \\(the disk may "
              "be full\\)\\. Job stops\\. \\*\\*\\*\\*");
}

// A file that finds no address space to be mapped into (a memory limit, as a batch
// system sets one) is checked by reading it through, with the verdicts of a mapped one.
TEST_F(FramedFileTest, AFileThatCannotBeMappedIsReadThrough) {
  const size_t count = size_t{10} << 20;  // 40 MB of payload
  {
    std::vector<int32_t> values(count);
    for (size_t k = 0; k < count; ++k) values[k] = static_cast<int32_t>(k);
    VX_BinaryFile file("big");
    file.Open("w");
    begin_frame(file, mesh_data_frame, owner);
    file.WriteValues(values.data(), sizeof(int32_t), count);
    end_frame(file);
    ASSERT_EQ(file.Close(), 0);
  }
  long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{16} << 20);
  if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur <= tight.rlim_cur) {
    GTEST_SKIP() << "the address space is limited already";
  }
  // The verdict and the first two payload values, read under the limit.
  const auto check = [&](int32_t* values) {
    VX_BinaryFile file("big");
    file.Open("r");
    int64_t size = 0;
    EXPECT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool mapped = file.LoadIntoMemory(&size) != nullptr;
    const FrameFault fault = check_frame(file, mesh_data_frame, owner);
    file.ReadInts(2, values);
    EXPECT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_FALSE(mapped);
    return fault;
  };
  int32_t values[2] = {-1, -1};
  EXPECT_EQ(check(values), FrameFault::none);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 1);
  FILE* damage = std::fopen(dir.File("big").c_str(), "r+b");
  ASSERT_NE(damage, nullptr);
  ASSERT_EQ(std::fseek(damage, 32 + 4 * 1234567, SEEK_SET), 0);
  std::fputc(0x5a, damage);
  std::fclose(damage);
  EXPECT_EQ(check(values), FrameFault::hashMismatch);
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

// Bytes written to a file after BeginHashedWrites, in writes of any size, through the
// record operations or straight to the stream, hash as the whole buffer does and reach
// the file unchanged; the stream tells the file's position all along. The payload is
// larger than the hashing stream's buffer, so writes that pass the buffer by are among
// them.
TEST(FrameHash, WritesHashedOnTheirWayToTheFileGiveTheHashOfTheWhole) {
  vxtest::RunDirectory dir;
  run_directory = dir.Dir() + "/";
  std::vector<unsigned char> bytes(700001);
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 91 + 3);
  VX_FrameHash whole;
  whole.Add(bytes.data(), bytes.size());
  const std::string lead = "lead";  // written before the hashing begins, not hashed
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{131071}, size_t{131072},
                             size_t{262149}, bytes.size()}) {
    SCOPED_TRACE(piece);
    VX_BinaryFile file("work");
    file.Open("w");
    file.WriteValues(lead.data(), 1, lead.size());
    file.BeginHashedWrites();
    for (size_t at = 0, turn = 0; at < bytes.size(); at += piece, ++turn) {
      const size_t n = std::min(piece, bytes.size() - at);
      if (turn % 2 == 0) {
        file.WriteValues(bytes.data() + at, 1, n);
      } else {
        ASSERT_EQ(std::fwrite(bytes.data() + at, 1, n, file.Stream()), n);
      }
      if (turn < 3) {
        ASSERT_EQ(ftello(file.Stream()), static_cast<off_t>(lead.size() + at + n));
      }
    }
    const VX_BinaryFile::HashedBytes hashed = file.EndHashedWrites();
    EXPECT_EQ(hashed.hash, whole.Value());
    EXPECT_EQ(hashed.bytes, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(hashed.error, 0);
    file.WriteInt(17);  // the file's own stream again, after the hashed bytes
    ASSERT_EQ(file.Close(), 0);
    const std::string written = dir.Read("work");
    ASSERT_EQ(written.size(), lead.size() + bytes.size() + 4);
    EXPECT_EQ(written.compare(0, lead.size(), lead), 0);
    EXPECT_EQ(std::memcmp(written.data() + lead.size(), bytes.data(), bytes.size()), 0);
  }
  run_directory.clear();
}

// The frame's bytes are those of the format: a fixed payload gives this header and this
// trailer (length, hash, set stamp), so files written by earlier builds of this format
// still read.
TEST_F(FramedFileTest, TheFrameOfAFixedPayloadKeepsItsBytes) {
  const std::string bytes = WriteFramed();
  ASSERT_EQ(bytes.size(), 1256u);
  // The tag, version 6, domain 1 of 3 domains, a zero, the division's stamp.
  const int32_t fields[4] = {6, 1, 3, 0};
  EXPECT_EQ(bytes.substr(0, 8), "VXMESHDT");
  EXPECT_EQ(std::memcmp(bytes.data() + 8, fields, sizeof fields), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 24, &owner.division, 8), 0);
  int64_t length = 0;
  uint64_t hash = 0;
  uint64_t set = 0;
  std::memcpy(&length, bytes.data() + 1232, 8);
  std::memcpy(&hash, bytes.data() + 1240, 8);
  std::memcpy(&set, bytes.data() + 1248, 8);
  EXPECT_EQ(length, 1200);
  EXPECT_EQ(hash, 0x5e564aadec472e79ull);
  EXPECT_EQ(set, 0xbfa9a81479778008ull);
}

}  // namespace
