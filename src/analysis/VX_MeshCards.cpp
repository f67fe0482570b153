/*
 * Reads the geometry and box division cards and turns the kept input cards and mesh files into
 * lists of named fields that can be compared between runs. One list takes the cards that shape the
 * mesh, another the cards that shape the model, leaving out output, solver and step count entries.
 * Both walk the cards in input order and carry a block switch from card to card, so the order of
 * the cards decides what is taken. Mesh files enter as a hash of their lines, and the layer file
 * enters field by field.
 */
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisSettings.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_FrameHash.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"

void read_geometry_card(VX_TextFile* input, VX_MeshSettings& settings) {
  read_geometry(input, settings);
}

void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings) {
  // The earlier division is released first, so a pointer to it held elsewhere is dead after this
  // call. The settings are handed over before Read, which runs on the filled object.
  delete box_division;
  box_division = new VX_Division();
  box_division->meshDivider = settings.divisionMethod != 0;
  box_division->domains = settings.noMeshes;
  box_division->domainsPlace = settings.noMeshesPlace;
  box_division->Read(input);
}

namespace {

// The first column of a card title ("GEOMETRY" of "* GEOMETRY * DELTA_Z(m) ... *").
std::string first_column(const std::string& title) {
  // In "* GEOMETRY * DELTA_Z(m) *" the name starts at index 2 and the next star is at 11, which
  // cuts out "GEOMETRY " with a blank that is then stripped. A title of only stars and blanks
  // gives an empty name.
  const size_t from = title.find_first_not_of("* ");
  if (from == std::string::npos) return {};
  const size_t to = title.find_first_of("*", from);
  std::string column = title.substr(from, to == std::string::npos ? std::string::npos : to - from);
  while (!column.empty() && column.back() == ' ') column.pop_back();
  return column;
}

bool is_one_of(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (word == w) return true;
  }
  return false;
}

}  // namespace

std::vector<VX_CardField> mesh_card_fields(const VX_TextFile& input) {
  std::vector<VX_CardField> fields;
  // Stays set from one card to the next: the card that opens the block is taken, the card that
  // closes it is not.
  bool inBlock = false;
  for (const KeptCard& card : input.keptCards) {
    const std::string title = card_title_line(card.title.c_str());
    const std::string key = first_column(title);
    // A further line of a card carries its card's title, so it goes with its card.
    if (!card.further) {
      if (is_one_of(key, {"GEOMETRY", "FAR_BOUNDARY_CONDITION", "ELEMENT_TYPE"})) inBlock = true;
      if (is_one_of(key, {"COORDINATE", "NO_REGULAR_MESH", "NO_MAT_IDS"})) inBlock = false;
    }
    const bool wholeCard = inBlock || is_one_of(key, {"INPUT_MESH_FILE", "NO_STATOR_MESH"});
    const bool elementOrder = key == "NODE_ORDER";
    if (!wholeCard && !elementOrder) continue;
    for (const CardFieldValue& field : card_field_values(card)) {
      // The NODE_ORDER card is taken only in part, unless it lies inside the block... its other
      // fields are left out of the list.
      if (elementOrder && !is_one_of(field.name, {"NODE_ORDER", "METRIC_MOD", "QUAD_TRI"})) {
        continue;
      }
      fields.push_back({title, field.name, field.value, field.written});
    }
  }
  return fields;
}

