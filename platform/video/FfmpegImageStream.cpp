/*
 * Plays a video file as an osg::ImageStream: Open sets up FFmpeg's demuxer, decoder, frame and
 * packet, sizes the image once to the opened picture and shows the first frame. Each update calls
 * Advance, which reads the clock (base_ plus seconds since playTick_) and lets ShowUpTo decode
 * forward, scaling every due frame into the image through FitScaler and CopyFrame. A frame decoded
 * ahead of the clock stays in frame_ with pending_ set until it falls due. seek moves the demuxer,
 * flushes the decoder and restarts the clock at the target; every public call does nothing while
 * format_ is null.
 */
#include "video/FfmpegImageStream.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// Frames are decoded and scaled on the thread that updates the scene: pictures larger than DCI 4K
// could not keep up there, and a damaged header may claim tens of thousands of pixels a side.
constexpr int64_t kMaxPixels = int64_t{4096} * 2160;

// The product is taken in 64 bits so huge claimed sizes cannot overflow int: 4096 x 2160 =
// 8,847,360 passes, while 4097 x 2160 fails.
bool TooLarge(int width, int height) { return int64_t{width} * height > kMaxPixels; }

}  // namespace

FfmpegImageStream::FfmpegImageStream() { _status = INVALID; }

FfmpegImageStream::~FfmpegImageStream() { Close(); }

// Each pointer ends null, so Close can run from a failed Open and again from the destructor.
void FfmpegImageStream::Close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_) avformat_close_input(&format_);
  _status = INVALID;
}

bool FfmpegImageStream::Open(const std::string& file, std::string* error) {
  // Closing on failure leaves the stream INVALID with no half-made contexts.
  auto fail = [&](const std::string& why) {
    if (error) *error = why + ": " + file;
    Close();
    return false;
  };
  if (avformat_open_input(&format_, file.c_str(), nullptr, nullptr) < 0) return fail("cannot open");
  if (avformat_find_stream_info(format_, nullptr) < 0) return fail("no stream information");
  const AVCodec* decoder = nullptr;
  streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (streamIndex_ < 0 || !decoder) return fail("no video stream");
  AVStream* stream = format_->streams[streamIndex_];
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0)
    return fail("cannot open the decoder");
  if (codec_->width <= 0 || codec_->height <= 0) return fail("no picture size");
  if (TooLarge(codec_->width, codec_->height)) return fail("picture larger than 4096 x 2160 pixels");
  // The scaler cannot be made for a stream whose decoder settled on no pixel format.
  if (codec_->pix_fmt == AV_PIX_FMT_NONE) return fail("no pixel format");

  timeBase_ = av_q2d(stream->time_base);
  // Frame times count from the stream's start: with a time base of 1/90000 and start_time 90000,
  // startTime_ is 1.0 and a frame at pts 180000 shows at 1.0 s.
  startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * timeBase_ : 0.0;
  // The container's duration is in AV_TIME_BASE units; with neither duration known, length_ stays
  // 0, which turns off wrapping and clamping everywhere.
  if (format_->duration > 0)
    length_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
  else if (stream->duration > 0)
    length_ = stream->duration * timeBase_;
  const AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
  frameRate_ = rate.den > 0 ? av_q2d(rate) : 0.0;

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) return fail("out of memory");

  // Allocated once; later frames of another size are scaled to fit it.
  allocateImage(codec_->width, codec_->height, 1, GL_RGB, GL_UNSIGNED_BYTE);
  setInternalTextureFormat(GL_RGB);
  setOrigin(osg::Image::TOP_LEFT);
  setFileName(file);
  if (!DecodeNext()) return fail("no picture");
  if (!CopyFrame()) return fail("unsupported pixel format");
  pending_ = false;
  _status = PAUSED;
  return true;
}

// EAGAIN means the decoder wants input, so packets of this stream are fed until a frame comes out.
// At end of file a null packet drains the decoder; flushing_ makes any further non-frame result
// end the stream instead of looping forever.
bool FfmpegImageStream::DecodeNext() {
  while (true) {
    const int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN) || flushing_) {
      endOfStream_ = true;
      return false;
    }
    if (av_read_frame(format_, packet_) < 0) {
      avcodec_send_packet(codec_, nullptr);
      flushing_ = true;
      continue;
    }
    if (packet_->stream_index == streamIndex_) avcodec_send_packet(codec_, packet_);
    av_packet_unref(packet_);
  }
}

double FfmpegImageStream::FrameTime() const {
  const int64_t pts = frame_->best_effort_timestamp;
  return pts == AV_NOPTS_VALUE ? 0.0 : pts * timeBase_ - startTime_;
}

