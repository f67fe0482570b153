/*
 * Exercises a first-fit memory pool, the replay of allocation traces into a peak of live bytes,
 * and the named allocation calls that use either the heap or such a pool. The pool tests compare
 * offsets in a local buffer, trace lines and "check" reports with exact expected text. Tests that
 * set up the named allocator do so in a child process, whose exit code and files the parent then
 * examines, because setup can happen once per process. Small helpers build the expected trace
 * lines, so the column layout is shared by the pool, replay and allocator tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_OwnedArray.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "support/TestSupport.h"

namespace {

// Flushes first so that buffered output is seen, then reads from the start. Reading until EOF
// leaves the position at the end, where C allows writing to go on without another seek.
std::string stream_text(FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) text += static_cast<char>(c);
  return text;
}

// Puts the newline back on each line, so that the results compare directly with the strings from
// the line builders below.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// Empties a temporary file.
void clear(FILE* stream) {
  // The flush must come before the truncation, or buffered text would reach the file afterwards.
  // The rewind is needed as well: a write at the old position would leave a gap of zero bytes at
  // the start.
  std::fflush(stream);
  ASSERT_EQ(ftruncate(fileno(stream), 0), 0);
  std::rewind(stream);
}

// Trace lines and "check" reports give addresses as signed decimal numbers, hence the conversion.
long long address(const void* p) { return static_cast<long long>(reinterpret_cast<intptr_t>(p)); }

// `bytes` is the size asked for, before rounding: a request of 5 bytes is traced as 5 although its
// block takes 8. Names shorter than ten characters are padded with blanks, longer ones are written
// in full.
std::string allocation_line(long long at, long long bytes, const char* name) {
  char line[200];
  std::snprintf(line, sizeof line, "A %20lld %20lld %-10s\n", at, bytes, name);
  return line;
}

// The pool knows the size of the block it releases and prints it, rounded up to 8: a block
// requested with 5 bytes is released with 8.
std::string pool_release_line(long long at, long long bytes, const char* name) {
  char line[200];
  std::snprintf(line, sizeof line, "F %20lld %20lld %-10s\n", at, bytes, name);
  return line;
}

// A heap release has no size to print. The 22 blanks stand for the 20 character size column and
// the blank on either side of it, so the name starts in the same column as in the other lines.
std::string heap_release_line(long long at, const char* name) {
  char line[200];
  std::snprintf(line, sizeof line, "F %20lld%22s%-10s\n", at, "", name);
  return line;
}

// The address field of a trace line.
long long traced_address(const std::string& line) {
  // Skips the letter A or F; the scan itself passes over the blanks that pad the number.
  long long at = 0;
  EXPECT_EQ(std::sscanf(line.c_str() + 1, "%lld", &at), 1) << line;
  return at;
}

// A pool of one million bytes over a local buffer, with its trace and "check" in
// temporary files.
class PoolTest : public ::testing::Test {
 protected:
  // A multiple of 8, so that the buffer of 8-byte words covers it exactly. The largest single
  // block is 32 bytes less: 16 for the first header and 16 for the sentinel's.
  static constexpr size_t bytes = 1000000;
  PoolTest() : memory(bytes / 8), pool(memory.data(), bytes) {
    trace = std::tmpfile();
    check = std::tmpfile();
    check_stream = check;
    pool.SetTrace(trace);
  }
  // The global stream is reset before its file is closed, so that no later test in this process
  // reports into a closed stream.
  ~PoolTest() override {
    check_stream = nullptr;
    std::fclose(trace);
    std::fclose(check);
  }
  // Offsets count from the pool's start, so expected positions don't depend on where the buffer
  // lies. The first block is at 16, right after its header.
  long long Offset(const void* p) const { return static_cast<const char*>(p) - pool.Start(); }
  char* At(long long offset) const { return pool.Start() + offset; }
  // Makes the pool memory non-zero so that zeroing is visible.
  void Dirty() {
    // Takes the largest possible block, fills it and releases it again. The chain is then one free
    // block as before, and the trace is emptied so that the tests count their lines from zero.
    void* all = pool.Calloc(1, bytes - 32, "dirt");
    ASSERT_EQ(Offset(all), 16);
    std::memset(all, 0xAB, bytes - 32);
    pool.Free(all, "dirt");
    clear(trace);
  }

  // Must be declared before `pool`, which is constructed over this buffer. The 64-bit elements
  // also give it 8-byte alignment.
  std::vector<uint64_t> memory;
  VX_MemoryPool pool;
  FILE* trace;
  FILE* check;
};

TEST_F(PoolTest, FirstFitPlacesRoundedBlocksOneAfterAnother) {
  struct Case {
    size_t count, size;
    long long offset;  // -1: null
  };
  // Each offset is the previous one plus the rounded size plus a 16 byte header: 16 + 8 + 16 = 40,
  // 40 + 8 + 16 = 64, 64 + 16 + 16 = 96, 96 + 0 + 16 = 112.
  const Case cases[] = {
      {1, 5, 16},   // rounded to 8: the next header follows at 24
      {1, 8, 40},   //
      {3, 4, 64},   // 12 bytes take 16
      {0, 8, -1},   // nothing asked, nothing given
      {1, 0, 96},   // an empty block still has a header
      {2, 8, 112},  //
  };
  for (const Case& c : cases) {
    void* block = pool.Calloc(c.count, c.size, "VX_DenseVector::v");
    EXPECT_EQ(block ? Offset(block) : -1, c.offset) << c.count << " x " << c.size;
  }
  const auto lines = lines_of(stream_text(trace));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], allocation_line(address(At(16)), 5, "VX_DenseVector::v"));
  EXPECT_EQ(lines[2], allocation_line(address(At(64)), 12, "VX_DenseVector::v"));
  EXPECT_EQ(lines[3], allocation_line(address(At(112)), 16, "VX_DenseVector::v"));
  EXPECT_EQ(stream_text(check), "");
}

TEST_F(PoolTest, ReleasedNeighboursMerge) {
  Dirty();
  char* a = static_cast<char*>(pool.Calloc(4, 8, "a"));
  char* b = static_cast<char*>(pool.Calloc(4, 8, "b"));
  char* c = static_cast<char*>(pool.Calloc(4, 8, "c"));
  ASSERT_EQ(Offset(a), 16);
  ASSERT_EQ(Offset(b), 64);
  ASSERT_EQ(Offset(c), 112);
  EXPECT_EQ(a[31], 0);

  // Releasing b before a makes the second release merge forwards. The header between them becomes
  // usable too: 32 + 16 + 32 = 80 bytes.
  pool.Free(b, "b");
  pool.Free(a, "a");
  // a and b now form one free block of 80 usable bytes before c.
  char* wide = static_cast<char*>(pool.Calloc(1, 88, "wide"));
  // 88 bytes don't fit in the 80 free ones, so the search goes on past c, which ends at 144; a
  // header later is 160.
  EXPECT_EQ(Offset(wide), 160);
  char* fits = static_cast<char*>(pool.Calloc(1, 80, "fits"));
  EXPECT_EQ(Offset(fits), 16);
  // The range covers b's former header at offsets 48 to 63 as well as the dirt, so the whole
  // merged block has to be zeroed, not just the old data.
  for (int i = 0; i < 80; ++i) ASSERT_EQ(fits[i], 0) << i;

  const auto lines = lines_of(stream_text(trace));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3], pool_release_line(address(b), 32, "b"));
  EXPECT_EQ(lines[4], pool_release_line(address(a), 32, "a"));
}

TEST_F(PoolTest, ReleasingTheLastOfThreeMergesAllWithTheFreeRest) {
  void* a = pool.Calloc(4, 8, "a");
  void* b = pool.Calloc(4, 8, "b");
  void* c = pool.Calloc(4, 8, "c");
  pool.Free(b, "b");
  pool.Free(a, "a");
  // c has the free block of a and b before it and the unused rest behind it, so this one release
  // has to join on both sides.
  pool.Free(c, "c");
  // Only a single free block from the start to the sentinel holds this.
  EXPECT_EQ(Offset(pool.Calloc(1, bytes - 32, "all")), 16);
}

TEST_F(PoolTest, ReleasesOfUnknownOrReleasedBlocksAreReportedAndChangeNothing) {
  void* a = pool.Calloc(1, 32, "a");
  pool.Calloc(1, 32, "b");
  pool.Free(a, "a");
  clear(trace);
  int outside = 0;
  struct Case {
    void* block;
    const char* expected;
  };
  // A block already released gets its own message without an address. A pointer into the middle of
  // a block, one outside the pool and the sentinel get the other message, followed by the address.
  const Case cases[] = {
      {a, "Freed private memory not allocated :name\n"},
      {At(20), "Free private memory not allocated :name adress = "},
      {&outside, "Free private memory not allocated :name adress = "},
      {At(bytes), "Free private memory not allocated :name adress = "},  // the sentinel
  };
  for (const Case& c : cases) {
    clear(check);
    pool.Free(c.block, "name");
    const std::string text = stream_text(check);
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    if (text.find("adress") != std::string::npos) {
      char tail[40];
      std::snprintf(tail, sizeof tail, "%20lld\n", address(c.block));
      EXPECT_EQ(text, std::string(c.expected) + tail);
    }
  }
  EXPECT_EQ(stream_text(trace), "");
  // The chain is as before: a's block is free and b is still in use.
  EXPECT_EQ(Offset(pool.Calloc(1, 32, "again")), 16);
  // b still occupies 64 to 95, so with its neighbour's header the next free position is 112. Had a
  // failed release damaged the chain, one of these two offsets would differ.
  EXPECT_EQ(Offset(pool.Calloc(1, 8, "after")), 112);
}

TEST_F(PoolTest, ReallocKeepsTheLesserSizeAndZeroesTheRest) {
  struct Case {
    const char* label;
    bool neighbourFree;  // the block before the reallocated one is released first
    size_t oldSize, newSize;
    long long offset;
  };
  // The neighbour lies at 16, the old block at 64 to 159 and the blocker at 176 to 183. So 200
  // bytes go behind the blocker at 200, while 120 bytes fit into the merged 144 from 16 and their
  // data moves down over itself. Without an old block the blocker is at 64 and the new block at
  // 88.
  const Case cases[] = {
      {"shrink in place", false, 96, 40, 64},
      {"grow past the blocker", false, 96, 200, 200},
      {"grow into the free neighbour (overlapping move)", true, 96, 120, 16},
      {"from nothing", false, 0, 24, 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Overwrites the headers of the fixture's own pool, which must not allocate after this. Offset
    // still works because `local` lies over the same buffer.
    std::memset(memory.data(), 0xAB, bytes);
    VX_MemoryPool local(memory.data(), bytes);
    local.SetTrace(trace);
    void* neighbour = local.Calloc(1, 32, "n");
    unsigned char* old = c.oldSize ? static_cast<unsigned char*>(local.Calloc(1, c.oldSize, "v")) : nullptr;
    local.Calloc(1, 8, "blocker");
    // Distinct non-zero values show both a copy to the wrong place and bytes that were kept where
    // zeros belong.
    for (size_t i = 0; i < c.oldSize; ++i) old[i] = static_cast<unsigned char>(i + 1);
    if (c.neighbourFree) local.Free(neighbour, "n");
    clear(trace);

    unsigned char* moved = static_cast<unsigned char*>(local.Realloc(old, c.newSize, "v"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(Offset(moved), c.offset);
    for (size_t i = 0; i < c.newSize; ++i) {
      const unsigned expected = i < c.oldSize ? (i + 1) & 0xff : 0;
      ASSERT_EQ(moved[i], expected) << i;
    }
    // The release is traced before the allocation: the old block's space is given back first,
    // which is what lets a reallocation reuse it.
    std::string expected;
    if (old) expected = pool_release_line(address(old), static_cast<long long>(c.oldSize), "v");
    expected += allocation_line(address(moved), static_cast<long long>(c.newSize), "v");
    EXPECT_EQ(stream_text(trace), expected);
    EXPECT_EQ(stream_text(check), "");
  }
}

TEST_F(PoolTest, ReallocToZeroReleasesAndUnknownBlocksGiveZeroedMemory) {
  void* a = pool.Calloc(1, 64, "a");
  EXPECT_EQ(pool.Realloc(a, 0, "a"), nullptr);
  // Landing at 16 again shows that the reallocation to zero really released a.
  EXPECT_EQ(Offset(pool.Calloc(1, 64, "b")), 16);

  // A pointer the pool doesn't know is reported as in a release, and its contents are not copied:
  // the new block holds zeros instead of 0x5A.
  std::vector<unsigned char> foreign(32, 0x5A);
  unsigned char* fresh = static_cast<unsigned char*>(pool.Realloc(foreign.data(), 32, "c"));
  ASSERT_NE(fresh, nullptr);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(fresh[i], 0);
  EXPECT_EQ(stream_text(check).rfind("Free private memory not allocated :c adress = ", 0), 0u);
}

TEST_F(PoolTest, RequestsBeyondThePoolFail) {
  EXPECT_EQ(pool.Calloc(1, bytes, "big"), nullptr);
  // The product wraps around to 2^64 - 4, and on the next line rounding SIZE_MAX up to a multiple
  // of 8 would wrap to 0, so both sizes have to be caught before they are used.
  EXPECT_EQ(pool.Calloc(SIZE_MAX / 2, 4, "overflow"), nullptr);
  EXPECT_EQ(pool.Calloc(SIZE_MAX, 1, "overflow"), nullptr);
  EXPECT_EQ(pool.Realloc(nullptr, bytes, "big"), nullptr);
  EXPECT_EQ(pool.Realloc(nullptr, SIZE_MAX, "big"), nullptr);
  EXPECT_EQ(stream_text(trace), "");
  // The largest block still fits, so the refused requests took nothing from the pool.
  EXPECT_EQ(Offset(pool.Calloc(1, bytes - 32, "all")), 16);
}

long long replay(const std::string& text) {
  FILE* trace = std::tmpfile();
  std::fputs(text.c_str(), trace);
  // The stream is handed over positioned at its end, so the replay has to go back to the start by
  // itself.
  const long long peak = peak_memory_from_trace(trace);
  std::fclose(trace);
  return peak;
}

TEST(PeakReplay, FollowsLiveBytes) {
  // A name that pushes "A ..." past the 126th character of its line.
  const std::string longName = std::string(82, 'x') + "A 9 1000000";
  struct Case {
    const char* label;
    std::string trace;
    long long peak;
  };
  // Releases are matched by address. In the second case 100 + 50 = 150 is the peak, as only 50 +
  // 30 = 80 bytes are live later. A release of an unknown address changes nothing, and a second
  // allocation at a live address is not added, or that case would give 200.
  const Case cases[] = {
      {"empty", "", 0},
      {"release, then a smaller block",
       allocation_line(100, 100, "a") + allocation_line(200, 50, "b") + heap_release_line(100, "a") +
           allocation_line(300, 30, "c"),
       150},
      {"unknown release", allocation_line(1, 100, "a") + heap_release_line(2, "x") + allocation_line(3, 50, "b"),
       150},
      {"address already live", allocation_line(1, 100, "a") + allocation_line(1, 100, "a") +
                                   heap_release_line(1, "a") + allocation_line(2, 60, "b"),
       100},
      {"pool lines", allocation_line(16, 40, "a") + pool_release_line(16, 40, "a") + allocation_line(16, 80, "a"),
       80},
      {"long lines", allocation_line(5, 100, longName.c_str()) + heap_release_line(5, longName.c_str()) +
                         allocation_line(6, 70, "b") + "junk\n",
       100},
      {"64-bit sizes", allocation_line(1, 5000000000LL, "a") + allocation_line(2, 5000000000LL, "b"),
       10000000000LL},
  };
  for (const Case& c : cases) EXPECT_EQ(replay(c.trace), c.peak) << c.label;
}

// Runs in the test process itself, so it relies on no test setting up the allocator outside a
// child. Without setup there is no trace, and the peak is 0.
TEST(NamedAllocator, WorksOnTheHeapBeforeSetUp) {
  EXPECT_EQ(named_calloc(0, 8, "matrix->a"), nullptr);
  int32_t* ints = allocate_ints(3, "ints");
  ASSERT_NE(ints, nullptr);
  EXPECT_EQ(ints[0] | ints[1] | ints[2], 0);
  ints[2] = 7;
  ints = static_cast<int32_t*>(named_realloc(ints, 4000, "ints"));
  EXPECT_EQ(ints[2], 7);
  named_free(ints, "ints");
  double* values = allocate_doubles(5, "values");
  EXPECT_EQ(values[4], 0.0);
  named_free(values, "values");
  EXPECT_EQ(named_realloc(nullptr, 0, "none"), nullptr);
  named_free(nullptr, "none");
  EXPECT_EQ(used_region_peak(), 0);
}

// Runs the body in a child process (the allocator is set up once per process) with
// the run directory, "stderr" and "check" in a temporary run directory; the child
// exits 0 when the body returns, and a stop really ends it.
struct ChildRun {
  vxtest::RunDirectory dir;
  // Called inside the child, so the changed globals don't reach the parent. The directory belongs
  // to the parent's object, which lets the parent read the files once the child has ended.
  void Start() const {
    set_stop_handler(nullptr);
    run_directory = dir.Dir() + "/";
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
};

// A failed expectation inside the child would not fail the parent's test, so bodies signal trouble
// with another exit code. Commas in a body must stand within parentheses, because the preprocessor
// splits arguments at the others.
#define EXPECT_CHILD(run, body) \
  EXPECT_EXIT(((run).Start(), (body)(), std::exit(0)), ::testing::ExitedWithCode(0), "")

TEST(NamedAllocator, HeapModeTraceLines) {
  ChildRun run;
  EXPECT_CHILD(run, [] {
    set_up_allocator(0);
    if (named_calloc(0, 8, "matrix->a") != nullptr) std::exit(2);
    void* p = named_calloc(3, 4, "VX_DenseVector::v");
    void* q = named_calloc(2, 8, "v");
    q = named_realloc(q, 40, "v");
    named_free(p, "VX_DenseVector::v");
    named_free(q, "v");
    close_allocation_trace();
  });
  const auto lines = lines_of(run.dir.Read("alloc_out"));
  // The request for zero elements leaves no line, and the reallocation leaves two, a release and
  // an allocation.
  ASSERT_EQ(lines.size(), 6u);
  const long long p = traced_address(lines[0]);
  const long long q = traced_address(lines[1]);
  const long long q2 = traced_address(lines[3]);
  EXPECT_EQ(lines[0], allocation_line(p, 12, "VX_DenseVector::v"));
  EXPECT_EQ(lines[1], allocation_line(q, 16, "v"));
  EXPECT_EQ(lines[2], heap_release_line(q, "v"));
  EXPECT_EQ(lines[3], allocation_line(q2, 40, "v"));
  EXPECT_EQ(lines[4], heap_release_line(p, "VX_DenseVector::v"));
  EXPECT_EQ(lines[5], heap_release_line(q2, "v"));
  // Spells the layout out without the line builder: the address column is the same 20 characters
  // as in the allocation line, and the size column is blank.
  EXPECT_EQ(lines[4], "F " + lines[0].substr(2, 20) + std::string(22, ' ') + "VX_DenseVector::v\n");
  EXPECT_NE(p, 0);
}

TEST(NamedAllocator, OwnedArraysReleaseEachBlockOnceUnderItsName) {
  ChildRun run;
  EXPECT_CHILD(run, [] {
    set_up_allocator(0);
    {
      VX_OwnedArray<double> none(0, "none");
      VX_OwnedArray<double> a(3, "owned");
      if (a.size() != 3 || a[0] != 0.0 || a[2] != 0.0) std::exit(2);
      VX_OwnedArray<double> b(1, "other");
      // The assignment releases b's own block, "other", before it takes over a's. After the next
      // move only c holds the block, so "owned" is released once, at the end of the scope.
      b = std::move(a);
      VX_OwnedArray<double> c(std::move(b));
      if (a.get() || b.get() || c.size() != 3) std::exit(3);
    }
    close_allocation_trace();
  });
  const auto lines = lines_of(run.dir.Read("alloc_out"));
  ASSERT_EQ(lines.size(), 4u);
  const long long owned = traced_address(lines[0]);
  const long long other = traced_address(lines[1]);
  EXPECT_EQ(lines[0], allocation_line(owned, 24, "owned"));
  EXPECT_EQ(lines[1], allocation_line(other, 8, "other"));
  EXPECT_EQ(lines[2], heap_release_line(other, "other"));
  EXPECT_EQ(lines[3], heap_release_line(owned, "owned"));
}

// A block the trace shows under another name when it is released keeps both names
// through a move, and a new allocation releases the old block first.
TEST(NamedAllocator, OwnedArraysReleasedUnderAnotherNameKeepBothNames) {
  ChildRun run;
  EXPECT_CHILD(run, [] {
    set_up_allocator(0);
    {
      // The constructor allocates nothing, so the trace begins with the first Allocate: 2 doubles,
      // 16 bytes.
      VX_OwnedArray<double> a("taken", VX_ReleasedAs{"released"});
      a.Allocate(2);
      a.Allocate(1);
      VX_OwnedArray<double> b(std::move(a));
    }
    close_allocation_trace();
  });
  const auto lines = lines_of(run.dir.Read("alloc_out"));
  ASSERT_EQ(lines.size(), 4u);
  const long long first = traced_address(lines[0]);
  const long long second = traced_address(lines[2]);
  EXPECT_EQ(lines[0], allocation_line(first, 16, "taken"));
  EXPECT_EQ(lines[1], heap_release_line(first, "released"));
  EXPECT_EQ(lines[2], allocation_line(second, 8, "taken"));
  EXPECT_EQ(lines[3], heap_release_line(second, "released"));
}

TEST(NamedAllocator, PoolModeTraceAndRepeatedRelease) {
  ChildRun run;
  EXPECT_CHILD(run, [] {
    set_up_allocator(1);
    void* p = named_calloc(1, 5, "a");
    // The block is the only one in the pool, so once released it merges with the free rest and
    // first fit gives the same address again.
    void* q = named_realloc(p, 40, "a");
    if (q != p) std::exit(2);
    named_free(q, "a");
    // The repeated release is reported in "check" but adds no trace line and doesn't stop the run,
    // so the child still exits with 0.
    named_free(q, "a");
    close_allocation_trace();
  });
  const auto lines = lines_of(run.dir.Read("alloc_out"));
  ASSERT_EQ(lines.size(), 4u);
  const long long p = traced_address(lines[0]);
  EXPECT_EQ(lines[0], allocation_line(p, 5, "a"));
  EXPECT_EQ(lines[1], pool_release_line(p, 8, "a"));
  EXPECT_EQ(lines[2], allocation_line(p, 40, "a"));
  EXPECT_EQ(lines[3], pool_release_line(p, 40, "a"));
  EXPECT_EQ(run.dir.Read("check"), "Freed private memory not allocated :a\n");
  EXPECT_EQ(run.dir.Read("stderr"), "");
}

// Live bytes go 100, 150, 50, 80, which makes the first peak 150; the 500 more give 580. The pool
// traces a's release as 104 bytes, and subtracting that would give 576, so the replay must take
// off the size recorded at the allocation.
TEST(NamedAllocator, UsedRegionIsThePeakOfTheRunTrace) {
  for (int pool : {0, 1}) {
    ChildRun run;
    EXPECT_EXIT((run.Start(), set_up_allocator(pool), [] {
                  void* a = named_calloc(1, 100, "a");
                  void* b = named_calloc(5, 10, "b");
                  named_free(a, "a");
                  void* c = named_calloc(3, 10, "c");
                  const long long first = used_region_peak();
                  void* d = named_calloc(1, 500, "d");  // the trace goes on after a replay
                  const long long second = used_region_peak();
                  std::fprintf(stderr, "peaks %lld %lld\n", first, second);
                  named_free(d, "d");
                  named_free(c, "c");
                  named_free(b, "b");
                  std::exit(first == 150 && second == 580 ? 0 : 2);
                }()),
                ::testing::ExitedWithCode(0), "")
        << "pool " << pool;
  }
}

TEST(NamedAllocator, FailedRequestsStopTheJobSayingThatMemoryRanOut) {
  struct Case {
    const char* label;
    int pool;
    std::function<void()> request;
    const char* message;
  };
  const std::string pool = "**** Memory ran out while starting the run (a block of the memory pool "
                           "that -a sets, ";
  const std::string heap = "**** Memory ran out while starting the run (a block, ";
  // The message gives the product of count and size. If it overflows, the largest signed 64-bit
  // number stands in its place: SIZE_MAX / 4 doubles and SIZE_MAX / 2 times 4 bytes both print
  // 9223372036854775807. A size of 2^62 doesn't overflow and is printed as it is.
  const Case cases[] = {
      {"pool exhausted", 1, [] { named_calloc(2, 1000000, "VX_SparseMatrix<T>::A"); },
       "2000000"},
      {"pool realloc", 1, [] { named_realloc(nullptr, 2000000, "matrix->a"); }, "2000000"},
      {"count x size overflows", 0, [] { named_calloc(SIZE_MAX / 2, 4, "work"); },
       "9223372036854775807"},
      {"typed overflow in the pool", 1, [] { allocate_doubles(SIZE_MAX / 4, "x"); },
       "9223372036854775807"},
      {"heap realloc too large", 0, [] { named_realloc(nullptr, size_t{1} << 62, "v"); },
       "4611686018427387904"},
  };
  for (const Case& c : cases) {
    ChildRun run;
    // The final exit with 0 is reached only if the request returns, which then fails the expected
    // code 1.
    EXPECT_EXIT((run.Start(), set_up_allocator(c.pool), c.request(), std::exit(0)),
                ::testing::ExitedWithCode(1), "")
        << c.label;
    EXPECT_EQ(run.dir.Read("stderr"),
              (c.pool ? pool : heap) + c.message + " bytes). Job stops. ****\n")
        << c.label;
  }
}

TEST(NamedAllocator, UnopenableTraceStopsTheJob) {
  ChildRun run;
  // The directory is changed after Start, which has already opened "stderr" in the existing one,
  // so the message can still be read there.
  EXPECT_EXIT((run.Start(), run_directory = run.dir.Root() + "/missing/", set_up_allocator(0), std::exit(0)),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(run.dir.Read("stderr"),
            "****  file alloc_out cannot be opened: No such file or directory **** \n");
}

TEST(NamedAllocator, PoolTheMachineCannotGiveStopsTheJob) {
  ChildRun run;
  const std::string out = run.dir.File("stdout");
  // This message goes to standard output rather than to the error stream, so the child redirects
  // stdout to a file for the parent.
  EXPECT_EXIT((run.Start(), std::freopen(out.c_str(), "w", stdout), set_up_allocator(100000000), std::exit(0)),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(vxtest::read_file(out), "!!!!! Memory 100000000 Mbyte cannot be allocated!!!!!!!!!\n");
  // The pool is obtained before the trace is opened, so a failure here leaves no alloc_out behind.
  EXPECT_FALSE(run.dir.Exists("alloc_out"));
}

}  // namespace
