// Helpers of the trainee-rig tests: a configuration store from text, a recording action
// adapter, made-up events, and a private X server for the tests that need a window.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <string>
#include <vector>

#include "base/ConfigureClass.h"

namespace TestSupport {

// A store read from a configure.cfg holding text (defaults for everything else).
inline std::unique_ptr<ConfigureClass> Config(const std::string& text) {
  char dir[] = "/tmp/dravik-user-XXXXXX";
  const std::string folder = mkdtemp(dir);
  const std::string path = folder + "/configure.cfg";
  std::ofstream(path) << text;
  return std::unique_ptr<ConfigureClass>(new ConfigureClass(path, folder + "/none"));
}

struct RecordingActions : osgGA::GUIActionAdapter {
  std::vector<std::pair<float, float>> warps;
  void requestRedraw() override {}
  void requestContinuousUpdate(bool) override {}
  void requestWarpPointer(float x, float y) override { warps.push_back({x, y}); }
};

// An event in an 800 x 600 window (input range 0..799 x 0..599).
inline osg::ref_ptr<osgGA::GUIEventAdapter> Event(osgGA::GUIEventAdapter::EventType type, float x = 0, float y = 0,
                                                  int button = 0, int mask = 0) {
  osg::ref_ptr<osgGA::GUIEventAdapter> e = new osgGA::GUIEventAdapter;
  e->setEventType(type);
  e->setInputRange(0, 0, 799, 599);
  e->setX(x);
  e->setY(y);
  e->setButton(button);
  e->setButtonMask(mask);
  return e;
}

inline osg::ref_ptr<osgGA::GUIEventAdapter> Key(osgGA::GUIEventAdapter::EventType type, int key, int mods = 0) {
  osg::ref_ptr<osgGA::GUIEventAdapter> e = Event(type);
  e->setKey(key);
  e->setModKeyMask(mods);
  return e;
}

// Starts a private Xvfb for the whole test program when no display is set.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    for (const char* v : {"OSG_THREADING", "OSG_WINDOW", "OSG_SCREEN", "OSG_STEREO", "OSG_STEREO_MODE",
                          "OSG_DISPLAY_TYPE", "OSG_NOTIFY_LEVEL"})
      unsetenv(v);
    if (getenv("DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const std::string fd = std::to_string(fds[1]);
      close(fds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0", "1280x1024x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace TestSupport
