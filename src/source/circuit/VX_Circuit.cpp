/*
 * Couples power supplies to the field sources they feed. Reading the card fills the series list,
 * the external matrices and the connection; MakeLoadVectors then adds the sources' own lumped
 * terms, reduces them to supply matrices and builds a load vector per supply, which the solves
 * rely on. Currents of voltage-driven supplies are extra unknowns, whose matrix rows and right
 * sides are added here, the lumped terms on domain 0 alone. SetCurrents turns a solution back into
 * currents and voltages, using the loop rates that TakeStoredStep keeps where it has them.
 */
#include "source/circuit/VX_Circuit.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/dense/VX_DenseSolvers.h"
#include "source/circuit/VX_CircuitPotentials.h"
#include "source/core/VX_FieldSource.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"

// Holds a coefficient for each pair of series and supply, as read from the card when IN_CON is 0.
class VX_Circuit::FullConnectionMatrix : public VX_Circuit::ConnectionMatrix {
 public:
  FullConnectionMatrix(int rows, int columns) : ConnectionMatrix(1), c(rows, columns) {}
  double Get(int i, int j) const override { return c.Value(i, j); }
  void Set(int i, int j, double value) override { *c.Address(i, j) = value; }

 private:
  VX_DenseMatrix<double> c;
};

// Stores nothing: series i belongs to supply i with factor 1. Set therefore accepts just the value
// that is already implied, and ReadDefinition makes sure beforehand that there are as many series
// as supplies.
class VX_Circuit::UnitConnectionMatrix : public VX_Circuit::ConnectionMatrix {
 public:
  UnitConnectionMatrix() : ConnectionMatrix(0) {}
  double Get(int i, int j) const override { return i == j ? 1.0 : 0.0; }
  void Set(int i, int j, double value) override { VX_CHECK(i == j && value == 1.0); }
};

namespace {

const char* const circuit_line_title =
    "* NO_SERIES * NO_POWER_SUPPLIES *  REGION_FACTOR *  IN_IND *  IN_RES * IN_CON *\n";
const char* const circuit_line_format = "%d %d %lf %d %d %d";

void echo(const char* text) {
  if (check_stream) std::fputs(text, check_stream);
}

// The next data line of the card family into CARD_INPUT.line, counted, with the scan
// targets cleared and nothing echoed yet: the reader echoes the title that the line's
// first word selects.
void read_raw_line(VX_TextFile* input) {
  // The targets are cleared because a short line leaves the later fields of a scan untouched, and
  // values of the line before would otherwise show through.
  for (int& v : CARD_INPUT.ival) v = 0;
  for (int i = 0; i < 7; ++i) CARD_INPUT.dval[i] = 0.0;
  CARD_INPUT.title = nullptr;
  CARD_INPUT.format = nullptr;
  if (!read_card_line(CARD_INPUT.line, card_line_length, input->Stream(), input)) {
    input_insufficient(input, "* CIRCUIT card *");
  }
  // Token reading starts over on the new line; without this a list reader would go on from the
  // position reached in the line before.
  token_cursor = 0;
  ++input->cardCount;
}

// A new line whose values are read as a list (continuing onto further lines).
void start_list_line(VX_TextFile* input) {
  read_card(input, nullptr);
  start_value_list();
}

// The own domain's block vector of v, or null on a process without a domain.
template <class T>
VX_BlockVector<T>* own_block_vector(VX_Vector<T>& v) {
  return process_rank >= 0 ? v.GetDomainVector(process_rank) : nullptr;
}
template <class T>
const VX_BlockVector<T>* own_block_vector(const VX_Vector<T>& v) {
  return process_rank >= 0 ? v.GetDomainVector(process_rank) : nullptr;
}

// The circuit block (the unknowns' entries) of an own block vector.
template <class T>
VX_Vector<T>& circuit_block(VX_BlockVector<T>* own, const VX_CircuitMeshPotentials& unknowns) {
  // The caller must be on a process that has a domain and circuit unknowns. On other processes own
  // is null, so the methods below test Unknowns() or the rank before they come here.
  VX_CHECK(own && unknowns.blockNumber >= 0 && unknowns.blockNumber < own->NumBlocks());
  VX_Vector<T>* block = own->GetBlock(unknowns.blockNumber);
  VX_CHECK(block);
  return *block;
}
template <class T>
const VX_Vector<T>& circuit_block(const VX_BlockVector<T>* own,
                                  const VX_CircuitMeshPotentials& unknowns) {
  // The cast just lets the const form share the checks above; the block is handed out as const
  // again.
  return circuit_block(const_cast<VX_BlockVector<T>*>(own), unknowns);
}

// sum over the blocks of a of a . b, the blocks of b beyond a's (the circuit unknowns)
// left out. Local.
double partial_dot(const VX_BlockVector<double>& a, const VX_BlockVector<double>& b) {
  double sum = 0.0;
  for (int k = 0; k < a.NumBlocks() && k < b.NumBlocks(); ++k) {
    const VX_Vector<double>* x = a.GetBlock(k);
    const VX_Vector<double>* y = b.GetBlock(k);
    // A block missing on either side counts as zero.
    if (x && y) sum += x->Dot(*y);
  }
  return sum;
}

// The global product of a source's whole load at unit amplitude with an accumulated
// vector (VX_FieldSource::LoadDot). Collective.
double source_load_dot(const VX_FieldSource& source, const VX_DomainVectors<double>& v,
                       VX_MeshPotentials* own) {
  return source.LoadDot(v, own);
}

// factor x b in a block row of the matrix; a complex matrix takes a complex copy of b.
void add_to_block_row(VX_BlockSymmetricMatrix<double>& m, int blockRow, int row,
                      const VX_BlockVector<double>& b, double factor) {
  m.AddToBlockRow(blockRow, row, b, factor);
}
void add_to_block_row(VX_BlockSymmetricMatrix<std::complex<double>>& m, int blockRow, int row,
                      const VX_BlockVector<double>& b, const std::complex<double>& factor) {
  // The complex copy needs the block layout of b, which is reached through its profile; the
  // const_cast serves that lookup alone. The factor goes into the copy, so the row is then added
  // with 1.
  auto* profile =
      dynamic_cast<VX_BlockVectorProfile*>(const_cast<VX_BlockVector<double>&>(b).GetProfile());
  VX_CHECK(profile);
  VX_BlockVector<std::complex<double>> copy(profile);
  b.AddScaledTo(copy, factor);
  m.AddToBlockRow(blockRow, row, copy, 1.0);
}

// The rows and columns of R_ps over the voltage-driven supplies, for messages.
std::string supply_ids(const std::vector<std::unique_ptr<VX_PowerSupply>>& supplies,
                       const std::vector<int>& which) {
  std::string ids;
  for (int k : which) {
    if (!ids.empty()) ids += ", ";
    ids += "#" + std::to_string(supplies[static_cast<size_t>(k)]->PS_ID);
  }
  return ids;
}

// The block of a supply matrix over the given supplies (row-major).
std::vector<double> supply_block(const VX_DenseSymmetricMatrix<double>& matrix,
                                 const std::vector<int>& indices) {
  // The result is numbered by position in indices and not by supply: with indices {0, 2}, entry
  // g[1] is the matrix value of supplies 0 and 2.
  const size_t n = indices.size();
  std::vector<double> g(n * n, 0.0);
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = 0; b < n; ++b) g[a * n + b] = matrix.Value(indices[a], indices[b]);
  }
  return g;
}

