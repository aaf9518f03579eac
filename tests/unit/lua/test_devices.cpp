// The serial port test against a pseudo-terminal, and plug-in calls into the test plug-in.
#include <asm/termbits.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "Capture.h"
#include "Child.h"
#include "ScriptState.h"
#include "TempFolder.h"
#include "lua/ExternCall.h"
#include "lua/SerialPortClass.h"
#include "os/Serial.h"

namespace fs = std::filesystem;

namespace {

// A pseudo-terminal pair whose far end stays open, as a board's driver would.
struct Pty {
  // -1 when posix_openpt fails; the destructor closes only a valid descriptor.
  int master = -1;
  // Stays empty if any step fails, and the tests assert on that before using it.
  std::string slave;
  Pty() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // grantpt and unlockpt must both succeed before the slave can be opened. ptsname returns a
    // shared static buffer, so it is copied into the string at once.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  termios2 Settings() const {
    termios2 t{};
    // Through the master, TCGETS2 reads the settings the port applied to the slave side; termios2
    // carries the exact speed in c_ospeed.
    ioctl(master, TCGETS2, &t);
    return t;
  }
};

}  // namespace

TEST(SerialPath, PortNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "/dev/ttyS0"}, {"com3", "/dev/ttyS2"}, {"\\\\.\\COM12", "/dev/ttyS11"},  {"COM", "COM"},
      {"COM0", "COM0"},       {"COMx", "COMx"},       {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"ttyACM0", "ttyACM0"}};
  // "COMn" maps to /dev/ttyS(n-1), with any case and with a "\\.\" prefix. "COM", "COM0", "COMx"
  // and Unix names pass through unchanged.
  for (const auto& c : cases) EXPECT_EQ(Platform::SerialDevicePath(c.first), c.second) << c.first;
}

TEST(SerialPort, OpensAndConfiguresAPty) {
  struct Row {
    int baud;
    unsigned expected;
    bool warns;
  };
  const Row rows[] = {
      {9600, 9600, false}, {256000, 256000, false}, {14400, 14400, false}, {12345, 115200, true}, {0, 115200, true}};
  for (const Row& row : rows) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    bool connected = false;
    const std::string out = testsupport::CaptureStdout([&] {
      SerialPortClass port(pty.slave.c_str(), row.baud, 0);
      connected = port.IsConnected();
    });
    EXPECT_TRUE(connected) << row.baud << ": " << out;
    EXPECT_EQ(out, row.warns ? "Serial: Not standart portBaudRate. Use CBR_115200 !!!" : "") << row.baud;
    const termios2 t = pty.Settings();
    EXPECT_EQ(t.c_ospeed, row.expected);
    // The speed is set through BOTHER and c_ospeed, with 8 data bits, no parity and one stop bit.
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<unsigned>(BOTHER));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<unsigned>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cc[VEOF], 4);
    // VMIN and VTIME of 0 make a read return at once with whatever bytes are waiting.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(SerialPort, WaitsForTheBoardAfterOpening) {
  Pty pty;
  const auto start = std::chrono::steady_clock::now();
  // The third argument is a wait in milliseconds after opening; the constructor returns only after
  // at least 300 ms.
  SerialPortClass port(pty.slave.c_str(), 9600, 300);
  EXPECT_TRUE(port.IsConnected());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(SerialPort, Failures) {
  const testsupport::TempFolder temp("serial");
  const fs::path& dir = temp.path();
  { std::ofstream(dir / "plain") << "not a terminal"; }
  struct Row {
    std::string name;
    std::string message;
  };
  const Row rows[] = {
      {"/dev/does-not-exist", "ERROR: Handle was not attached. Reason: /dev/does-not-exist not available.\n"},
      {"%s%n%s", "ERROR: Handle was not attached. Reason: %s%n%s not available.\n"},
      {(dir / "plain").string(), "failed to get current serial parameters!"},
      {dir.string(), "ERROR!!!"},  // a folder cannot be opened for writing
  };
  for (const Row& row : rows) {
    bool connected = true;
    const std::string out = testsupport::CaptureStdout([&] {
      SerialPortClass port(row.name.c_str(), 9600, 0);
      connected = port.IsConnected();
    });
    EXPECT_FALSE(connected) << row.name;
    EXPECT_EQ(out, row.message) << row.name;
  }
}

