// Joysticks through SDL's virtual joysticks, in this process: the start report, the polling,
// the snapshot getters and the script functions that read them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "Capture.h"
#include "Child.h"
#include "ScriptState.h"
#include "lua/ScriptApi.h"
#include "user/InputJoystickClass.h"

namespace {

// The virtual device's shape; StartReport expects these counts, and OutOfRange uses each as the
// first index past the end (axis 3, button 4, hat 2).
constexpr int kAxes = 3, kButtons = 4, kHats = 2;

// Each test gets one virtual game-controller joystick that is attached before InputJoystickClass
// is built, so the constructor's report and first snapshot see exactly one device.
class Joysticks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Attaching must come first: the constructor counts joysticks once, and StartReport expects
    // "Found 1 joystick(s)".
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, kHats), 0) << SDL_GetError();
    // Only the constructor's output is captured, so report_ holds its start report alone.
    testing::internal::CaptureStdout();
    input_ = std::make_unique<InputJoystickClass>();
    report_ = testing::internal::GetCapturedStdout();
    // The test's own handle to device 0 drives the virtual axes, buttons and hats that the class
    // under test reads.
    device_ = SDL_JoystickOpen(0);
    ASSERT_NE(device_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // ScriptFunctions installs a lambda capturing this fixture; clearing it keeps later script
    // calls from reaching a destroyed fixture.
    JoysticksStateSource() = nullptr;
    if (device_) SDL_JoystickClose(device_);
    // Detaching leaves zero joysticks, which the NoJoystick tests' "Found 0" report depends on.
    if (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
    input_.reset();
  }
  std::unique_ptr<InputJoystickClass> input_;
  SDL_Joystick* device_ = nullptr;
  std::string report_;
};

}  // namespace

// SDL's hat bits are UP 1, RIGHT 2, DOWN 4 and LEFT 8; a mask with opposite directions (5, 10) or
// three or more bits, and any value outside 0..15 such as -1, maps to "NOT STATE".
TEST(HatNames, EverySdlValue) {
  const char* const names[16] = {"CENTERED",  "UP",        "RIGHT",     "RIGHTUP",  "DOWN",      "NOT STATE",
                                 "RIGHTDOWN", "NOT STATE", "LEFT",      "LEFTUP",   "NOT STATE", "NOT STATE",
                                 "LEFTDOWN",  "NOT STATE", "NOT STATE", "NOT STATE"};
  for (int v = 0; v < 16; ++v) EXPECT_EQ(HatStateName(v), names[v]) << v;
  EXPECT_EQ(HatStateName(-1), "NOT STATE");
}

TEST(NoJoystick, ReportAndGetters) {
  std::unique_ptr<InputJoystickClass> input;
  const std::string report = testsupport::CaptureStdout([&] { input = std::make_unique<InputJoystickClass>(); });
  SDL_version v;
  SDL_GetVersion(&v);
  char version[64];
  // The expected version line is built from the SDL linked at run time, so the test holds for any
  // SDL version.
  std::snprintf(version, sizeof version, "\tSDL version: %u.%u.%u\n", v.major, v.minor, v.patch);
  EXPECT_EQ(report, std::string("\tInputJoystickClass constructor ... \n") + version + "\tFound 0 joystick(s)\n");
  input->Update();
  const JoystickSnapshot s = input->GetSnapshot();
  EXPECT_EQ(s.count, 0);
  // Starting at 1 shows that the 0 below comes from the getter.
  int axis = 1;
  const std::string out = testsupport::CaptureStdout([&] { axis = s.GetAxisState(0, 0); });
  EXPECT_EQ(axis, 0);
  EXPECT_EQ(out, "Joysticks 0 not exist!\n");
}

TEST_F(Joysticks, StartReport) {
  // find rather than equality, because the constructor and version lines come before this block;
  // the name is whatever SDL gives its virtual device.
  EXPECT_NE(
      report_.find("\tFound 1 joystick(s)\n\tOpened Joystick 0\n\tName: " + std::string(SDL_JoystickNameForIndex(0)) +
                   "\n\tNumber of Axes: 3\n\tNumber of Buttons: 4\n\tNumber of Balls: 0\n\tNumber of Hats: 2\n"),
      std::string::npos)
      << report_;
}

TEST_F(Joysticks, PollingAndSnapshots) {
  const JoystickSnapshot before = input_->GetSnapshot();
  ASSERT_EQ(before.count, 1);
  // Before the first Update a hat reads "NOT STATE", while after one Update a centred hat reads
  // "CENTERED".
  EXPECT_EQ(before.GetHatsState(0, 0), "NOT STATE");
  EXPECT_EQ(before.GetAxisState(0, 1), 0);
  EXPECT_FALSE(before.GetButtonsState(0, 3));

  input_->Update();
  EXPECT_EQ(input_->GetSnapshot().GetHatsState(0, 1), "CENTERED");

  SDL_JoystickSetVirtualAxis(device_, 1, -32768);
  SDL_JoystickSetVirtualAxis(device_, 2, 32767);
  SDL_JoystickSetVirtualButton(device_, 3, 1);
  SDL_JoystickSetVirtualHat(device_, 0, SDL_HAT_LEFTUP);
  // Taken after the device changed but before Update: snapshots hold values from the last poll,
  // not the live device.
  const JoystickSnapshot earlier = input_->GetSnapshot();
  input_->Update();
  const JoystickSnapshot now = input_->GetSnapshot();
  EXPECT_EQ(now.GetAxisState(0, 0), 0);
  EXPECT_EQ(now.GetAxisState(0, 1), -32768);
  EXPECT_EQ(now.GetAxisState(0, 2), 32767);
  EXPECT_TRUE(now.GetButtonsState(0, 3));
  EXPECT_FALSE(now.GetButtonsState(0, 0));
  EXPECT_EQ(now.GetHatsState(0, 0), "LEFTUP");
  // A copy taken before the poll keeps what it had.
  EXPECT_EQ(earlier.GetAxisState(0, 1), 0);
  EXPECT_EQ(earlier.GetHatsState(0, 0), "CENTERED");
}

