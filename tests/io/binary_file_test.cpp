#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "support/TestSupport.h"

namespace {

class BinaryFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }

  // A record as the matrices write theirs: a count, the values, an end mark, and the
  // values of a second record whose size is not a whole number of chunks either.
  std::string WriteRecord(const char* name, bool behind, const std::vector<double>& values,
                          const std::vector<int32_t>& more) {
    VX_BinaryFile file(name);
    file.Open("w");
    file.SetWriteBehind(behind);
    file.WriteInt(static_cast<int32_t>(values.size()));
    file.WriteValues(values.data(), sizeof(double), values.size());
    file.WriteValues(values.data(), sizeof(double), 0);
    file.WriteInt(-1);
    file.WriteValues(more.data(), sizeof(int32_t), more.size());
    file.Close();
    return dir.Read(name);
  }

  vxtest::RunDirectory dir;
};

// Written behind, in chunks that are flushed and dropped from the page cache as they go,
// a record spanning several chunks, with small writes still in the stream's buffer
// before and after it, gives the file of the plain write; and it reads back.
TEST_F(BinaryFileTest, AWriteBehindGivesTheBytesOfThePlainWrite) {
  std::vector<double> values(write_behind_chunk / sizeof(double) * 5 / 2 + 3);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i) - 7.0;
  std::vector<int32_t> more(write_behind_chunk / sizeof(int32_t) + 11);
  for (size_t i = 0; i < more.size(); ++i) more[i] = static_cast<int32_t>(3 * i + 1);

  const std::string plain = WriteRecord("plain", false, values, more);
  const std::string behind = WriteRecord("behind", true, values, more);
  ASSERT_EQ(plain.size(), 2 * sizeof(int32_t) + values.size() * sizeof(double) +
                              more.size() * sizeof(int32_t));
  EXPECT_TRUE(behind == plain);

  VX_BinaryFile file("behind");
  file.Open("r");
  ASSERT_EQ(file.ReadInt(), static_cast<int32_t>(values.size()));
  std::vector<double> back(values.size());
  file.ReadDoubles(static_cast<int>(back.size()), back.data());
  EXPECT_EQ(back, values);
  EXPECT_EQ(file.ReadInt(), -1);
  EXPECT_EQ(file.BytesLeft(), static_cast<int64_t>(more.size() * sizeof(int32_t)));
}

}  // namespace
