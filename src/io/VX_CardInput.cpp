#include "io/VX_CardInput.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"

CardInput CARD_INPUT = {};
int token_cursor = 0;

namespace {

// The stop at the end of the file where a card was wanted (a further line of the card
// when continuation).
[[noreturn]] void stop_insufficient(VX_TextFile* file, const char* title, bool continuation);

// A card title as one line: the line end dropped and runs of blanks made one.
std::string card_title_text(const char* title) {
  std::string text;
  if (!title) return text;
  for (const char* c = title; *c; ++c) {
    const bool blank = std::isspace(static_cast<unsigned char>(*c));
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : *c;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A card line without its line end.
std::string line_text(const char* line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Blanks inside a line; "\r" and "\n" end it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool ends_line(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// One physical line by the run-time line reader's rule, with "\r\n" read as "\n".
// Returns the number of characters stored (0 only at the end of the file).
int read_line(char* buffer, int length, FILE* stream) {
  int n = 0;
  while (n < length - 1) {
    int c = std::getc(stream);
    if (c == EOF) break;
    if (c == '\r') {
      const int next = std::getc(stream);
      if (next == EOF) break;
      if (next == '\n') {
        c = '\n';
      } else {
        std::ungetc(next, stream);
      }
    }
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n;
}

const char* skip_space(const char* c) {
  while (std::isspace(static_cast<unsigned char>(*c))) ++c;
  return c;
}

// One "%d" field as the scanner reads it: optional sign, then digits. Returns the
// position after the field, or null when no field starts here; in_range tells whether
// the value fits an int.
const char* integer_field(const char* c, bool& in_range) {
  bool negative = false;
  if (*c == '+' || *c == '-') negative = *c++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*c))) return nullptr;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long value = 0;
  in_range = true;
  for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
    value = value * 10 + (*c - '0');
    if (value > limit) {
      in_range = false;
      value = limit;
    }
  }
  return c;
}

// Steps over the format's blanks and literals (matching the literals in the text) to its
// next conversion, and reads that conversion's width and letter; false at the format's
// end or where the text does not hold a literal (f then still points at it).
bool next_card_conversion(const char*& f, const char*& c, int& width, char& conversion) {
  while (*f) {
    if (std::isspace(static_cast<unsigned char>(*f))) {
      c = skip_space(c);
      ++f;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') ++f;
      if (*c != *f) return false;
      ++c;
      ++f;
      continue;
    }
    ++f;
    width = 0;
    while (std::isdigit(static_cast<unsigned char>(*f))) width = width * 10 + (*f++ - '0');
    while (*f == 'l' || *f == 'h') ++f;
    conversion = *f ? *f++ : '\0';
    return true;
  }
  return false;
}

}  // namespace

int first_bad_card_field(const char* format, const char* text, CardFieldKind* kind) {
  const char* c = text;
  int field = 0;
  // A number must end where its word ends, where the format's next literal begins, or,
  // when the next conversion follows it directly ("%d%d" reads "1-2"), before the sign
  // of the next number: "1.5" in "%d%d" is a real in the first field, not "1" and ".5".
  const auto endsField = [](const char* at, const char* nextFormat) {
    if (*at == '\0' || std::isspace(static_cast<unsigned char>(*at))) return true;
    if (nextFormat[0] == '%') {
      return nextFormat[1] == '%' ? *at == '%' : *at == '+' || *at == '-';
    }
    return *nextFormat != '\0' && !std::isspace(static_cast<unsigned char>(*nextFormat)) &&
           *at == *nextFormat;
  };
  const char* f = format;
  int width = 0;
  char conversion = '\0';
  while (next_card_conversion(f, c, width, conversion)) {
    c = skip_space(c);
    ++field;
    // A field left out (the text ends here) keeps the value its reader cleared.
    if (*c == '\0') return 0;
    // A field of a given width (fixed columns, "%8d%14lf") ends after its width at the
    // latest, as the scanner reads it: the number is taken from that many characters.
    char limited[64];
    const char* number = c;
    size_t taken = 0;
    if (width > 0) {
      const size_t most = std::min(static_cast<size_t>(width), sizeof limited - 1);
      while (taken < most && c[taken] != '\0') {
        limited[taken] = c[taken];
        ++taken;
      }
      limited[taken] = '\0';
      number = limited;
    }
    const auto ended = [&](const char* at) {
      return (width > 0 && static_cast<size_t>(at - number) == taken) ||
             endsField(c + (at - number), f);
    };
    if (conversion == 'd' || conversion == 'i') {
      if (kind) *kind = CardFieldKind::integer;
      bool in_range = true;
      const char* end = integer_field(number, in_range);
      if (!end || !in_range || !ended(end)) return field;
      c += end - number;
    } else if (conversion == 'f' || conversion == 'e' || conversion == 'g') {
      if (kind) *kind = CardFieldKind::real;
      char* end = nullptr;
      const int saved = errno;
      const double value = std::strtod(number, &end);
      errno = saved;
      if (end == number || !std::isfinite(value) || !ended(end)) return field;
      c += end - number;
    } else if (conversion == 's') {
      for (int n = 0; *c && !std::isspace(static_cast<unsigned char>(*c)) && (width == 0 || n < width);
           ++n) {
        ++c;
      }
    } else {
      return 0;
    }
  }
  return 0;
}

bool card_fields_valid(const char* format, const char* text) {
  return first_bad_card_field(format, text) == 0;
}

namespace {

// The name of column `field` (1-based) of a card title such as
// "* MAT_ID * COORD_ID * MX *", when the title has exactly `fields` columns; else empty.
std::string title_column(const char* title, int field, int fields) {
  if (!title) return {};
  std::vector<std::string> columns;
  std::string current;
  for (const char* c = title;; ++c) {
    if (*c == '*' || *c == '\0' || *c == '\n') {
      if (!current.empty()) columns.push_back(current);
      current.clear();
      if (*c != '*') break;
    } else if (!std::isspace(static_cast<unsigned char>(*c))) {
      current += *c;
    } else if (!current.empty()) {
      // Words of one column ("SIGMA(EPS_IMAGINARY)") stay together; a blank ends none.
      current += ' ';
    }
  }
  for (std::string& column : columns) {
    while (!column.empty() && column.back() == ' ') column.pop_back();
  }
  // A title with fewer columns than the format's fields names the leading ones (the
  // trailing fields are optional); one with more does not match the fields.
  if (static_cast<int>(columns.size()) > fields || field > static_cast<int>(columns.size())) {
    return {};
  }
  return columns[static_cast<size_t>(field - 1)];
}

int format_field_count(const char* format) {
  int count = 0;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    if (f[1] == '%') {
      ++f;
      continue;
    }
    ++count;
  }
  return count;
}

// The word of the text that starts field `field` of the format, cut to fit out.
void field_word(const char* format, const char* text, int field, char* out, size_t size) {
  // The fields before it were read, so the scanner's own count of words finds it.
  const char* c = text;
  int seen = 0;
  for (const char* f = format; *f && seen < field; ++f) {
    if (*f != '%') continue;
    if (f[1] == '%') {
      ++f;
      continue;
    }
    c = skip_space(c);
    if (++seen == field) break;
    while (*c && !std::isspace(static_cast<unsigned char>(*c))) ++c;
  }
  size_t n = 0;
  for (; *c && !std::isspace(static_cast<unsigned char>(*c)) && n + 1 < size; ++c) out[n++] = *c;
  out[n] = '\0';
}

// Names the bad value on the terminal, in "stderr" and in "check", then stops with the
// card error, whose reason names the value again.
[[noreturn]] void stop_bad_value(VX_TextFile* file, const std::string& what, const char* word,
                                 CardFieldKind kind) {
  char text[256];
  std::snprintf(text, sizeof text, "%s of card No.%d in file %s is not a valid %s: \"%s\".\n",
                what.c_str(), file->cardCount, file->Name().c_str(),
                kind == CardFieldKind::integer ? "integer" : "real number", word);
  std::fputs(text, stderr);
  if (stderr_stream) std::fputs(text, stderr_stream);
  if (check_stream) std::fputs(text, check_stream);
  card_error(file, what + " \"" + word + "\": allowed a valid " +
                       (kind == CardFieldKind::integer ? "integer" : "finite real number"));
}

// The fields of text that format reads (a field left out at the end is not counted) and
// whether words follow the last field.
void count_card_fields(const char* format, const char* text, int& present, bool& extra) {
  present = 0;
  extra = false;
  const char* c = text;
  const char* f = format;
  int width = 0;
  char conversion = '\0';
  while (next_card_conversion(f, c, width, conversion)) {
    c = skip_space(c);
    if (*c == '\0') return;
    ++present;
    while (*c && !std::isspace(static_cast<unsigned char>(*c))) ++c;
  }
  // A literal of the format that the text does not hold ends the count there.
  if (*f != '\0') return;
  extra = *skip_space(c) != '\0';
}

// The number of columns of a card title ("* A * B *" has 2), 0 without a title.
int title_column_count(const char* title) {
  if (!title) return 0;
  int count = 0;
  bool inColumn = false;
  for (const char* c = title; *c && *c != '\n'; ++c) {
    if (*c == '*') {
      inColumn = false;
    } else if (!std::isspace(static_cast<unsigned char>(*c)) && !inColumn) {
      inColumn = true;
      ++count;
    }
  }
  return count;
}

// A card line with fewer or more fields than its format is read as it stands (left-out
// fields stay 0, extra words are not read), which inputs written that way rely on; the
// warning names the line so a slip is seen.
void warn_field_count(VX_TextFile* file, const char* format) {
  int present = 0;
  bool extra = false;
  count_card_fields(format, CARD_INPUT.line, present, extra);
  const int fields = format_field_count(format);
  // Fields of the format beyond the title's columns are optional (later releases added
  // them), so a line may stop at the title's last column.
  const int columns = title_column_count(CARD_INPUT.title ? CARD_INPUT.title : file->cardTitle);
  const int wanted = columns > 0 && columns < fields ? columns : fields;
  if (present >= wanted && !extra) return;
  // An empty line is an empty card (a list of none), not a short one.
  if (present == 0 && !extra) return;
  if (present < wanted) {
    card_warning(file, "the card has " + std::to_string(wanted) + " fields and this line gives " +
                           std::to_string(present) + "; the fields left out read as 0.");
  } else {
    card_warning(file, "words after the card's " + std::to_string(fields) +
                           " fields are not read.");
  }
}

}  // namespace