std::vector<VX_CardField> model_card_fields(const VX_TextFile& input) {
  std::vector<VX_CardField> fields;
  // Output cards are skipped from POST_DATA_FILE up to the GEOMETRY card, which is itself taken
  // again because the switch is cleared before it is tested.
  bool inOutput = false;
  for (const KeptCard& card : input.keptCards) {
    const std::string title = card_title_line(card.title.c_str());
    const std::string key = first_column(title);
    if (!card.further) {
      if (key == "POST_DATA_FILE") inOutput = true;
      if (key == "GEOMETRY") inOutput = false;
    }
    if (inOutput || is_one_of(key, {"RLS_NO", "PRE_PROCESSING", "SOLVE_EQUATION",
                                    "NON_LINERAR_CONV", "NON_LINEAR_CONV", "INITIAL_PHASE"})) {
      continue;
    }
    const bool solverCard = key == "ICCG_CONV";
    const bool timeTable = key == "NO_STEPS";
    // The title has to name LAST_STEP as well, so an INITIAL_STEP card of another layout keeps all
    // its fields.
    const bool outputSteps =
        key == "INITIAL_STEP" && title.find("LAST_STEP") != std::string::npos;
    for (const CardFieldValue& field : card_field_values(card)) {
      if (solverCard && is_one_of(field.name, {"ICCG_CONV", "ACCEL_FACTOR", "DIV_FACTOR",
                                               "DIV_ITERATIONS", "SOLVER"})) {
        continue;
      }
      // Of the output step range only the time difference enters the list, so asking for other
      // output steps leaves the list as it was.
      if (outputSteps && field.name != "TIME_DIFF") continue;
      // The stamp compares the step times themselves, within their rounding.
      if (timeTable && is_one_of(field.name, {"NO_STEPS", "INITIAL_TIME(s)", "DELTA_TIME(s)",
                                              "NO_DATA"})) {
        continue;
      }
      fields.push_back({title, field.name, field.value, field.written});
    }
  }
  return fields;
}

namespace {

// Passes each line of a run file, without its line end (a trailing "\r" too), to take;
// false when the file does not open for reading.
template <class Take>
bool for_each_file_line(const std::string& name, Take take) {
  if (!input_problem(name).empty()) return false;
  VX_TextFile file(name.c_str());
  FILE* stream = file.Open("r");
  std::vector<char> block(size_t{1} << 16);
  std::string line;
  // A line may run over the end of a block: its first part stays in "line" and the next block adds
  // the rest, so "ab" and "c\n" arrive as "abc".
  for (size_t got; (got = std::fread(block.data(), 1, block.size(), stream)) > 0;) {
    const char* at = block.data();
    const char* const end = at + got;
    while (at < end) {
      const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
      const char* const stop = found ? static_cast<const char*>(found) : end;
      line.append(at, stop);
      if (!found) break;
      // Stripped only once the line is complete, so a "\r" that ends one block with its "\n" in
      // the next is removed too.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      take(line);
      line.clear();
      at = stop + 1;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without a line end is still passed on, so files that differ only in that final
  // line end give the same lines.
  if (!line.empty()) take(line);
  file.Close();
  return true;
}

}  // namespace

void add_mesh_input_fields(const std::vector<std::string>& meshFiles, bool layerFile,
                           std::vector<VX_CardField>* fields) {
  if (meshFiles.empty()) return;
  for (const std::string& name : meshFiles) {
    // A mesh file may be large: its lines are hashed as they are read.
    uint64_t hash = fnv1a_start;
    size_t count = 0;
    const auto take = [&hash, &count](const std::string& line) {
      // The length takes in the closing zero byte, which marks the line border: the lines "ab",
      // "c" hash differently from "a", "bc".
      hash = fnv1a(hash, line.c_str(), line.size() + 1);
      ++count;
    };
    // A file that does not open becomes a field of its own, so its absence shows in a comparison
    // and does not stop the run here.
    std::string written = "missing";
    if (for_each_file_line(name, take)) {
      char text[64];
      std::snprintf(text, sizeof text, "%016llx (%zu lines)", static_cast<unsigned long long>(hash),
                    count);
      written = text;
    }
    fields->push_back({"file " + name, "the hash of its lines", written, written});
  }
  // Reached only with at least one mesh file, so without them the layer file is not looked at.
  if (!layerFile) return;
  std::vector<std::string> lines;
  if (!for_each_file_line("2D_to_3D",
                          [&lines](const std::string& line) { lines.push_back(line); })) {
    fields->push_back({"file 2D_to_3D", "the file", "missing", "missing"});
    return;
  }
  std::string title;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const size_t first = line.find_first_not_of(" \t");
    // Blank lines give no field but still count, so the place named below is the line's true
    // number in the file.
    if (first == std::string::npos) continue;
    if (line[first] == '*') {
      // Kept for the data lines that follow, until the next title line replaces it.
      title = card_title_line(line.c_str()) + " (file 2D_to_3D)";
      continue;
    }
    KeptCard card;
    card.line = line;
    const std::string place = " on line " + std::to_string(k + 1);
    for (const CardFieldValue& field : card_field_values(card)) {
      fields->push_back({title, field.name + place, field.value, field.written});
    }
  }
}
