// The scene graph's video reader: an osgDB reader named "ffmpeg", decoding video files with
// FFmpeg into an osg::ImageStream. Files reach it through the registry's extension aliases of
// "ffmpeg" (and the extension "ffmpeg" itself).
#pragma once

namespace Platform {

// Adds the reader to the scene graph's registry once per process; later calls do nothing.
void RegisterVideoReader();

}  // namespace Platform