void card_warning(VX_TextFile* file, const std::string& reason) {
  const std::string text = "**** Warning: " + card_place(file) + "\n     " + reason + " ****\n";
  if (process_rank == 0) std::fputs(text.c_str(), stderr);
  if (stderr_stream) std::fputs(text.c_str(), stderr_stream);
  if (check_stream) std::fputs(text.c_str(), check_stream);
}

void check_card_fields(VX_TextFile* file, const char* format) {
  CardFieldKind kind = CardFieldKind::integer;
  const int field = first_bad_card_field(format, CARD_INPUT.line, &kind);
  if (field == 0) return;
  char word[64];
  field_word(format, CARD_INPUT.line, field, word, sizeof word);
  std::string what = "Field " + std::to_string(field);
  // A continuation line is named by the title of its card.
  const std::string column = title_column(CARD_INPUT.title ? CARD_INPUT.title : file->cardTitle,
                                          field, format_field_count(format));
  if (!column.empty()) what += " (" + column + ")";
  stop_bad_value(file, what, word, kind);
}

char* read_card_line(char* buffer, int length, FILE* stream, VX_TextFile* file) {
  VX_CHECK(length >= 2);
  // A line read for a card reader has no title until its reader gives it one.
  if (file) {
    CARD_INPUT.title = nullptr;
    file->cardTitle = nullptr;
  }
  for (;;) {
    if (file) file->cardLineStart = std::ftell(stream);
    if (read_line(buffer, length, stream) == 0) {
      buffer[0] = ' ';
      buffer[1] = '\0';
      return nullptr;
    }
    if (buffer[0] == '*') continue;
    if (file && file->keepCards) {
      KeptCard card;
      card.lineStart = file->cardLineStart;
      card.line = buffer;
      file->keptCards.push_back(std::move(card));
    }
    return buffer;
  }
}