// Inverts the n x n matrix g (row-major) in place with full pivoting: false for a zero
// matrix, a zero pivot or an inverse so large against g (1-norms, 1e13) that what it
// gives is rounding noise.
bool invert_determined(std::vector<double>& g, int n) {
  const size_t count = static_cast<size_t>(n);
  double norm = 0.0;
  for (size_t a = 0; a < count; ++a) {
    double row = 0.0;
    for (size_t b = 0; b < count; ++b) row += std::fabs(g[a * count + b]);
    norm = std::max(norm, row);
  }
  // Leaves before the inversion, so a zero matrix is refused without a pivot search.
  if (norm == 0.0) return false;
  std::vector<int> l(count), m(count);
  double det = 0.0;
  invert_full_pivot(g.data(), n, det, l.data(), m.data());
  double inverseNorm = 0.0;
  // Once det is zero or an entry is not finite the loops stop, since g then holds nothing that
  // could be measured.
  bool finite = det != 0.0;
  for (size_t a = 0; a < count && finite; ++a) {
    double row = 0.0;
    for (size_t b = 0; b < count; ++b) {
      finite = finite && std::isfinite(g[a * count + b]);
      row += std::fabs(g[a * count + b]);
    }
    inverseNorm = std::max(inverseNorm, row);
  }
  // The product of the two norms is a condition number. For diag(1, 1e-14) the norm is 1 and that
  // of the inverse 1e14, so the matrix is refused although its determinant is not zero.
  return finite && norm * inverseNorm <= 1e13;
}

}  // namespace

void VX_PowerSupply::Read(VX_TextFile* input, double release) {
  // Before release 7.9 the card itself says whether a supply sits in the rotor. From 7.9 on the
  // field is not part of the line, and CheckRotorAndStatorSupplies derives the flag from the
  // connected sources in AC runs with rotor and stator.
  const bool withRotor = release < 7.9;
  const char* format = withRotor ? "%d %d %d %lf %d" : "%d %d %d %lf";
  read_card(input, nullptr, format);
  int id = 0, type = 0, timeId = 0, rotor = 0;
  double initial = 0.0;
  // Scans five fields in either case, so a fifth number on a line of release 7.9 or later would
  // land in rotor; the next line drops it before the checks.
  std::sscanf(CARD_INPUT.line, "%d %d %d %lf %d", &id, &type, &timeId, &initial, &rotor);
  if (!withRotor) rotor = 0;
  // The members are set after these checks, so they take over just values that were let through.
  require_fields(input, {{1, id >= 1, "1 or more"},
                         {2, is_zero_or_one(type), "0 or 1"},
                         {3, timeId >= 0, "0 or a TIME_ID of 1 or more"},
                         {5, is_zero_or_one(rotor), "0 or 1"}});
  PS_ID = id;
  TYPE = type;
  TIME_ID = timeId;
  inRotor = rotor != 0;
  current = {initial, 0.0};
}

// The text names the card field that asked, for the message of the search. The methods below allow
// for a supply whose timeEvolution is null.
void VX_PowerSupply::SetTimeEvolution() {
  timeEvolution = time_evolutions.Find(
      TIME_ID, "TIME_ID of CIRCUIT power supply PS_ID " + std::to_string(PS_ID));
}

void VX_PowerSupply::Print(FILE* file) const {
  std::fprintf(file, "       %5d       %13.5e      %13.5e\n", PS_ID, current.real(),
               voltage.real());
}

// Defaulted here and not in the header because deleting the owned objects needs their complete
// types, which this file includes or defines.
VX_Circuit::~VX_Circuit() = default;

// Takes circuit lines until END, each line starting a full definition through ReadDefinition. As
// that method replaces the series, supplies and matrices, the last definition is the one that
// stays. The checks after the loop need the finished connection and the supply count.
void VX_Circuit::Read(VX_FieldSources& sources, VX_TextFile* input,
                      const SourceAnalysis& settings) {
  // Kept before further lines are read, so that the message about a missing END can point to where
  // the block began.
  const int circuitLine = card_line_number(input);
  for (;;) {
    read_raw_line(input);
    char word[sizeof CARD_INPUT.line] = "";
    // The width in the format must stay below the size of word, to leave room for the closing
    // zero.
    std::sscanf(CARD_INPUT.line, "%511s", word);
    if (keyword_equal(word, "END")) {
      card_keyword_taken(input, "END");
      echo("* END 0f CIRCUIT\n");
      echo(CARD_INPUT.line);
      break;
    }
    // A keyword where the END is wanted: the block runs on into the next source card.
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      static const char* const endTitle = "*END of CIRCUIT *\n";
      echo(endTitle);
      echo(CARD_INPUT.line);
      CARD_INPUT.title = endTitle;
      input->cardTitle = endTitle;
      card_error(input, std::string("the keyword ") + word +
                            ": allowed END, which closes the CIRCUIT block of line " +
                            std::to_string(circuitLine) +
                            ": the block's END is missing before this line");
    }
    // The title is echoed this late because the first word had to show whether the line is a
    // definition or the END.
    echo(circuit_line_title);
    echo(CARD_INPUT.line);
    // The line's title and format name its fields in the messages of its checks.
    name_card(input, circuit_line_title, circuit_line_format);
    check_card_fields(input, circuit_line_format);
    ReadDefinition(sources, input, settings);
  }
  if (settings.ac && settings.rotorStator && settings.release >= 7.9) CheckRotorAndStatorSupplies();
  // A static run forms no loop equations with a frequency, so the check below does not concern it.
  if (settings.staticAnalysis || NO_POWER_SUPPLIES == 0) return;
  // The loop equations of an AC run are scaled by 1 / (j omega).
  if (settings.ac && settings.frequency->frequency == 0.0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The CIRCUIT card of file %s: an AC analysis with a circuit needs a "
              "FREQUENCY other than 0. Job stops. ****\n",
              input->Name().c_str());
  }
}

