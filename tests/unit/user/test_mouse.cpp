// Mouse look (centre offsets, dead zone, smoothing ring, pitch limits, warps per pass), edge
// turning, pointer records and the hold flags.
#include <cmath>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "user/MouseEventHandler.h"

using GEA = osgGA::GUIEventAdapter;
using TestSupport::Event;

namespace {
const float kCx = 400, kCy = 300;  // the middle pixel of 0..799 x 0..599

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
  // One pass with the pointer (dx, dy) from the centre: the offset, our warp's own motion back
  // on the centre, the frame event.
  void Look(float dx, float dy) {
    Send(GEA::MOVE, kCx + dx, kCy + dy);
    Send(GEA::MOVE, kCx, kCy);
    Send(GEA::FRAME, kCx, kCy);
  }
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
    Look(c.dx, 0);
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
    Look(0, 290);
    mouse->UpdateLook();
  }
  EXPECT_FLOAT_EQ(mouse->UpdateLook().pitch, 65.0f);
  for (int i = 0; i < 500; ++i) {
    Look(0, -290);
    mouse->UpdateLook();
  }
  const MouseLook look = mouse->UpdateLook();
  EXPECT_FLOAT_EQ(look.pitch, -75.0f);
  EXPECT_EQ(look.roll, 0);
  EXPECT_EQ(look.valid, 1);
}

namespace {
// The window system as the handler meets it in a running viewer: the pointer sits on whole
// pixels; a warp is counted and lands on the pixel nearest its target, and its own motion event
// reaches the handler in the next pass, after any motion queued before it.
struct FakeWindow : osgGA::GUIActionAdapter {
  explicit FakeWindow(MouseEventHandler* m) : mouse(m) {}
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  void requestWarpPointer(float wx, float wy) override {
    ++warps;
    x = std::floor(wx + 0.5f);
    y = std::floor(wy + 0.5f);
    queued.push_back({x, y});
  }
  // One viewer pass in which the user moves the pointer through the given pixels; returns the
  // number of warps it made.
  int Pass(const std::vector<std::pair<float, float>>& moves = {}) {
    const int before = warps;
    std::vector<std::pair<float, float>> events;
    events.swap(queued);
    for (const auto& m : moves) events.push_back(m);
    if (!moves.empty()) x = moves.back().first, y = moves.back().second;
    for (const auto& e : events) mouse->handle(*Event(GEA::MOVE, e.first, e.second), *this);
    mouse->handle(*Event(GEA::FRAME, x, y), *this);
    return warps - before;
  }
  MouseEventHandler* mouse;
  float x = 400, y = 300;  // the middle pixel, where the look measures from
  std::vector<std::pair<float, float>> queued;
  int warps = 0;
};
}  // namespace

TEST_F(MouseFixture, APointerAtRestIsNotWarped) {
  FakeWindow window(mouse.get());
  for (int i = 0; i < 100; ++i) EXPECT_EQ(window.Pass(), 0) << i;
  EXPECT_EQ(mouse->UpdateLook().yaw, 0);
  // Resting anywhere else: the first pass centres it, then nothing.
  Make();
  FakeWindow elsewhere(mouse.get());
  elsewhere.x = 100;
  EXPECT_EQ(elsewhere.Pass(), 1);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(elsewhere.Pass(), 0) << i;
}

TEST_F(MouseFixture, AMovingPointerIsWarpedOncePerPass) {
  FakeWindow window(mouse.get());
  window.Pass();  // the first look step only recentres
  for (int i = 0; i < 50; ++i) {
    const float x = window.x;
    EXPECT_EQ(window.Pass({{x + 3, 300}, {x + 6, 300}, {x + 9, 300}}), 1) << i;
    // Only the first motion of the pass, measured from the centre, turns the view.
    EXPECT_FLOAT_EQ(mouse->PendingX(), (403 - kCx) * 0.4f / 6) << i;
    mouse->UpdateLook();
  }
}