namespace {

// The title and format that the reader gives the line read last.
void keep_title(VX_TextFile* file, const char* title, const char* format) {
  if (!file->keepCards || file->keptCards.empty()) return;
  KeptCard& card = file->keptCards.back();
  card.title = title ? title : "";
  card.format = format ? format : "";
}

}  // namespace

void name_card(VX_TextFile* file, const char* title, const char* format) {
  CARD_INPUT.title = title;
  CARD_INPUT.format = format;
  if (title) file->cardTitle = title;
  keep_title(file, file->cardTitle, format);
}

void echo_card(VX_TextFile* file, const char* title, const char* format) {
  name_card(file, title, format);
  if (check_stream) {
    std::fputs(title, check_stream);
    std::fputs(CARD_INPUT.line, check_stream);
  }
  check_card_fields(file, format);
  warn_field_count(file, format);
}

char* read_card(VX_TextFile* file, const char* title, const char* format) {
  for (int& v : CARD_INPUT.ival) v = 0;
  for (int i = 0; i < 7; ++i) CARD_INPUT.dval[i] = 0.0;
  // A continuation line (no title) belongs to the last card that had one.
  const char* lineTitle = title ? title : file->cardTitle;
  if (title && check_stream) std::fputs(title, check_stream);
  VX_CHECK(file->Stream() != nullptr);
  if (!read_card_line(CARD_INPUT.line, card_line_length, file->Stream(), file)) {
    stop_insufficient(file, lineTitle, title == nullptr);
  }
  CARD_INPUT.format = format;
  CARD_INPUT.title = title;
  file->cardTitle = lineTitle;
  keep_title(file, lineTitle, format);
  if (file->keepCards) file->keptCards.back().further = title == nullptr;
  token_cursor = 0;
  ++file->cardCount;
  if (check_stream) std::fputs(CARD_INPUT.line, check_stream);
  if (format) {
    check_card_fields(file, format);
    warn_field_count(file, format);
  }
  return CARD_INPUT.line;
}

