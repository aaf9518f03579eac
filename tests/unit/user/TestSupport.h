// Helpers of the trainee-rig tests: a configuration store from text, a recording action
// adapter and made-up events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <osg/MatrixTransform>
#include <osgGA/GUIActionAdapter>
#include <osgGA/GUIEventAdapter>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "base/ConfigureClass.h"

namespace TestSupport {

// The windowed 800 x 600 set-up of the rig and hand tests.
constexpr const char* kWindow = "#windowed 1\n#window.left 0\n#window.top 0\n#window.width 800\n#window.height 600\n";

// An empty transform of that name, as the scene's named objects are.
inline osg::ref_ptr<osg::MatrixTransform> Named(const std::string& name) {
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->setName(name);
  return t;
}

// A store read from a configure.cfg holding text (defaults for everything else).
inline std::unique_ptr<ConfigureClass> Config(const std::string& text) {
  const testsupport::TempFolder& folder = testsupport::TempFolder::ForProgram("user");
  return std::unique_ptr<ConfigureClass>(new ConfigureClass(folder.Write("configure.cfg", text), folder.File("none")));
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

}  // namespace TestSupport