// Reads one definition in the order of the card: counts, series ids, inductance, resistance,
// connection, supplies. The order matters beyond the input format, since the counts size the
// matrices and the last check needs both the connection and the supplies' PS_ID for its message.
void VX_Circuit::ReadDefinition(VX_FieldSources& sources, VX_TextFile* input,
                                const SourceAnalysis& settings) {
  int n[2] = {0, 0}, mode[3] = {0, 0, 0};
  double factor = 0.0;
  std::sscanf(CARD_INPUT.line, circuit_line_format, &n[0], &n[1], &factor, &mode[0], &mode[1],
              &mode[2]);
  require_fields(input, {{1, n[0] >= 1, "1 or more"},
                         {2, n[1] >= 1, "1 or more"},
                         {3, factor >= 0.0, "0 or more"},
                         {4, mode[0] >= 0 && mode[0] <= 2, "0, 1 or 2"},
                         {5, mode[1] >= 0 && mode[1] <= 2, "0, 1 or 2"},
                         {6, is_zero_or_one(mode[2]), "0 or 1"}});
  // The unit connection pairs series i with supply i.
  if (mode[2] == 1 && n[0] != n[1]) {
    card_error_reason(input,
                      "IN_CON 1 (the unit connection) needs NO_SERIES equal to "
                      "NO_POWER_SUPPLIES, here " +
                          std::to_string(n[0]) + " and " + std::to_string(n[1]));
  }
  VX_CHECK(settings.sourceScaling != nullptr);
  // A REGION_FACTOR of 0 means no scaling and becomes 1; negative values were refused above.
  settings.sourceScaling->region_factor = factor == 0.0 ? 1.0 : factor;
  NO_SERIES = n[0];
  NO_POWER_SUPPLIES = n[1];
  supplies.clear();
  for (int k = 0; k < NO_POWER_SUPPLIES; ++k) {
    supplies.push_back(std::make_unique<VX_PowerSupply>());
    // The index is the supply's position in the list and its column in the connection, and it
    // numbers the rows of the supply matrices. Later code uses it to address supplies directly, so
    // the list must not be reordered.
    supplies.back()->index = k;
  }

  // Starts from false for this definition and is set again below as soon as one of the series is a
  // coil.
  sources.coilInCircuit = false;
  series.assign(static_cast<size_t>(NO_SERIES), nullptr);
  const char* seriesTitle = "* SERIES_IDS *\n";
  echo(seriesTitle);
  // The list's lines are continuation lines of this title.
  input->cardTitle = seriesTitle;
  start_list_line(input);
  for (int s = 0; s < NO_SERIES; ++s) {
    const int id = next_list_int(input);
    if (id < 1) {
      card_error(input, "SERIES_IDS " + std::to_string(id) +
                            ": allowed the SERIES_NO of a field source, 1 or more");
    }
    VX_FieldSource* source = nullptr;
    // Stops at the first source with this id. The source cards must have been read before the
    // CIRCUIT card, as the search sees just what sources holds now.
    for (int i = 0; i < sources.Count() && !source; ++i) {
      if (sources.Source(i)->ID == id) source = sources.Source(i);
    }
    if (!source) {
      stop_runf(1, StopLog::errors_and_check,
                "****  Field source is not found for Field_source ID %d (the SERIES_IDS of the "
                "CIRCUIT card, %s): no source card of the SOURCE block has this SERIES_NO.****\n",
                id, card_place(input).c_str());
    }
    // Each series later adds its load vector to those of its supplies, so a kind that assembles
    // none is refused at the card and not in the middle of the run.
    if (!source->HasLoadVectorAssembly()) {
      stop_runf(1, StopLog::errors_and_check,
                "**** SERIES_ID %d of the CIRCUIT card names a field source (type code %d) "
                "that makes no load vector, which a circuit series needs. Job stops. ****\n",
                id, source->typeCode);
    }
    // A magnet's load is its magnetisation, not a current the circuit could carry.
    if (source->typeCode == magnet_source) {
      card_error(input, "SERIES_IDS " + std::to_string(id) +
                            ": allowed the SERIES_NO of a source that carries a current (COIL, "
                            "ELMCUR, PHICOIL, SDEFCOIL); SERIES_NO " +
                            std::to_string(id) + " is a MAGNET");
    }
    // Looks back over the series already placed. A source has a single circuit record for its
    // current, which two series would overwrite in turn.
    for (int t = 0; t < s; ++t) {
      if (series[static_cast<size_t>(t)] != source) continue;
      card_error(input, "SERIES_IDS " + std::to_string(id) +
                            ": allowed each source once in a circuit; SERIES_NO " +
                            std::to_string(id) + " is series " + std::to_string(t + 1) +
                            " and series " + std::to_string(s + 1));
    }
    series[static_cast<size_t>(s)] = source;
    source->inCircuit = true;
    if (source->typeCode == coil_source) sources.coilInCircuit = true;
  }

  // Each list's lines are continuation lines of its own title, which names its values.
  const char* inductanceTitle = "* SERIES_EXTERNAL_INDUCTANCE *\n";
  echo(inductanceTitle);
  input->cardTitle = inductanceTitle;
  // Holds just the external part for now; MakeLoadVectors adds the sources' own inductances to the
  // same matrix.
  seriesInductance = std::make_unique<VX_DenseSymmetricMatrix<double>>(NO_SERIES);
  ReadSeriesMatrix(input, *seriesInductance, mode[0]);
  const char* resistanceTitle = "* SERIES_EXTERNAL_RESISTANCE *\n";
  echo(resistanceTitle);
  input->cardTitle = resistanceTitle;
  seriesResistance = std::make_unique<VX_DenseSymmetricMatrix<double>>(NO_SERIES);
  ReadSeriesMatrix(input, *seriesResistance, mode[1]);

  const char* connectionTitle = "*  CONNECTION_MATRIX *\n";
  echo(connectionTitle);
  input->cardTitle = connectionTitle;
  if (mode[2] == 0) {
    connection = std::make_unique<FullConnectionMatrix>(NO_SERIES, NO_POWER_SUPPLIES);
    for (int s = 0; s < NO_SERIES; ++s) {
      // Each row starts on a new line and may run on over further lines, one value per supply.
      start_list_line(input);
      name_list_row(input, s + 1);
      for (int j = 0; j < NO_POWER_SUPPLIES; ++j) connection->Set(s, j, next_list_real(input));
    }
  } else {
    connection = std::make_unique<UnitConnectionMatrix>();
  }

  const char* supplyTitle =
      settings.release < 7.9 ? "* PS_ID    *    TYPE  * TIME_ID *   INITIAL_CURRENT * IN_ROTOR *\n"
                             : "* PS_ID    *    TYPE  * TIME_ID *   INITIAL_CURRENT *\n";
  echo(supplyTitle);
  // The supply lines are continuation lines of this title, which names their fields.
  input->cardTitle = supplyTitle;
  for (const auto& supply : supplies) supply->Read(input, settings.release);

  // A supply that feeds no series would have no load vector.
  for (const auto& supply : supplies) {
    // Looks for one nonzero coefficient in the supply's column. MakeLoadVectors depends on this,
    // as it builds the supply's profile from the series with such a coefficient.
    bool feeds = false;
    for (int s = 0; s < NO_SERIES && !feeds; ++s) feeds = C(s, supply->index) != 0.0;
    if (!feeds) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Power supply #%d of the CIRCUIT card feeds no series: its column of the "
                "connection matrix is all zero. Job stops. ****\n",
                supply->PS_ID);
    }
  }
}

// Mode 0 reads the lower triangle row by row, so 3 series take 1, 2 and 3 values; mode 1 reads the
// diagonal as one list; mode 2 reads nothing. Entries not read stay zero, and the upper triangle
// needs no input because the matrix is symmetric.
void VX_Circuit::ReadSeriesMatrix(VX_TextFile* input, VX_DenseSymmetricMatrix<double>& matrix,
                                  int mode) {
  matrix.Zero();
  const int n = matrix.GetNumRows();
  if (mode == 0) {
    for (int i = 0; i < n; ++i) {
      start_list_line(input);
      name_list_row(input, i + 1);
      for (int j = 0; j <= i; ++j) matrix(i, j) = next_list_real(input);
    }
  } else if (mode == 1) {
    start_list_line(input);
    for (int i = 0; i < n; ++i) matrix(i, i) = next_list_real(input);
  }
}

// The first pass marks a supply as rotor-side if one of its sources is in the rotor; the second
// stops the job if another of its sources disagrees. With sources in rotor, rotor and stator the
// flag becomes true and the third one fails. A supply with stator sources alone keeps false and
// passes.
void VX_Circuit::CheckRotorAndStatorSupplies() const {
  for (const auto& supply : supplies) {
    const int j = supply->index;
    supply->inRotor = false;
    for (int s = 0; s < NO_SERIES; ++s) {
      if (C(s, j) != 0.0 && series[static_cast<size_t>(s)]->IN_ROTOR != 0) {
        supply->inRotor = true;
        break;
      }
    }
    for (int s = 0; s < NO_SERIES; ++s) {
      if (C(s, j) != 0.0 && (series[static_cast<size_t>(s)]->IN_ROTOR != 0) != supply->inRotor) {
        stop_runf(1, StopLog::errors,
                  "Power supply #%d is connected to sources in rotor and stator regions. Job is "
                  "stopped.\n",
                  supply->PS_ID);
      }
    }
  }
}

void VX_Circuit::BindTimeEvolutions() {
  for (const auto& supply : supplies) supply->SetTimeEvolution();
}

void VX_Circuit::Print(FILE* file) const {
  std::fputs("***  Power Sources   ***************************************************\n", file);
  std::fputs("       ID No.         Current            Voltage  \n", file);
  for (const auto& supply : supplies) supply->Print(file);
}

// ReadMatrices takes the blocks back in this same order, so a change here needs the same change
// there.
void VX_Circuit::WriteMatrices(VX_BinaryFile* file) const {
  write_matrix_block(file, seriesResistance.get());
  write_matrix_block(file, seriesInductance.get());
  write_matrix_block(file, supplyResistance.get());
  write_matrix_block(file, supplyInductance.get());
}