int scan_card_keyword(VX_TextFile* file) {
  const char* line = CARD_INPUT.line;
  int end = 0;
  CARD_INPUT.keyword[0] = '\0';
  if (std::sscanf(line, " %31s%n", CARD_INPUT.keyword, &end) != 1) {
    return static_cast<int>(std::strlen(line));
  }
  if (!std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '\0') {
    card_error(file, std::string("the keyword \"") + CARD_INPUT.keyword +
                         "...\" is longer than the 31 characters a keyword can have");
  }
  return end;
}

void start_value_list() { CARD_INPUT.restart = 1; }

const char* next_list_token(VX_TextFile* file) {
  // A list begins at the start of the current line (restart), so the kept line is read as
  // a list from its first word; a line that gives no word is skipped.
  const auto listLine = [file] {
    if (file->keepCards && !file->keptCards.empty() && CARD_INPUT.restart) {
      file->keptCards.back().list = true;
    }
  };
  listLine();
  while (!next_token(CARD_INPUT.restart, CARD_INPUT.line, CARD_INPUT.token)) {
    const bool kept = file->keepCards && !file->keptCards.empty();
    const int row = kept ? file->keptCards.back().listRow : 0;
    const int column = kept ? file->keptCards.back().listFirstColumn +
                                  static_cast<int>(file->keptCards.back().listWords.size())
                            : 1;
    read_card(file, nullptr);
    CARD_INPUT.restart = 1;
    listLine();
    // A row of a matrix goes on in the further line, its columns numbered on.
    if (row > 0) {
      file->keptCards.back().listRow = row;
      file->keptCards.back().listFirstColumn = column;
    }
  }
  CARD_INPUT.restart = 0;
  if (file->keepCards && !file->keptCards.empty()) {
    file->keptCards.back().listWords.push_back(CARD_INPUT.token);
  }
  return CARD_INPUT.token;
}

