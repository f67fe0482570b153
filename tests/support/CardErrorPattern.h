#pragma once

#include <string>

namespace vxtest {

// The regular expression (extended) of a card error on card `card` of file `file`: the
// head line (naming the process whose copy of the file it is when several run), the
// card's place (its line in the file, title and text), a reason of its own, then
// " Job stops.".
inline std::string card_error_pattern(int card, const std::string& file = "input") {
  return "Error in card No\\." + std::to_string(card) + " in file " + file +
         "( of process [0-9]+)?\n Line [0-9]+ of file " + file +
         "[^\n]*\n [^\n]+\n Job stops\\.\n";
}

}  // namespace vxtest
