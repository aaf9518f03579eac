// The key translation table, the key-record handler and the walking keys.
#include <fstream>
#include <osgViewer/Viewer>
#include <sstream>

#include "TestSupport.h"
#include "user/KeyTranslationTable.h"
#include "user/KeyboardEventHandler.h"
#include "user/KeysEventHandler.h"

using GEA = osgGA::GUIEventAdapter;
using TestSupport::Key;

TEST(KeyTranslationTable, HoldsEveryKeyOfTheReferenceTable) {
  // Each fixture line is a canonical code followed by its alias codes; blank lines and lines
  // starting with '#' are skipped.
  std::ifstream in(DRAVIK_SOURCE_DIR "/tests/fixtures/user/key_table.txt");
  ASSERT_TRUE(in.is_open());
  std::map<int, std::vector<int>> expected;
  std::string line;
  size_t codes = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string canonical, code;
    s >> canonical;
    // Base 0 lets entries be written in hex such as 0xFF51, and indexing creates the canonical key
    // even when a line lists no aliases, so it still counts among the 85.
    std::vector<int>& list = expected[std::stoi(canonical, nullptr, 0)];
    while (s >> code) list.push_back(std::stoi(code, nullptr, 0)), ++codes;
  }
  EXPECT_EQ(expected.size(), 85u);
  EXPECT_EQ(codes, 330u);
  KeyTranslationTable table;
  // The whole map must match: 85 canonical keys carrying 330 codes.
  EXPECT_EQ(table.Entries(), expected);
}

TEST(KeyTranslationTable, TranslatesToTheSmallestCanonicalKey) {
  KeyTranslationTable table;
  const struct {
    int code, expected;
  } cases[] = {
      {119, 87},       {87, 87},        {-10, 87},        {-42, 87},           {1731, 87},       {0xFF51, 52},
      {0x1000012, 52}, {0x1000006, 48}, {0x1000007, 46},  {0xFF8D, 0x1000004}, {26, 90},         {0xFF50, 55},
      {42, 42},        {43, 43},        {0xFF13, 0xFF13}, {0x1000008, 0xFF13}, {0xFFC7, 0xFFC7},
  };
  testing::internal::CaptureStdout();
  // A code listed under several canonical keys maps to the smallest; canonical codes such as 42 or
  // 0xFF13 map to themselves, and 119, -10, -42 and 1731 all give 87.
  for (const auto& c : cases) EXPECT_EQ(table.Translate(c.code), c.expected) << c.code;
  // Empty output shows no hit prints the miss message.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(KeyTranslationTable, MissPrintsTheMessageAndPassesTheCodeThrough) {
  KeyTranslationTable table;
  // 44 and 0xFF7F are in no list, so Translate returns them unchanged and prints the message,
  // which has no space before "not".
  for (int code : {44, 0xFF7F}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(table.Translate(code), code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "keycode = " + std::to_string(code) + "not find in translation table.\n");
  }
}

TEST(KeysEventHandler, RecordsPressAndReleaseInOrderWithModifiers) {
  osg::ref_ptr<KeysEventHandler> keys = new KeysEventHandler;
  TestSupport::RecordingActions aa;
  EXPECT_TRUE(keys->TakeKeys().empty());
  // Kind 0 is a press and 1 a release; shift, alt and ctrl come from the mask of that event alone,
  // either side counting.
  EXPECT_TRUE(keys->handle(*Key(GEA::KEYDOWN, 119, GEA::MODKEY_RIGHT_SHIFT | GEA::MODKEY_LEFT_ALT), aa));
  EXPECT_TRUE(keys->handle(*Key(GEA::KEYUP, 119, GEA::MODKEY_RIGHT_CTRL), aa));
  // A non-key event returns false and adds no record.
  EXPECT_FALSE(keys->handle(*TestSupport::Event(GEA::MOVE), aa));
  const KeyRecordList r = keys->TakeKeys();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, 0);
  EXPECT_EQ(r[0].key, 119);
  EXPECT_EQ(r[0].keyAgain, 119);
  EXPECT_TRUE(r[0].shift);
  EXPECT_TRUE(r[0].alt);
  EXPECT_FALSE(r[0].ctrl);
  EXPECT_EQ(r[1].kind, 1);
  EXPECT_TRUE(r[1].ctrl);
  EXPECT_FALSE(r[1].shift);
  EXPECT_TRUE(keys->TakeKeys().empty());
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kb = new KeyboardEventHandler;
    // All three flags are set so the movement command carries the held keys.
    kb->SetHoldFlags(true, true, true);
  }
  void Down(int key, int mods = 0) { kb->handle(*Key(GEA::KEYDOWN, key, mods), aa); }
  void Up(int key) { kb->handle(*Key(GEA::KEYUP, key), aa); }
  osg::ref_ptr<KeyboardEventHandler> kb;
  TestSupport::RecordingActions aa;
};

