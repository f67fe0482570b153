#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

class VX_TextFile;
struct KeptCard;

// The card reader. Every input file apart from the command line is a text file of
// cards: one card is one line of values. A reader announces each card in "check" with
// the card's own title line, reads the next data line (lines that begin with "*" are
// comments and are skipped), counts it in the file's card counter, echoes it to
// "check", scans it with a bounded format and checks every value; a bad value is a
// card error, which stops the job.
//
// A typical reader:
//   read_card(input, "* NO_STEPS *  DELTA_TIME(s) * \n", "%d %lf");
//   std::sscanf(CARD_INPUT.line, "%d %lf", &CARD_INPUT.ival[0], &CARD_INPUT.dval[0]);
//   if (CARD_INPUT.ival[0] <= 0) card_error(input, "NO_STEPS must be at least 1");
// Value lists that may continue over several lines are read word by word with
// start_value_list and next_list_token.

// The shared card-reading state (one per process; the system is single-threaded per
// process). Overwritten by every card: a reader takes its values before the next card.
struct CardInput {
  char line[512];          // the current card line as read, with its line end ("\n")
  char token[504];         // the current word of a value list
  double dval[8];          // targets of the real fields of a card, in order
  const char* format;      // the scan format of the current card, or null
  const char* title;       // the title line of the current card, or null
  int ival[10];            // targets of the integer fields of a card, in order
  int restart;             // restart argument of next_token for value lists
  char keyword[32];        // target of a keyword field (at most 31 characters)
};
extern CardInput CARD_INPUT;

// Position of next_token inside the current line; valid until the next line is read.
extern int token_cursor;

// Longest data line of a card (longer lines are split) and the length to pass to
// read_card_line for it.
constexpr int card_line_characters = 500;
constexpr int card_line_length = card_line_characters + 1;

// Reads the next line that does not begin with "*" into buffer: at most length - 1
// characters, stopping after a line end, which is kept (the run-time line reader's
// rule); the rest of a longer line is read as the next line. A "\r\n" line end is read
// as "\n" and a "\r" before the end of the file is dropped, so files written on Windows
// read the same. Returns buffer, or null at the end of the file (buffer then holds
// " "). With file (the card file of stream), the line is the file's current card line:
// its offset is kept for a card error's line number and it has no title until its reader
// gives it one.
char* read_card_line(char* buffer, int length, FILE* stream, VX_TextFile* file = nullptr);

// True when the stream holds a further data line (one that does not begin with "*");
// the stream position is kept.
bool has_data_line(FILE* stream);

// The next data line of file after its read position, the line that read_card would read
// next: its text without the line end and its line number in the file (an empty text and
// line 0 at the end of the file). The read position is kept; nothing is counted or echoed.
struct CardLinePeek {
  std::string text;
  int line;
};
CardLinePeek peek_card_line(VX_TextFile* file);

// For the readers of optional trailing blocks: true, with "**** No <block> in file
// <name>: <consequence>. ****\n" in "check", when the input ends before the block.
bool input_ends_before(VX_TextFile* input, const char* block, const char* consequence);

// One card, the shared protocol of every reader: clears ival[0..9] and dval[0..6],
// stores format and title, writes the title (when not null) to "check", reads the
// next data line into CARD_INPUT.line, counts it in file's card counter and echoes it
// to "check". At the end of the file writes "input is insufficient.\n" to "check" and
// stops the job with code 1. With a format, every field the format reads is checked
// first (check_card_fields), so a word in a numeric field, an integer beyond the int
// range or a real that is not finite is a card error before the reader sees it; a
// field left out at the end of the line keeps its cleared value. The caller then scans the line
// itself with the same format (every "%s" into a fixed buffer carries its width) and
// checks the values against their own rules. Returns CARD_INPUT.line.
char* read_card(VX_TextFile* file, const char* title, const char* format = nullptr);

// Scans the first word of the current card line into CARD_INPUT.keyword. A word of
// more than 31 characters is a card error on file. Returns the position in the line
// just after the word, from where the caller scans the card's remaining fields (an
// empty line gives an empty keyword and the line's end).
int scan_card_keyword(VX_TextFile* file);

// Begins a value list in the current card line; next_list_token then returns its
// words one by one.
void start_value_list();
// The next word of a value list (in CARD_INPUT.token). When the current line is used
// up, a continuation line is read by read_card with no title and no format (counted
// and echoed; the job stops at the end of the file), and the list goes on in it.
const char* next_list_token(VX_TextFile* file);
// The value list begun in the current card line is row `row` (from 1) of a matrix: the
// kept card names its words "column C of row R" (over the further lines the row takes
// too), so that a changed entry is named by its place in the matrix.
void name_list_row(VX_TextFile* file, int row);

// The next word of a value list read as an integer ("%d") or as a finite real ("%lf"); a
// word that is not one is a card error naming the card and the word.
int next_list_int(VX_TextFile* file);
double next_list_real(VX_TextFile* file);

// Which kind of number a card field holds.
enum class CardFieldKind { integer, real };