// Each row calls a getter that must fail and return 0, false or an empty string, then checks the
// exact message; the joystick index is checked before the axis, button or hat index.
TEST_F(Joysticks, OutOfRange) {
  input_->Update();
  const JoystickSnapshot s = input_->GetSnapshot();
  struct Row {
    std::function<bool()> failed;
    const char* message;
  };
  const Row rows[] = {
      {[&] { return s.GetAxisState(-1, 0) == 0; }, "Joysticks -1 not exist!\n"},
      {[&] { return s.GetAxisState(1, 0) == 0; }, "Joysticks 1 not exist!\n"},
      {[&] { return s.GetAxisState(0, 3) == 0; }, "Axes 3 not exist!\n"},
      {[&] { return s.GetAxisState(0, -1) == 0; }, "Axes -1 not exist!\n"},
      {[&] { return !s.GetButtonsState(0, 4); }, "Button 4 not exist!\n"},
      {[&] { return s.GetHatsState(0, 2).empty(); }, "Hat 2 not exist!\n"},
      {[&] { return s.GetHatsState(2147483647, 0).empty(); }, "Joysticks 2147483647 not exist!\n"},
  };
  for (const Row& row : rows) {
    bool failed = false;
    EXPECT_EQ(testsupport::CaptureStdout([&] { failed = row.failed(); }), row.message);
    EXPECT_TRUE(failed) << row.message;
  }
}

// 1000 changes with a poll after each must leave SDL's event queue empty; the last value, 999 * 30
// = 29970, still fits in a Sint16.
TEST_F(Joysticks, PollingLeavesNoEventsQueued) {
  for (int i = 0; i < 1000; ++i) {
    SDL_JoystickSetVirtualAxis(device_, 0, static_cast<Sint16>(i * 30));
    input_->Update();
  }
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
  EXPECT_EQ(input_->GetSnapshot().GetAxisState(0, 0), 999 * 30);
}

TEST_F(Joysticks, ScriptFunctions) {
  testsupport::ScriptState lua;
  auto eval = [&](const std::string& chunk) { return lua.EvalAll(chunk); };
  // Without an owner the script sees no joystick.
  EXPECT_EQ(eval("JoyGetNum()"), "0.0");
  EXPECT_EQ(testsupport::CaptureStdout([&] { eval("JoyGetAxisState(0, 0)"); }), "Joysticks 0 not exist!\n");

  // The script functions read through this source on each call, so they see what the last Update
  // polled.
  JoysticksStateSource() = [this] { return input_->GetSnapshot(); };
  SDL_JoystickSetVirtualAxis(device_, 1, 32767);
  SDL_JoystickSetVirtualButton(device_, 2, 1);
  SDL_JoystickSetVirtualHat(device_, 1, SDL_HAT_RIGHTDOWN);
  // The hat was set but not yet polled, so it still reads "NOT STATE".
  EXPECT_EQ(eval("JoyGetHatsState(0, 1)"), "NOT STATE 333.0");
  input_->Update();
  EXPECT_EQ(eval("JoyGetNum()"), "1.0");
  // Script arguments are converted to int: 1.9 truncates to 1, the strings '0' and '1' are read as
  // numbers, and 1e20 clamps to 2147483647.
  EXPECT_EQ(eval("JoyGetAxisState(0, 1.9)"), "32767.0 333.0");
  EXPECT_EQ(eval("JoyGetAxisState('0', '1')"), "32767.0 333.0");
  EXPECT_EQ(eval("JoyGetButtonsState(0, 2)"), "true 333.0");
  EXPECT_EQ(eval("JoyGetHatsState(0, 1)"), "RIGHTDOWN 333.0");
  std::string result;
  EXPECT_EQ(testsupport::CaptureStdout([&] { result = eval("JoyGetButtonsState(0, 1e20)"); }),
            "Button 2147483647 not exist!\n");
  EXPECT_EQ(result, "false 333.0");
  // With one argument the joystick index -1 fails first; a failed hat call returns an empty string
  // before 333.0.
  EXPECT_EQ(testsupport::CaptureStdout([&] { result = eval("JoyGetHatsState(-1)"); }), "Joysticks -1 not exist!\n");
  EXPECT_EQ(result, " 333.0");
}

// SDL's own signal handlers would turn SIGTERM into an unread quit event and the player would
// live on.
TEST(NoJoystick, TerminationSignalStillEndsTheProcess) {
  // The child process takes the signal alone; 128 + SIGTERM is 143 where SIGTERM is 15.
  const testsupport::ChildResult r = testsupport::RunInChild([] {
    InputJoystickClass input;
    raise(SIGTERM);
  });
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.output;
}
