// A video file as the "ffmpeg" reader plugin's stream plays it: opened (its first picture
// decoded), played through, looped, sought back and forth, and rewound.
#include <cstddef>
#include <cstdint>
#include <osg/ImageStream>

#include "FuzzFile.h"
#include "video/FfmpegImageStream.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  osg::ref_ptr<FfmpegImageStream> stream = new FfmpegImageStream;
  if (!stream->Open(fuzz::AsFile(data, size, ".mpg"), nullptr)) return 0;
  const double length = stream->getLength();
  stream->play();
  stream->ShowUpTo(length > 0 && length < 60 ? length : 2.0);
  stream->Advance();
  stream->setLoopingMode(osg::ImageStream::LOOPING);
  stream->seek(length / 2);
  stream->ShowUpTo(length);
  stream->seek(length + 1);
  stream->seek(-1);
  stream->rewind();
  stream->ShowUpTo(0.5);
  stream->pause();
  (void)stream->getReferenceTime();
  return 0;
}