void name_list_row(VX_TextFile* file, int row) {
  if (!file->keepCards || file->keptCards.empty()) return;
  file->keptCards.back().listRow = row;
  file->keptCards.back().listFirstColumn = 1;
}

namespace {

// The next word of a value list scanned with a one-field format.
template <class T>
T next_list_number(VX_TextFile* file, const char* format, CardFieldKind kind) {
  const char* token = next_list_token(file);
  if (!card_fields_valid(format, token)) stop_bad_value(file, "A value", token, kind);
  T value = 0;
  std::sscanf(token, format, &value);
  return value;
}

}  // namespace

int next_list_int(VX_TextFile* file) {
  return next_list_number<int>(file, "%d", CardFieldKind::integer);
}

double next_list_real(VX_TextFile* file) {
  return next_list_number<double>(file, "%lf", CardFieldKind::real);
}

namespace {

// The 1-based number of the line of stream that begins at offset; the read position is
// kept.
int line_number_at(FILE* stream, long offset) {
  const long here = std::ftell(stream);
  if (here < 0) return 0;
  std::rewind(stream);
  int line = 1;
  for (long n = 0; n < offset; ++n) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::clearerr(stream);
  std::fseek(stream, here, SEEK_SET);
  return line;
}

}  // namespace

int card_line_number(VX_TextFile* file) {
  FILE* stream = file->Stream();
  if (!stream || file->cardLineStart < 0) return 0;
  return line_number_at(stream, file->cardLineStart);
}

CardLinePeek peek_card_line(VX_TextFile* file) {
  FILE* stream = file->Stream();
  if (!stream) return {"", 0};
  const long here = std::ftell(stream);
  char line[card_line_length + 1];
  CardLinePeek peek{"", 0};
  for (;;) {
    const long start = std::ftell(stream);
    if (read_line(line, card_line_length, stream) == 0) break;
    if (line[0] == '*') continue;
    peek = {line_text(line), line_number_at(stream, start)};
    break;
  }
  std::clearerr(stream);
  std::fseek(stream, here, SEEK_SET);
  return peek;
}

std::string card_place(VX_TextFile* file) {
  std::string text = "Line " + std::to_string(card_line_number(file)) + " of file " + file->Name();
  const std::string title = card_title_text(CARD_INPUT.title ? CARD_INPUT.title : file->cardTitle);
  if (!title.empty()) text += ", card \"" + title + "\"";
  return text + ": " + line_text(CARD_INPUT.line);
}

std::string card_field_place(VX_TextFile* file, int field) {
  return card_field_name(file, field) + ", " + card_place(file);
}

std::string card_error_text(int cardNo, const std::string& fileName, const std::string& reason,
                            const std::string& place) {
  std::string text = "Error in card No." + std::to_string(cardNo) + " in file " + fileName + "\n";
  if (!place.empty()) text += " " + place + "\n";
  return text + " " + reason + "\n Job stops.\n";
}

namespace {

std::string card_error_text(VX_TextFile* file, const std::string& reason) {
  return ::card_error_text(file->cardCount, file->Name(), reason, card_place(file));
}

}  // namespace

void card_error(VX_TextFile* file, const std::string& reason) {
  // Every process reads its own copy of the card file, and one copy may differ from the
  // others: with several processes the head line says whose copy holds the card.
  const std::string copy = process_count > 1
                               ? file->Name() + " of process " + std::to_string(process_rank)
                               : file->Name();
  stop_run(1, StopLog::errors_and_check,
           ::card_error_text(file->cardCount, copy, reason, card_place(file)));
}

void card_error_reason(VX_TextFile* file, const std::string& reason) { card_error(file, reason); }

int card_fields_given(const char* format, bool* extra) {
  int present = 0;
  bool more = false;
  count_card_fields(format, CARD_INPUT.line, present, more);
  if (extra) *extra = more;
  return present;
}

namespace {

// A number by its value ("%.17g", -0 as 0: every reader takes them as one value); a word
// that is no number as it is.
std::string canonical_number(const std::string& word) {
  char* end = nullptr;
  const int saved = errno;
  const double value = std::strtod(word.c_str(), &end);
  errno = saved;
  if (word.empty() || *end != '\0' || !std::isfinite(value)) return word;
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value + 0.0);
  return text;
}

