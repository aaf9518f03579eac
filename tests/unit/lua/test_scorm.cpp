// The SCORM values: the number texts, the input file, the derived values and the output bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Files.h"
#include "TempFolder.h"
#include "lua/ManagerClass.h"
#include "lua/ScormClass.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The output file as (key, value) pairs.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  std::string k, v;
  while (std::getline(in, k) && std::getline(in, v)) out.emplace_back(k, v);
  return out;
}

}  // namespace

TEST(ScormNumbers, FloatToString) {
  const std::pair<float, const char*> cases[] = {{0.85f, "0.85"},   {1.0f, "1"},      {1.0f / 3.0f, "0.333333"},
                                                 {1e-5f, "1e-005"}, {1e6f, "1e+006"}, {123456.0f, "123456"},
                                                 {0.7f, "0.7"},     {-2.5f, "-2.5"},  {0.0f, "0"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToString(c.first), c.second) << c.second;
  EXPECT_EQ(IntToString(125), "125");
  EXPECT_EQ(PadExponent("1.000000e-07"), "1.000000e-007");
  EXPECT_EQ(PadExponent("1.5e+123"), "1.5e+123");
  EXPECT_EQ(PadExponent("12.5"), "12.5");
}

TEST(ScormNumbers, StringToFloat) {
  float f = -1;
  EXPECT_TRUE(StringToFloat("  7.5", f));
  EXPECT_FLOAT_EQ(f, 7.5f);
  EXPECT_TRUE(StringToFloat("12abc", f));
  EXPECT_FLOAT_EQ(f, 12.0f);
  EXPECT_FALSE(StringToFloat("ten", f));
  EXPECT_FALSE(StringToFloat("", f));
}

struct WriteCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> sets;      // SetValue calls in order
  std::vector<std::pair<std::string, std::string>> expected;  // output, session time as "*"
  std::vector<std::string> consoleHas;
};

class ScormWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ScormWrite, OutputRecordsAndConsole) {
  const WriteCase& c = GetParam();
  const testsupport::TempFolder dir("scorm");
  ScormClass scorm;
  for (const auto& s : c.sets) scorm.SetValue(s.first, s.second);
  testing::internal::CaptureStdout();
  scorm.WriteOutput((dir.path() / "SCORM.output").string());
  const std::string console = testing::internal::GetCapturedStdout();
  auto got = Pairs(ReadFile(dir.path() / "SCORM.output"));
  ASSERT_EQ(got.size(), c.expected.size()) << ReadFile(dir.path() / "SCORM.output");
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, c.expected[i].first) << i;
    if (c.expected[i].second == "*") {
      EXPECT_EQ(got[i].second, std::to_string(std::atoi(got[i].second.c_str()))) << "whole seconds";
    } else {
      EXPECT_EQ(got[i].second, c.expected[i].second) << got[i].first;
    }
  }
  for (const std::string& line : c.consoleHas) EXPECT_NE(console.find(line), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(dir.path() / "SCORM.output.part"));
}

