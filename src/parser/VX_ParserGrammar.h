#pragma once

#include <memory>
#include <vector>

#include "parser/VX_ParserLexer.h"
#include "parser/VX_ParserValue.h"

// The definition parser: turns the tokens of one definition into an action table. A
// definition is a variable definition 'name = constant expression', evaluated at once,
// or a function definition 'name(variables) = expression', optionally preceded by range
// definitions. All definitions of one text share one list of user variables and one of
// user functions, so later definitions use earlier variables and call earlier (and
// later) functions. The last definition is the one returned; its variables are the
// externally provided ones, bound by name. Every error stops the job.
namespace VX_EquationParser {

// Definitions of one text: at most this many action tables.
constexpr int max_action_tables = 100;

// Everything one definition text makes: its user variables (a list headed by "PI"),
// its user functions and every action table built for it, also those a later
// definition of the same name replaced. Entries point into each other (calls, pushes),
// so the set is released as a whole, with the function object of the text.
struct DefinitionSet {
  DefinitionSet();
  DefinitionSet(const DefinitionSet&) = delete;
  DefinitionSet& operator=(const DefinitionSet&) = delete;

  UDVT_ENTRY* FindVariable(const char* name) const;
  UDFT_ENTRY* FindFunction(const char* name) const;
  // Appends an undefined variable (integer 0) or a function entry to its list.
  UDVT_ENTRY* AddVariable(const char* name);
  UDFT_ENTRY* AddFunction(const char* name, int variableCount, int composition);
  // A new empty action table, registered; the 101st stops the job.
  AT_TYPE* NewTable();

  std::vector<std::unique_ptr<UDVT_ENTRY>> variables;  // list order, "PI" first
  std::vector<std::unique_ptr<UDFT_ENTRY>> functions;  // list order
  std::vector<std::unique_ptr<AT_TYPE>> tables;        // the registry
};

// The parser's state while a definition is parsed (one per process).
struct GrammarState {
  DefinitionSet* set;
  char variables[5][50];  // the variables of the function being defined
  int variableCount;
  UDFT_ENTRY* current;  // the function whose variables are parameters, or null
};
extern GrammarState grammar_state;

// Parses the definition at the cursor of the current line into the set: returns the
// entry of a function definition, null after a variable definition. `last` is 1 for
// the last definition of the text.
UDFT_ENTRY* parse_definition(DefinitionSet& set, int last);
// The function definition at the cursor.
UDFT_ENTRY* m_capture(DefinitionSet& set, int last);
// Appends the actions of one expression to the table.
void build_expression(AT_TYPE& table);
UDFT_ENTRY* find_or_add_function(int nameToken, int composition, int argumentCount);
UDVT_ENTRY* find_or_add_variable(int nameToken);
// The operation-table row (15 to 46) of the built-in function named by the token, or 0.
int builtin_row(int t);
int starts_definition(int t);
int starts_function_definition(int t);

// A definition text parsed with the given externally provided variables: the set it
// made and the function of its last definition. Each definition is echoed "%s;\n" to
// "check". The current line is released afterwards.
struct ParsedText {
  std::unique_ptr<DefinitionSet> set;
  UDFT_ENTRY* function = nullptr;
};
ParsedText parse_text(const char* text, const EXT_VARS& external);

}  // namespace VX_EquationParser