// A word of the input that is no number is a keyword, which every reader takes
// ignoring case.
std::string canonical_word(const std::string& word) {
  std::string value = canonical_number(word);
  if (value != word) return value;
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return value;
}

}  // namespace

std::vector<CardFieldValue> card_field_values(const KeptCard& card) {
  const char* title = card.title.c_str();
  const std::string text = line_text(card.line.c_str());
  if (!card.definition.empty()) {
    const std::string name = title_column(title, 1, title_column_count(title));
    return {{name.empty() ? "the definition" : name, text, card.definition}};
  }
  std::vector<CardFieldValue> values;
  if (card.list) {
    for (const std::string& word : card.listWords) {
      const int place = static_cast<int>(values.size()) + 1;
      const std::string name = card.listRow > 0
                                   ? "column " + std::to_string(card.listFirstColumn + place - 1) +
                                         " of row " + std::to_string(card.listRow)
                                   : "word " + std::to_string(place);
      values.push_back({name, word, canonical_number(word)});
    }
    return values;
  }
  const char* format = card.format.c_str();
  const char* names = card.fieldNames.empty() ? title : card.fieldNames.c_str();
  const char* c = text.c_str();
  auto wordEnd = [](const char* at) {
    while (*at && !std::isspace(static_cast<unsigned char>(*at))) ++at;
    return at;
  };
  if (*format) {
    const int fields = format_field_count(format);
    const char* f = format;
    int width = 0;
    char conversion = '\0';
    while (next_card_conversion(f, c, width, conversion)) {
      c = skip_space(c);
      std::string name = title_column(names, static_cast<int>(values.size()) + 1, fields);
      if (name.empty()) name = "field " + std::to_string(values.size() + 1);
      const bool word = conversion != 'd' && conversion != 'i' && conversion != 'f' &&
                        conversion != 'e' && conversion != 'g';
      if (*c == '\0') {
        values.push_back({name, "(left out)", word ? "" : "0"});
        continue;
      }
      const char* end = nullptr;
      if (conversion == 'd' || conversion == 'i') {
        bool inRange = true;
        end = integer_field(c, inRange);
      } else if (!word) {
        char* realEnd = nullptr;
        const int saved = errno;
        std::strtod(c, &realEnd);
        errno = saved;
        end = realEnd;
      } else {
        end = c;
        for (int n = 0;
             *end && !std::isspace(static_cast<unsigned char>(*end)) && (width == 0 || n < width);
             ++n) {
          ++end;
        }
      }
      if (!end || end == c) end = wordEnd(c);
      const std::string written(c, end);
      values.push_back({name, written, word ? canonical_word(written) : canonical_number(written)});
      c = end;
    }
  } else {
    for (c = skip_space(c); *c; c = skip_space(c)) {
      const char* end = wordEnd(c);
      const std::string written(c, end);
      values.push_back(
          {"word " + std::to_string(values.size() + 1), written, canonical_word(written)});
      c = end;
    }
  }
  if (!card.keyword.empty() && !values.empty()) values[0].value = card.keyword;
  return values;
}

std::string card_title_line(const char* title) { return card_title_text(title); }

void keep_card_text(VX_TextFile* file, long start, const char* title, const char* text,
                    const std::string& comparable) {
  if (!file->keepCards) return;
  KeptCard card;
  card.lineStart = start;
  card.line = text ? text : "";
  card.title = title ? title : "";
  card.definition = comparable;
  file->keptCards.push_back(std::move(card));
}

void card_keyword_taken(VX_TextFile* file, const char* keyword) {
  if (!file->keepCards || file->keptCards.empty()) return;
  KeptCard& card = file->keptCards.back();
  card.keyword = keyword;
  if (card.format.empty()) card.format = "%s";
}

void name_card_fields(VX_TextFile* file, const char* columns) {
  if (file->keepCards && !file->keptCards.empty()) file->keptCards.back().fieldNames = columns;
}