void VX_Circuit::ReadMatrices(VX_BinaryFile* file) {
  // Allocates a matrix just where there is none yet, so the blocks can be read back before
  // MakeLoadVectors has made the supply matrices. The sizes come from the counts of the card,
  // which must have been read.
  auto make = [](std::unique_ptr<VX_DenseSymmetricMatrix<double>>& m, int n) {
    if (m) return;
    m = std::make_unique<VX_DenseSymmetricMatrix<double>>(n);
    m->Zero();
  };
  make(seriesResistance, NO_SERIES);
  make(seriesInductance, NO_SERIES);
  make(supplyResistance, NO_POWER_SUPPLIES);
  make(supplyInductance, NO_POWER_SUPPLIES);
  read_matrix_block(file, *seriesResistance);
  read_matrix_block(file, *seriesInductance);
  read_matrix_block(file, *supplyResistance);
  read_matrix_block(file, *supplyInductance);
}

// Adds the sources' own lumped terms to the external ones in place, so a second call on the same
// definition would count them twice. Then it forms the supply matrices and load vectors and, when
// a field is given, the circuit unknowns. The sources must have their load vectors, profiles and
// lumped matrices by now.
void VX_Circuit::MakeLoadVectors(const VX_FieldSources& sources, VX_MeshSetPotentials* field) {
  VX_CHECK(sources.inductance && sources.resistance);
  VX_DenseSymmetricMatrix<double>& L = *seriesInductance;
  VX_DenseSymmetricMatrix<double>& R = *seriesResistance;
  for (int i = 0; i < NO_SERIES; ++i) {
    // The circuit numbers its series from 0 in card order, while the source matrices go by the
    // source's own index; the two need not agree.
    const int a = series[static_cast<size_t>(i)]->index;
    for (int j = 0; j <= i; ++j) {
      L(i, j) += (*sources.inductance)(a, series[static_cast<size_t>(j)]->index);
    }
    // A source's own resistance acts on its own current alone, so just the diagonal grows;
    // off-diagonal values are those given on the card.
    R(i, i) += sources.resistance->Value(a, a);
  }

  const int np = NO_POWER_SUPPLIES;
  supplyInductance = std::make_unique<VX_DenseSymmetricMatrix<double>>(np);
  supplyResistance = std::make_unique<VX_DenseSymmetricMatrix<double>>(np);
  for (int i = 0; i < np; ++i) {
    for (int j = 0; j <= i; ++j) {
      double l = 0.0, r = 0.0;
      // Reduces the series matrix with the connection on both sides, so that the supplies see the
      // loops as wired. For one supply feeding two series with factors 1 and -1 the result is
      // L(0,0) - 2 L(0,1) + L(1,1): the mutual term lowers the total when the series oppose each
      // other.
      for (int k = 0; k < NO_SERIES; ++k) {
        const double cki = C(k, i);
        if (cki == 0.0) continue;
        for (int m = 0; m < NO_SERIES; ++m) {
          const double c = cki * C(m, j);
          if (c == 0.0) continue;
          l += c * L(k, m);
          r += c * R(k, m);
        }
      }
      (*supplyInductance)(i, j) = l;
      (*supplyResistance)(i, j) = r;
    }
  }

  for (const auto& supply : supplies) {
    const int j = supply->index;
    // The old vector goes before the profile it was built on.
    supply->loadVector.reset();
    supply->loadProfile.reset();
    for (int s = 0; s < NO_SERIES; ++s) {
      const VX_FieldSource* source = series[static_cast<size_t>(s)];
      if (C(s, j) == 0.0) continue;
      VX_CHECK_MSG(source->VectorProfile() && source->loadVector,
                   "a series source without a load vector");
      // The first series gives a copy of its profile and the others are merged into it, so the
      // supply's vector has room for the entries of all its sources. The vector can be made only
      // when this union is complete.
      if (supply->loadProfile) {
        supply->loadProfile->AddProfile(*source->VectorProfile());
      } else {
        supply->loadProfile = std::make_unique<VX_DomainVectorProfile>(*source->VectorProfile());
      }
    }
    VX_CHECK(supply->loadProfile);
    supply->loadVector = std::make_unique<VX_DomainVectors<double>>(supply->loadProfile.get());
    supply->loadVector->Zero();
    for (int s = 0; s < NO_SERIES; ++s) {
      const double c = C(s, j);
      // The supply's load is the field load of 1 A in the supply: the sum of its series' loads
      // weighted by their factors.
      if (c != 0.0) series[static_cast<size_t>(s)]->loadVector->AddScaledTo(*supply->loadVector, c);
    }
  }
  if (!field) return;
  potentials = std::make_unique<VX_CircuitPotentials>(field, this);
  potentials->MakeDomainMatrixProfile();
}

// Gives null both before the potentials exist and on a domain that holds no circuit variable, so
// one test of the result covers the two cases.
VX_CircuitMeshPotentials* VX_Circuit::Unknowns() const {
  VX_CircuitMeshPotentials* own = potentials ? potentials->Own() : nullptr;
  return own && own->numVariables > 0 ? own : nullptr;
}

void VX_Circuit::InvertVoltageDrivenResistance() {
  std::vector<double> g = supply_block(*supplyResistance, voltageDriven);
  // A zero pivot, or an inverse so large against R_ps that the currents would be
  // rounding noise, means the voltage-driven loops do not fix their currents.
  if (!invert_determined(g, static_cast<int>(voltageDriven.size()))) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The resistance matrix of the voltage-driven power supplies %s is singular: "
              "their static currents are not determined. Job stops. ****\n",
              supply_ids(supplies, voltageDriven).c_str());
  }
  // Stored row-major in the order of voltageDriven, not by supply index. CurrentInStaticCase must
  // go through that list to use it.
  staticInverse = std::move(g);
}

// Current-driven supplies take their function's value; for the voltage-driven ones R_ps I = V is
// solved with the known currents moved to the right side. The list of these supplies and the
// inverse are made on the first call and kept, so the supply types and the resistances must not
// change afterwards.
void VX_Circuit::CurrentInStaticCase(double t) {
  for (const auto& supply : supplies) {
    const double given = time_evolution_value(t, supply->timeEvolution, 0);
    // The function of a voltage-driven supply is a voltage, so its current is set to 0 here and
    // solved further down.
    supply->current = {supply->VoltageDriven() ? 0.0 : given, 0.0};
  }
  if (!staticInverted) {
    voltageDriven.clear();
    for (const auto& supply : supplies) {
      if (supply->VoltageDriven()) voltageDriven.push_back(supply->index);
    }
  }
  if (voltageDriven.empty()) return;
  for (int k : voltageDriven) {
    VX_PowerSupply& supply = *supplies[static_cast<size_t>(k)];
    supply.voltage = {time_evolution_value(t, supply.timeEvolution, 0), 0.0};
  }
  if (!staticInverted) {
    InvertVoltageDrivenResistance();
    staticInverted = true;
  }
  const size_t n = voltageDriven.size();
  std::vector<double> rhs(n, 0.0);
  for (size_t a = 0; a < n; ++a) {
    const int k = voltageDriven[a];
    // Example with one unknown: 12 V, a coupling resistance of 1 to a supply carrying 3 A and an
    // own resistance of 3 give a right side of 12 - 3 = 9 and a current of 3 A.
    double v = supplies[static_cast<size_t>(k)]->voltage.real();
    for (const auto& other : supplies) {
      if (!other->VoltageDriven())
        v -= supplyResistance->Value(k, other->index) * other->current.real();
    }
    rhs[a] = v;
  }
  for (size_t a = 0; a < n; ++a) {
    double i = 0.0;
    for (size_t b = 0; b < n; ++b) i += staticInverse[a * n + b] * rhs[b];
    supplies[static_cast<size_t>(voltageDriven[a])]->current = {i, 0.0};
  }
}

