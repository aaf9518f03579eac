// Decoding a video into the picture shown on its plane: the stream decoding every frame of a
// 2 s, 320 x 240, 25 frames per second clip against a bare FFmpeg loop decoding and converting
// the same frames into one RGB buffer. Needs the ffmpeg command line to make the clip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "video/FfmpegImageStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Set by main before any benchmark runs; both benchmarks decode this same file.
std::string gClip;

void BM_StreamDecodeAll(benchmark::State& state) {
  osg::ref_ptr<FfmpegImageStream> stream = new FfmpegImageStream;
  if (!stream->Open(gClip, nullptr)) {
    state.SkipWithError("cannot open the clip");
    return;
  }
  const double length = stream->getLength();
  // The rise of the image's modified count over the run, divided by the iterations, gives the
  // pictures shown per pass, to compare with the raw loop's frame count.
  const unsigned before = stream->getModifiedCount();
  for (auto _ : state) {
    // Rewinding each iteration makes every pass decode the whole clip from its start.
    stream->seek(0.0);
    stream->ShowUpTo(length);  // decodes and shows every frame on the way
    benchmark::DoNotOptimize(stream->data());
  }
  state.counters["frames"] = (stream->getModifiedCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StreamDecodeAll)->Unit(benchmark::kMillisecond);

void BM_RawDecodeAll(benchmark::State& state) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, gClip.c_str(), nullptr, nullptr) < 0) {
    state.SkipWithError("cannot open the clip");
    return;
  }
  avformat_find_stream_info(format, nullptr);
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  AVCodecContext* codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(codec, format->streams[index]->codecpar);
  avcodec_open2(codec, decoder, nullptr);
  // Same width and height in and out: only the pixel format changes, to packed RGB.
  SwsContext* sws = sws_getContext(codec->width, codec->height, codec->pix_fmt, codec->width, codec->height,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  // Three bytes per pixel, one plane: 320 x 240 x 3 = 230,400 bytes, overwritten by every frame.
  std::vector<uint8_t> rgb(static_cast<size_t>(codec->width) * codec->height * 3);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int64_t frames = 0;
  for (auto _ : state) {
    // Seeking back to 0 and flushing drops frames the decoder still holds from the previous pass,
    // so none are counted twice.
    av_seek_frame(format, index, 0, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    bool more = true;
    while (more) {
      if (av_read_frame(format, packet) < 0) {
        // At the end of the file a null packet puts the decoder into drain mode, so the frames it
        // still buffers come out in the inner loop before the pass ends.
        avcodec_send_packet(codec, nullptr);
        more = false;
      } else if (packet->stream_index == index) {
        avcodec_send_packet(codec, packet);
      }
      // Packets of other streams are released here unsent, as are the sent ones.
      av_packet_unref(packet);
      // Drains every frame ready after this packet; the call fails once the decoder needs more
      // input.
      while (avcodec_receive_frame(codec, frame) == 0) {
        uint8_t* dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
        int stride[4] = {codec->width * 3, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, codec->height, dst, stride);
        ++frames;
      }
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  // The clip below has 50 frames (2 s at 25 per second), so this counter should read 50 per pass.
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  av_packet_free(&packet);
  av_frame_free(&frame);
  sws_freeContext(sws);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
}
BENCHMARK(BM_RawDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  gClip = "bench_clip.mp4";
  // -y overwrites a clip left by an earlier run; testsrc draws a synthetic picture, so no input
  // file is needed.
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
      "-pix_fmt yuv420p -c:v mpeg4 " +
      gClip;
  // Any nonzero status is taken as a missing ffmpeg; returning 0 keeps a machine without it from
  // failing the run.
  if (std::system(make.c_str()) != 0) {
    std::printf("bench_video: the ffmpeg command line is not installed; skipped\n");
    return 0;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double a = reporter.times["BM_StreamDecodeAll"], b = reporter.times["BM_RawDecodeAll"];
  // The ratio is printed only when the raw time is positive.
  if (b > 0) std::printf("ratio BM_StreamDecodeAll / BM_RawDecodeAll = %.2f\n", a / b);
  std::remove(gClip.c_str());
  return 0;
}
