// Every script function is registered once and documented: a name in two registration rows
// would be decided silently by the order of the tables, and a function the README's tables do
// not list is one no author can find.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files.h"
#include "Net/Lua.h"
#include "lua/ScriptApi.h"

namespace {

using testsupport::ReadFile;
using testsupport::Source;

// name -> how many rows register it, over the core's groups and the second layer's table.
std::map<std::string, int> RegisteredNames() {
  // Counts rather than a set, so a name registered twice shows up as 2.
  std::map<std::string, int> names;
  // Each table ends at an entry whose name is null.
  for (const luaL_Reg* group : ScriptApiGroups())
    for (const luaL_Reg* f = group; f->name; ++f) ++names[f->name];
  for (const luaL_Reg* f = Net::Lua::Functions(); f->name; ++f) ++names[f->name];
  return names;
}

// The names the README documents: every `Name` or `Name(` in backticks, and every call
// Name( in its code examples.
std::set<std::string> DocumentedNames(const std::string& readme) {
  std::set<std::string> names;
  // A backtick, an identifier, then a backtick or "(". "`A(x)`" and "`B`" match, but "`#Key`" does
  // not, since # cannot start an identifier.
  const std::regex quoted("`([A-Za-z_][A-Za-z0-9_]*)[`(]");
  for (std::sregex_iterator it(readme.begin(), readme.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
  const std::regex call("([A-Za-z_][A-Za-z0-9_]*)\\(");
  std::istringstream lines(readme);
  std::string line;
  // Flipped by each line starting with ```, and the fence line itself is skipped. A call after the
  // closing fence, such as "G(2)", is ignored.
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

// The names in the first column of the README's function tables (a header "| function |"), by
// the heading of the section that holds the table (the text after the #s; "" before the first).
std::map<std::string, std::set<std::string>> SectionTables(const std::string& readme) {
  // Only names in the first cell of rows under a "| function |" header are collected, grouped by
  // the current heading.
  std::map<std::string, std::set<std::string>> sections;
  std::istringstream lines(readme);
  std::string line, section;
  bool in_table = false;
  const std::regex quoted("`([A-Za-z_][A-Za-z0-9_]*)[`(]");
  while (std::getline(lines, line)) {
    if (line.rfind("#", 0) == 0) {
      // Strips the leading #s and spaces, so "### Two: `t`" gives "Two: `t`". A heading also ends
      // any open table.
      section = line.substr(line.find_first_not_of("# "));
      in_table = false;
      continue;
    }
    if (line.rfind("| function |", 0) == 0) {
      in_table = true;
      continue;
    }
    // Any line not starting with "|" ends the table, so a later table needs its own header.
    if (line.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    // Skips the separator row and the rows of tables with other headers, such as "| key |".
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    // The text between the first and second "|". In "| `A(x)`, `B` | a |" the cell yields A and B.
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::sregex_iterator it(first.begin(), first.end(), quoted), end; it != end; ++it)
      sections[section].insert((*it)[1]);
  }
  return sections;
}

std::set<std::string> TabledNames(const std::string& readme) {
  std::set<std::string> names;
  for (const auto& [section, tabled] : SectionTables(readme)) names.insert(tabled.begin(), tabled.end());
  return names;
}

std::string Trimmed(const std::string& s) {
  // Trims spaces only; a cell of nothing but spaces becomes "".
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The developer map's group table: group -> its README sections (the last column, "; " apart).
std::map<std::string, std::vector<std::string>> GroupSections(const std::string& map) {
  std::map<std::string, std::vector<std::string>> groups;
  std::istringstream lines(map);
  std::string line;
  bool in_table = false;
  while (std::getline(lines, line)) {
    if (line.rfind("| group |", 0) == 0) in_table = true;
    if (line.rfind("|", 0) != 0) in_table = false;
    // The header turns the table on and is then skipped, as are the separator row and lines
    // outside the table.
    if (!in_table || line.rfind("| group |", 0) == 0 || line.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    // Splits on each "|". "| app | a.cpp | t | One; Two: `t` |" gives app, a.cpp, t and "One; Two:
    // `t`".
    for (size_t at = 1, next; (next = line.find('|', at)) != std::string::npos; at = next + 1)
      cells.push_back(Trimmed(line.substr(at, next - at)));
    if (cells.size() < 4) continue;
    std::istringstream sections(cells[3]);
    // Splits the fourth cell on ';' and trims each part, so "One; Two: `t`" gives "One" and "Two:
    // `t`".
    for (std::string s; std::getline(sections, s, ';');) groups[cells[0]].push_back(Trimmed(s));
  }
  return groups;
}

// Each group's name in the map and its registration tables.
struct Group {
  const char* name;
  std::vector<const luaL_Reg*> tables;
};

const std::vector<Group>& Groups() {
  // Built once. The net group holds two tables, the core one and the second layer's, matching
  // RegisteredNames.
  static const std::vector<Group> groups = {
      {"application", {kApplicationFunctions}},
      {"user", {kUserFunctions}},
      {"joystick", {kJoystickFunctions}},
      {"scene", {kSceneFunctions}},
      {"graphics", {kGraphicsFunctions}},
      {"textvideo", {kTextVideoFunctions}},
      {"sound", {kSoundFunctions}},
      {"scenekinds", {kSceneKindsFunctions}},
      {"rti", {kRtiFunctions}},
      {"scorm", {kScormFunctions}},
      {"tincan", {kTinCanFunctions}},
      {"devices", {kDevicesFunctions}},
      {"net", {kNetFunctions, Net::Lua::Functions()}},
  };
  return groups;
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
  // Guards against a parser that finds nothing, which would make the loop below pass vacuously.
  EXPECT_GT(tabled.size(), 20u);
  for (const std::string& name : tabled)
    EXPECT_TRUE(registered.count(name)) << name << " is in a README function table but nothing registers it";
}

TEST(FunctionNames, EveryGroupTableIsNamedHere) {
  std::set<const luaL_Reg*> named;
  for (const Group& g : Groups()) named.insert(g.tables.begin(), g.tables.end());
  // Tables are compared by pointer, so each table ScriptApiGroups returns must itself be listed in
  // Groups().
  for (const luaL_Reg* table : ScriptApiGroups())
    EXPECT_TRUE(named.count(table)) << "a group table of the script API has no entry in Groups()";
}

// A name must appear in a function table of one of the sections the map lists for its group.
// Listed sections absent from the README add nothing, and the message names only the first
// section.
TEST(FunctionNames, EveryRegisteredNameHasItsRowInItsGroupsSection) {
  const auto sections = SectionTables(ReadFile(Source("README.md")));
  const auto groups = GroupSections(ReadFile(Source("docs/ARCHITECTURE.md")));
  for (const Group& g : Groups()) {
    const auto in_map = groups.find(g.name);
    // ASSERT stops the whole test at the first group missing from the map.
    ASSERT_NE(in_map, groups.end()) << "the map's group table has no row " << g.name;
    std::set<std::string> tabled;
    for (const std::string& s : in_map->second) {
      const auto found = sections.find(s);
      if (found != sections.end()) tabled.insert(found->second.begin(), found->second.end());
    }
    for (const luaL_Reg* table : g.tables)
      for (const luaL_Reg* f = table; f->name; ++f)
        EXPECT_TRUE(tabled.count(f->name))
            << f->name << " (group " << g.name << ") has no row in a function table of the README section "
            << in_map->second.front();
  }
}

TEST(FunctionNames, TheReadersSeeWhatTheyClaim) {
  const std::string readme =
      "| function | what |\n|---|---|\n| `A(x)`, `B` | a |\n\nprose `C(x)` and `#Key` `D`\n| key | x |\n| `E` | e |\n"
      "```lua\nF(1)\n```\nG(2)\n";
  EXPECT_EQ(TabledNames(readme), (std::set<std::string>{"A", "B"}));
  const auto sections = SectionTables(
      "## One\n| function | x |\n|---|---|\n| `A` | a |\n### Two: `t`\n"
      "| key | x |\n| `K` | k |\n| function | x |\n| `B(x)` | b |\n");
  EXPECT_EQ(sections, (std::map<std::string, std::set<std::string>>{{"One", {"A"}}, {"Two: `t`", {"B"}}}));
  const auto groups = GroupSections(
      "| group | file | tests | README section |\n|---|---|---|---|\n"
      "| app | a.cpp | t | One; Two: `t` |\n| scene | s.cpp | t | One |\n\ntext | x |\n");
  EXPECT_EQ(groups,
            (std::map<std::string, std::vector<std::string>>{{"app", {"One", "Two: `t`"}}, {"scene", {"One"}}}));
  EXPECT_EQ(DocumentedNames(readme), (std::set<std::string>{"A", "B", "C", "D", "E", "F"}));
}

}  // namespace
