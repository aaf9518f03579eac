/*
 * Tests ConfigureClass, which starts from 26 default records, then reads a local configuration
 * file and then "<home>/.veltrona/configure.cfg", printing one report line per file it tries.
 * Files hold whitespace-separated key/value pairs, and a key already set by the local file keeps
 * its local value. The tests check which source wins, reading values back as strings or floats,
 * what a missing key yields, and ReplaceAll. Each construction runs inside CaptureStdout so its
 * report can be compared or kept off the console.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Capture.h"
#include "TempFolder.h"
#include "base/ConfigureClass.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CaptureStdout;
using testsupport::TempFolder;

// One file scenario: the two file contents, the key/value pairs expected afterwards, and the exact
// constructor output. A null expectOutput means the output is not compared.
struct Case {
  const char* label;
  const char* local;    // null: no local file
  const char* perUser;  // null: no per-user file
  std::map<std::string, std::string> expect;
  const char* expectOutput;  // what the constructor prints, "%L" and "%U" for the two paths
};

// Replaces every "%L" with the local file path and every "%U" with the home folder. For example,
// with user "/t/home", "(%U/.veltrona/configure.cfg)" becomes "(/t/home/.veltrona/configure.cfg)".
std::string Expand(std::string s, const std::string& local, const std::string& user) {
  for (size_t p; (p = s.find("%L")) != std::string::npos;) s.replace(p, 2, local);
  for (size_t p; (p = s.find("%U")) != std::string::npos;) s.replace(p, 2, user);
  return s;
}

}  // namespace

TEST(ConfigureClass, FilesAndDefaults) {
  // Rules these rows check: a key left without a value at the end is dropped; keys are
  // case-sensitive, so "#stereo" is new; tabs and CRLF separate like spaces; a repeated key keeps
  // its last value.
  const Case cases[] = {
      {"no file anywhere",
       nullptr,
       nullptr,
       {{"#Focus", "60"}, {"#Stereo", "OFF"}, {"#HTC_VIVE_ON", "OFF"}},
       "Read configuration in file (%L) ..  error. \nRead configuration in file (%U/.veltrona/configure.cfg) ..  "
       "error. \n"},
      {"override and new key",
       "#Focus 70 #MyKey value",
       nullptr,
       {{"#Focus", "70"}, {"#MyKey", "value"}, {"#Stereo", "OFF"}},
       "Read configuration in file (%L) .. \n\tread new Record: #Focus = 70\n\tread new Record: #MyKey = "
       "value\ndone. \n"},
      {"lone last key ignored",
       "#Stereo ON #Focus",
       nullptr,
       {{"#Stereo", "ON"}, {"#Focus", "60"}},
       "Read configuration in file (%L) .. \n\tread new Record: #Stereo = ON\ndone. \n"},
      {"keys differ by case", "#stereo ON", nullptr, {{"#Stereo", "OFF"}, {"#stereo", "ON"}}, nullptr},
      {"per-user file only",
       nullptr,
       "#Focus 45",
       {{"#Focus", "45"}},
       "Read configuration in file (%L) ..  error. \nRead configuration in file (%U/.veltrona/configure.cfg) .. "
       "\n\tread new Record: #Focus = 45\ndone. \n"},
      {"local wins over per-user", "#Focus 10", "#Focus 45", {{"#Focus", "10"}}, nullptr},
      {"CRLF and tabs", "#Focus\t75\r\n#windowed 1\r\n", nullptr, {{"#Focus", "75"}, {"#windowed", "1"}}, nullptr},
      {"later pair wins", "#Focus 1 #Focus 2", nullptr, {{"#Focus", "2"}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new temporary folder per case, so one case's files never reach the next.
    TempFolder dir("cfg");
    const std::string local = dir.File("sim/configure.cfg");
    // The home folder; the per-user file sits under its ".veltrona" subfolder, and nothing is
    // written there unless perUser is set.
    const std::string user = dir.File("home");
    if (c.local) dir.Write("sim/configure.cfg", c.local);
    if (c.perUser) dir.Write("home/.veltrona/configure.cfg", c.perUser);
    ConfigureClass* cfg = nullptr;
    // Constructing inside the capture lambda catches the report the constructor prints; cfg is
    // passed out by reference.
    const std::string out = CaptureStdout([&] { cfg = new ConfigureClass(local, user); });
    // The "<missing>" fallback makes a key absent from the records fail visibly instead of
    // matching a default.
    for (const auto& [k, v] : c.expect) EXPECT_EQ(cfg->GetStringOr(k, "<missing>"), v) << k;
    if (c.expectOutput) EXPECT_EQ(out, Expand(c.expectOutput, local, user));
    // The 26 defaults are always present, plus any new keys a file adds.
    EXPECT_GE(cfg->Records().size(), 26u);
    delete cfg;
  }
}

TEST(ConfigureClass, AllDefaults) {
  ConfigureClass* cfg = nullptr;
  CaptureStdout([&] { cfg = new ConfigureClass("/nonexistent/configure.cfg", "/nonexistent"); });
  // Neither path exists, so only the defaults remain.
  EXPECT_EQ(cfg->Records().size(), 26u);
  EXPECT_EQ(cfg->GetString("#window.width"), "800");
  EXPECT_EQ(cfg->GetString("#ThreadingModel"), "SingleThread");
  EXPECT_FLOAT_EQ(cfg->GetFloat("#Focus"), 60.0f);
  EXPECT_FLOAT_EQ(cfg->GetFloat("#ScreenWidth"), 0.325f);
  delete cfg;
}

// GetString on an absent key prints a warning and returns "not found", GetFloat returns 0, and
// neither call adds the key.
TEST(ConfigureClass, MissingKeyWarnsAndYieldsNotFound) {
  ConfigureClass* cfg = nullptr;
  CaptureStdout([&] { cfg = new ConfigureClass("/nonexistent/configure.cfg", "/nonexistent"); });
  std::string value;
  EXPECT_EQ(CaptureStdout([&] { value = cfg->GetString("#Nope"); }), "Warning: Configure record '#Nope' not found!\n");
  EXPECT_EQ(value, "not found");
  float f = 1;
  CaptureStdout([&] { f = cfg->GetFloat("#Nope"); });
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(cfg->Records().count("#Nope"), 0u);
  delete cfg;
}

TEST(ConfigureClass, BadValuesAndHostileFiles) {
  TempFolder dir("cfg");
  std::string binary("#Focus 12abc #MouseSens x1 ");
  // The explicit length 8 keeps the embedded \x00 and the bytes after it; without it the string
  // would end at the NUL.
  binary += std::string("\x00\xff\xfe\x01 \x80\x81", 8);
  const std::string local = dir.Write("configure.cfg", binary);
  ConfigureClass* cfg = nullptr;
  CaptureStdout([&] { cfg = new ConfigureClass(local, ""); });
  EXPECT_FLOAT_EQ(cfg->GetFloat("#Focus"), 12.0f);  // longest numeric prefix
  EXPECT_EQ(cfg->GetFloat("#MouseSens"), 0.0f);     // none
  delete cfg;

  // A large file is read in one pass, nothing lost.
  std::string big;
  // 200000 distinct keys that collide with no default, hence the expected count of 26 + 200000.
  for (int i = 0; i < 200000; ++i) big += "#k" + std::to_string(i) + " v" + std::to_string(i) + "\n";
  const std::string bigPath = dir.Write("big.cfg", big);
  CaptureStdout([&] { cfg = new ConfigureClass(bigPath, ""); });
  EXPECT_EQ(cfg->Records().size(), 26u + 200000u);
  EXPECT_EQ(cfg->GetStringOr("#k199999", ""), "v199999");
  delete cfg;
}

// Under de_DE the decimal separator is a comma, so a locale-dependent parse would read "0.325" as
// 0. The test expects 0.325 anyway.
TEST(ConfigureClass, GetFloatUsesThePointWhateverTheLocale) {
  ConfigureClass* cfg = nullptr;
  CaptureStdout([&] { cfg = new ConfigureClass("/nonexistent/configure.cfg", "/nonexistent"); });
  // setlocale returns null when the locale is not installed. cfg is freed first because GTEST_SKIP
  // returns from the test.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    delete cfg;
    GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
  }
  EXPECT_FLOAT_EQ(cfg->GetFloat("#ScreenWidth"), 0.325f);
  // Restores the C locale so later tests parse numbers normally; EXPECT does not return early, so
  // this line always runs.
  std::setlocale(LC_NUMERIC, "C");
  delete cfg;
}

TEST(ReplaceAll, Table) {
  const struct {
    const char *text, *search, *replacement, *expect;
  } rows[] = {
      {"0.325", ".", ",", "0,325"}, {"a.b.c", ".", "..", "a..b..c"},
      {"abc", "", "x", "abc"},      {"aaa", "a", "aa", "aaaaaa"},
      {"", ".", ",", ""},           {"xyz", "q", "r", "xyz"},
  };
  // Occurrences are replaced left to right and scanning continues past the inserted text, so "aaa"
  // gives six a's instead of looping. An empty search text leaves the input unchanged.
  for (const auto& r : rows) EXPECT_EQ(ReplaceAll(r.text, r.search, r.replacement), r.expect) << r.text;
}