// Needs the current and its rate in the circuit records of all series, as mutual terms reach
// across them. The matrices include the sources' own terms once MakeLoadVectors has run.
double VX_Circuit::SeriesLumpedVoltage(int s) const {
  double voltage = 0.0;
  for (int k = 0; k < NO_SERIES; ++k) {
    const circuit_parm& other = *series[static_cast<size_t>(k)]->circuit;
    voltage += seriesResistance->Value(s, k) * other.current +
               seriesInductance->Value(s, k) * other.dIdt;
  }
  return voltage;
}

// Uses the sources' own matrices and not those of the series, so the external elements stay out:
// the result is the flux linkage and voltage of the source itself. The field's share of both is
// added by SetCurrents.
void VX_Circuit::SourceLumpedTerms(const VX_FieldSources& sources, int s,
                                   circuit_parm& record) const {
  VX_CHECK(sources.inductance && sources.resistance);
  const int a = series[static_cast<size_t>(s)]->index;
  double flux = 0.0;
  double voltage = sources.resistance->Value(a, a) * record.current;
  for (int k = 0; k < NO_SERIES; ++k) {
    const VX_FieldSource& other = *series[static_cast<size_t>(k)];
    const double l = sources.inductance->Value(a, other.index);
    flux += l * other.circuit->current;
    voltage += l * other.circuit->dIdt;
  }
  record.fluxLinkage = flux;
  record.voltage = voltage;
}

// Works in a strict order: supply currents and rates first, then the series' records, then
// voltages, since each later part reads what the earlier ones stored. The products with the
// solution are collective, so all processes must make this call together.
void VX_Circuit::SetCurrents(double t, VX_FieldSources& sources,
                             const VX_DomainVectors<double>* solution,
                             const VX_DomainVectors<double>* derivative, bool staticRun,
                             VX_MeshPotentials* own, const VX_StepDifference* steps) {
  sources.SetTime(t);
  if (staticRun) {
    CurrentInStaticCase(t);
    for (const auto& supply : supplies) supply->currentDerivative = 0.0;
  } else {
    VX_CHECK_MSG(solution, "sol");
    for (const auto& supply : supplies) {
      if (supply->VoltageDriven()) continue;
      const TIME_EVOLUTION* e = supply->timeEvolution;
      supply->current = {time_evolution_value(t, e, 0), 0.0};
      // A supply without a function has a constant current and so the rate 0; otherwise the
      // derivative is taken over the given steps.
      supply->currentDerivative = e && e->function ? time_derivative(*e->function, t, steps) : 0.0;
    }
    TakeVoltageDrivenCurrents(*solution, derivative);
  }
  const std::vector<double> zero = SupplyZeroCurrents(t, staticRun, steps);
  for (int s = 0; s < NO_SERIES; ++s) {
    const double current = SeriesCurrent(s);
    double dIdt = 0.0, zeroCurrent = 0.0;
    for (const auto& supply : supplies) {
      const double c = C(s, supply->index);
      dIdt += c * supply->currentDerivative;
      // Magnitudes are added, so that the levels below which a current counts as zero do not
      // cancel between supplies of opposite sign.
      zeroCurrent += std::fabs(c) * zero[static_cast<size_t>(supply->index)];
    }
    VX_FieldSource& source = *series[static_cast<size_t>(s)];
    source.circuit->current = current;
    source.circuit->dIdt = dIdt;
    source.circuit->zeroCurrent = zeroCurrent;
    // The field sources in series follow the circuit current through their amplitude, which
    // replaces the one SetTime gave them.
    source.amplitude = current;
  }
  VX_CHECK_MSG(solution, "sol");
  // The loop rates of this stored step, where they were formed.
  const LoopLevel* level = nullptr;
  if (!staticRun && steps && steps->levels > 0) {
    for (const LoopLevel& l : loopLevels) {
      // The times are compared exactly, which works for a step stored with this same t. Other
      // times leave level null and take the derivative of the solution instead.
      if (l.time == t && !l.rate.empty()) level = &l;
    }
  }
  // A series source keeps the voltage over itself; a current-driven supply takes the
  // voltage over its series with their external elements.
  std::vector<double> branchVoltage(static_cast<size_t>(NO_SERIES), 0.0);
  // Runs after the loop above has filled all records, because mutual inductances make one series'
  // voltage depend on the others' current rates.
  for (int s = 0; s < NO_SERIES; ++s) {
    VX_FieldSource& source = *series[static_cast<size_t>(s)];
    SourceLumpedTerms(sources, s, *source.circuit);
    // SourceLumpedTerms has set the lumped flux linkage just before; the field's part from the
    // solution comes on top.
    source.circuit->fluxLinkage += source_load_dot(source, *solution, own);
    const size_t k = static_cast<size_t>(s);
    if (level) {
      double resistive = 0.0;
      for (int other = 0; other < NO_SERIES; ++other)
        resistive += seriesResistance->Value(s, other) *
                     series[static_cast<size_t>(other)]->circuit->current;
      const double a = sources.resistance->Value(source.index, source.index);
      // With stored loop rates the source's voltage is its own resistive drop plus the change of
      // its flux linkage. The branch voltage below also takes the external resistances and
      // inductances.
      source.circuit->voltage = a * source.circuit->current + level->rate[k];
      branchVoltage[k] = resistive + level->rate[k] + level->externalRate[k];
      continue;
    }
    double induced = 0.0;
    if (!staticRun) {
      VX_CHECK_MSG(derivative, "solDot");
      induced = source_load_dot(source, *derivative, own);
    }
    // SeriesLumpedVoltage already covers the resistive and inductive lumped parts, so just the
    // voltage induced by the field is missing.
    branchVoltage[k] = SeriesLumpedVoltage(s) + induced;
    source.circuit->voltage += induced;
  }
  for (const auto& supply : supplies) {
    if (supply->VoltageDriven()) {
      supply->voltage = {time_evolution_value(t, supply->timeEvolution, 0), 0.0};
      continue;
    }
    double v = 0.0;
    for (int s = 0; s < NO_SERIES; ++s) {
      // The same factors that spread a supply's current over the series collect the voltages back.
      // With factors 1 and -1 and branch voltages of 5 and 2 the supply sees 3.
      v += C(s, supply->index) * branchVoltage[static_cast<size_t>(s)];
    }
    supply->voltage = {v, 0.0};
  }
}

// Gives per supply the level under which its current is rounding noise and counts as zero. A
// voltage-driven supply outside the exact AC case keeps 0, as does one without a time function or
// with an angular frequency of 0.
std::vector<double> VX_Circuit::SupplyZeroCurrents(double t, bool staticRun,
                                                   const VX_StepDifference* steps) const {
  std::vector<double> zero(supplies.size(), 0.0);
  // The derivative of an AC output is exact: a solved current there is Re(I e^(j w t)),
  // whose phasor has the amplitude |I| = hypot(i, (di/dt) / w) and carries the rounding
  // of the phase, as the cosine of a phasor function does.
  const bool exactRate = !staticRun && (!steps || steps->levels == 0);
  for (const auto& supply : supplies) {
    double& z = zero[static_cast<size_t>(supply->index)];
    if (!supply->VoltageDriven()) {
      z = time_evolution_zero_level(t, supply->timeEvolution, {});
    } else if (exactRate && supply->timeEvolution) {
      const double w = supply->timeEvolution->AcPhasor().angularFrequency;
      if (w == 0.0) continue;
      // Current and scaled rate are the two legs of the phasor: 3 and 4 give the amplitude 5. So
      // the level stays meaningful at instants where the current itself passes through zero.
      const double amplitude = std::hypot(supply->current.real(), supply->currentDerivative / w);
      // The factor with w t grows with time because the rounding error of a phase grows with the
      // phase.
      z = 4 * DBL_EPSILON * (1.0 + std::fabs(w * t)) * amplitude;
    }
  }
  return zero;
}

