// Mouse look (centre offsets, dead zone, smoothing ring, pitch limits), edge turning, pointer
// records and the hold flags.
#include <cmath>

#include "TestSupport.h"
#include "user/MouseEventHandler.h"

using GEA = osgGA::GUIEventAdapter;
using TestSupport::Event;

namespace {
const float kCx = 399.5f, kCy = 299.5f;  // centre of 0..799 x 0..599

struct MouseFixture : ::testing::Test {
  void Make(const std::string& cfg = "") {
    config = TestSupport::Config(cfg);
    mouse = new MouseEventHandler(config.get());
  }
  void SetUp() override { Make(); }
  bool Send(GEA::EventType t, float x, float y, int button = 0, int mask = 0) {
    return mouse->handle(*Event(t, x, y, button, mask), aa);
  }
  void RightClick() { Send(GEA::PUSH, kCx, kCy, GEA::RIGHT_MOUSE_BUTTON); }
  std::unique_ptr<ConfigureClass> config;
  osg::ref_ptr<MouseEventHandler> mouse;
  TestSupport::RecordingActions aa;
};
}  // namespace

TEST_F(MouseFixture, FirstLookStepOnlyRecentres) {
  Send(GEA::MOVE, kCx + 100, kCy);
  ASSERT_EQ(aa.warps.size(), 1u);
  EXPECT_EQ(aa.warps[0], std::make_pair(kCx, kCy));
  EXPECT_EQ(mouse->PendingX(), 0);
}

TEST_F(MouseFixture, DeadZoneAndOffsetScale) {
  Send(GEA::MOVE, kCx, kCy);  // recentre
  const struct {
    float dx;
    float pending;
  } cases[] = {{1, 0}, {-1.5f, 0}, {2, 2 * 0.4f / 6}, {-30, -30 * 0.4f / 6}};
  for (const auto& c : cases) {
    Send(GEA::MOVE, kCx + c.dx, kCy);
    EXPECT_FLOAT_EQ(mouse->PendingX(), c.pending) << c.dx;
    mouse->UpdateLook();
  }
}

TEST_F(MouseFixture, OnlyTheFirstOffsetOfAFrameCounts) {
  Send(GEA::MOVE, kCx, kCy);
  Send(GEA::MOVE, kCx + 30, kCy);
  Send(GEA::MOVE, kCx + 90, kCy);
  EXPECT_FLOAT_EQ(mouse->PendingX(), 2.0f);
}

TEST_F(MouseFixture, ThirtyPixelsTurnTwoDegreesOverTenFrames) {
  Send(GEA::MOVE, kCx, kCy);
  Send(GEA::MOVE, kCx + 30, kCy);
  float last = 0;
  for (int i = 0; i < 10; ++i) {
    const MouseLook look = mouse->UpdateLook();
    EXPECT_NEAR(look.yaw - last, 0.2f, 1e-5) << i;
    last = look.yaw;
  }
  EXPECT_NEAR(mouse->UpdateLook().yaw, 2.0f, 1e-5);  // the offset has left the ring
}

TEST_F(MouseFixture, PitchStaysWithinItsLimits) {
  Send(GEA::MOVE, kCx, kCy);
  for (int i = 0; i < 500; ++i) {
    Send(GEA::MOVE, kCx, kCy + 290);
    mouse->UpdateLook();
  }
  EXPECT_FLOAT_EQ(mouse->UpdateLook().pitch, 65.0f);
  for (int i = 0; i < 500; ++i) {
    Send(GEA::MOVE, kCx, kCy - 290);
    mouse->UpdateLook();
  }
  const MouseLook look = mouse->UpdateLook();
  EXPECT_FLOAT_EQ(look.pitch, -75.0f);
  EXPECT_EQ(look.roll, 0);
  EXPECT_EQ(look.valid, 1);
}

TEST_F(MouseFixture, NoLookBeforeTheWindowReportsItsSize) {
  osg::ref_ptr<GEA> frame = Event(GEA::FRAME, 0.5f, 0.5f);
  frame->setInputRange(-1, -1, 1, 1);
  mouse->handle(*frame, aa);
  mouse->handle(*frame, aa);
  EXPECT_TRUE(aa.warps.empty());
  Send(GEA::MOVE, kCx + 50, kCy);  // still recentres first
  EXPECT_EQ(mouse->PendingX(), 0);
}

