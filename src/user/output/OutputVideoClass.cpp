#include "user/output/OutputVideoClass.h"

#include <cstdlib>
#include <iostream>
#include <osgViewer/GraphicsWindow>

#include "lua/ConfigureClass.h"

namespace {
bool FirstWindowRect(osgViewer::Viewer* viewer, int& w, int& h) {
  w = h = 0;
  if (!viewer) return false;
  osgViewer::Viewer::Windows windows;
  viewer->getWindows(windows);
  for (osgViewer::GraphicsWindow* win : windows) {
    if (!win || !win->valid()) continue;
    int x = 0, y = 0;
    win->getWindowRectangle(x, y, w, h);
    return true;
  }
  return false;
}
}  // namespace

OutputVideoClass::OutputVideoClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer)
    : viewer_(viewer), config_(config) {
  if (!viewer_) viewer_ = new osgViewer::Viewer;
  viewer_->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
  viewer_->setKeyEventSetsDone(0);
  if (config_->GetString("#windowed") == "1") {
    viewer_->setUpViewInWindow(std::atoi(config_->GetString("#window.left").c_str()),
                               std::atoi(config_->GetString("#window.top").c_str()),
                               std::atoi(config_->GetString("#window.width").c_str()),
                               std::atoi(config_->GetString("#window.height").c_str()));
  } else {
    viewer_->setUpViewAcrossAllScreens();
  }
  viewer_->realize();
}

OutputVideoClass::~OutputVideoClass() { viewer_ = nullptr; }

void OutputVideoClass::SetSceneData(osg::Node* node) { viewer_->setSceneData(node); }

void OutputVideoClass::SetFocus(float fov) {
  int w = 0, h = 0;
  FirstWindowRect(viewer_.get(), w, h);
  const double aspect = (w > 0 && h > 0) ? static_cast<double>(w) / h : 4.0 / 3.0;
  viewer_->getCamera()->setProjectionMatrixAsPerspective(fov, aspect, 1.0, 100000.0);
}

void OutputVideoClass::SetDebugText(const std::string&) {}

int OutputVideoClass::GetWindowWidth() const {
  int w = 0, h = 0;
  FirstWindowRect(viewer_.get(), w, h);
  return w;
}

int OutputVideoClass::GetWindowHeight() const {
  int w = 0, h = 0;
  FirstWindowRect(viewer_.get(), w, h);
  return h;
}