double VX_Circuit::SeriesCurrent(int s) const {
  double current = 0.0;
  for (const auto& supply : supplies) current += C(s, supply->index) * supply->current.real();
  return current;
}

void VX_Circuit::VisitSeriesCurrents(
    const std::function<void(const VX_FieldSource&, double)>& visit) const {
  for (int s = 0; s < NO_SERIES; ++s) visit(*series[static_cast<size_t>(s)], SeriesCurrent(s));
}

// Leaves voltage-driven supplies at 0, since their currents are known only after a solve. The
// visitor therefore gets just the part of each series current that the time functions prescribe,
// and it is called for a series whose part is 0 as well.
void VX_Circuit::VisitGivenSeriesCurrents(
    double t, const std::function<void(const VX_FieldSource&, double)>& visit) const {
  std::vector<double> given(supplies.size(), 0.0);
  for (const auto& supply : supplies) {
    if (!supply->VoltageDriven()) {
      given[static_cast<size_t>(supply->index)] = time_evolution_value(t, supply->timeEvolution, 0);
    }
  }
  for (int s = 0; s < NO_SERIES; ++s) {
    double current = 0.0;
    for (const auto& supply : supplies) {
      current += C(s, supply->index) * given[static_cast<size_t>(supply->index)];
    }
    visit(*series[static_cast<size_t>(s)], current);
  }
}

bool VX_Circuit::DrivesCurrentJustAfter(double t, const std::vector<double>& runTimes) const {
  for (const auto& supply : supplies) {
    if (!supply->VoltageDriven() &&
        time_evolution_on_just_after(t, supply->timeEvolution, runTimes))
      return true;
  }
  return false;
}

// Collects, for the voltage-driven supplies with an unknown on this domain, the part of their load
// that belongs to the sliding unknowns, weighted like the load vector itself. Each row has length
// used and is numbered through compactIndex. Without circuit unknowns the list is empty.
std::vector<VX_Circuit::SlideLoad> VX_Circuit::SlideLoads(VX_MeshPotentials& own,
                                                          const int* compactIndex,
                                                          int used) const {
  std::vector<SlideLoad> loads;
  const VX_CircuitMeshPotentials* unknowns = Unknowns();
  if (!unknowns) return loads;
  for (const auto& supply : supplies) {
    const int j = supply->index;
    const int p = unknowns->SupplyPosition(j);
    if (!supply->VoltageDriven() || p < 0) continue;
    SlideLoad load;
    load.position = p;
    load.values.assign(static_cast<size_t>(used), 0.0);
    for (int s = 0; s < NO_SERIES; ++s) {
      const VX_FieldSource& source = *series[static_cast<size_t>(s)];
      const double c = C(s, j);
      if (c == 0.0 || source.slidingLoad.Empty()) continue;
      source.slidingLoad.AddToSlideUnknowns(own, c, compactIndex, load.values.data());
    }
    loads.push_back(std::move(load));
  }
  return loads;
}

// Solves the supply currents for t first, so it can be used before SetCurrents; a supply with zero
// current adds nothing.
void VX_Circuit::AddStaticRHS(double t, VX_Vector<double>& load) {
  CurrentInStaticCase(t);
  for (const auto& supply : supplies) {
    const double current = supply->current.real();
    if (current != 0.0) supply->loadVector->AddScaledTo(load, current);
  }
}

// Rank 0 reads the solved values and sends them to the others, so all processes must call this
// together. The result is indexed by supply, with 0 for current-driven ones.
std::vector<double> VX_Circuit::SolvedSupplyValues(const VX_DomainVectors<double>& v) const {
  // Domain 0 holds an unknown for every voltage-driven supply.
  std::vector<double> values(supplies.size(), 0.0);
  if (process_rank == 0) {
    VX_CHECK_MSG(potentials && potentials->Own(), "pots");
    const VX_CircuitMeshPotentials& unknowns = *potentials->Own();
    const VX_Vector<double>& x = circuit_block(own_block_vector(v), unknowns);
    for (const auto& supply : supplies) {
      if (!supply->VoltageDriven()) continue;
      const int p = unknowns.SupplyPosition(supply->index);
      VX_CHECK(p >= 0);
      values[static_cast<size_t>(supply->index)] = x.Get(p);
    }
  }
  mpi_broadcast_doubles(values, 0);
  return values;
}

// Whether a supply is voltage-driven comes from the card, so the processes agree on the early
// return and none waits alone in the broadcasts below.
void VX_Circuit::TakeVoltageDrivenCurrents(const VX_DomainVectors<double>& solution,
                                           const VX_DomainVectors<double>* derivative) {
  bool any = false;
  for (const auto& supply : supplies) any = any || supply->VoltageDriven();
  if (!any) return;
  VX_CHECK_MSG(derivative, "solDot");
  const std::vector<double> currents = SolvedSupplyValues(solution);
  const std::vector<double> rates = SolvedSupplyValues(*derivative);
  for (const auto& supply : supplies) {
    if (!supply->VoltageDriven()) continue;
    supply->current = {currents[static_cast<size_t>(supply->index)], 0.0};
    supply->currentDerivative = rates[static_cast<size_t>(supply->index)];
  }
}

std::vector<double> VX_Circuit::SeriesValues(const std::vector<double>& x) const {
  std::vector<double> y(static_cast<size_t>(NO_SERIES), 0.0);
  for (int s = 0; s < NO_SERIES; ++s) {
    for (const auto& supply : supplies)
      y[static_cast<size_t>(s)] += C(s, supply->index) * x[static_cast<size_t>(supply->index)];
  }
  return y;
}

// The series matrix holds external and own inductance together after MakeLoadVectors, so the
// external part is found by subtraction: with 0.7 stored and 0.5 from the source, 0.2 is external.
// Used with currents it splits flux linkages, with current rates it splits voltages.
void VX_Circuit::SplitInductive(const VX_FieldSources& sources, const std::vector<double>& y,
                                std::vector<double>& own, std::vector<double>& external) const {
  const size_t n = static_cast<size_t>(NO_SERIES);
  own.assign(n, 0.0);
  external.assign(n, 0.0);
  for (size_t s = 0; s < n; ++s) {
    for (size_t k = 0; k < n; ++k) {
      const double l = sources.inductance->Value(series[s]->index, series[k]->index);
      own[s] += l * y[k];
      external[s] += (seriesInductance->Value(static_cast<int>(s), static_cast<int>(k)) - l) * y[k];
    }
  }
}

// Supplies the rates of the run's first level, which has no step before it to form them from. They
// come from the voltage balance at the start, with the field's inductance estimated from the first
// step. False means the inductance matrix could not be inverted and no start rates exist.
bool VX_Circuit::SplitStartRates(const VX_FieldSources& sources, const std::vector<int>& driven,
                                 LoopLevel& start, const LoopLevel& first) const {
  const size_t n = static_cast<size_t>(NO_SERIES);
  // The field's inductance of each series, which a meshed conductor has alone and which
  // adds the iron's share to a coil's free-space one: the change of the field part of its
  // flux linkage over the change of its current in the first step.
  std::vector<double> field(n, 0.0);
  for (size_t s = 0; s < n; ++s) {
    const double change = first.current[s] - start.current[s];
    // A series whose current did not change gives no estimate and keeps a field inductance of 0.
    // If the flux goes from 0 to 0.6 while the current goes from 0 to 3, the estimate is 0.2.
    if (change != 0.0) field[s] = (first.fieldFlux[s] - start.fieldFlux[s]) / change;
  }
  // dI_v = L^-1 (V - R_ps I) over the voltage-driven supplies, L = L_ps + C^T diag(field) C;
  // the current-driven supplies are taken at rest.
  const size_t m = driven.size();
  std::vector<double> l = supply_block(*supplyInductance, driven);
  for (size_t a = 0; a < m; ++a) {
    for (size_t b = 0; b < m; ++b) {
      for (size_t s = 0; s < n; ++s) {
        const int k = static_cast<int>(s);
        l[a * m + b] += C(k, driven[a]) * field[s] * C(k, driven[b]);
      }
    }
  }
  if (!invert_determined(l, static_cast<int>(m))) return false;
  std::vector<double> supplyRate(supplies.size(), 0.0);
  for (size_t a = 0; a < m; ++a) {
    // startDrive is numbered by position in driven, so driven must list the supplies in the order
    // used when the start level was stored.
    for (size_t b = 0; b < m; ++b)
      supplyRate[static_cast<size_t>(driven[a])] += l[a * m + b] * startDrive[b];
  }
  const std::vector<double> rate = SeriesValues(supplyRate);
  SplitInductive(sources, rate, start.rate, start.externalRate);
  // SplitInductive gives the lumped share; the field's share belongs to the source itself and so
  // goes to rate, not to externalRate.
  for (size_t s = 0; s < n; ++s) start.rate[s] += field[s] * rate[s];
  return true;
}

