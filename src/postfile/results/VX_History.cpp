/*
 * Writes a table of chosen quantities over the output steps, with one column per word listed in
 * the input file. read_history finds the list and opens the output, bind_history_terms attaches
 * matching terms to numbers that the caller owns, and write_history reads those numbers through
 * the stored pointers. They share one process-wide state, so the calls go in that order; without a
 * list, binding and writing return at once. A term is matched by its first letters and, for some
 * quantities, by an axis letter or a material number inside the word.
 */
#include "postfile/results/VX_History.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// Borrows its number: a row shows what the number holds when the row is written, and a later
// binding replaces an earlier one.
struct HistoryTerm {
  std::string name;
  std::string unit;
  const double* value = nullptr;  // null until bound
  double scale = 1.0;
};

// The active flag is set as soon as the HISTORY line is found, so a block without terms still
// counts as a history.
struct HistoryState {
  bool active = false;
  bool headerWritten = false;
  std::vector<HistoryTerm> terms;
};

HistoryState history;

// Whether text begins with word, ignoring case.
bool begins_with(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  return text.size() >= n && keyword_match_n(text.c_str(), word, static_cast<int>(n));
}

// The axis of a FORC term: its fifth character X, Y or Z; -1 otherwise.
int axis_of(const std::string& name) {
  if (name.size() < 5) return -1;
  switch (std::toupper(static_cast<unsigned char>(name[4]))) {
    case 'X':
      return 0;
    case 'Y':
      return 1;
    case 'Z':
      return 2;
    default:
      return -1;
  }
}

// The position in the solid material list of the material whose MAT_ID is the number
// that starts at position `from` of the name; -1 when there is none.
int material_index(const std::string& name, size_t from) {
  // Without the digit test atoi would read FORCXT as number 0, which could match a MAT_ID of 0.
  // For FORCY12 and from = 5 the id is 12.
  if (name.size() <= from || !std::isdigit(static_cast<unsigned char>(name[from]))) return -1;
  const int id = std::atoi(name.c_str() + from);
  if (!current_properties || !current_properties->solids) return -1;
  const VX_SolidProperties& solids = *current_properties->solids;
  for (int k = 0; k < solids.Count(); ++k) {
    if (solids[k]->id == id) return k;
  }
  return -1;
}

void bind(HistoryTerm& term, const double* value, const char* unit) {
  term.value = value;
  term.scale = 1.0;
  term.unit = unit;
}

// Whether line begins a HISTORY block: its first seven characters are the word.
bool is_history_line(const char* line) {
  if (std::strlen(line) < 7) return false;
  char head[8];
  std::memcpy(head, line, 7);
  head[7] = '\0';
  return keyword_equal(head, "HISTORY") != 0;
}

}  // namespace

int read_history() {
  release_history();
  VX_TextFile input(input_file_name().c_str());
  FILE* stream = input.Open("r");
  char line[502];
  bool found = false;
  // A line longer than the buffer comes in pieces; only a line's first piece counts.
  bool lineStart = true;
  while (std::fgets(line, sizeof line, stream)) {
    if (lineStart && is_history_line(line)) {
      found = true;
      // The rest of an overlong block line is skipped, so that its words are not taken for terms.
      if (!std::strchr(line, '\n')) {
        int c;
        while ((c = std::fgetc(stream)) != EOF && c != '\n') {
        }
      }
      break;
    }
    lineStart = std::strchr(line, '\n') != nullptr;
  }
  if (!found) return 0;
  history.active = true;
  char word[501];
  while (std::fscanf(stream, "%500s", word) == 1) {
    if (keyword_equal(word, "END")) break;
    HistoryTerm term;
    term.name = word;
    history.terms.push_back(term);
  }
  ffile_history->Open("w");
  return 1;
}

void bind_history_terms(double* values, const char* quantity) {
  if (!history.active) return;
  const std::string q = quantity;
  // The longer words are tested before the shorter ones, since FORCT also begins with FORC and QT
  // with Q.
  if (keyword_equal(quantity, "TIME")) {
    for (HistoryTerm& term : history.terms) {
      if (begins_with(term.name, "TIME")) {
        bind(term, values, "sec");
        break;
      }
    }
  } else if (begins_with(q, "FORCT")) {
    for (HistoryTerm& term : history.terms) {
      const int axis = axis_of(term.name);
      if (begins_with(term.name, "FORC") && term.name.size() > 5 &&
          std::toupper(static_cast<unsigned char>(term.name[5])) == 'T' && axis >= 0) {
        bind(term, values + axis, "N");
      }
    }
  } else if (begins_with(q, "FORC")) {
    for (HistoryTerm& term : history.terms) {
      const int axis = axis_of(term.name);
      const int index = material_index(term.name, 5);
      if (begins_with(term.name, "FORC") && axis >= 0 && index >= 0) {
        // With MAT_ID 12 at position 2 of the material list, FORCY12 is bound to values[3 * 2 +
        // 1], which is values[7].
        bind(term, values + 3 * index + axis, "N");
      }
    }
  } else if (begins_with(q, "QT")) {
    for (HistoryTerm& term : history.terms) {
      if (begins_with(term.name, "QT")) {
        bind(term, values, "W");
        break;
      }
    }
  } else if (begins_with(q, "Q")) {
    for (HistoryTerm& term : history.terms) {
      const int index = material_index(term.name, 1);
      if (begins_with(term.name, "Q") && index >= 0) bind(term, values + index, "W");
    }
  }
}

void write_history() {
  if (!history.active) return;
  FILE* stream = ffile_history->Stream();
  // The units are printed once, as they stand at the first row, so a term must be bound before
  // then to show its unit. Names of up to 12 characters stay in line with the 13-character number
  // columns.
  if (!history.headerWritten) {
    for (const HistoryTerm& term : history.terms) std::fprintf(stream, "%-13s", term.name.c_str());
    std::fputc('\n', stream);
    for (const HistoryTerm& term : history.terms) std::fprintf(stream, "%-13s", term.unit.c_str());
    std::fputc('\n', stream);
    history.headerWritten = true;
  }
  for (const HistoryTerm& term : history.terms) {
    std::fprintf(stream, "%12.5e ", term.value ? *term.value * term.scale : 0.0);
  }
  std::fputc('\n', stream);
  std::fflush(stream);
}

// Also drops the borrowed pointers; the file slot is not touched here.
void release_history() { history = HistoryState(); }