// The scaler follows the decoded frames: a stream may change its picture size or pixel format
// mid-way. The image keeps the size the stream opened with, for which the video plane and its
// texture coordinates were made, and every picture is scaled to fill it.
bool FfmpegImageStream::FitScaler() {
  const auto format = static_cast<AVPixelFormat>(frame_->format);
  if (frame_->width <= 0 || frame_->height <= 0 || TooLarge(frame_->width, frame_->height) ||
      !av_pix_fmt_desc_get(format) || !sws_isSupportedInput(format))
    return false;
  // The cached context is reused while size and format stay the same and remade when they change;
  // the target is always the image's s() x t().
  scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, format, s(), t(), AV_PIX_FMT_RGB24,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
  return scaler_ != nullptr;
}

bool FfmpegImageStream::CopyFrame() {
  if (!FitScaler()) return false;
  uint8_t* dst[4] = {data(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(getRowStepInBytes()), 0, 0, 0};
  sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
  shownTime_ = FrameTime();
  dirty();
  return true;
}

double FfmpegImageStream::RawClock() const {
  if (_status != PLAYING) return base_;
  const osg::Timer* timer = osg::Timer::instance();
  return base_ + timer->delta_s(playTick_, timer->tick());
}

double FfmpegImageStream::ClockTime() const {
  const double t = RawClock();
  if (length_ <= 0.0) return t;
  // A looping clock wraps: length 10 and raw 23 give 3; otherwise it stops at the end.
  if (getLoopingMode() == LOOPING) return std::fmod(t, length_);
  return std::min(t, length_);
}

// A frame decoded past t is kept pending for a later call, so none is decoded twice or skipped;
// each due frame is scaled in turn and the last stays shown.
void FfmpegImageStream::ShowUpTo(double t) {
  while (true) {
    if (!pending_) {
      if (!DecodeNext()) return;
      pending_ = true;
    }
    if (FrameTime() > t) return;
    CopyFrame();
    pending_ = false;
  }
}

void FfmpegImageStream::Advance() {
  if (!format_ || _status != PLAYING) return;
  const double raw = RawClock();
  // Looping seeks to the wrapped time, and seek restarts the clock there; otherwise the remaining
  // frames are shown and the stream pauses at its end.
  if (length_ > 0.0 && raw >= length_) {
    if (getLoopingMode() == LOOPING) {
      const double into = std::fmod(raw, length_);
      seek(into);
      return;
    }
    ShowUpTo(length_);
    base_ = length_;
    _status = PAUSED;
    return;
  }
  ShowUpTo(raw);
}

void FfmpegImageStream::update(osg::NodeVisitor*) { Advance(); }

void FfmpegImageStream::seek(double time) {
  if (!format_) return;
  if (!std::isfinite(time) || time < 0.0) time = 0.0;
  if (length_ > 0.0 && time > length_) time = length_;
  // Time 2.0 with start 1.0 and time base 1/90000 gives 270000; the backward flag lands on a
  // keyframe at or before it, and ShowUpTo decodes forward from there.
  const int64_t target = static_cast<int64_t>((time + startTime_) / timeBase_);
  av_seek_frame(format_, streamIndex_, target, AVSEEK_FLAG_BACKWARD);
  avcodec_flush_buffers(codec_);
  endOfStream_ = false;
  flushing_ = false;
  pending_ = false;
  const double before = shownTime_;
  // -1 tells whether ShowUpTo copied any frame; if none was due yet, the first later frame is
  // shown, and if nothing decoded, the previous time is kept.
  shownTime_ = -1.0;
  ShowUpTo(time);
  if (shownTime_ < 0.0 && pending_) {  // the first frame lies after the target: show it
    CopyFrame();
    pending_ = false;
  }
  if (shownTime_ < 0.0) shownTime_ = before;
  base_ = time;
  playTick_ = osg::Timer::instance()->tick();
}

void FfmpegImageStream::play() {
  if (!format_ || _status == PLAYING) return;
  // Playing from the end starts again at the beginning.
  if (length_ > 0.0 && base_ >= length_) seek(0.0);
  playTick_ = osg::Timer::instance()->tick();
  _status = PLAYING;
}

void FfmpegImageStream::pause() {
  if (_status != PLAYING) return;
  base_ = ClockTime();
  _status = PAUSED;
}

void FfmpegImageStream::rewind() { seek(0.0); }

void FfmpegImageStream::quit(bool) { pause(); }
