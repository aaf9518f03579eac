// Data proxies: Base64, the payload title, the manager's two maps, file and texture proxies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/Registry>
#include <sstream>

#include "Capture.h"
#include "Files.h"
#include "RTI/Base64.h"
#include "RTI/cRTIProxy.h"
#include "TempFolder.h"

namespace {

// Set once per test program, before the first test of the suite. Home hands it to the manager,
// which asks for the folder each time it needs it.
std::string home;  // a fresh folder per test program
std::string Home() { return home; }
// An empty result stands for "no home folder".
std::string NoHome() { return ""; }

using testsupport::ReadFile;

using testsupport::CaptureStdout;

using testsupport::StdoutToStderr;

class ProxyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { home = testsupport::TempFolder::ForProgram("proxy").str(); }
  cRTIProxyManager manager{&Home};

  // Adds a type-0 (file) proxy with one file name and returns the proxy found for (object,
  // attribute), which is nullptr if nothing was added.
  cRTIProxy* AddFile(const std::string& name, const std::string& object, const std::string& attribute,
                     const std::string& file) {
    CaptureStdout([&] { manager.add_proxy(name, object, attribute, 0, {file}); });
    return manager.get_proxy(object, attribute);
  }
};

// Decoding stops at the first byte outside the alphabet, so "YW\nJj" yields only "a". A lone "Y"
// carries too few bits for a byte, and "YWJjZA" decodes fully without padding. "+/+/" exercises
// the two non-alphanumeric symbols.
TEST(Base64Test, DecodesUntilTheFirstByteOutsideTheAlphabet) {
  const std::pair<const char*, std::string> cases[] = {
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"", ""},
      {"YWJjZA", "abcd"},
      {"Y", ""},
      {"YW\nJj", "a"},
      {"YW*J", "a"},
      {"AP8NCg==", std::string("\x00\xff\x0d\x0a", 4)},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64_decode(c.first), c.second) << c.first;
}

TEST_F(ProxyTest, TheTitleMayStandAnywhereAndDataStartsAtOffsetEight) {
  cRTIProxy* p = AddFile("f", "obj", "Data", "out.bin");
  ASSERT_NE(p, nullptr);
  // A payload that is only the title writes an empty file.
  manager.process_obtained_proxy(nullptr, p, "Uuencode");
  EXPECT_EQ(ReadFile(home + "/out.bin"), "");
  // The title is found anywhere, but the data is always read from offset 8 of the whole payload.
  // Here the first eight bytes are "xxUuenco", so "deYWJj" is what gets decoded.
  manager.process_obtained_proxy(nullptr, p, "xxUuencodeYWJj");
  EXPECT_EQ(ReadFile(home + "/out.bin"), base64_decode("deYWJj"));
  // A payload without the title ends the player with code 1.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        manager.process_obtained_proxy(nullptr, p, "YWJj");
      },
      ::testing::ExitedWithCode(1),
      "description: Proxy object with data encoded strings do not have a title 'UUencode': f\n"
      "function: cRTIProxyManager::process_obtained_proxy\nfile: src\\\\RTI\\\\proxy\nline: 278");
}

TEST_F(ProxyTest, FileProxyWritesExactBytesAndTruncates) {
  cRTIProxy* p = AddFile("f", "obj", "Data", "raw.bin");
  { std::ofstream(home + "/raw.bin") << "a much longer old content"; }
  manager.process_obtained_proxy(nullptr, p, "UuencodeAP8NCg==");
  EXPECT_EQ(ReadFile(home + "/raw.bin"), std::string("\x00\xff\x0d\x0a", 4));
  EXPECT_EQ(static_cast<cRTIFileProxy*>(p)->path, home + "/raw.bin");
}

// A manager whose home function returns an empty string warns and writes nothing.
TEST_F(ProxyTest, WithoutAHomeFolderNothingIsWritten) {
  cRTIProxyManager homeless(&NoHome);
  CaptureStdout([&] { homeless.add_proxy("f", "obj", "Data", 0, {"x.bin"}); });
  EXPECT_EQ(CaptureStdout(
                [&] { homeless.process_obtained_proxy(nullptr, homeless.get_proxy("obj", "Data"), "UuencodeYQ=="); }),
            "Warning: file proxy 'f': no home folder\n");
}

