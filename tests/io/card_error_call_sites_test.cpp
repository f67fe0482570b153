#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestSupport.h"

// Every card error says why: each call of a card-error function in the sources passes a
// reason, and no source writes the card-error head line by hand.
namespace {

namespace fs = std::filesystem;

// The top-level arguments of the call whose "(" is at open, or none when the parentheses
// do not close in the text. String and character literals are skipped whole.
std::vector<std::string> call_arguments(const std::string& text, size_t open, size_t& end) {
  std::vector<std::string> arguments(1);
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t start = i;
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == '\\') ++i;
      }
      arguments.back() += text.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') {
      if (depth++ == 0) continue;
    } else if (c == ')' || c == '}' || c == ']') {
      if (--depth == 0) {
        end = i;
        return arguments;
      }
    } else if (c == ',' && depth == 1) {
      arguments.emplace_back();
      continue;
    }
    arguments.back() += c;
  }
  return {};
}

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct CallSite {
  std::string file;
  int line;
  std::vector<std::string> arguments;
};

// Calls of `name` in every source file under src (declarations and definitions, whose
// arguments carry their types, are left out).
std::vector<CallSite> call_sites(const std::string& name) {
  std::vector<CallSite> sites;
  for (const auto& entry : fs::recursive_directory_iterator(vxtest::source_path("src"))) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || !(ends_with(path, ".cpp") || ends_with(path, ".h"))) continue;
    const std::string text = vxtest::read_file(path);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      if (at > 0 && identifier_char(text[at - 1])) continue;
      size_t open = at + name.size();
      while (open < text.size() && text[open] == ' ') ++open;
      if (open >= text.size() || text[open] != '(') continue;
      size_t end = 0;
      const std::vector<std::string> arguments = call_arguments(text, open, end);
      if (!arguments.empty() && trimmed(arguments[0]).find("VX_TextFile*") == 0) continue;
      const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
      sites.push_back({path, line, arguments});
    }
  }
  return sites;
}

// A reason is an expression that is not empty and not the empty literal.
bool is_reason(const std::string& argument) {
  const std::string r = trimmed(argument);
  return !r.empty() && r != "\"\"" && r != "std::string()";
}

TEST(CardErrorCallSites, EveryCardErrorPassesAReason) {
  struct Function {
    const char* name;
    size_t reasonArgument;  // 0-based position of the reason
  };
  // card_field_error and the rules of require_fields name the field and what it allows;
  // the require wrappers of the card readers pass their reason on.
  const std::vector<Function> functions = {{"card_error", 1},
                                           {"card_error_reason", 1},
                                           {"card_error_reason_together", 1},
                                           {"card_field_error", 2},
                                           {"require", 2}};
  int calls = 0;
  for (const Function& f : functions) {
    for (const CallSite& site : call_sites(f.name)) {
      ++calls;
      SCOPED_TRACE(site.file + ":" + std::to_string(site.line));
      ASSERT_GT(site.arguments.size(), f.reasonArgument) << f.name << " called without a reason";
      EXPECT_TRUE(is_reason(site.arguments[f.reasonArgument])) << f.name << " with an empty reason";
    }
  }
  // The scan found the calls (a moved source tree would otherwise pass unseen).
  EXPECT_GT(calls, 0);
}

TEST(CardErrorCallSites, NoSourceWritesTheBareCardErrorByHand) {
  for (const auto& entry : fs::recursive_directory_iterator(vxtest::source_path("src"))) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (ends_with(path, "VX_CardInput.cpp") || ends_with(path, "VX_CardInput.h")) continue;
    const std::string text = vxtest::read_file(path);
    SCOPED_TRACE(path);
    EXPECT_EQ(text.find("Error in card No."), std::string::npos)
        << "a card error made outside the card reader";
  }
}

}  // namespace
