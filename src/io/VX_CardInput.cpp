#include "io/VX_CardInput.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"

CardInput CARD_INPUT = {};
int token_cursor = 0;

namespace {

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

}  // namespace

bool card_fields_valid(const char* format, const char* text) {
  const char* c = text;
  for (const char* f = format; *f;) {
    if (std::isspace(static_cast<unsigned char>(*f))) {
      c = skip_space(c);
      ++f;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') ++f;
      if (*c != *f) return true;
      ++c;
      ++f;
      continue;
    }
    ++f;
    int width = 0;
    while (std::isdigit(static_cast<unsigned char>(*f))) width = width * 10 + (*f++ - '0');
    while (*f == 'l' || *f == 'h') ++f;
    const char conversion = *f ? *f++ : '\0';
    c = skip_space(c);
    if (conversion == 'd' || conversion == 'i') {
      bool in_range = true;
      const char* end = integer_field(c, in_range);
      if (!end) return true;
      if (!in_range) return false;
      c = end;
    } else if (conversion == 'f' || conversion == 'e' || conversion == 'g') {
      char* end = nullptr;
      const int saved = errno;
      const double value = std::strtod(c, &end);
      errno = saved;
      if (end == c) return true;
      if (!std::isfinite(value)) return false;
      c = end;
    } else if (conversion == 's') {
      if (*c == '\0') return true;
      for (int n = 0; *c && !std::isspace(static_cast<unsigned char>(*c)) && (width == 0 || n < width);
           ++n) {
        ++c;
      }
    } else {
      return true;
    }
  }
  return true;
}

char* read_card_line(char* buffer, int length, FILE* stream) {
  VX_CHECK(length >= 2);
  for (;;) {
    if (read_line(buffer, length, stream) == 0) {
      buffer[0] = ' ';
      buffer[1] = '\0';
      return nullptr;
    }
    if (buffer[0] != '*') return buffer;
  }
}

char* read_card(VX_TextFile* file, const char* title, const char* format) {
  for (int& v : CARD_INPUT.ival) v = 0;
  for (int i = 0; i < 7; ++i) CARD_INPUT.dval[i] = 0.0;
  CARD_INPUT.format = format;
  CARD_INPUT.title = title;
  if (title && check_stream) std::fputs(title, check_stream);
  VX_CHECK(file->Stream() != nullptr);
  if (!read_card_line(CARD_INPUT.line, card_line_length, file->Stream())) {
    stop_run(1, StopLog::errors_and_check, "input is insufficient.\n");
  }
  token_cursor = 0;
  ++file->cardCount;
  if (check_stream) std::fputs(CARD_INPUT.line, check_stream);
  if (format && !card_fields_valid(format, CARD_INPUT.line)) card_error(file);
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
    card_error(file);
  }
  return end;
}

void start_value_list() { CARD_INPUT.restart = 1; }

const char* next_list_token(VX_TextFile* file) {
  while (!next_token(CARD_INPUT.restart, CARD_INPUT.line, CARD_INPUT.token)) {
    read_card(file, nullptr);
    CARD_INPUT.restart = 1;
  }
  CARD_INPUT.restart = 0;
  return CARD_INPUT.token;
}

int next_list_int(VX_TextFile* file) {
  const char* token = next_list_token(file);
  if (!card_fields_valid("%d", token)) card_error(file);
  int value = 0;
  std::sscanf(token, "%d", &value);
  return value;
}

void card_error(VX_TextFile* file) {
  stop_runf(1, StopLog::errors_and_check, "Error in card No.%d in file %s\n Job stops.\n",
            file->cardCount, file->Name().c_str());
}

void card_error_reason(VX_TextFile* file, const std::string& reason) {
  stop_runf(1, StopLog::errors_and_check, "Error in card No.%d in file %s\n %s\n Job stops.\n",
            file->cardCount, file->Name().c_str(), reason.c_str());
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

void card_file_end(VX_TextFile* file) {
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

bool has_data_line(FILE* stream) {
  if (!stream) return false;
  const long position = std::ftell(stream);
  char line[card_line_length + 1];
  const bool found = read_card_line(line, card_line_length, stream) != nullptr;
  std::clearerr(stream);
  std::fseek(stream, position, SEEK_SET);
  return found;
}
