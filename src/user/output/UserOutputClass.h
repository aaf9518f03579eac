// The outputs the user rig owns: the video output, then the audio output (destroyed in the
// reverse order). The rig reaches the viewer, the window, screenshots and the listener here.
#pragma once

#include <memory>
#include <osg/Group>
#include <osgViewer/Viewer>
#include <string>

#include "user/output/OutputAudioClass.h"
#include "user/output/OutputVideoClass.h"

class ConfigureClass;

class UserOutputClass {
 public:
  UserOutputClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer);
  ~UserOutputClass();

  osg::ref_ptr<osgViewer::Viewer> GetViewer() const { return video_->GetViewer(); }
  osg::ref_ptr<OpenVRDevice> GetHMDDevice() const { return video_->GetHMDDevice(); }
  OutputVideoClass* Video() const { return video_.get(); }
  OutputAudioClass* Audio() const { return audio_.get(); }

  void SetSceneData(osg::Group* scene) { video_->SetSceneData(scene); }
  void SetFocus(float fov) { video_->SetFocus(fov); }
  void FullCompileScene(bool compile) { video_->FullCompileScene(compile); }
  void CompileOnNextDraw() { video_->CompileOnNextDraw(); }
  void MakeScreenShot(const std::string& fileName) { video_->MakeScreenShot(fileName); }
  void SetDebugText(const std::string& text) { video_->SetDebugText(text); }
  void UpdateListener(float x, float y, float z, float yaw, float pitch, float roll) {
    audio_->UpdateListener(x, y, z, yaw, pitch, roll);
  }

 private:
  std::unique_ptr<OutputVideoClass> video_;
  std::unique_ptr<OutputAudioClass> audio_;
};