TEST_F(MouseFixture, BlurBelowOneStillSmoothsWithoutNaN) {
  for (const char* blur : {"0", "-3", "0.5"}) {
    Make(std::string("#MouseBlur ") + blur + "\n");
    EXPECT_EQ(mouse->RingSize(), 1);
    Send(GEA::MOVE, kCx, kCy);
    Send(GEA::MOVE, kCx + 30, kCy);
    const MouseLook look = mouse->UpdateLook();
    EXPECT_FALSE(std::isnan(look.yaw));
    EXPECT_FLOAT_EQ(look.yaw, 2.0f);
  }
  Make("#MouseBlur 1e9\n");
  EXPECT_EQ(mouse->RingSize(), MouseEventHandler::kMaxRingSize);
}

TEST_F(MouseFixture, PointerModeRecordsClicksAndFrameEnd) {
  RightClick();
  ASSERT_TRUE(mouse->PointerMode());
  Send(GEA::PUSH, 10, 20, GEA::LEFT_MOUSE_BUTTON);
  Send(GEA::DRAG, 15, 25, 0, GEA::LEFT_MOUSE_BUTTON);
  Send(GEA::DRAG, 16, 26, 0, GEA::LEFT_MOUSE_BUTTON | GEA::RIGHT_MOUSE_BUTTON);  // mask 5: nothing
  Send(GEA::RELEASE, 15, 25, GEA::LEFT_MOUSE_BUTTON);
  Send(GEA::PUSH, 1, 2, GEA::MIDDLE_MOUSE_BUTTON);
  Send(GEA::FRAME, 30, 40);
  const MouseEventBatch b = mouse->TakeEvents();
  EXPECT_EQ(b.active, 1);
  std::vector<int> kinds;
  for (const MouseEvent& e : b.events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(b.events.back().x, 30);
  EXPECT_EQ(b.events.back().y, 40);
  EXPECT_EQ(mouse->TakeEvents().events.size(), 1u);  // only the frame-end record
}

TEST_F(MouseFixture, LookModeCollectsNothingAndLeavingPointerModeDropsPresses) {
  Send(GEA::PUSH, 10, 20, GEA::LEFT_MOUSE_BUTTON);
  EXPECT_EQ(mouse->TakeEvents().active, 0);
  RightClick();
  Send(GEA::PUSH, 10, 20, GEA::LEFT_MOUSE_BUTTON);
  RightClick();  // back to look mode before the press was taken
  EXPECT_TRUE(mouse->LookMode());
  RightClick();
  const MouseEventBatch b = mouse->TakeEvents();
  ASSERT_EQ(b.events.size(), 1u);
  EXPECT_EQ(b.events[0].kind, 0);
}

TEST_F(MouseFixture, ReturningToLookModeClearsTheRing) {
  Send(GEA::MOVE, kCx, kCy);
  Send(GEA::MOVE, kCx + 30, kCy);
  mouse->UpdateLook();
  RightClick();
  RightClick();
  const float yaw = mouse->UpdateLook().yaw;
  EXPECT_FLOAT_EQ(mouse->UpdateLook().yaw, yaw);
}

TEST_F(MouseFixture, AlternativeControlTurnsAtTheEdges) {
  Make("#alternativemousecontrol ON\n");
  Send(GEA::FRAME, 10, 300);
  EXPECT_FLOAT_EQ(mouse->PendingX(), 25 * 0.4f / -3);
  ASSERT_FALSE(aa.warps.empty());
  EXPECT_EQ(aa.warps.back(), std::make_pair(35.0f, 300.0f));
  // Pointer records come whatever the mode.
  Send(GEA::PUSH, 100, 100, GEA::LEFT_MOUSE_BUTTON);
  EXPECT_EQ(mouse->TakeEvents().events.size(), 2u);
}

TEST(MouseHoldFlags, ForceTheModeIntoWhatIsAllowed) {
  auto config = TestSupport::Config("");
  const struct {
    bool look, pointer, startPointer;
    bool lookMode, pointerMode;
  } cases[] = {
      {true, true, false, true, false},    {true, true, true, false, true},    {false, true, false, false, true},
      {false, true, true, false, true},    {true, false, false, true, false},  {true, false, true, true, false},
      {false, false, false, false, false}, {false, false, true, false, false},
  };
  for (const auto& c : cases) {
    osg::ref_ptr<MouseEventHandler> m = new MouseEventHandler(config.get());
    TestSupport::RecordingActions aa;
    if (c.startPointer) m->handle(*Event(GEA::PUSH, 0, 0, GEA::RIGHT_MOUSE_BUTTON), aa);
    m->SetHoldFlags(c.look, c.pointer, true);
    EXPECT_EQ(m->LookMode(), c.lookMode) << c.look << c.pointer << c.startPointer;
    EXPECT_EQ(m->PointerMode(), c.pointerMode) << c.look << c.pointer << c.startPointer;
  }
}
