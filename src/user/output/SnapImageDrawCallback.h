// Writes the next finished frame to an image file, once per request: the scene as the window
// shows it, every eye of a stereo frame folded in as the screen shows them, without the overlay
// cameras nested in the scene (the HUD, the cursor, the diagnostics text).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <osg/Camera>
#include <osg/Image>
#include <string>
#include <vector>

#include "user/output/FramePass.h"

class SnapImageDrawCallback : public osg::Camera::DrawCallback {
 public:
  SnapImageDrawCallback();
  // The post-draw callback of each pass's camera: after the pass drew the scene, before the
  // overlay cameras draw over it.
  void operator()(osg::RenderInfo& info) const override;
  // The final-draw callback of the same cameras: the pass is over; the last one writes the file.
  osg::Camera::DrawCallback* Final() const { return final_.get(); }

  // Arms the next frame to write fileName, the region (x, y, width, height) of the window; a
  // second request before that frame replaces the first.
  void Arm(const std::string& fileName, int x, int y, int width, int height);
  bool Armed() const;
  // Waits until the armed request has been written (or its frame given up), at most timeout;
  // false when it is still armed.
  bool WaitUntilServed(std::chrono::milliseconds timeout) const;
  // How many passes draw one frame (two eyes for most stereo modes), and whether they are the
  // eyes of one camera (a window on the main camera, a screen's camera) rather than a camera each.
  void SetPasses(int passes, bool eyesOfOneCamera);
  // How many eyes a camera draws in turn by itself: two when its own stereo settings (or the
  // process's) leave the stereo frame to its scene view, else one (no stereo, one eye, or the
  // eye cameras the viewer makes for a single screen's window, each drawing one).
  static int EyesDrawnBy(const osg::Camera& camera);

 private:
  void EndPass(osg::RenderInfo& info) const;
  void Write() const;

  // The request is armed on the main thread and served on the drawing thread.
  mutable std::mutex mutex_;
  mutable std::condition_variable served_;
  mutable std::string fileName_;
  mutable bool armed_ = false;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  int passes_ = 1;
  bool eyesOfOneCamera_ = false;
  mutable unsigned frameNumber_ = 0;
  mutable int passesDone_ = 0;
  mutable osg::ref_ptr<osg::Image> frame_, picture_;
  mutable std::vector<unsigned char> stencil_;
  osg::ref_ptr<osg::Camera::DrawCallback> final_;
};