// Keeps the currents, fluxes and their rates at stored steps for SetCurrents. A run must begin
// with a call where start is true; without that level later calls do nothing, just as in a circuit
// with no voltage-driven supply. The calls must follow the steps in increasing time, and all
// processes take part.
void VX_Circuit::TakeStoredStep(double t, bool start, const VX_FieldSources& sources,
                                const VX_DomainVectors<double>& solution, VX_MeshPotentials* own,
                                double thetaNetwork) {
  std::vector<int> driven;
  for (const auto& supply : supplies) {
    if (supply->VoltageDriven()) driven.push_back(supply->index);
  }
  if (driven.empty()) return;
  VX_CHECK(sources.inductance && thetaNetwork > 0.0);
  if (start) loopLevels.clear();
  if (!start && loopLevels.empty()) return;
  // The supply currents the loop equations took at t: a current-driven supply's from its
  // function (just after t0 at the run's start, as the first step's old level), a
  // voltage-driven supply's solved.
  std::vector<double> current = SolvedSupplyValues(solution);
  for (const auto& supply : supplies) {
    if (!supply->VoltageDriven()) {
      current[static_cast<size_t>(supply->index)] =
          time_evolution_value(t, supply->timeEvolution, start ? 1 : 0);
    }
  }
  const size_t n = static_cast<size_t>(NO_SERIES);
  LoopLevel level;
  level.time = t;
  level.current = SeriesValues(current);
  SplitInductive(sources, level.current, level.flux, level.externalFlux);
  level.fieldFlux.resize(n);
  // level.flux ends as lumped plus field flux, while fieldFlux keeps the field part alone for the
  // estimate in SplitStartRates.
  for (size_t s = 0; s < n; ++s) {
    level.fieldFlux[s] = source_load_dot(*series[s], solution, own);
    level.flux[s] += level.fieldFlux[s];
  }
  if (start) {
    // The voltage-driven loops' V(t0) - R_ps I(0), which the first step splits over the
    // series.
    startDrive.assign(driven.size(), 0.0);
    for (size_t a = 0; a < driven.size(); ++a) {
      const int v = driven[a];
      startDrive[a] = time_evolution_value(t, supplies[static_cast<size_t>(v)]->timeEvolution, 1);
      for (const auto& supply : supplies) {
        startDrive[a] -=
            supplyResistance->Value(v, supply->index) * current[static_cast<size_t>(supply->index)];
      }
    }
    // The start level is stored without rates. Its empty rate list is the mark by which the next
    // call knows that SplitStartRates is still due.
    loopLevels.push_back(std::move(level));
    return;
  }
  LoopLevel& before = loopLevels.back();
  if (before.rate.empty() && !SplitStartRates(sources, driven, before, level)) {
    // With no levels left, later calls return early until a new start, and SetCurrents falls back
    // on the derivative of the solution.
    loopLevels.clear();
    return;
  }
  const double dt = t - before.time;
  VX_CHECK(dt > 0.0);
  // The step equation weights the new rate with thetaNetwork and the old one with w, together
  // equal to the flux change over dt; it is solved here for the new rate. Flux 1 to 2 in 0.5 s
  // with an old rate of 1 and thetaNetwork 0.5 gives (2 - 0.5) / 0.5 = 3, and 0.5 x 3 + 0.5 x 1 is
  // again 2.
  const double w = 1.0 - thetaNetwork;
  level.rate.resize(n);
  level.externalRate.resize(n);
  for (size_t s = 0; s < n; ++s) {
    level.rate[s] = ((level.flux[s] - before.flux[s]) / dt - w * before.rate[s]) / thetaNetwork;
    level.externalRate[s] =
        ((level.externalFlux[s] - before.externalFlux[s]) / dt - w * before.externalRate[s]) /
        thetaNetwork;
  }
  // At most four levels are kept and the oldest goes first. The erase moves the elements, so the
  // reference before must not be used from here on.
  if (loopLevels.size() == 4) loopLevels.erase(loopLevels.begin());
  loopLevels.push_back(std::move(level));
}

// Gives just this domain's share of the flux linkage of supply j; the shares add up when the row
// is summed over the domains. The circuit block of v is left out by partial_dot, so v may be a
// full solution vector.
double VX_Circuit::SupplyFlux(int j, const VX_Vector<double>& v) const {
  const VX_PowerSupply& supply = *supplies[static_cast<size_t>(j)];
  VX_CHECK(supply.loadVector);
  const VX_BlockVector<double>* b =
      own_block_vector(static_cast<const VX_Vector<double>&>(*supply.loadVector));
  const VX_BlockVector<double>* x = own_block_vector(v);
  VX_CHECK_MSG(x, "v");
  return b ? partial_dot(*b, *x) : 0.0;
}

// Adds the rows of the voltage-driven currents: the coupling to the field on each domain that has
// these unknowns, and the lumped supply matrices on domain 0. The caller chooses the three
// factors, which lets the same code serve time steps and AC runs.
template <class T>
void VX_Circuit::AddStepMatrixTerms(VX_BlockSymmetricMatrix<T>* own, const T& coupling,
                                    const T& resistance, const T& inductance) const {
  VX_CircuitMeshPotentials* unknowns = Unknowns();
  if (!unknowns || !own) return;
  const int row = unknowns->blockNumber;
  for (const auto& supply : supplies) {
    const int j = supply->index;
    if (unknowns->SupplyPosition(j) < 0) continue;
    VX_CHECK_MSG(supply->loadVector, "vec");
    const VX_BlockVector<double>* b =
        own_block_vector(static_cast<const VX_Vector<double>&>(*supply->loadVector));
    if (!b) continue;
    int count = 0;
    // An unknown may be expressed through several matrix variables with coefficients, so the
    // coupling is spread over each of them.
    const VARIABLE* v = unknowns->Ref(unknowns->supplyIndices[j]).Variables(count);
    for (int i = 0; i < count; ++i) {
      add_to_block_row(*own, row, v[i].position, *b, coupling * v[i].coefficient);
    }
  }
  // The lumped terms belong to the circuit as a whole and not to a piece of the mesh; entered by
  // each domain they would be counted once per domain in the sum.
  if (unknowns->domain != 0) return;
  VX_Matrix<T>* block = own->GetBlock(row, row);
  VX_CHECK(block);
  for (const auto& supply : supplies) {
    const int j = supply->index;
    if (unknowns->SupplyPosition(j) < 0) continue;
    // Visits each pair of supplies once, as the symmetric insertion covers both orders.
    for (int k = 0; k <= j; ++k) {
      if (unknowns->SupplyPosition(k) < 0) continue;
      const double r = supplyResistance->Value(j, k), l = supplyInductance->Value(j, k);
      if (r == 0.0 && l == 0.0) continue;
      block->AddPotentialPairSymmetric(unknowns->Ref(unknowns->supplyIndices[j]),
                                       unknowns->Ref(unknowns->supplyIndices[k]),
                                       resistance * r + inductance * l);
    }
  }
}

