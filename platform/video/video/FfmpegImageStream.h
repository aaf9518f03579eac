// A video file as an osg::ImageStream. Decoding runs on the thread that updates the scene: each
// update traversal (through the texture's image update callback) decodes up to the frame due at
// the stream's clock, so no worker thread and no lock are involved. Frames are RGB, top row first.
#pragma once

#include <osg/ImageStream>
#include <osg/Timer>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class FfmpegImageStream : public osg::ImageStream {
 public:
  FfmpegImageStream();

  // Opens the file and decodes its first frame into the image; false (with the reason in
  // *error) when the file holds no decodable video stream.
  bool Open(const std::string& file, std::string* error);

  void play() override;
  void pause() override;
  void rewind() override;
  void seek(double time) override;
  void quit(bool waitForThreadToExit = true) override;

  double getLength() const override { return length_; }
  double getFrameRate() const override { return frameRate_; }
  double getCurrentTime() const override { return ClockTime(); }
  void setReferenceTime(double time) override { seek(time); }
  double getReferenceTime() const override { return ClockTime(); }
  void setVolume(float volume) override { volume_ = volume; }
  float getVolume() const override { return volume_; }

  bool requiresUpdateCall() const override { return true; }
  void update(osg::NodeVisitor* nv) override;

  // Decodes up to the frame due at the clock now; update() calls it, tests may too.
  void Advance();
  // Decodes and shows every frame due up to media time t, from where decoding stands.
  void ShowUpTo(double t);

 protected:
  ~FfmpegImageStream() override;
  void applyLoopingMode() override {}

 private:
  // Seconds of media time: the paused position, or the position at play plus the time since.
  double ClockTime() const;
  // The same before wrapping at the end for a looping stream or stopping there otherwise.
  double RawClock() const;

  // Reads and decodes the next frame into frame_; false at the end of the stream.
  bool DecodeNext();
  // Position of the decoded frame in seconds.
  double FrameTime() const;
  // Scales the decoded frame into the image; false when no scaler can take its pixel format.
  bool CopyFrame();
  bool FitScaler();
  void Close();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  int streamIndex_ = -1;
  double timeBase_ = 0.0;
  double startTime_ = 0.0;
  double length_ = 0.0;
  double frameRate_ = 0.0;
  float volume_ = 1.0f;
  bool endOfStream_ = false;
  bool flushing_ = false;
  bool pending_ = false;  // frame_ holds a decoded frame not shown yet

  // The clock: while playing, media time = base_ + seconds since playTick_.
  double base_ = 0.0;
  osg::Timer_t playTick_ = 0;
  double shownTime_ = -1.0;  // media time of the frame in the image
};
