#include "io/VX_CardAgreement.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "io/VX_CardInput.h"
#include "io/VX_File.h"

namespace {

// Reports longer than this many lines end with a count of the rest: a copy that differs
// everywhere is named by its first differences.
constexpr size_t report_lines = 12;

// The 1-based line numbers of the offsets in the file at path (0 where unknown).
std::vector<int> line_numbers(const std::string& path, const std::vector<long>& offsets) {
  std::vector<int> lines(offsets.size(), 0);
  std::vector<std::pair<long, size_t>> order;
  for (size_t k = 0; k < offsets.size(); ++k) {
    if (offsets[k] >= 0) order.push_back({offsets[k], k});
  }
  std::sort(order.begin(), order.end());
  FILE* stream = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!stream) return lines;
  long at = 0;
  int line = 1;
  for (const auto& [offset, index] : order) {
    for (int c; at < offset && (c = std::getc(stream)) != EOF; ++at) {
      if (c == '\n') ++line;
    }
    lines[index] = at == offset ? line : 0;
  }
  std::fclose(stream);
  return lines;
}

// Tabs and line ends separate the parts of the text, so a card's line carries none.
std::string one_line(const std::string& text) {
  std::string line = text;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::replace(line.begin(), line.end(), '\t', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

// A field with the line and title of the line that holds it (a further line of a list or
// a table holds its own fields).
struct Field {
  std::string name;
  std::string value;
  std::string written;
  std::string line;
  std::string title;
};

struct Card {
  std::string line;
  std::string title;
  std::string text;
  std::vector<Field> fields;
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = line.find('\t', from)) != std::string::npos; from = at + 1) {
    parts.push_back(line.substr(from, at - from));
  }
  parts.push_back(line.substr(from));
  return parts;
}

std::vector<Card> parse(const std::string& text) {
  std::vector<Card> cards;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> parts = split_tabs(line);
    if (parts.size() == 4 && parts[0] == "C") {
      cards.push_back({parts[1], parts[2], parts[3], {}});
    } else if (parts.size() == 6 && parts[0] == "F" && !cards.empty()) {
      cards.back().fields.push_back({parts[1], parts[2], parts[3], parts[4], parts[5]});
    }
  }
  return cards;
}

// "line L of file F, card "T"".
std::string place_name(const std::string& line, const std::string& title,
                       const std::string& fileName) {
  std::string name = "line " + line + " of file " + fileName;
  if (!title.empty()) name += ", card \"" + title + "\"";
  return name;
}

std::string card_name(const Card& card, const std::string& fileName) {
  return place_name(card.line, card.title, fileName);
}

}  // namespace

std::string kept_cards_text(const VX_TextFile& file) {
  std::vector<long> offsets;
  for (const KeptCard& card : file.keptCards) offsets.push_back(card.lineStart);
  const std::vector<int> lines = line_numbers(file.FullPath(), offsets);
  std::string text;
  for (size_t k = 0; k < file.keptCards.size(); ++k) {
    const KeptCard& card = file.keptCards[k];
    const std::string line = std::to_string(lines[k]);
    const std::string title = one_line(card_title_line(card.title.c_str()));
    // A further line carries on the card before it, so a list or a table compares by its
    // values whatever lines they are written on.
    if (!card.further || k == 0) {
      text += "C\t" + line + "\t" + title + "\t" + one_line(card.line) + "\n";
    }
    for (const CardFieldValue& field : card_field_values(card)) {
      text += "F\t" + one_line(field.name) + "\t" + one_line(field.value) + "\t" +
              one_line(field.written) + "\t" + line + "\t" + title + "\n";
    }
  }
  return text;
}

std::string card_disagreement_report(const std::vector<std::string>& texts,
                                     const std::string& fileName) {
  if (texts.size() < 2) return "";
  std::vector<std::vector<Card>> cards;
  for (const std::string& text : texts) cards.push_back(parse(text));
  const std::vector<Card>& first = cards[0];
  // Cards are compared in the order read up to the first card whose title differs: from
  // there the processes read different parts of their copies.
  std::vector<size_t> aligned(cards.size(), 0);
  for (size_t k = 1; k < cards.size(); ++k) {
    size_t i = 0;
    while (i < first.size() && i < cards[k].size() && first[i].title == cards[k][i].title) ++i;
    aligned[k] = i;
  }
  std::vector<std::string> lines;
  static const Field none = {"", "(none)", "(none)", "", ""};
  for (size_t i = 0; i < first.size(); ++i) {
    size_t fieldCount = first[i].fields.size();
    for (size_t k = 1; k < cards.size(); ++k) {
      if (i < aligned[k]) fieldCount = std::max(fieldCount, cards[k][i].fields.size());
    }
    for (size_t j = 0; j < fieldCount; ++j) {
      const Field& own = j < first[i].fields.size() ? first[i].fields[j] : none;
      std::string differing;
      std::string name = own.name;
      // The place of the field on process 0 (its card's, when it has no such field).
      const std::string& line = own.line.empty() ? first[i].line : own.line;
      const std::string& title = own.line.empty() ? first[i].title : own.title;
      for (size_t k = 1; k < cards.size(); ++k) {
        if (i >= aligned[k]) continue;
        const Card& other = cards[k][i];
        const Field& field = j < other.fields.size() ? other.fields[j] : none;
        if (field.value == own.value) continue;
        if (name.empty()) name = field.name;
        const std::string& otherLine = field.line.empty() ? other.line : field.line;
        differing += ", " + field.written + " on process " + std::to_string(k);
        if (otherLine != line) differing += " (its line " + otherLine + ")";
      }
      if (differing.empty()) continue;
      std::string card = place_name(line, title, fileName);
      card[0] = 'L';
      lines.push_back("**** " + card + ": " + name + " differs between the processes: " +
                      own.written + " on process 0" + differing + " ****\n");
    }
  }
  for (size_t k = 1; k < cards.size(); ++k) {
    const size_t i = aligned[k];
    if (i == first.size() && i == cards[k].size()) continue;
    const std::string process = "process " + std::to_string(k);
    auto reads = [&](const std::vector<Card>& own, const std::string& who) {
      return i < own.size() ? who + " reads " + card_name(own[i], fileName) + ": " + own[i].text
                            : who + " reads no further card of its file " + fileName;
    };
    lines.push_back("**** " + process + " reads other cards from its copy of file " + fileName +
                    " than process 0 from here on: " + reads(first, "process 0") + "; " +
                    reads(cards[k], process) + " ****\n");
  }
  std::string report;
  for (size_t n = 0; n < lines.size() && n < report_lines; ++n) report += lines[n];
  if (lines.size() > report_lines) {
    report += "**** and " + std::to_string(lines.size() - report_lines) +
              " further differences between the processes' cards ****\n";
  }
  return report;
}