TEST_F(KeyboardTest, RunsOnlyWithLeftShiftAlone) {
  const struct {
    int mask;
    float forward;
  } cases[] = {{0, 1}, {1, 2}, {3, 2}, {2, 1}, {0x1001, 1}, {5, 1}};
  for (const auto& c : cases) {
    Down('w', c.mask);
    EXPECT_EQ(kb->GetMovementCommand().forward, c.forward) << c.mask;
    Up('w');
  }
}

TEST_F(KeyboardTest, CyrillicAndUpperCaseWalkForward) {
  // Each of these codes translates to 87, the canonical 'W'.
  for (int code : {119, 87, -10, -42, 1731}) {
    Down(code);
    EXPECT_EQ(kb->GetMovementCommand().forward, 1) << code;
    Up(code);
    EXPECT_EQ(kb->GetMovementCommand().forward, 0) << code;
  }
}

TEST_F(KeyboardTest, LastOfTwoOppositeKeysWinsAndReleaseDoesNotRestoreTheOther) {
  Down('w');
  Down('s');
  EXPECT_EQ(kb->GetMovementCommand().forward, -1);
  // Releasing 's' gives 0, not the still-held 'w''s 1.
  Up('s');
  EXPECT_EQ(kb->GetMovementCommand().forward, 0);
  Down('d');
  EXPECT_EQ(kb->GetMovementCommand().sideways, 1);
  Down('a');
  EXPECT_EQ(kb->GetMovementCommand().sideways, -1);
}

TEST_F(KeyboardTest, CrouchClearsEverythingHeld) {
  Down('w', GEA::MODKEY_LEFT_SHIFT);
  Down('d');
  // 0xFFE3 is OSG's left Control key: crouching sets vertical -1 and clears forward and sideways,
  // running 'w' included.
  Down(0xFFE3);
  MovementCommand m = kb->GetMovementCommand();
  EXPECT_EQ(m.forward, 0);
  EXPECT_EQ(m.sideways, 0);
  EXPECT_EQ(m.vertical, -1);
  Up(0xFFE3);
  EXPECT_EQ(kb->GetMovementCommand().vertical, 0);
  Down('z');
  EXPECT_TRUE(kb->GetMovementCommand().zHeld);
  Up('z');
  EXPECT_FALSE(kb->GetMovementCommand().zHeld);
}

TEST_F(KeyboardTest, WithoutTheThirdHoldFlagOnlyTheKindComes) {
  // With the third flag off the command still reports kind 1, but forward and vertical stay 0.
  kb->SetHoldFlags(true, true, false);
  Down('w');
  Down(0xFFE3);
  const MovementCommand m = kb->GetMovementCommand();
  EXPECT_EQ(m.kind, 1);
  EXPECT_EQ(m.forward, 0);
  EXPECT_EQ(m.vertical, 0);
}

TEST_F(KeyboardTest, F10EndsTheViewerUnlessLocked) {
  osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
  kb->SetExitLock(true);
  testing::internal::CaptureStdout();
  // 0xFFC7 is F10; while the exit lock is on it prints nothing and leaves the viewer running.
  kb->handle(*Key(GEA::KEYDOWN, 0xFFC7), *viewer);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(viewer->done());
  kb->SetExitLock(false);
  testing::internal::CaptureStdout();
  kb->handle(*Key(GEA::KEYDOWN, 0xFFC7), *viewer);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "F10 - Exit process ..\n");
  EXPECT_TRUE(viewer->done());
  // Another action adapter than a viewer is left alone.
  testing::internal::CaptureStdout();
  // With an adapter that is not a viewer the key must not end anything; its output is discarded.
  kb->handle(*Key(GEA::KEYDOWN, 0xFFC7), aa);
  testing::internal::GetCapturedStdout();
}