// The 1-based number of the first field of text, scanned with format as the run-time
// scanner does, that is not a valid number of its conversion: an integer field ("%d")
// that is not an integer (a word, "1.5") or is beyond the int range, a real field
// ("%lf") that is not a number ("l.0", "1,5") or not finite ("inf", "nan", a value too
// large for a double). A number must fill its word (or end where the format's next
// literal begins, or before the sign of the next number when the next conversion follows
// directly: "%d%d" reads "1-2" but not "1.5"); a field with a width ("%8d%14lf", the
// fixed columns of a mesh file) is taken from at most that many characters, and its number
// must fill them or end as above: "1e", "2e+" and "0.5e-" are no number in any field.
// 0 when every field is valid. Fields left out (the text ends) and
// fields after a literal of the format that the text does not match are not checked;
// "%s" words are skipped. kind, when not null, receives the kind of the bad field.
int first_bad_card_field(const char* format, const char* text, CardFieldKind* kind = nullptr);
// first_bad_card_field(format, text) == 0.
bool card_fields_valid(const char* format, const char* text);
// Checks the current card line against format. A bad field writes "Field %d (COLUMN) of
// card No.%d in file %s is not a valid integer|real number: "WORD".\n" (the column name
// taken from the card's title when its columns match the fields) to the terminal,
// "stderr" and "check", then is a card error (card_error). Value lists name the word
// the same way ("A value of card No.%d ...").
void check_card_fields(VX_TextFile* file, const char* format);
// For a card whose line is already in CARD_INPUT.line and whose reader echoes and checks
// it itself: makes title and format the card's (its messages and its comparison between
// the processes name its fields by them).
void name_card(VX_TextFile* file, const char* title, const char* format);
// For a card whose line is already in CARD_INPUT.line (a keyword line of a block):
// makes title and format the card's, writes the title and the line to "check" and
// checks the line's fields against the format.
void echo_card(VX_TextFile* file, const char* title, const char* format);

// The card error, the one form of every stop on a bad card: writes
//   "Error in card No.%d in file %s\n"             (the head line logs are matched on;
//                                                    with several processes the file is
//                                                    "NAME of process P", whose copy it is)
//   " Line %d of file %s, card \"%s\": %s\n"         (the line number in the file, the
//                                                    card's title and its line as read)
//   " %s\n Job stops.\n"                             (the reason: the field and value at
//                                                    fault, and what is allowed)
// to the terminal, "stderr" and "check" and stops the job with code 1. The reason is
// required: a card error always says why.
[[noreturn]] void card_error(VX_TextFile* file, const std::string& reason);
// The same as card_error (the older name, kept for its callers).
[[noreturn]] void card_error_reason(VX_TextFile* file, const std::string& reason);
// A card error on field `field` (1-based) of the current card: the reason names the
// field's column (from the card's title) and its value as written, then what is
// allowed: "SOLVER 4: allowed 0, 1, 2, 3 or 11".
[[noreturn]] void card_field_error(VX_TextFile* file, int field, const std::string& allowed);
// Field `field` (1-based) of the current card as "NAME VALUE": its column name
// (card_field_name) and its value as written ("(left out)" when the line does not give it).
std::string card_field_text(VX_TextFile* file, int field);
// Fields first to last of the current card as "NAME VALUE, NAME VALUE, ...".
std::string card_fields_text(VX_TextFile* file, int first, int last);
// The same for a field whose column the title does not name as it is called (a title
// that explains its field in a second column): "NAME VALUE: allowed ...".
[[noreturn]] void card_named_field_error(VX_TextFile* file, int field, const std::string& name,
                                         const std::string& allowed);
// One rule of a card's field: field (1-based), whether its value keeps the rule, and
// what the rule allows ("0 or 1").
struct CardFieldRule {
  int field;
  bool ok;
  const char* allowed;
};
// card_field_error on the first rule that is not kept.
inline void require_fields(VX_TextFile* file, std::initializer_list<CardFieldRule> rules) {
  for (const CardFieldRule& rule : rules) {
    if (!rule.ok) card_field_error(file, rule.field, rule.allowed);
  }
}
// The fields of the current card line that format reads (fields left out at the end are
// not counted); extra, when not null, receives whether words follow the last field.
int card_fields_given(const char* format, bool* extra = nullptr);
// The name of field `field` (1-based) of the current card: its column in the card's title
// (the last title for a continuation line) when the title's columns match the fields of
// the card's format, else "field N".
std::string card_field_name(VX_TextFile* file, int field);
// One field of a card line as its reader took it: its name (the title's column for the
// fields of the card's format when the title's columns match them, else "field N"; "word
// N" for the N-th word of a line read without a format or as a value list), its text as
// written ("(left out)" for a field that the line does not give) and its value as read: a
// number as "%.17g" (0.5, 0.50 and 5e-1 agree, -0 is 0; a field left out reads as 0), a
// word that is no number by the reader's spelling of the keyword, or in capitals (every
// reader takes a keyword ignoring case).
struct CardFieldValue {
  std::string name;
  std::string written;
  std::string value;
};
// The fields that the reader took from a kept card: those its format reads (words after
// them are not read), the words of a line read without a format, the words that a value
// list took from the line, or the one field of a definition (its comparable form).
std::vector<CardFieldValue> card_field_values(const KeptCard& card);
// A card title as one line, without its line end and with runs of blanks made one.
std::string card_title_line(const char* title);
// Keeps text read from file outside the card reader (a definition read by the equation
// parser whose first line begins at offset start) as a card with the title, when the file
// keeps its cards; comparable is the text as the parser understood it.
void keep_card_text(VX_TextFile* file, long start, const char* title, const char* text,
                    const std::string& comparable);
