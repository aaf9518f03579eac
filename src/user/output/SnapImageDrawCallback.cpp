/*
 * Serves one screenshot request across the draw passes of a frame. Arm stores the file name and
 * the window region on the main thread. On each pass, operator() starts a blank RGB frame on the
 * first pass and reads the region's pixels. EndPass, reached through Final(), folds that read into
 * the frame, adding the stencil when the pass tests it. After passes_ passes it writes the file,
 * disarms and wakes WaitUntilServed; one mutex guards all of this shared state.
 */
#include "user/output/SnapImageDrawCallback.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <osg/FrameStamp>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <utility>

namespace {
// Wraps a function as a draw callback so the final-draw hook can call the private EndPass.
class EndOfPass : public osg::Camera::DrawCallback {
 public:
  explicit EndOfPass(std::function<void(osg::RenderInfo&)> end) : end_(std::move(end)) {}
  void operator()(osg::RenderInfo& info) const override { end_(info); }

 private:
  std::function<void(osg::RenderInfo&)> end_;
};

// The stereo settings a camera draws with: its own, else the process's.
const osg::DisplaySettings& SettingsOf(const osg::Camera& camera) {
  return camera.getDisplaySettings() ? *camera.getDisplaySettings() : *osg::DisplaySettings::instance();
}

// Returns 0 when the state or its frame stamp is missing, so such passes all count as one frame.
unsigned FrameNumber(osg::RenderInfo& info) {
  const osg::FrameStamp* stamp = info.getState() ? info.getState()->getFrameStamp() : nullptr;
  return stamp ? stamp->getFrameNumber() : 0;
}
}  // namespace

SnapImageDrawCallback::SnapImageDrawCallback() {
  final_ = new EndOfPass([this](osg::RenderInfo& info) { EndPass(info); });
}

void SnapImageDrawCallback::Arm(const std::string& fileName, int x, int y, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  fileName_ = fileName;
  armed_ = true;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  passesDone_ = 0;
}

bool SnapImageDrawCallback::Armed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armed_;
}

bool SnapImageDrawCallback::WaitUntilServed(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Also true for an empty region, which operator() never serves; otherwise the caller would wait
  // out the whole timeout.
  return served_.wait_for(lock, timeout, [this] { return !armed_ || width_ <= 0 || height_ <= 0; });
}

void SnapImageDrawCallback::SetPasses(int passes, bool eyesOfOneCamera) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Clamped to one, so a request finishes after at least one pass.
  passes_ = std::max(1, passes);
  eyesOfOneCamera_ = eyesOfOneCamera;
}

int SnapImageDrawCallback::EyesDrawnBy(const osg::Camera& camera) {
  const osg::DisplaySettings& ds = SettingsOf(camera);
  const bool oneEye =
      ds.getStereoMode() == osg::DisplaySettings::LEFT_EYE || ds.getStereoMode() == osg::DisplaySettings::RIGHT_EYE;
  // Example: stereo on, anaglyph mode, hint set gives 2; the same with LEFT_EYE gives 1.
  return ds.getStereo() && !oneEye && ds.getUseSceneViewForStereoHint() ? 2 : 1;
}

void SnapImageDrawCallback::operator()(osg::RenderInfo& info) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!armed_ || width_ <= 0 || height_ <= 0) return;
  const unsigned frame = FrameNumber(info);
  // Example: passes_ 2, one pass done in frame 10, the next call comes in frame 11; the partial
  // frame is dropped and counting restarts.
  if (passesDone_ > 0 && frame != frameNumber_) passesDone_ = 0;  // a frame left unfinished
  if (passesDone_ == 0) {
    frameNumber_ = frame;
    frame_ = new osg::Image;
    frame_->allocateImage(width_, height_, 1, GL_RGB, GL_UNSIGNED_BYTE, 1);
    // Zero-filled so any area no pass covers stays black.
    std::memset(frame_->data(), 0, frame_->getTotalSizeInBytes());
    stencil_.clear();
  }
  picture_ = new osg::Image;
  picture_->readPixels(x_, y_, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, 1);
}

// The pass's part of the frame: a camera of its own for each eye, or the eyes one camera draws
// in turn.
void SnapImageDrawCallback::EndPass(osg::RenderInfo& info) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const osg::Camera* camera = info.getCurrentCamera();
  if (!armed_ || !picture_ || !frame_ || !camera) return;
  FramePass pass = FramePass::OfCamera(*camera);
  // The eye index alternates 0, 1 with the count of passes done.
  if (eyesOfOneCamera_) pass = FramePass::OfEye(SettingsOf(*camera), passesDone_ % 2, pass.width, pass.height);
  // Shifts the pass into frame coordinates, whose origin is (x_, y_).
  pass.x -= x_;
  pass.y -= y_;
  // The stencil is read once per frame, on the first stencil-testing pass, and reused by later
  // passes.
  if (pass.stencilTest && stencil_.empty()) {
    stencil_.assign(static_cast<size_t>(width_) * height_, 0);
    // Byte alignment makes the read fill exactly width*height bytes, with no row padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x_, y_, width_, height_, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil_.data());
  }
  FoldPass(*frame_, *picture_, pass, pass.stencilTest ? stencil_.data() : nullptr);
  picture_ = nullptr;
  if (++passesDone_ < passes_) return;
  armed_ = false;
  passesDone_ = 0;
  Write();
  frame_ = nullptr;
  stencil_.clear();
  served_.notify_all();
}

void SnapImageDrawCallback::Write() const {
  if (osgDB::writeImageFile(*frame_, fileName_, osgDB::Registry::instance()->getOptions()))
    std::cout << "Saved screen image to `" << fileName_ << "`" << std::endl;
}