// The template is defined in this file, so the real and the complex form are instantiated here for
// callers elsewhere.
template void VX_Circuit::AddStepMatrixTerms(VX_BlockSymmetricMatrix<double>*, const double&,
                                             const double&, const double&) const;
template void VX_Circuit::AddStepMatrixTerms(VX_BlockSymmetricMatrix<std::complex<double>>*,
                                             const std::complex<double>&,
                                             const std::complex<double>&,
                                             const std::complex<double>&) const;

// Uses the loop equations divided by j omega, which is why omega must not be 0 and why voltages
// and resistances carry the factor c while inductances do not. Current-driven supplies load the
// field and, on domain 0, the loops of the voltage-driven ones.
void VX_Circuit::AddAC_RHS(VX_Vector<std::complex<double>>& rhs, double omega) {
  using Complex = std::complex<double>;
  // The vector must still hold per-domain shares, because the contributions below are meant to be
  // summed over the domains later.
  VX_CHECK_MSG(!rhs.Accumulated(), "!RHS.Accumulated()");
  VX_CHECK(omega != 0.0);
  const Complex c = Complex(1.0, 0.0) / Complex(0.0, omega);
  const VX_CircuitMeshPotentials* unknowns = Unknowns();
  const bool lumped = unknowns && unknowns->domain == 0;
  for (const auto& supply : supplies) {
    // Reset first, so that a supply without a time function and a voltage-driven one, whose
    // current is still to be solved, do not keep an old value.
    supply->current = 0.0;
    if (!supply->timeEvolution) continue;
    const Phasor& phasor = supply->timeEvolution->AcPhasor();
    const Complex value = std::polar(phasor.amplitude, phasor.phase);
    const int j = supply->index;
    if (supply->VoltageDriven()) {
      if (lumped && value != 0.0) {
        circuit_block(own_block_vector(rhs), *unknowns).At(unknowns->SupplyPosition(j)) +=
            -value * c;
      }
      continue;
    }
    supply->current = value;
    if (value == 0.0) continue;
    supply->loadVector->AddScaledTo(rhs, value);
    if (!lumped) continue;
    VX_Vector<Complex>& rows = circuit_block(own_block_vector(rhs), *unknowns);
    for (const auto& other : supplies) {
      const int p = unknowns->SupplyPosition(other->index);
      if (p < 0) continue;
      rows.At(p) += value * (supplyInductance->Value(other->index, j) +
                             c * supplyResistance->Value(other->index, j));
    }
  }
}

// Adds what is known at the old time t0: the field load of the old currents and, in the loop rows,
// old flux, voltage and lumped terms. AddNewStepRHS supplies the part at the new time, and both
// must use the same theta, thetaNetwork and dt for the rows to balance.
void VX_Circuit::AddPreviousStepRHS(VX_Vector<double>& rhs, const VX_Vector<double>& solution,
                                    double t0, double dt, double theta, double thetaNetwork,
                                    bool runStart) const {
  VX_CHECK_MSG(!rhs.Accumulated(), "!RHS.Accumulated()");
  VX_CHECK_MSG(solution.Accumulated(), "solution.Accumulated()");
  const VX_CircuitMeshPotentials* unknowns = Unknowns();
  const bool lumped = unknowns && unknowns->domain == 0;
  // At the start of a run the functions are taken just after t0, so a source that jumps on at t0
  // enters the first step with its switched-on value. TakeStoredStep makes the same choice for its
  // start level.
  const int side = runStart ? 1 : 0;
  for (const auto& supply : supplies) {
    const int j = supply->index;
    const int p = unknowns ? unknowns->SupplyPosition(j) : -1;
    double current = 0.0;
    if (!supply->VoltageDriven()) {
      current = time_evolution_value(t0, supply->timeEvolution, side);
    } else if (p >= 0) {
      // Currents of voltage-driven supplies are unknowns, so the old value comes from the old
      // solution. Where this domain has no such unknown there is nothing to add for the supply.
      current = circuit_block(own_block_vector(solution), *unknowns).Get(p);
    } else {
      continue;
    }
    if (theta != 1.0 && current != 0.0)
      supply->loadVector->AddScaledTo(rhs, (1.0 - theta) * current);
    if (!unknowns) continue;
    VX_Vector<double>& rows = circuit_block(own_block_vector(rhs), *unknowns);
    if (supply->VoltageDriven()) {
      // Each domain subtracts the flux of its own part of the mesh, whereas the voltage below is
      // one number for the whole loop and goes in on domain 0 alone.
      rows.At(p) -= theta * SupplyFlux(j, solution);
      if (lumped) {
        const double voltage = time_evolution_value(t0, supply->timeEvolution, side);
        rows.At(p) -= theta * (1.0 - thetaNetwork) * dt * voltage;
      }
    }
    if (!lumped || current == 0.0) continue;
    for (const auto& other : supplies) {
      const int k = unknowns->SupplyPosition(other->index);
      if (k < 0) continue;
      // The old current of each supply, driven either way, enters the rows of the solved ones.
      // With theta 1, thetaNetwork 0.5, dt 0.1, R 4, L 2 and current 3 this adds (0.2 - 2) x 3 =
      // -5.4.
      rows.At(k) += theta *
                    ((1.0 - thetaNetwork) * dt * supplyResistance->Value(j, other->index) -
                     supplyInductance->Value(j, other->index)) *
                    current;
    }
  }
}

// Adds what is prescribed at the new time t: given voltages in their own loop rows, given currents
// as field load and in the rows of the loops they couple to. The solved currents do not appear, as
// they stand on the matrix side through AddStepMatrixTerms.
void VX_Circuit::AddNewStepRHS(VX_Vector<double>& rhs, double t, double dt, double theta,
                               double thetaNetwork) const {
  VX_CHECK_MSG(!rhs.Accumulated(), "!RHS.Accumulated()");
  const VX_CircuitMeshPotentials* unknowns = Unknowns();
  const bool lumped = unknowns && unknowns->domain == 0;
  for (const auto& supply : supplies) {
    const int j = supply->index;
    if (supply->VoltageDriven()) {
      if (!lumped) continue;
      const double voltage = time_evolution_value(t, supply->timeEvolution, 0);
      // Domain 0 has an unknown for each voltage-driven supply, so the position is valid without a
      // test here.
      circuit_block(own_block_vector(rhs), *unknowns).At(unknowns->SupplyPosition(j)) -=
          theta * thetaNetwork * dt * voltage;
      continue;
    }
    const double current = time_evolution_value(t, supply->timeEvolution, 0);
    if (current == 0.0) continue;
    supply->loadVector->AddScaledTo(rhs, theta * current);
    if (!lumped) continue;
    VX_Vector<double>& rows = circuit_block(own_block_vector(rhs), *unknowns);
    for (const auto& other : supplies) {
      const int k = unknowns->SupplyPosition(other->index);
      if (k < 0) continue;
      // Example with theta 1, thetaNetwork 0.5, dt 0.1, L 2, R 4 and a new current of 3: (2 + 0.2)
      // x 3 = 6.6.
      rows.At(k) += theta *
                    (supplyInductance->Value(j, other->index) +
                     thetaNetwork * dt * supplyResistance->Value(j, other->index)) *
                    current;
    }
  }
}

// Replaces a circuit read before. The new one is owned by sources before it is read, and Read
// looks up its series among the sources already there.
void read_circuit_card(VX_FieldSources& sources, VX_TextFile* input) {
  echo_card(input, "*CIRCUIT *\n", "%s");
  sources.circuit = std::make_unique<VX_Circuit>();
  sources.circuit->Read(sources, input, sources.readSettings);
}