// For the comparison of the copies of the input: the reader took the keyword (first word)
// of the current card line as keyword, its own spelling of a word that it accepts in any
// case or by an alias. A line read without a format is then taken as its keyword alone.
void card_keyword_taken(VX_TextFile* file, const char* keyword);
// For the comparison of the copies of the input: columns (a title, "* RLS_NO * STRESS *")
// name the fields of the current card where its title does not name them all (a title
// that explains its field in a second column, or that leaves out trailing fields).
void name_card_fields(VX_TextFile* file, const char* columns);
// For the comparison of the copies of the input: the reader skipped the current card line
// (a line before the block it looks for), which then counts for nothing.
void card_line_skipped(VX_TextFile* file);
// Where the current card of file stands: "Line %d of file %s, card \"%s\": %s" (no line
// end), for a stop decided after the card that names it.
std::string card_place(VX_TextFile* file);
// Which card asked for an ID that a later lookup may not find: "COLUMN, " + card_place,
// COLUMN the name of field `field` (1-based) of the current card (card_field_name).
std::string card_field_place(VX_TextFile* file, int field);
// A warning on the current card, which is read as it stands: "**** Warning: " + card_place,
// then the reason, to the terminal (process 0), "stderr" and "check".
void card_warning(VX_TextFile* file, const std::string& reason);
// The 1-based number of the line of the file that holds the current card (0 when the
// file cannot tell).
int card_line_number(VX_TextFile* file);
// The text of a card error for card cardNo of file fileName, for a stop decided after
// the card file has moved on (the card's number, file and place, from card_place, kept
// from its reading; an empty place leaves its line out).
std::string card_error_text(int cardNo, const std::string& fileName, const std::string& reason,
                            const std::string& place = std::string());
// The same for a card that every process reads in step and refuses alike: collective,
// the processes end together (stop_run_together) and the message shows once.
[[noreturn]] void card_error_reason_together(VX_TextFile* file, const std::string& reason);

// The stop at the end of the file where a card was wanted: "input is insufficient.\n"
// then " File %s ends at line %d before the card \"%s\".\n" ("before a further line of
// the card" for a continuation line, "before a card it needs" without a title) to the terminal,
// "stderr" and "check", exit code 1. title is the wanted card's title (null for a
// continuation line of the last card).
[[noreturn]] void input_insufficient(VX_TextFile* file, const char* title);
// The text of that stop, for a stop decided after the file is closed; need, when not
// empty, follows the wanted card (", which ... needs").
std::string input_insufficient_text(VX_TextFile* file, const char* title,
                                    const std::string& need = std::string());

// The bytes of the card file after its read position: what later cards can still hold,
// for checking a count before it sizes a table (LLONG_MAX when the file cannot tell).
long long remaining_card_bytes(VX_TextFile* file);

// Frames a card file in "check": the start sets the file's card counter to 0 and
// writes "* File %s start. *\n"; the end writes "\n* File %s end *  %d cards are
// read.\n\n\n" and flushes "check". Data lines after the last card (blank lines and
// comments aside), which no reader takes, are warned of first with the line and its text
// on the terminal (process 0), in "stderr" and in "check".
void card_file_start(VX_TextFile* file);
void card_file_end(VX_TextFile* file);

// The check of every on/off field.
inline bool is_zero_or_one(int v) { return v == 0 || v == 1; }

// 1 when the two texts are equal ignoring the case of letters, else 0.
int keyword_equal(const char* a, const char* b);
// 1 when the first n characters are equal ignoring case, else 0; a terminator counts
// as a character, so a shorter text matches only a text that ends at the same place.
// n of 0 or less gives 1.
int keyword_match_n(const char* a, const char* b, int n);

// Copies the next white-space-separated word of line into out (which must hold the
// line) and returns 1; returns 0 at the end of the line (a terminator, "\r" or "\n").
// restart 1 starts at the beginning of line, 0 continues at token_cursor. The cursor
// never moves past the end of the line.
int next_token(int restart, const char* line, char* out);

// The decimal value of text when every character is a digit (empty text gives 0),
// otherwise 0; values beyond the int range give the largest int.
int parse_unsigned(const char* text);

// The decimal text of v in a static buffer that the next call overwrites.
const char* int_to_text(int v);

// The value of a real in the compact notation of fixed-field input: blanks are left
// out, a D exponent letter reads as E, and a sign after the first character with no
// exponent letter before it starts the exponent (1.5-3 is 1.5E-3). Text of more than
// 31 characters once the blanks are left out and the E letters put in gives 0, as
// does text that is not a number.
double parse_fixed_field_real(const char* text);