const std::vector<std::pair<std::string, std::string>> kScore0_10_7 = {
    {"cmi.score.min", "0"}, {"cmi.score.max", "10"}, {"cmi.score.raw", "7"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ScormWrite,
    ::testing::Values(WriteCase{"score_only",
                                kScore0_10_7,
                                {{"cmi.score.min", "0"},
                                 {"cmi.score.max", "10"},
                                 {"cmi.score.raw", "7"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.score.scaled", "0.7"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {"\tWrite SCORM.output file (", ") .. \tdone. \n"}},
                      WriteCase{"clamped_raw_over_range",
                                {{"cmi.score.min", "2"}, {"cmi.score.max", "10"}, {"cmi.score.raw", "6"}},
                                {{"cmi.score.min", "2"},
                                 {"cmi.score.max", "10"},
                                 {"cmi.score.raw", "6"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.score.scaled", "0.75"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {}},
                      WriteCase{"raw_above_max",
                                {{"cmi.score.min", "0"}, {"cmi.score.max", "10"}, {"cmi.score.raw", "12"}},
                                {{"cmi.score.min", "0"},
                                 {"cmi.score.max", "10"},
                                 {"cmi.score.raw", "12"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.score.scaled", "1"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {}},
                      WriteCase{"equal_bounds",
                                {{"cmi.score.min", "5"}, {"cmi.score.max", "5"}, {"cmi.score.raw", "5"}},
                                {{"cmi.score.min", "5"},
                                 {"cmi.score.max", "5"},
                                 {"cmi.score.raw", "5"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.score.scaled", "0"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {") .. \nSCORM warning cmi.scaled is not correct\n\tdone. \n"}},
                      WriteCase{"own_exit_and_raw_twice",
                                {{"cmi.score.raw", "3"}, {"cmi.exit", "suspend"}, {"cmi.score.raw", "8"}},
                                {{"cmi.score.raw", "8"},
                                 {"cmi.exit", "suspend"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {}},
                      WriteCase{"passed_at_passing_score_and_completed",
                                {{"cmi.score.min", "0"},
                                 {"cmi.score.max", "10"},
                                 {"cmi.score.raw", "7"},
                                 {"cmi.scaled_passing_score", "0.7"},
                                 {"cmi.progress_measure", "0.5"},
                                 {"cmi.completion_threshold", "0.5"}},
                                {{"cmi.score.min", "0"},
                                 {"cmi.score.max", "10"},
                                 {"cmi.score.raw", "7"},
                                 {"cmi.scaled_passing_score", "0.7"},
                                 {"cmi.progress_measure", "0.5"},
                                 {"cmi.completion_threshold", "0.5"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.score.scaled", "0.7"},
                                 {"cmi.success_status", "passed"},
                                 {"cmi.completion_status", "completed"}},
                                {}},
                      WriteCase{"failed_and_incomplete",
                                {{"cmi.score.scaled", "0.4"},
                                 {"cmi.scaled_passing_score", "0.5"},
                                 {"cmi.progress_measure", "0.2"},
                                 {"cmi.completion_threshold", "0.9"}},
                                {{"cmi.score.scaled", "0.4"},
                                 {"cmi.scaled_passing_score", "0.5"},
                                 {"cmi.progress_measure", "0.2"},
                                 {"cmi.completion_threshold", "0.9"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.success_status", "failed"},
                                 {"cmi.completion_status", "incomplete"}},
                                {}},
                      WriteCase{"word_as_max",
                                {{"cmi.score.min", "0"}, {"cmi.score.max", "ten"}, {"cmi.score.raw", "7"}},
                                {{"cmi.score.min", "0"},
                                 {"cmi.score.max", "ten"},
                                 {"cmi.score.raw", "7"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {"SCORM warning cmi.score.max is not a number\n"}},
                      WriteCase{"line_break_in_value",
                                {{"cmi.suspend_data", "a\nb\r\nc"}, {"cmi.exit", "normal"}},
                                {{"cmi.suspend_data", "a b  c"},
                                 {"cmi.exit", "normal"},
                                 {"cmi.session_time", "*"},
                                 {"cmi.success_status", "unknown"},
                                 {"cmi.completion_status", "unknown"}},
                                {"SCORM warning cmi.suspend_data holds a line break"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ScormRead, InputFileRules) {
  const testsupport::TempFolder dir("scorm");
  // Windows line ends, an empty pair, a duplicate key and a key with no value line at the end.
  WriteFile(dir.path() / "SCORM.input",
            "cmi.learner_name\r\nAnna Berg\r\n\r\nskipped\r\ncmi.score.max\r\n10\r\ncmi.score.max\r\n20\r\n"
            "cmi.location");
  ScormClass scorm;
  testing::internal::CaptureStdout();
  scorm.ReadInputFile((dir.path() / "SCORM.input").string());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\tRead SCORM.input file (" + (dir.path() / "SCORM.input").string() +
                         ") .. \n"
                         "\tread new Record: cmi.learner_name = Anna Berg\n"
                         "\tread new Record: cmi.score.max = 10\n"
                         "\tread new Record: cmi.score.max = 20\n"
                         "\tread new Record: cmi.location = \n"
                         "\tdone. \n");
  EXPECT_EQ(scorm.GetValue("cmi.learner_name"), "Anna Berg");
  EXPECT_EQ(scorm.GetValue("cmi.score.max"), "20");
  EXPECT_EQ(scorm.GetValue("cmi.location"), "");
  EXPECT_EQ(scorm.GetValue("skipped"), "not found");
  EXPECT_EQ(scorm.GetValue("cmi.unknown"), "not found");
  EXPECT_FALSE(scorm.HasValue("cmi.learner_name"));
}

TEST(ScormRead, InputValuesAreNotWrittenNorDerivedFrom) {
  const testsupport::TempFolder dir("scorm");
  WriteFile(dir.path() / "SCORM.input", "cmi.score.min\n0\ncmi.score.max\n10\ncmi.score.raw\n7\n");
  ScormClass scorm;
  scorm.ReadInputFile((dir.path() / "SCORM.input").string());
  scorm.WriteOutput((dir.path() / "out").string());
  const auto got = Pairs(ReadFile(dir.path() / "out"));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].first, "cmi.session_time");
  EXPECT_EQ(got[1], std::make_pair(std::string("cmi.exit"), std::string("normal")));
  EXPECT_EQ(got[2].second, "unknown");
  EXPECT_EQ(got[3].second, "unknown");
}

TEST(ScormRead, MissingInputAndMissingDesktop) {
  const testsupport::TempFolder dir("scorm");
  ScormClass scorm;
  testing::internal::CaptureStdout();
  scorm.ReadInputFile((dir.path() / "absent").string());
  scorm.SetValue("cmi.exit", "normal");
  scorm.WriteOutput((dir.path() / "Desktop" / "SCORM.output").string());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("absent) ..  error. \n\tdone. \n"), std::string::npos) << console;
  EXPECT_NE(console.find("SCORM.output) ..  error. \n"), std::string::npos) << console;
  EXPECT_EQ(console.find("done. ", console.find("Write")), std::string::npos) << console;
  EXPECT_FALSE(fs::exists(dir.path() / "Desktop"));
}

// The files' home folder from the environment, with the POSIX fallback.
TEST(ScormHome, HomeFolderFromEnvironment) {
  const testsupport::TempFolder dir("scorm");
  const std::string home = dir.path().string();
  struct Row {
    std::vector<std::pair<const char*, const char*>> set;
    std::string expected;
  };
  const Row rows[] = {
      {{{"homedrive", ""}, {"homepath", home.c_str()}}, home},
      {{{"HOME", home.c_str()}}, home},
      {{{"HOMEPATH", home.c_str()}}, home},
  };
  for (const Row& row : rows) {
    for (const char* name : {"homedrive", "homepath", "HOMEDRIVE", "HOMEPATH", "HOME"}) unsetenv(name);
    for (const auto& kv : row.set) setenv(kv.first, kv.second, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ManagerClass::GetHomeDir(), row.expected);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  for (const char* name : {"homedrive", "homepath", "HOMEDRIVE", "HOMEPATH", "HOME"}) unsetenv(name);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ManagerClass::GetHomeDir(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error get homepath or homedrive\n");

  // GetOutputPath writes into the home folder's Desktop.
  setenv("homepath", home.c_str(), 1);
  fs::create_directories(dir.path() / "Desktop");
  ScormClass scorm;
  scorm.SetValue("cmi.exit", "normal");
  scorm.GetOutputPath();
  EXPECT_TRUE(fs::exists(dir.path() / "Desktop" / "SCORM.output"));
  unsetenv("homepath");
}