void card_line_skipped(VX_TextFile* file) {
  if (file->keepCards && !file->keptCards.empty()) file->keptCards.pop_back();
}

std::string card_field_name(VX_TextFile* file, int field) {
  const char* format = CARD_INPUT.format ? CARD_INPUT.format : "";
  std::string name = title_column(CARD_INPUT.title ? CARD_INPUT.title : file->cardTitle, field,
                                  format_field_count(format));
  return name.empty() ? "field " + std::to_string(field) : name;
}

void card_field_error(VX_TextFile* file, int field, const std::string& allowed) {
  card_named_field_error(file, field, card_field_name(file, field), allowed);
}

namespace {

std::string field_value_text(int field) {
  const char* format = CARD_INPUT.format ? CARD_INPUT.format : "";
  char word[64];
  field_word(format, CARD_INPUT.line, field, word, sizeof word);
  return word[0] ? std::string(word) : std::string("(left out)");
}

}  // namespace

std::string card_field_text(VX_TextFile* file, int field) {
  return card_field_name(file, field) + " " + field_value_text(field);
}

std::string card_fields_text(VX_TextFile* file, int first, int last) {
  std::string text;
  for (int field = first; field <= last; ++field) {
    text += (field == first ? "" : ", ") + card_field_text(file, field);
  }
  return text;
}

void card_named_field_error(VX_TextFile* file, int field, const std::string& name,
                            const std::string& allowed) {
  card_error(file, name + " " + field_value_text(field) + ": allowed " + allowed);
}

void card_error_reason_together(VX_TextFile* file, const std::string& reason) {
  stop_run_together(1, StopLog::errors_and_check, card_error_text(file, reason));
}

void input_insufficient(VX_TextFile* file, const char* title) {
  stop_insufficient(file, title, false);
}

namespace {

std::string insufficient_text(VX_TextFile* file, const char* title, bool continuation,
                              const std::string& need) {
  const std::string title_text = card_title_text(title);
  const std::string wanted = title_text.empty() ? std::string("a card it needs")
                             : continuation ? "a further line of the card \"" + title_text + "\""
                                            : "the card \"" + title_text + "\"";
  int lines = 0;
  if (FILE* stream = file->Stream()) {
    const long here = std::ftell(stream);
    std::rewind(stream);
    int last = '\n';
    for (int c; (c = std::getc(stream)) != EOF; last = c) {
      if (c == '\n') ++lines;
    }
    if (last != '\n') ++lines;
    std::fseek(stream, here, SEEK_SET);
  }
  return "input is insufficient.\n File " + file->Name() + " ends at line " +
         std::to_string(lines) + " before " + wanted + (need.empty() ? "" : ", which " + need) +
         ".\n";
}

void stop_insufficient(VX_TextFile* file, const char* title, bool continuation) {
  stop_run(1, StopLog::errors_and_check, insufficient_text(file, title, continuation, ""));
}

}  // namespace

std::string input_insufficient_text(VX_TextFile* file, const char* title, const std::string& need) {
  return insufficient_text(file, title, false, need);
}

long long remaining_card_bytes(VX_TextFile* file) {
  FILE* stream = file->Stream();
  if (!stream) return 0;
  const long here = std::ftell(stream);
  if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return LLONG_MAX;
  const long end = std::ftell(stream);
  std::fseek(stream, here, SEEK_SET);
  return end < here ? 0 : static_cast<long long>(end - here);
}

void card_file_start(VX_TextFile* file) {
  file->cardCount = 0;
  if (check_stream) std::fprintf(check_stream, "* File %s start. *\n", file->Name().c_str());
}

