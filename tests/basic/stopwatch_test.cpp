/*
 * Checks the processor-time watches singly and as the standard set: their names and numbering, the
 * intervals they add up and the text they print. A standard watch has two numbers, the position at
 * which it is registered and the role by which it is looked up and printed; expected_watches ties
 * the two together for the tests of the whole set. printed captures a report through a file,
 * because the watches write to a FILE. The last test creates the global stop_watches and has to
 * clear it again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_StopWatch.h"
#include "support/TestSupport.h"

namespace {

// Registration position, role, exact name bytes (code page 932 for the Japanese
// names, written here as octal escapes) and their length.
struct ExpectedWatch {
  int position;
  // Index into stop_watch_roles, whose entry is the position; also the number printed before the
  // name.
  int role;
  const char* name;
  // Counted in bytes, as strlen does, so a two-byte character adds 2 and trailing blanks are
  // included.
  size_t length;
};

// Positions 0 to 31 share out the roles 0 to 31 in another order, for example role 0 at position
// 17; from 32 on role and position are equal. A watch added to the standard set needs a row here,
// or the extra element has a null name.
const ExpectedWatch expected_watches[VX_StopWatches::standard_count] = {
      {0, 20, "\215s\227\361\203x\203N\203g\203\213\220\317\221S\225\224       ", 25},
      {1, 18, "\215s\227\361\203x\203N\203g\203\213\220\317           ", 25},
      {2, 19, "\215s\227\361\203x\203N\203g\203\213\220\317MPI\223]\221\227\216\236\212\324", 25},
      {3, 25, "\221O\220i\214\343\221\336\221\343\223\374\221S\225\224         ", 25},
      {4, 21, "\221O\220i\214\343\221\336\221\343\223\374             ", 25},
      {5, 22, "---                      ", 25},
      {6, 23, "---                      ", 25},
      {7, 24, "---                      ", 25},
      {8, 15, "\203X\203P\201[\203\212\203\223\203O             ", 25},
      {9, 17, "\221O\217\210\227\235                   ", 25},
      {10, 26, "CG\226@                     ", 25},
      {11, 28, "Total_Solver             ", 25},
      {12, 12, "*Matrix_Profile          ", 25},
      {13, 13, "*Matrix_Assembly         ", 25},
      {14, 11, "\203|\203e\203\223\203V\203\203\203\213\202\314\220\335\222\350\221S\221\314   ", 25},
      {15, 10, "\203|\203e\203\223\203V\203\203\203\213\202\314\220\335\222\350       ", 25},
      {16, 14, "MakeSystemMatrices\221S\225\224   ", 25},
      {17, 0, "Mesh_Generation          ", 25},
      {18, 1, "*Mesh_Genarate_1         ", 25},
      {19, 2, " *Mesh_Genarate_2         ", 26},
      {20, 3, "*Mesh_Define_1           ", 25},
      {21, 4, "*Faces_1                 ", 25},
      {22, 5, "*Faces_2                 ", 25},
      {23, 6, "*Mesh_Define_2           ", 25},
      {24, 9, "Total_Preprocessing      ", 25},
      {25, 29, "Total_Step_Initial       ", 25},
      {26, 30, "Total_Step               ", 25},
      {27, 31, "Total_Step_Final         ", 25},
      {28, 7, "R/W_Mesh_Data            ", 25},
      {29, 8, "Output_Geom              ", 25},
      {30, 27, "*Nonlin._Mat._Assembly   ", 25},
      {31, 16, "*Decomposition_1         ", 25},
      {32, 32, "VX_CG_Solver<T>_\215s\227\361\203x\203N\203g\203\213\220\317", 30},
      {33, 33, "VX_CG_Solver<T>_\224\275\225\234\203\213\201[\203v\223\340\223\340\220\317\214v\216Z", 36},
      {34, 34, "VX_CG_Solver<T>_AXPY", 20},
      {35, 35, "VX_CG_Solver<T>_Convergence", 27},
      {36, 36, "VX_CG_Solver<T>_\221O\220i\214\343\221\336\221\343\223\374", 28},
      {37, 37, "---                      ", 25},
      {38, 38, "SetMatrix                ", 25},
      {39, 39, "Element_Matrix           ", 25},
      {40, 40, "Element_Matrix_others    ", 25},
      {41, 41, "Jacobian_Cal.            ", 25},
      {42, 42, "Jacobian_Cal._others     ", 25},
      {43, 43, "BH_cal                   ", 25},
      {44, 44, "AXPY                     ", 25},
      {45, 45, "AXPYMPI\223]\221\227              ", 25},
      {46, 46, "\223\340\220\317                     ", 25},
      {47, 47, "\223\340\220\317MPI\223]\221\227              ", 25},
      {48, 48, "\221O\220i\214\343\221\336\221\343\223\374MPI\223]\221\227      ", 25},
      {49, 49, "\221O\220i\214\343\221\336\221\343\223\374etc          ", 25},
      {50, 50, "Put,Add                  ", 25},
      {51, 51, "Sendrecv                 ", 25},
      {52, 52, "VX_CG_Solver<T>_AXPY(\213\267\213`)", 26},
      {53, 53, "TimeStep:Write           ", 25},
      {54, 54, "SetMatrixProfile(connections) ", 30},
      {55, 55, "prof->SetIndex(&connections) ", 29},
      {56, 56, "TimeStep:SetMatrix ", 19},
      {57, 57, "TimeStep:SetRHS_Vector ", 23},
      {58, 58, "VX_Mesh::GetEdges()", 19},
      {59, 59, "VX_MeshRefiner(mesh).Refine()", 29},
      {60, 60, "VX_A_SourceMeshSetPotentials::AssembleLoadVector", 48},
};

// Burns CPU time until the processor clock has advanced by the given seconds.
void burn_cpu(double seconds) {
  const double until = cpu_seconds() + seconds;
  // volatile keeps the compiler from dropping the additions, whose result nobody reads.
  volatile double sink = 0.0;
  while (cpu_seconds() < until) sink = sink + 1.0;
}

std::string printed(const VX_StopWatches& watches) {
  vxtest::RunDirectory dir;
  const std::string path = dir.File("output");
  FILE* output = std::fopen(path.c_str(), "w");
  watches.PrintTimePerformances(output);
  // Closing flushes the buffered text; reading the file back before this could return a truncated
  // report.
  std::fclose(output);
  return vxtest::read_file(path);
}

TEST(StopWatches, StandardWatchesHaveTheirExactNamesAndRoles) {
  VX_StopWatches watches;
  watches.RegisterStandardWatches();
  // Fatal on a mismatch, since the loop below indexes positions up to 60.
  ASSERT_EQ(watches.Count(), 61);
  for (const ExpectedWatch& e : expected_watches) {
    const char* name = watches[e.position].name;
    EXPECT_EQ(std::strlen(name), e.length) << e.position;
    EXPECT_EQ(std::string(name), std::string(e.name)) << e.position;
    EXPECT_EQ(watches.stop_watch_roles[e.role], e.position) << e.role;
    EXPECT_EQ(watches[e.position].count, 0);
  }
  // Roles beyond the standard ones have no watch and hold -1, which is not a valid position.
  for (int role = 61; role < VX_StopWatches::role_count; ++role) {
    EXPECT_EQ(watches.stop_watch_roles[role], -1) << role;
  }
}

TEST(StopWatches, TimePerformancesListsTheWatchesInRoleOrder) {
  VX_StopWatches watches;
  watches.RegisterStandardWatches();
  // Position 17 has role 0, so these values must appear on the first line of the report although
  // 17 watches were registered earlier.
  watches[17].total = 1.5;
  watches[17].count = 3;
  const std::string text = printed(watches);

  std::string expected = "\n********** Time performances *************\n";
  // Builds the report by ascending role, searching the table for each one because its rows are in
  // position order.
  for (int role = 0; role < 61; ++role) {
    const ExpectedWatch* e = nullptr;
    for (const ExpectedWatch& w : expected_watches) {
      if (w.role == role) e = &w;
    }
    ASSERT_NE(e, nullptr) << role;
    char line[256];
    std::snprintf(line, sizeof line, "**********  %d  %s : %d :       %15.5e       (sec)\n", role,
                  e->name, role == 0 ? 3 : 0, role == 0 ? 1.5 : 0.0);
    expected += line;
  }
  EXPECT_EQ(text, expected);
  // Spelled out by hand, so the layout is also checked without the format string used above. 1.5
  // prints as 11 characters, padded to 15.
  EXPECT_NE(text.find("**********  0  Mesh_Generation           : 3 :           1.50000e+00       (sec)\n"),
            std::string::npos);
}

TEST(StopWatch, CountsCompletedIntervalsFromTheLastStart) {
  StopWatch unnamed;
  EXPECT_STREQ(unnamed.name, "undefined");
  EXPECT_EQ(unnamed.start, 0.0);

  StopWatch neverStarted("x");
  // Without a Start the interval begins at 0, so Stop returns the whole clock reading, which
  // cannot be below the earlier reading in created.
  const double sinceZero = neverStarted.Stop();
  EXPECT_GE(sinceZero, neverStarted.created) << "an unstarted watch counts from clock time 0";
  EXPECT_EQ(neverStarted.count, 1);

  StopWatch watch("activity");
  watch.Start();
  burn_cpu(0.05);
  // Replaces the first start, so the 0.05 seconds just burned belong to no interval; if they were
  // kept, total would reach at least 0.05.
  watch.Start();
  const double total = watch.Stop();
  EXPECT_EQ(watch.count, 1);
  EXPECT_LT(total, 0.05) << "the first start is forgotten";

  watch.Start();
  burn_cpu(0.02);
  // Stop returns the accumulated total, not the last interval. Only a lower bound is tested,
  // because the loop can overrun its 0.02 seconds.
  EXPECT_GE(watch.Stop(), total + 0.02);
  EXPECT_EQ(watch.count, 2);
}

TEST(StopWatch, PrintsWithOrWithoutAnIndex) {
  StopWatch watch("own");
  watch.total = 0.25;
  watch.count = 2;
  vxtest::RunDirectory dir;
  const std::string path = dir.File("output");
  FILE* output = std::fopen(path.c_str(), "w");
  // A null name with index -1 prints the watch's own name without a number; the next call replaces
  // the name and puts 4 before it. The spacing around the count differs between the two forms.
  watch.Print(output, nullptr, -1);
  watch.Print(output, "other", 4);
  std::fclose(output);
  EXPECT_EQ(vxtest::read_file(path),
            "**********  own:2:           2.50000e-01       (sec)\n"
            "**********  4  other : 2 :           2.50000e-01       (sec)\n");
}

TEST(StopWatches, WatchesAreReachedByPositionOnlyWhileTheyExist) {
  // Fatal if a set already exists, because the assignment below would lose it.
  ASSERT_EQ(stop_watches, nullptr);
  EXPECT_EQ(stop_watch_at(0), nullptr);
  stop_watches = new VX_StopWatches();
  stop_watches->RegisterStandardWatches();
  // Comparing addresses shows that the lookup returns the watch in the set itself, so changes made
  // through the pointer reach the report.
  EXPECT_EQ(stop_watch_at(12), &(*stop_watches)[12]);
  // Valid positions are 0 to 60, so 61 and -1 are the nearest ones outside on either side.
  EXPECT_EQ(stop_watch_at(61), nullptr);
  EXPECT_EQ(stop_watch_at(-1), nullptr);
  delete stop_watches;
  // Lookups test this pointer, so leaving it set would send a later stop_watch_at into the deleted
  // set and fail the first assertion here on a repeated run.
  stop_watches = nullptr;
}

}  // namespace
