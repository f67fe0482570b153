#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

// A zero field is a field: the post-file types that leave out the records whose values
// are all zero still list every element and node of a step whose field is zero
// everywhere, on every process.
namespace {

using vxtest::replaced;
using vxtest::run_program;
using vxtest::RunDirectory;

using Record = std::pair<int, std::vector<double>>;

// The bundled example on a coarse division: 6 x 6 x 6 hexahedra (216 elements, 343
// nodes), the cube two cells across.
std::string coarse_example() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  for (int axis = 0; axis < 3; ++axis) input = replaced(input, "\n6 4 6\n", "\n2 2 2\n");
  return input;
}
constexpr int kElements = 216;
constexpr int kNodes = 343;

// The value blocks of a result file, in file order, each with the id and the values of
// its records: the EVAL and STRE blocks of the Noryx types (POST_DATA_FILE 2 and 15), the
// blocks between "    -1" lines of the I-DEAS type (1; a record is a head line with the
// id, then a line of values).
std::vector<std::vector<Record>> value_blocks(const std::string& text, int format) {
  std::vector<std::vector<Record>> blocks;
  std::istringstream in(text);
  std::string line;
  const auto values_of = [](std::istringstream& fields, Record& record) {
    for (double v; fields >> v;) record.second.push_back(v);
  };
  if (format == 1) {
    blocks.emplace_back();
    while (std::getline(in, line)) {
      if (line == "    -1") {
        blocks.emplace_back();
        continue;
      }
      Record record;
      std::istringstream head(line);
      head >> record.first;
      std::getline(in, line);
      std::istringstream values(line);
      values_of(values, record);
      blocks.back().push_back(record);
    }
    blocks.pop_back();
    return blocks;
  }
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("EVAL", 0) == 0 || line.rfind("STRE", 0) == 0) {
      blocks.emplace_back();
      inside = true;
      continue;
    }
    if (line.rfind("STEP", 0) == 0) inside = false;
    std::istringstream fields(line);
    Record record;
    if (!inside || !(fields >> record.first)) continue;
    values_of(fields, record);
    blocks.back().push_back(record);
  }
  return blocks;
}

// The block has `count` records of distinct ids, each with `components` values, all
// zero.
void expect_zero_block(const std::vector<Record>& block, size_t count, size_t components,
                       const std::string& what) {
  EXPECT_EQ(block.size(), count) << what;
  std::set<int> ids;
  for (const Record& r : block) {
    ids.insert(r.first);
    ASSERT_EQ(r.second.size(), components) << what << ", id " << r.first;
    for (double v : r.second) EXPECT_EQ(v, 0.0) << what << ", id " << r.first;
  }
  EXPECT_EQ(ids.size(), block.size()) << what;
}

// Every record of the block has a non-zero value.
void expect_non_zero_records(const std::vector<Record>& block, const std::string& what) {
  for (const Record& r : block) {
    bool nonZero = false;
    for (double v : r.second) nonZero = nonZero || v != 0.0;
    EXPECT_TRUE(nonZero) << what << ", id " << r.first;
  }
}

// The magnet driven by f(t) = t - 1 over two steps: zero at step 1 (t = 1 s), the
// example's field at step 2. In each format that leaves out zero records, step 1 lists
// every element and node with zeros, and step 2 only the records with a non-zero value
// (every element, the nodes but the box's corners).
TEST(ZeroFieldRun, AStepOfZeroFieldListsEveryElementAndNodeInTheSparseFormats) {
  std::string input = coarse_example();
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n", "\n2 0.0 1.0 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n", "\n1 2 1 3 0 1\n");
  input = replaced(input, "\n1.0 0 0 0 0 0 0\n", "\n-1.0 1.0 0 0 0 0 0\n");
  // IDEAS pads its records to six values.
  const struct {
    int format;
    size_t components;
  } formats[] = {{2, 4}, {15, 4}, {1, 6}};
  for (const auto& f : formats) {
    const std::string what = "POST_DATA_FILE " + std::to_string(f.format);
    SCOPED_TRACE(what);
    RunDirectory dir;
    dir.Write("input", replaced(input, "\n2 1 1 0 0 0 0 0 0\n",
                                "\n" + std::to_string(f.format) + " 1 1 0 0 0 0 0 0\n"));
    const auto run = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(run.exitCode, 0) << run.err << dir.Read("stderr");
    const auto blocks = value_blocks(dir.Read("magnetic"), f.format);
    ASSERT_EQ(blocks.size(), 4u);
    expect_zero_block(blocks[0], kElements, f.components, "elements of step 1");
    expect_zero_block(blocks[1], kNodes, f.components, "nodes of step 1");
    EXPECT_EQ(blocks[2].size(), static_cast<size_t>(kElements));
    expect_non_zero_records(blocks[2], "elements of step 2");
    EXPECT_EQ(blocks[3].size(), static_cast<size_t>(kNodes - 8));
    expect_non_zero_records(blocks[3], "nodes of step 2");
  }
}

// The zero field (MZ 0) on two processes, the box cut in two blocks along x: each
// process lists every element (108) and node (4 x 7 x 7) of its own domain with zeros.
TEST(ZeroFieldRun, AZeroFieldListsEveryElementAndNodeOnEveryProcess) {
  std::string input = coarse_example();
  input = replaced(input, "\n1 0 0 0 1.0\n", "\n1 0 0 0 0.0\n");
  input = replaced(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
  input = replaced(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  const auto run = run_program(dir.Dir(), 2, {});
  ASSERT_EQ(run.exitCode, 0) << run.err << dir.Read("stderr");
  for (int p = 0; p < 2; ++p) {
    const std::string what = "process " + std::to_string(p);
    const auto blocks = value_blocks(dir.Read("magnetic", p), 2);
    ASSERT_EQ(blocks.size(), 2u) << what;
    expect_zero_block(blocks[0], kElements / 2, 4, what + ", elements");
    expect_zero_block(blocks[1], 4 * 7 * 7, 4, what + ", nodes");
  }
}

}  // namespace
