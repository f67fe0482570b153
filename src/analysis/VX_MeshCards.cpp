#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisSettings.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"

void read_geometry_card(VX_TextFile* input, VX_MeshSettings& settings) {
  read_geometry(input, settings);
}

void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings) {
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
      if (elementOrder && !is_one_of(field.name, {"NODE_ORDER", "METRIC_MOD", "QUAD_TRI"})) {
        continue;
      }
      fields.push_back({title, field.name, field.value, field.written});
    }
  }
  return fields;
}