// The manager keeps one map by proxy name and one by (object, attribute). Removing by name must
// clear the entry in both.
TEST_F(ProxyTest, TwoMapsStayInStep) {
  AddFile("a", "obj", "Data", "a.bin");
  AddFile("b", "obj", "Speed", "b.bin");
  EXPECT_TRUE(manager.has_proxy("obj"));
  EXPECT_EQ(CaptureStdout([&] { manager.remove_proxy("a"); }), "Remove proxy: a\n");
  EXPECT_EQ(manager.get_proxy("obj", "Data"), nullptr);
  ASSERT_NE(manager.get_proxy("obj", "Speed"), nullptr);
  EXPECT_EQ(manager.get_proxy("obj", "Speed")->name, "b");
  // A reused name or (object, attribute) keeps the first proxy and adds nothing.
  bool added = false;
  // A duplicate name is refused with a warning, yet add_proxy still returns true, and nothing is
  // added for "other".
  const std::string dup = CaptureStdout([&] { added = manager.add_proxy("b", "other", "Data", 0, {"c.bin"}); });
  EXPECT_TRUE(added);
  EXPECT_EQ(dup, "Warning: proxy 'b' not added: name or attribute already has a proxy\n");
  EXPECT_FALSE(manager.has_proxy("other"));
  CaptureStdout([&] { manager.add_proxy("c", "obj", "Speed", 0, {"c.bin"}); });
  EXPECT_EQ(manager.get_proxy("obj", "Speed")->name, "b");
  CaptureStdout([&] { manager.remove_proxy("b"); });
  EXPECT_FALSE(manager.has_proxy("obj"));
  // Once "b" is removed, both its name and its attribute are free again.
  EXPECT_EQ(CaptureStdout([&] { manager.add_proxy("b", "obj", "Speed", 0, {"c.bin"}); }), "Add proxy: b\n");
}

// Names with parent steps, absolute or backslash roots, a drive prefix, or no name at all are
// refused. ".." inside a single name is accepted.
TEST_F(ProxyTest, FileNamesStayInTheHomeFolder) {
  const std::pair<const char*, bool> cases[] = {
      {"../x", false},     {"a/../../x", false}, {"/x", false},   {"\\x", false},     {"C:x", false},
      {"a\\..\\x", false}, {"", false},          {"x.bin", true}, {"sub/x..y", true},
  };
  for (const auto& c : cases) {
    bool ok = false;
    const std::string out = CaptureStdout([&] { ok = manager.add_proxy("p", "o", "a", 0, {c.first}); });
    EXPECT_EQ(ok, c.second) << c.first;
    if (!c.second) {
      EXPECT_EQ(out, "Warning: proxy 'p' not added: file name leaves the home folder\n") << c.first;
    }
    // Removed so the next case can reuse the name "p".
    if (ok) CaptureStdout([&] { manager.remove_proxy("p"); });
  }
  // An empty parameter list is refused, and so is a type-1 (texture) proxy given only {"png"}.
  EXPECT_FALSE(manager.add_proxy("p", "o", "a", 0, {}));
  EXPECT_FALSE(manager.add_proxy("t", "o", "a", 1, {"png"}));
  EXPECT_FALSE(manager.has_proxy("o"));
}

TEST_F(ProxyTest, FatalKindsAndUnknownProxies) {
  // The type strings are matched exactly, so "Texture" ends the player.
  EXPECT_EQ(cRTIProxy::get_type_by_str("file"), 0);
  EXPECT_EQ(cRTIProxy::get_type_by_str("texture"), 1);
  EXPECT_EQ(cRTIProxy::get_type_by_str("sound"), 2);
  EXPECT_EXIT(
      {
        StdoutToStderr();
        cRTIProxy::get_type_by_str("Texture");
      },
      ::testing::ExitedWithCode(1),
      "description: error to find proxy type: Texture\nfunction:  cRTIProxy::get_type_by_str\n.*line: 27");
  EXPECT_EXIT(
      {
        StdoutToStderr();
        manager.remove_proxy("ghost");
      },
      ::testing::ExitedWithCode(1), "description: error to find proxy: ghost\n.*line: 169\nreturn code: 1");
  // "sound" has no proxy: the player ends with code 2 and says nothing.
  EXPECT_EXIT(
      {
        StdoutToStderr();
        manager.add_proxy("s", "o", "a", 2, {});
      },
      ::testing::ExitedWithCode(2), "^$");
}

}  // namespace
