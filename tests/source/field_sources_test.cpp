/*
 * Exercises the VX_FieldSources container: reading the SOURCE block, numbering and looking up
 * sources, amplitudes over time, and load vectors written to a binary file and read back. Block
 * tests feed card text through Open and compare the echoed check output, while the others build
 * containers by hand from TestSource, which needs no mesh. Order matters in both groups: time
 * functions are bound before SetTime, load vectors are made before they are written, and Open or
 * OpenErrorLog comes before the call whose output is compared. The time functions live in the
 * global time_evolutions, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TimeEvolutionsReset.h"
#include "basic/VX_Error.h"
#include "element/VX_ElementRef.h"
#include "io/VX_File.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_SourceReaders.h"
#include "source/core/VX_TimeEvolutions.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

const char* const table_head =
    "***  Sources   *********************************************************\n"
    "       ID No.      Amplitude(Current)    Voltage              Flux \n";

// A source kind of the tests: its load vector is a sparse vector of the given values
// (no mesh needed) and it reports the given resistance. Kinds without their own
// assembly fail the base's check when asked.
class TestSource : public VX_FieldSource {
 public:
  TestSource(int id, int code, std::vector<double> load = {}, double r = 0.0)
      : VX_FieldSource(code), values(std::move(load)), r(r) {
    // ID belongs to the base class, so it cannot stand in the initializer list and is set here.
    ID = id;
  }
  void AssembleLoadVector(VX_MeshPotentials*, double& resistance) override {
    if (typeCode != magnet_source) VX_FieldSource::AssembleLoadVector(nullptr, resistance);
    ++assembled;
    // Only nonzero values become entries, each with its position: {0, 1.5, 0, -2} gives count 2
    // with indices 1 and 3. An empty load still gives a vector, with count 0, rather than a null
    // pointer.
    sparseLoadVector.reset(create_sparse_vector(static_cast<int>(values.size()), values.data()));
    // Reported unscaled; the container applies the region factor, which is why 3.0 turns into 6.0
    // in the load-vector test.
    resistance = r;
  }
  std::vector<double> values;
  double r;
  int assembled = 0;
};

// Adds to the card-file fixture a container that outlives the call that read it, and helpers that
// send load vectors through the file load_vector in the test's directory.
class FieldSourcesTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    // time_evolutions is global, so a function read by one test would otherwise still be found by
    // the TIME_ID of a later one.
    vxtest::reset_time_evolutions();
    CardFileTest::TearDown();
  }
  // Each call replaces the previous container, so a reference returned earlier dangles after the
  // next call.
  VX_FieldSources& ReadBlock(const std::string& cards) {
    sources = std::make_unique<VX_FieldSources>();
    sources->Read(Open(cards), SourceAnalysis{});
    return *sources;
  }
  static std::string Table(const VX_FieldSources& s) {
    return vxtest::printed([&](FILE* stream) { s.Print(stream); });
  }
  // The container takes ownership; the returned pointer is only for setting fields afterwards. The
  // downcast holds because the object added is the TestSource made here.
  static TestSource* Make(VX_FieldSources& s, int id, int code, std::vector<double> load = {},
                          double r = 0.0) {
    return static_cast<TestSource*>(
        s.Add(std::make_unique<TestSource>(id, code, std::move(load), r)));
  }
  // Writes the container's file and returns its bytes.
  std::string Write(const VX_FieldSources& s, int unknowns) {
    VX_BinaryFile file("load_vector");
    file.Open("w");
    s.WriteLoadVectors(&file, unknowns, SourceAnalysis{});
    // Closed before the bytes are fetched, so that what is compared is the complete file and not
    // one with output still buffered.
    file.Close();
    return dir.Read("load_vector");
  }
  // Needs a load_vector file left by an earlier Write in the same test, and a container already
  // holding the sources to fill.
  void ReadBack(VX_FieldSources& s) {
    VX_BinaryFile file("load_vector");
    file.Open("r");
    s.ReadLoadVectors(&file, SourceAnalysis{});
    file.Close();
  }

  std::unique_ptr<VX_FieldSources> sources;
};

TEST_F(FieldSourcesTest, AnEmptyBlockEchoesTheLinesBeforeItAndPrintsTheTableHead) {
  VX_FieldSources& s = ReadBlock("a title line\nsource\nend\n");
  EXPECT_EQ(s.Count(), 0);
  // All three cards count, including the title line passed over while looking for the block. The
  // lower-case keywords show that case is ignored.
  EXPECT_EQ(input->cardCount, 3);
  EXPECT_EQ(Check(), "*SOURCE *\na title line\n*SOURCE *\nsource\n*END of SOURCE *\nend\n");
  EXPECT_EQ(Table(s), std::string(table_head) + "\n\n");
}

TEST_F(FieldSourcesTest, AWordThatIsNoKeywordIsACardErrorWithItsNumber) {
  // MAGNETS begins with the valid keyword MAGNET, so this also shows that the whole word is
  // compared and not a prefix.
  EXPECT_STOP(ReadBlock("SOURCE\nMAGNETS 1 0 1 0\nEND\n"), 1, "");
  EXPECT_NE(
      Check().find("Error in card No.2 in file input\n Line 2 of file input, card \"* source "
                   "card or END of SOURCE *\": MAGNETS 1 0 1 0\n no source kind is named "
                   "MAGNETS: a line of the SOURCE block begins with a source keyword (COIL, "
                   "WGMODE, ELMCUR, SDEFCOIL, PHICOIL, MAGNET, SUFCUR, EPOTSUF, CIRCUIT, "
                   "NETWORK, ignoring case) or with END, which ends the block\n Job stops.\n"),
      std::string::npos);
}

// A misspelt SOURCE keyword leaves the search for the block running to the end of the
// input: the stop names the card where the block was looked for, its line and first word,
// and the keyword expected there.
TEST_F(FieldSourcesTest, AMisspeltSourceKeywordIsNamedWithItsCardNumber) {
  const std::string named =
      "input is insufficient.\n no SOURCE card in file input: card No.1, where the SOURCE "
      "block was looked for, begins with SOURSE\n Line 1 of file input, card \"*SOURCE *\": "
      "SOURSE 1 0 1 0\n the keyword expected there is SOURCE, and no later line holds it\n";
  EXPECT_STOP(ReadBlock("SOURSE 1 0 1 0\nMAGNET 1 0 1 0\nEND\n* a comment at the end\n"), 1,
              "^input is insufficient.\n no SOURCE card in file input: card No.1, .*\n Line 1 of "
              "file input, card \"\\*SOURCE \\*\": SOURSE 1 0 1 0\n the keyword expected "
              "there is SOURCE, and no later line holds it\n$");
  // Only the tail is compared, as the echo of the cards comes before it. If the output were
  // shorter than the expected text, the unsigned subtraction would wrap and substr would throw
  // instead of reporting a mismatch.
  EXPECT_EQ(Check().substr(Check().size() - named.size()), named);
}

// Every kind of the SOURCE block is reached through the registry by its keyword in any
// case; other words, the block's own words among them, name no kind.
TEST(SourceReaders, EveryKindIsFoundByItsKeywordInAnyCase) {
  const VX_SourceReaders& readers = source_readers();
  for (const std::string keyword : {"COIL", "WGMODE", "ELMCUR", "SDEFCOIL", "PHICOIL", "MAGNET",
                                    "SUFCUR", "EPOTSUF", "CIRCUIT", "NETWORK"}) {
    std::string lower = keyword;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // For COIL the three spellings are COIL, coil and cOIL.
    for (const std::string& word : {keyword, lower, lower.substr(0, 1) + keyword.substr(1)}) {
      const SourceCardReader* reader = readers.FindCard(word.c_str());
      ASSERT_NE(reader, nullptr) << word;
      EXPECT_EQ(reader->keyword, keyword);
      EXPECT_NE(reader->read, nullptr) << word;
    }
  }
  // One letter too many and one too few are both refused, so neither prefixes nor abbreviations
  // match.
  for (const char* word : {"MAGNETS", "COI", "SOURCE", "END", ""})
    EXPECT_EQ(readers.FindCard(word), nullptr) << word;
}

TEST_F(FieldSourcesTest, TheInputEndingInsideTheBlockStops) {
  EXPECT_STOP(ReadBlock("no block here\n"), 1, "");
  EXPECT_NE(Check().find("input is insufficient.\n"), std::string::npos);

  // Here the block is found but the input ends inside it, so the message names the last line read
  // and the card that was expected next.
  OpenErrorLog();
  EXPECT_STOP(ReadBlock("SOURCE\n"), 1, "input is insufficient");
  EXPECT_EQ(ErrorLog(),
            "input is insufficient.\n File input ends at line 1 before the card \"* source card or "
            "END of SOURCE *\".\n");
}

// The IDs are deliberately out of order: 7, 3, 5 get indices 0, 1, 2, and looking up series 5 must
// give the source at index 2.
TEST_F(FieldSourcesTest, IndicesFollowTheOrderOfAdding) {
  VX_FieldSources s;
  Make(s, 7, magnet_source);
  Make(s, 3, elmcur_source);
  Make(s, 5, magnet_source);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Source(i)->index, i);
  EXPECT_EQ(field_source_by_series(s, 5), s.Source(2));
  OpenErrorLog();
  EXPECT_STOP(field_source_by_series(s, 4), 1, "");
  EXPECT_EQ(ErrorLog(), "Field source data series_no 4 is not found.\n");
}

// Amplitudes follow the time functions, are 0 in a circuit and the nominal 1 without a
// function (with a warning when the card gave none); the table prints them per kind.
TEST_F(FieldSourcesTest, AmplitudesAndTheirTable) {
  // Defines one function, with ID 4, whose value at time 2.0 is 8.0. Sources 1 and 3 both refer to
  // it, but only source 1 takes the value, since source 3 is in a circuit.
  time_evolutions.Read(Open("1\n4 0\n2.0 3.0 0 0 0 0 0\n0 0\n"), TimeFunctionContext{});
  VX_FieldSources s;
  Make(s, 1, magnet_source)->TIME_ID = 4;
  Make(s, 2, magnet_source);
  TestSource* circuitMember = Make(s, 3, magnet_source);
  circuitMember->TIME_ID = 4;
  circuitMember->inCircuit = true;
  TestSource* elmcur = Make(s, 4, elmcur_source);
  elmcur->circuit = std::make_unique<circuit_parm>();
  elmcur->circuit->current = 5.0;
  elmcur->circuit->voltage = 6.0;
  elmcur->circuit->fluxLinkage = 7.0;
  elmcur->inCircuit = true;
  Make(s, 5, sufcur_source);
  // Outside a circuit an element current's line shows the current the run formed for it
  // (its amplitude times its section current), not the amplitude.
  TestSource* free = Make(s, 7, elmcur_source);
  free->circuit = std::make_unique<circuit_parm>();
  free->circuit->current = 250.0;
  Open("");
  s.BindTimeEvolutions();
  // Neither elmcur_source entry, 4 or 7, gets a warning, although no TIME_ID was set for them.
  EXPECT_EQ(Check(),
            "**** Warning: field source SERIES_NO 2 has no time function (TIME_ID 0): it keeps "
            "amplitude 1. ****\n"
            "**** Warning: field source SERIES_NO 5 has no time function (TIME_ID 0): it keeps "
            "amplitude 1. ****\n");
  s.SetTime(2.0);
  EXPECT_DOUBLE_EQ(s.Source(0)->amplitude, 8.0);
  EXPECT_DOUBLE_EQ(s.Source(1)->amplitude, 1.0);
  EXPECT_DOUBLE_EQ(s.Source(2)->amplitude, 0.0);
  EXPECT_DOUBLE_EQ(s.Source(1)->AcPhasor().amplitude, 1.0);
  EXPECT_DOUBLE_EQ(s.Source(1)->AcPhasor().phase, 0.0);
  // The columns depend on the kind: one value for a magnet, two for sufcur_source, three for
  // elmcur_source, whose row comes from its circuit data. Rows stand in the order of adding.
  EXPECT_EQ(Table(s), std::string(table_head) +
                          "           1         8.00000e+00\n"
                          "           2         1.00000e+00\n"
                          "           3         0.00000e+00\n"
                          "           4         5.00000e+00        6.00000e+00        7.00000e+00\n"
                          "           5         0.00000e+00        0.00000e+00\n"
                          "           7         2.50000e+02        0.00000e+00        0.00000e+00\n"
                          "\n\n");

  OpenErrorLog();
  // No function 9 was read, so binding stops rather than falling back to the nominal amplitude,
  // which is kept for TIME_ID 0.
  Make(s, 6, magnet_source)->TIME_ID = 9;
  EXPECT_STOP(s.BindTimeEvolutions(), 1, "");
}

// The load-vector pass scales by the region factor, skips the kinds without an
// assembly of their own, and its file reads back into a container of the same sources.
TEST_F(FieldSourcesTest, LoadVectorsMadeWrittenAndReadBack) {
  SourceAnalysis scaled;
  scaled.regionFactor = 2.0;
  VX_FieldSources made;
  Make(made, 11, magnet_source, {0.0, 1.5, 0.0, -2.0}, 3.0);
  Make(made, 12, sufcur_source);
  Make(made, 13, magnet_source, {}, 0.5);
  Open("");
  made.MakeLoadVectors(nullptr, nullptr, scaled);
  EXPECT_DOUBLE_EQ((*made.resistance)(0, 0), 6.0);
  EXPECT_DOUBLE_EQ((*made.resistance)(1, 1), 0.0);
  EXPECT_DOUBLE_EQ((*made.resistance)(2, 2), 1.0);
  // Three sources need 3 * 4 / 2 = 6 values, because the matrix is symmetric and stores one
  // triangle. That is why a value set at (2, 1) is later read at (1, 2).
  EXPECT_EQ(made.inductance->GetSize(), 6u);
  EXPECT_NE(Check().find("VX_FieldSources::MakeLoadVectors()\n"), std::string::npos);
  // The pass left this source without a vector, so one is set by hand to give the file a one-entry
  // record. The temporary array ends with this statement, so the value must be copied out of it.
  made.Source(1)->sparseLoadVector.reset(create_sparse_vector(1, std::vector<double>{4.0}.data()));
  (*made.inductance)(2, 1) = 0.25;

  const std::string bytes = Write(made, 99);
  // unknowns, 3 x (ID, flag), three sparse records (of 2, 1 and 0 entries), resistance
  // and inductance blocks.
  EXPECT_EQ(bytes.size(), 4u + 24 + (4 + 2 * 12) + (4 + 12) + 4 + (4 + 24) + (4 + 48));

  VX_FieldSources read;
  Make(read, 11, magnet_source);
  Make(read, 12, sufcur_source);
  Make(read, 13, magnet_source);
  ReadBack(read);
  const SPARSE_VECTOR* v = read.Source(0)->sparseLoadVector.get();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->count, 2);
  EXPECT_EQ(v->index[0], 1);
  EXPECT_EQ(v->index[1], 3);
  EXPECT_DOUBLE_EQ(v->values[1], -2.0);
  EXPECT_EQ(read.Source(2)->sparseLoadVector->count, 0);
  EXPECT_DOUBLE_EQ(read.Source(1)->sparseLoadVector->values[0], 4.0);
  EXPECT_DOUBLE_EQ((*read.resistance)(0, 0), 6.0);
  EXPECT_DOUBLE_EQ((*read.inductance)(1, 2), 0.25);
}

TEST_F(FieldSourcesTest, AFileOfOtherSourcesOrSizesIsRefused) {
  VX_FieldSources made;
  Make(made, 1, magnet_source, {1.0});
  Make(made, 2, magnet_source, {2.0});
  Open("");
  made.MakeLoadVectors(nullptr, nullptr, SourceAnalysis{});
  Write(made, 1);
  const std::string incorrect = "**** File load_vector is incorrect. Job is stopped.. *******\n";

  // The same IDs in another order are refused, so position counts as well as membership. The check
  // comes before anything is stored, hence the null vector below.
  VX_FieldSources swapped;
  Make(swapped, 2, magnet_source);
  Make(swapped, 1, magnet_source);
  OpenErrorLog();
  EXPECT_STOP(ReadBack(swapped), 1, "load_vector is incorrect");
  EXPECT_EQ(ErrorLog(), incorrect);
  EXPECT_EQ(swapped.Source(0)->sparseLoadVector, nullptr);

  // The same sources, one more place in the matrices than the file holds: nothing is
  // read into them.
  VX_FieldSources larger;
  Make(larger, 1, magnet_source);
  Make(larger, 2, magnet_source);
  larger.resistance = std::make_unique<VX_DenseDiagonalMatrix<double>>(3);
  // 9.0 marks the matrix; finding it unchanged after the stop shows that the sizes were compared
  // before values were read.
  for (int i = 0; i < 3; ++i) (*larger.resistance)(i, i) = 9.0;
  OpenErrorLog();
  EXPECT_STOP(ReadBack(larger), 1, "load_vector is incorrect");
  EXPECT_EQ(ErrorLog(), incorrect);
  EXPECT_DOUBLE_EQ((*larger.resistance)(0, 0), 9.0);

  // A file that ends before the inductance block.
  const std::string bytes = dir.Read("load_vector");
  // With two sources the inductance block holds a count and three doubles, so dropping 8 bytes
  // removes its last value and leaves the earlier records intact.
  dir.Write("load_vector", bytes.substr(0, bytes.size() - 8));
  VX_FieldSources same;
  Make(same, 1, magnet_source);
  Make(same, 2, magnet_source);
  OpenErrorLog();
  EXPECT_STOP(ReadBack(same), 1, "load_vector is incorrect");
  ErrorLog();
}

TEST_F(FieldSourcesTest, NoSourcesWriteEmptyMatrixBlocks) {
  VX_FieldSources none;
  Open("");
  none.MakeLoadVectors(nullptr, nullptr, SourceAnalysis{});
  const std::string bytes = Write(none, 5);
  // The number of unknowns, then a zero count for each of the two matrix blocks; there are no
  // source records in between.
  const int32_t expected[3] = {5, 0, 0};
  // Must be an ASSERT: with fewer bytes, the memcmp below would read past the end of the string.
  ASSERT_EQ(bytes.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
  VX_FieldSources empty;
  ReadBack(empty);
  EXPECT_EQ(empty.resistance->GetSize(), 0u);
}

TEST_F(FieldSourcesTest, CurrentDensityTakesTheFirstSourceScaledByItsAmplitude) {
  class Uniform : public VX_FieldSource {
   public:
    explicit Uniform(double jx) : VX_FieldSource(elmcur_source), jx(jx) {}
    bool CurrentDensity(const VX_SolidRef&, double, double, double, double* J,
                        double* loss) override {
      // Only the first component is written, so the zero expected in J[1] has to come from the
      // container clearing the array.
      J[0] = jx;
      *loss = 2.0;
      return true;
    }
    double jx;
  };
  VX_FieldSources s;
  Make(s, 1, magnet_source);
  s.Add(std::make_unique<Uniform>(3.0))->amplitude = 2.0;
  s.Add(std::make_unique<Uniform>(5.0))->amplitude = 1.0;
  // The nines are marks that show which outputs were overwritten.
  double J[3] = {9, 9, 9};
  double loss = 9;
  EXPECT_TRUE(s.CurrentDensity(VX_SolidRef(), 0, 0, 0, J, &loss));
  // The magnet supplies no density, so the first Uniform decides: 3.0 * 2.0 = 6.0. Adding the
  // second one would have given 11.0.
  EXPECT_DOUBLE_EQ(J[0], 6.0);
  EXPECT_DOUBLE_EQ(J[1], 0.0);
  // Loss grows with the square of the amplitude: 2.0 * 2.0 * 2.0 = 8.0.
  EXPECT_DOUBLE_EQ(loss, 8.0);
}

}  // namespace
