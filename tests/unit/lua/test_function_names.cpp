// Every script function is registered once and documented: a name in two registration rows
// would be decided silently by the order of the tables, and a function the README's tables do
// not list is one no author can find.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Files.h"
#include "Net/Lua.h"
#include "lua/ScriptApi.h"

namespace {

using testsupport::ReadFile;
using testsupport::Source;

// name -> how many rows register it, over the core's groups and the second layer's table.
std::map<std::string, int> RegisteredNames() {
  std::map<std::string, int> names;
  for (const luaL_Reg* group : ScriptApiGroups())
    for (const luaL_Reg* f = group; f->name; ++f) ++names[f->name];
  for (const luaL_Reg* f = Net::Lua::Functions(); f->name; ++f) ++names[f->name];
  return names;
}

// The names the README documents: every `Name` or `Name(` in backticks, and every call
// Name( in its code examples.
std::set<std::string> DocumentedNames(const std::string& readme) {
  std::set<std::string> names;
  const std::regex quoted("`([A-Za-z_][A-Za-z0-9_]*)[`(]");
  for (std::sregex_iterator it(readme.begin(), readme.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
  const std::regex call("([A-Za-z_][A-Za-z0-9_]*)\\(");
  std::istringstream lines(readme);
  std::string line;
  bool in_code = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      in_code = !in_code;
      continue;
    }
    if (!in_code) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

// The names in the first column of the README's function tables (a header "| function |").
std::set<std::string> TabledNames(const std::string& readme) {
  std::set<std::string> names;
  std::istringstream lines(readme);
  std::string line;
  bool in_table = false;
  const std::regex quoted("`([A-Za-z_][A-Za-z0-9_]*)[`(]");
  while (std::getline(lines, line)) {
    if (line.rfind("| function |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::sregex_iterator it(first.begin(), first.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
  }
  return names;
}

TEST(FunctionNames, NoNameIsRegisteredTwice) {
  for (const auto& [name, rows] : RegisteredNames())
    EXPECT_EQ(rows, 1) << name << " is registered " << rows << " times";
}

TEST(FunctionNames, EveryRegisteredNameIsInTheReadme) {
  const std::set<std::string> documented = DocumentedNames(ReadFile(Source("README.md")));
  for (const auto& [name, rows] : RegisteredNames())
    EXPECT_TRUE(documented.count(name)) << name << " is registered but the README does not name it";
}

TEST(FunctionNames, EveryTabledNameIsRegistered) {
  const std::map<std::string, int> registered = RegisteredNames();
  const std::set<std::string> tabled = TabledNames(ReadFile(Source("README.md")));
  EXPECT_GT(tabled.size(), 20u);
  for (const std::string& name : tabled)
    EXPECT_TRUE(registered.count(name)) << name << " is in a README function table but nothing registers it";
}

TEST(FunctionNames, TheReadersSeeWhatTheyClaim) {
  const std::string readme =
      "| function | what |\n|---|---|\n| `A(x)`, `B` | a |\n\nprose `C(x)` and `#Key` `D`\n| key | x |\n| `E` | e |\n"
      "```lua\nF(1)\n```\nG(2)\n";
  EXPECT_EQ(TabledNames(readme), (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(DocumentedNames(readme), (std::set<std::string>{"A", "B", "C", "D", "E", "F"}));
}

}  // namespace