TEST_F(MouseFixture, MotionQueuedBeforeOurWarpIsNoOffset) {
  FakeWindow window(mouse.get());
  window.Pass();  // the first look step only recentres
  EXPECT_EQ(window.Pass({{430, 300}}), 1);
  EXPECT_FLOAT_EQ(mouse->PendingX(), (430 - kCx) * 0.4f / 6);
  mouse->UpdateLook();
  // The user's last motion before the warp reaches the handler in the next pass, ahead of the
  // warp's own motion: neither turns the view.
  window.queued.insert(window.queued.begin(), {433, 300});
  EXPECT_EQ(window.Pass(), 0);
  EXPECT_EQ(mouse->PendingX(), 0);
  mouse->UpdateLook();
  EXPECT_EQ(window.Pass({{410, 300}}), 1);
  EXPECT_FLOAT_EQ(mouse->PendingX(), (410 - kCx) * 0.4f / 6);
}

TEST_F(MouseFixture, ALostWarpMotionEndsTheWaitAfterAPass) {
  FakeWindow window(mouse.get());
  window.Pass();  // the first look step only recentres
  EXPECT_EQ(window.Pass({{430, 300}}), 1);
  mouse->UpdateLook();
  window.queued.clear();  // the window system never reported the warp
  window.Pass();
  window.Pass();
  mouse->UpdateLook();
  window.Pass({{420, 300}});
  EXPECT_FLOAT_EQ(mouse->PendingX(), (420 - kCx) * 0.4f / 6);
}

TEST_F(MouseFixture, AfterAModeSwitchTheFirstPassOnlyRecentres) {
  FakeWindow window(mouse.get());
  mouse->handle(*Event(GEA::PUSH, 400, 300, GEA::RIGHT_MOUSE_BUTTON), window);
  ASSERT_TRUE(mouse->PointerMode());
  EXPECT_EQ(window.Pass({{100, 120}, {150, 130}}), 0);  // the pointer moves freely
  mouse->handle(*Event(GEA::PUSH, 150, 130, GEA::RIGHT_MOUSE_BUTTON), window);
  ASSERT_TRUE(mouse->LookMode());
  EXPECT_EQ(window.Pass(), 1);
  EXPECT_EQ(mouse->PendingX(), 0);
  EXPECT_EQ(mouse->UpdateLook().yaw, 0);
  EXPECT_EQ(window.Pass(), 0);
  EXPECT_EQ(mouse->PendingX(), 0);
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

TEST_F(MouseFixture, ACornerIsOneWarpOutOfBothBands) {
  const float nudge = 25 * 0.4f / -3;
  const struct {
    const char* name;
    float frameX, frameY;  // where the last frame event saw the pointer
    float x, y;            // the motion
    float toX, toY, pendingX, pendingY;
  } cases[] = {
      {"top left", 400, 300, 10, 10, 35, 35, nudge, nudge},
      {"bottom right", 400, 300, 789, 589, 764, 564, -nudge, -nudge},
      {"edge, the last frame in the other band", 400, 10, 10, 300, 35, 35, nudge, 0},
      {"edge, the last frame on the far side", 789, 300, 400, 10, 764, 35, 0, nudge},
  };
  for (const auto& c : cases) {
    Make("#alternativemousecontrol ON\n");
    aa.warps.clear();
    Send(GEA::FRAME, c.frameX, c.frameY);
    mouse->UpdateLook();
    aa.warps.clear();
    Send(GEA::MOVE, c.x, c.y);
    ASSERT_EQ(aa.warps.size(), 1u) << c.name;
    EXPECT_EQ(aa.warps[0], std::make_pair(c.toX, c.toY)) << c.name;
    EXPECT_FLOAT_EQ(mouse->PendingX(), c.pendingX) << c.name;
    EXPECT_FLOAT_EQ(mouse->PendingY(), c.pendingY) << c.name;
  }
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
