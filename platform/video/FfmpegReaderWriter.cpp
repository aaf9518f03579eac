// The scene graph's "ffmpeg" reader plugin: video files decoded with FFmpeg into an
// osg::ImageStream. Files reach it through the registry's extension aliases of "ffmpeg" (and the
// extension "ffmpeg" itself), which the player sets up; osgDB loads this module at the first such file.
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include "video/FfmpegImageStream.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

class FfmpegReaderWriter : public osgDB::ReaderWriter {
 public:
  FfmpegReaderWriter() {
    supportsExtension("ffmpeg", "Video files decoded with FFmpeg");
    av_log_set_level(AV_LOG_ERROR);
  }

  const char* className() const override { return "FFmpeg video reader"; }

  // "ffmpeg" itself and every extension the registry aliases to it.
  bool acceptsExtension(const std::string& extension) const override {
    const std::string ext = osgDB::convertToLowerCase(extension);
    if (ext == "ffmpeg") return true;
    osgDB::Registry* registry = osgDB::Registry::instance();
    return registry->createLibraryNameForExtension(ext) == registry->createLibraryNameForExtension("ffmpeg");
  }

  ReadResult readImage(const std::string& file, const Options* options) const override {
    const std::string ext = osgDB::getLowerCaseFileExtension(file);
    if (!acceptsExtension(ext)) return ReadResult::FILE_NOT_HANDLED;
    const std::string name = ext == "ffmpeg" ? osgDB::getNameLessExtension(file) : file;
    std::string path = osgDB::findDataFile(name, options);
    if (path.empty()) path = name;  // devices and streams are handed over as named
    osg::ref_ptr<FfmpegImageStream> stream = new FfmpegImageStream;
    std::string error;
    if (!stream->Open(path, &error)) return ReadResult(error);
    return stream.get();
  }
};

}  // namespace

REGISTER_OSGPLUGIN(ffmpeg, FfmpegReaderWriter)