namespace {

// Warns of the data lines after the last card of file, which no reader takes: a count
// that asks for fewer records than the file holds (a record written twice pushes the
// last one out), or a card appended after the end. Blank lines are no data.
void warn_of_lines_not_read(VX_TextFile* file) {
  FILE* stream = file->Stream();
  if (!stream) return;
  const long here = std::ftell(stream);
  char line[card_line_length + 1];
  int first = 0;
  int count = 0;
  std::string text;
  for (;;) {
    const long start = std::ftell(stream);
    if (read_line(line, card_line_length, stream) == 0) break;
    if (line[0] == '*' || *skip_space(line) == '\0') continue;
    if (count++ == 0) {
      first = line_number_at(stream, start);
      text = line_text(line);
    }
  }
  std::clearerr(stream);
  std::fseek(stream, here, SEEK_SET);
  if (count == 0) return;
  const std::string more =
      count > 1 ? " and " + std::to_string(count - 1) + " further data line" +
                      (count > 2 ? "s" : "")
                : std::string();
  const std::string warning =
      "**** Warning: file " + file->Name() + " goes on after the last card that its cards ask "
      "for, and the rest is not read: line " + std::to_string(first) + " (" + text + ")" + more +
      ". A count of records or functions is smaller than what the file holds, or the lines are "
      "left over. ****\n";
  if (process_rank == 0) std::fputs(warning.c_str(), stderr);
  if (stderr_stream) std::fputs(warning.c_str(), stderr_stream);
  if (check_stream) std::fputs(warning.c_str(), check_stream);
}

}  // namespace

void card_file_end(VX_TextFile* file) {
  warn_of_lines_not_read(file);
  if (!check_stream) return;
  std::fprintf(check_stream, "\n* File %s end *  %d cards are read.\n\n\n", file->Name().c_str(),
               file->cardCount);
  std::fflush(check_stream);
}

int keyword_equal(const char* a, const char* b) {
  return keyword_match_n(a, b, INT_MAX);
}

int keyword_match_n(const char* a, const char* b, int n) {
  for (int i = 0; i < n; ++i) {
    const int ca = std::toupper(static_cast<unsigned char>(a[i]));
    const int cb = std::toupper(static_cast<unsigned char>(b[i]));
    if (ca != cb) return 0;
    if (ca == '\0') return 1;
  }
  return 1;
}

int next_token(int restart, const char* line, char* out) {
  if (restart) token_cursor = 0;
  const int length = static_cast<int>(std::strlen(line));
  int p = token_cursor < 0 ? 0 : (token_cursor > length ? length : token_cursor);
  while (is_blank(line[p])) ++p;
  token_cursor = p;
  if (ends_line(line[p])) return 0;
  int q = p;
  while (line[q] != '\0' && !std::isspace(static_cast<unsigned char>(line[q]))) ++q;
  std::memcpy(out, line + p, static_cast<size_t>(q - p));
  out[q - p] = '\0';
  token_cursor = q;
  return 1;
}

int parse_unsigned(const char* text) {
  long long value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return 0;
    if (value < INT_MAX) value = value * 10 + (*c - '0');
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

const char* int_to_text(int v) {
  static char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return text;
}

double parse_fixed_field_real(const char* text) {
  constexpr int capacity = 31;
  char work[capacity + 1];
  int n = 0;
  bool exponent = false;
  for (const char* c = text; *c; ++c) {
    char ch = *c;
    if (ch == ' ') continue;
    if (ch == 'E' || ch == 'e') {
      exponent = true;
    } else if (ch == 'D' || ch == 'd') {
      ch = 'E';
      exponent = true;
    } else if ((ch == '+' || ch == '-') && n > 0 && !exponent) {
      if (n == capacity) return 0.0;
      work[n++] = 'E';
    }
    if (n == capacity) return 0.0;
    work[n++] = ch;
  }
  work[n] = '\0';
  return std::strtod(work, nullptr);
}

bool input_ends_before(VX_TextFile* input, const char* block, const char* consequence) {
  if (has_data_line(input->Stream())) return false;
  if (check_stream) {
    std::fprintf(check_stream, "**** No %s in file %s: %s. ****\n", block, input->Name().c_str(),
                 consequence);
  }
  return true;
}

bool has_data_line(FILE* stream) {
  if (!stream) return false;
  const long position = std::ftell(stream);
  char line[card_line_length + 1];
  const bool found = read_card_line(line, card_line_length, stream) != nullptr;
  std::clearerr(stream);
  std::fseek(stream, position, SEEK_SET);
  return found;
}