// Root ignores the exclusive flag, so the sharing rules are checked as an ordinary user.
TEST(SerialPort, ExclusiveWhileOpenAndFreeAfterwards) {
  const testsupport::ChildResult r = testsupport::RunInChild([] {
    if (geteuid() == 0) {
      // Groups, then gid, then uid: once the uid is dropped the process could no longer change its
      // groups. Exit codes 10 to 17 name the failing step in r.status.
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
        _exit(10);
    }
    Pty pty;
    if (pty.slave.empty()) _exit(11);
    // Another holder keeps the terminal alive across our opens, as a monitor program would.
    const int holder = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    if (holder < 0) _exit(12);
    // Two open-and-close rounds in a row both connect, so closing a port frees it for the next
    // open.
    for (int i = 0; i < 2; ++i) {
      SerialPortClass port(pty.slave.c_str(), 9600, 0);
      if (!port.IsConnected()) _exit(13 + i);
    }
    std::atomic<bool> done{false};
    std::thread t([&] {
      // The 600 ms wait keeps this port open while the main thread probes it.
      SerialPortClass port(pty.slave.c_str(), 9600, 600);
      done = !port.IsConnected() ? false : true;
    });
    bool busy = false;
    // Up to 50 probes 10 ms apart, about 500 ms, all inside the 600 ms hold. O_NONBLOCK keeps a
    // probe from blocking, and only EBUSY counts as held exclusively.
    for (int i = 0; i < 50 && !busy; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const int fd = open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd < 0 && errno == EBUSY) busy = true;
      if (fd >= 0) close(fd);
    }
    t.join();
    if (!done) _exit(15);
    if (!busy) _exit(16);
    // The thread's port has been destroyed by now, so a new open must succeed again.
    SerialPortClass again(pty.slave.c_str(), 9600, 0);
    _exit(again.IsConnected() ? 0 : 17);
  });
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.output;
}

class PluginCall : public ::testing::Test {
 protected:
  // Copies the built test plugin in as "plug.so" and makes the temporary folder the current
  // directory, so library names resolve there.
  void SetUp() override {
    temp_.emplace("plugin");
    previous_ = fs::current_path();
    fs::copy_file(fs::path(DRAVIK_BUILD_DIR) / "dravik_test_plugin.so", temp_->path() / "plug.so");
    fs::current_path(temp_->path());
    lua_ = std::make_unique<testsupport::ScriptState>();
  }
  // Undoes SetUp in reverse: the script state goes first, then the working directory is restored
  // before the temporary folder is removed.
  void TearDown() override {
    lua_.reset();
    fs::current_path(previous_);
    temp_.reset();
  }
  // Runs a chunk that returns one value, as text ("nil" for nil).
  std::string Eval(const std::string& chunk) { return lua_->Eval(chunk); }
  std::optional<testsupport::TempFolder> temp_;
  fs::path previous_;
  std::unique_ptr<testsupport::ScriptState> lua_;
};

TEST_F(PluginCall, ArgumentsResultsAndLifetime) {
  // ".dll", ".so" and no suffix all find plug.so. Echo returns the argument count, then the
  // arguments joined by "|". A function with no result gives an empty optional.
  EXPECT_EQ(ExternCall("plug.dll", "Echo", {"a", "b c", ""}).value(), "3|a|b c|");
  EXPECT_EQ(ExternCall("plug", "Terminated", {"x"}).value(), "yes");
  EXPECT_FALSE(ExternCall("plug.so", "Nothing", {}).has_value());
  // Loaded and freed for every call: the counter starts again each time.
  EXPECT_EQ(ExternCall("Plug.DLL", "Calls", {}).value(), "1");
  EXPECT_EQ(ExternCall("Plug.DLL", "Calls", {}).value(), "1");
  // Found beside the program when the simulation folder has no such library.
  EXPECT_EQ(ExternCall("dravik_test_plugin.dll", "Echo", {}).value(), "0");

  // Script numbers arrive as text: the integer 5 as "5" and the float 5.0 as "5.0".
  EXPECT_EQ(Eval("ExternCall('plug.dll', 'Echo', 5, 5.0, 'five', 0.5)"), "4|5|5.0|five|0.5");
  EXPECT_EQ(Eval("ExternCall('plug.dll', 'Nothing')"), "nil");
  // After Scribble the script's own string still reads "keep", while the returned value carries
  // the plugin's change.
  EXPECT_EQ(Eval("(function() local s = 'keep' ExternCall('plug.dll', 'Scribble', s) return s end)()"), "keep");
  EXPECT_EQ(Eval("ExternCall('plug.dll', 'Scribble', 'keep')"), "#eep");
}

TEST_F(PluginCall, RefusedCalls) {
  struct Row {
    std::string chunk;
    std::string message;
  };
  const Row rows[] = {
      {"ExternCall('', 'Echo')", "ExternCall: no library name given\n"},
      {"ExternCall('plug.dll', '')", "ExternCall: no function name given for plug.dll\n"},
      {"ExternCall('absent.dll', 'Echo')", "ExternCall: cannot load absent.dll: "},
      {"ExternCall('plug.dll', 'Missing')", "ExternCall: plug.dll has no function Missing\n"},
      {"ExternCall('plug.dll')", "ExternCall: needs a library and a function name\n"},
      {"ExternCall()", "ExternCall: needs a library and a function name\n"},
      // a bare name never reaches the system's library path
      {"ExternCall('libc.so.6', 'getpid')", "ExternCall: cannot load libc.so.6: "},
  };
  for (const Row& row : rows) {
    std::string result;
    const std::string out = testsupport::CaptureStdout([&] { result = Eval(row.chunk); });
    EXPECT_EQ(result, "nil") << row.chunk;
    // rfind at position 0 is a starts-with check; load failures add the system's reason after the
    // fixed prefix.
    EXPECT_EQ(out.rfind(row.message, 0), 0u) << row.chunk << ": " << out;
    // Each refusal prints exactly one line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}
