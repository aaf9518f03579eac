// xAPI statements: the record paths, the exact printed bytes and the file post.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lua/TinCanClass.h"

namespace fs = std::filesystem;

namespace {
// One AddRecord call: a ":::"-separated path whose last part is the value, and a type word naming
// how that value is printed.
struct Record {
  const char* path;
  const char* type;
};

// Starts from a fresh TinCanClass each time and adds the records in order, so every case sees an
// empty statement and duplicates print in insertion order.
std::string Build(const std::vector<Record>& records) {
  TinCanClass t;
  for (const Record& r : records) t.AddRecord(r.path, r.type);
  return t.Text();
}

std::string ReadAll(const fs::path& p) {
  // Binary mode, so the comparison sees exactly the bytes PostToFile wrote, with no newline
  // translation.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(TinCanSplit, Pieces) {
  using V = std::vector<std::string>;
  // With true, empty pieces are kept: "a:::" gives a trailing "" and the empty text gives one "".
  // With false, the empty piece between two back-to-back separators is dropped. An empty separator
  // returns the whole text as one piece.
  EXPECT_EQ(SplitString("a:::b:::c", ":::", true), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitString("a:::", ":::", true), (V{"a", ""}));
  EXPECT_EQ(SplitString("", ":::", true), (V{""}));
  EXPECT_EQ(SplitString("a::::::b", ":::", false), (V{"a", "b"}));
  EXPECT_EQ(SplitString("a:::b", "", true), (V{"a:::b"}));
}

// The first part names the top object, middle parts nest inside it, and the last part is the
// value. The output puts a tab after each colon, indents with tabs and has no final newline.
TEST(TinCanPrint, StatementExample) {
  EXPECT_EQ(Build({{"actor:::name:::Trainee", "string"},
                   {"actor:::objectType:::Agent", "string"},
                   {"result:::score:::scaled:::0.85", "number"}}),
            "{\n"
            "\t\"actor\":\t{\n"
            "\t\t\"name\":\t\"Trainee\",\n"
            "\t\t\"objectType\":\t\"Agent\"\n"
            "\t},\n"
            "\t\"result\":\t{\n"
            "\t\t\"score\":\t{\n"
            "\t\t\t\"scaled\":\t0.850000\n"
            "\t\t}\n"
            "\t}\n"
            "}");
}

TEST(TinCanPrint, Numbers) {
  // Whole values print without a fraction even past 2147483647. Other values print with six
  // decimals, or in exponent form with three exponent digits: 1e-7 and 1500000000.5 switch to it,
  // 999999999.5 does not. 1e-300 prints as 0, and "  12abc" keeps its numeric prefix 12.
  const std::pair<const char*, const char*> cases[] = {
      {"7", "7"},
      {"-3", "-3"},
      {"7.5", "7.500000"},
      {"0.5", "0.500000"},
      {"12.25", "12.250000"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483648"},
      {"2.5e9", "2500000000"},
      {"1e-7", "1.000000e-007"},
      {"-1e-7", "-1.000000e-007"},
      {"1500000000.5", "1.500000e+009"},
      {"999999999.5", "999999999.500000"},
      {"1e60", "1.000000e+060"},
      {"0", "0"},
      {"1e-300", "0"},
      {"  12abc", "12"},
  };
  for (const auto& c : cases) {
    // Only the value changes between cases, so the expected text is the fixed "o"/"n" wrapper with
    // the printed number spliced in. The input is streamed on failure to name the case.
    EXPECT_EQ(Build({{(std::string("o:::n:::") + c.first).c_str(), "number"}}),
              std::string("{\n\t\"o\":\t{\n\t\t\"n\":\t") + c.second + "\n\t}\n}")
        << c.first;
  }
}

TEST(TinCanPrint, RefusedNumbersKeepTheObjects) {
  // None of these has a usable number: no prefix, infinity, NaN, overflow (1e999) or nothing at
  // all. The leaf is dropped but the object "o" still prints, empty.
  for (const char* word : {"abc", "inf", "nan", "1e999", ""}) {
    testing::internal::CaptureStdout();
    const std::string text = Build({{(std::string("o:::n:::") + word).c_str(), "number"}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "{\n\t\"o\":\t{\n}\n}") << word;
    EXPECT_NE(out.find("is not a number"), std::string::npos) << word;
  }
}

TEST(TinCanPrint, Leaves) {
  struct Case {
    std::vector<Record> records;
    const char* expected;
  };
  const Case cases[] = {
      // bool: only the two spellings of true are true
      {{{"a:::b:::true", "bool"}, {"a:::c:::TRUE", "bool"}, {"a:::d:::True", "bool"}},
       "{\n\t\"a\":\t{\n\t\t\"b\":\ttrue,\n\t\t\"c\":\ttrue,\n\t\t\"d\":\tfalse\n\t}\n}"},
      // an unknown type at depth 1 and 2 leaves empty objects
      {{{"a:::b:::x", "String"}}, "{\n\t\"a\":\t{\n}\n}"},
      {{{"a:::b:::c:::x", "text"}}, "{\n\t\"a\":\t{\n\t\t\"b\":\t{\n\t}\n\t}\n}"},
      // duplicate leaves stay side by side
      {{{"a:::b:::1", "string"}, {"a:::b:::2", "string"}},
       "{\n\t\"a\":\t{\n\t\t\"b\":\t\"1\",\n\t\t\"b\":\t\"2\"\n\t}\n}"},
      // two parts: the name is both the object and the leaf
      {{{"verb:::x", "string"}}, "{\n\t\"verb\":\t{\n\t\t\"verb\":\t\"x\"\n\t}\n}"},
      // escapes; "/" and UTF-8 unchanged
      {{{"a:::q\"n:::back\\slash\x01/\xc3\xa9\t\n", "string"}},
       "{\n\t\"a\":\t{\n\t\t\"q\\\"n\":\t\"back\\\\slash\\u0001/\xc3\xa9\\t\\n\"\n\t}\n}"},
      // an empty value
      {{{"a:::b:::", "string"}}, "{\n\t\"a\":\t{\n\t\t\"b\":\t\"\"\n\t}\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.records), c.expected);
}

TEST(TinCanPrint, OnePartPathAddsNothing) {
  testing::internal::CaptureStdout();
  // A one-part path has no name under its object, so nothing at all is added and the statement
  // stays "{\n}".
  const std::string text = Build({{"lonely", "string"}});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, "{\n}");
  EXPECT_NE(out.find("has no name"), std::string::npos);
}

TEST(TinCanPrint, MatchesTheJsonReader) {
  TinCanClass t;
  t.AddRecord("actor:::name:::A \"quoted\" name", "string");
  t.AddRecord("result:::score:::raw:::12.25", "number");
  t.AddRecord("result:::success:::true", "bool");
  const std::string text = t.Text();
  cJSON* back = cJSON_Parse(text.c_str());
  // cJSON_Parse yields null on text it cannot parse; ASSERT ends the test before the lookups below
  // dereference it.
  ASSERT_NE(back, nullptr) << text;
  EXPECT_STREQ(cJSON_GetObjectItem(cJSON_GetObjectItem(back, "actor"), "name")->valuestring, "A \"quoted\" name");
  EXPECT_DOUBLE_EQ(
      cJSON_GetObjectItem(cJSON_GetObjectItem(cJSON_GetObjectItem(back, "result"), "score"), "raw")->valuedouble,
      12.25);
  // Frees the whole parsed tree in one call.
  cJSON_Delete(back);
}

// PostToFile writes Text() and then clears the statement, so the second post with no new records
// writes "{\n}".
TEST(TinCanFile, PostsExactBytesAndStartsAnew) {
  char tmpl[] = "/tmp/tincan-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array rather
  // than a string literal.
  const fs::path dir = mkdtemp(tmpl);
  fs::create_directories(dir / "Results");
  TinCanClass t;
  t.AddRecord("verb:::id:::http://example.com/verbs/completed", "string");
  t.PostToFile((dir / "one.json").string());
  EXPECT_EQ(ReadAll(dir / "one.json"),
            "{\n\t\"verb\":\t{\n\t\t\"id\":\t\"http://example.com/verbs/completed\"\n\t}\n}");
  t.PostToFile((dir / "two.json").string());
  EXPECT_EQ(ReadAll(dir / "two.json"), "{\n}");

  // A folder that does not exist: silently not written, and the statement is gone.
  t.AddRecord("a:::b:::c", "string");
  // The write fails because the folder is absent, yet the statement is still cleared and no folder
  // is created.
  t.PostToFile((dir / "missing" / "three.json").string());
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(t.Text(), "{\n}");

  // A Windows-style path finds its folder without regard to case.
  t.AddRecord("a:::b:::c", "string");
  // Backslash separator and lowercase "results" still resolve to the existing "Results" folder;
  // the file name keeps its own case, "Four.json".
  t.PostToFile((dir / "results").string() + "\\Four.json");
  EXPECT_EQ(ReadAll(dir / "Results" / "Four.json"), "{\n\t\"a\":\t{\n\t\t\"b\":\t\"c\"\n\t}\n}");
  fs::remove_all(dir);
}
