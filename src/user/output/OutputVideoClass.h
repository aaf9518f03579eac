// The video output: the viewer and its window(s).
#pragma once

#include <osg/Node>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>
#include <string>

class ConfigureClass;

class OutputVideoClass {
 public:
  OutputVideoClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer);
  ~OutputVideoClass();

  osgViewer::Viewer* GetViewer() const { return viewer_.get(); }
  void SetSceneData(osg::Node* node);
  void SetFocus(float fov);
  void SetDebugText(const std::string& text);
  // The first valid window's rectangle; 0 x 0 when there is none.
  int GetWindowWidth() const;
  int GetWindowHeight() const;

 private:
  osg::ref_ptr<osgViewer::Viewer> viewer_;
  ConfigureClass* config_;
};
