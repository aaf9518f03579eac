/*
 * Registers the ffmpeg reader for video extensions and creates video planes under the root once
 * their name is found to be free. Playback calls go to the plane found by name, through a fresh
 * search from the root each time. Errors go through ReportOnError, and the setters return true
 * whenever they return.
 */
#include "Scene/Video/InterfaceForVideo.h"

#include <iostream>
#include <osgDB/Registry>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/PluginFolder.h"
#include "Scene/Video/BaseVideoObject.h"
#include "base/ErrorClass.h"
#include "base/Fatal.h"

namespace {

const char* const kSourceFile = "src\\Scene\\Video\\InterfaceForVideo";

}  // namespace

InterfaceForVideo::InterfaceForVideo(osg::ref_ptr<osg::Group> root) : root_(root) {
  std::cout << "InterfaceForVideo constructor ... "
            << " use ffmpeg .. " << std::endl;
  UsePluginFolder();  // the "ffmpeg" reader plugin is loaded at the first video
  osgDB::Registry* registry = osgDB::Registry::instance();
  // The empty extension and the device names are aliased too, so files without an extension and
  // paths such as /dev/video0 go to ffmpeg. Each construction registers the aliases again.
  for (const char* ext : {"", "mov", "avi", "mpg", "flv", "mpv", "dv", "mp4", "m4v", "/dev/video0", "video0", "live"})
    registry->addFileExtensionAlias(ext, "ffmpeg");
}

InterfaceForVideo::~InterfaceForVideo() {
  std::cout << "Destructor InterfaceForVideo." << std::endl;
  root_ = nullptr;
}

bool InterfaceForVideo::CreateVideoPlane(const std::string& name, const std::string& file) {
  // Only the name check runs inside this ReportOnError; the plane's own constructor reports file
  // errors.
  ReportOnError([&] {
    FindNamedNodeVisitor search(name);
    search.SearchIn(root_.get());
    if (!search.Found().empty())
      throw ErrorClass(kSourceFile, 83, "InterfaceForVideo::CreateVideoPlane()",
                       "Add new Video: Name already use:  " + name, 3);
  });
  // The plane is made and attached only after the name check has returned.
  osg::ref_ptr<BaseVideoObject> plane = new BaseVideoObject(name, file);
  root_->addChild(plane.get());
  return true;
}

osg::ref_ptr<BaseVideoObject> InterfaceForVideo::FindVideoObject(const std::string& name) {
  // ReportOnError hands back the lambda's result.
  return ReportOnError([&] {
    FindNamedNodeVisitor search(name);
    search.SearchIn(root_.get());
    if (search.Found().empty())
      throw ErrorClass(kSourceFile, 166, "InterfaceForVideo::FindVideoObject()",
                       "Find objects in Root - FALSE!  " + name, 3);
    // Duplicate names only print a warning, and the first match is used.
    if (search.Found().size() > 1) Warn("Duplicate names - ", name);
    // The cast gives null for any other node type, which becomes the error below.
    osg::ref_ptr<BaseVideoObject> plane = dynamic_cast<BaseVideoObject*>(search.Found().front().get());
    if (!plane)
      throw ErrorClass(kSourceFile, 162, "InterfaceForVideo::FindVideoObject()", "Object  - NOT video! " + name, 3);
    return plane;
  });
}

bool InterfaceForVideo::PlayVideo(const std::string& name) {
  FindVideoObject(name)->Play();
  return true;
}

bool InterfaceForVideo::PauseVideo(const std::string& name) {
  FindVideoObject(name)->Pause();
  return true;
}

bool InterfaceForVideo::SetLoopingVideo(const std::string& name, bool loop) {
  FindVideoObject(name)->SetLooping(loop);
  return true;
}

bool InterfaceForVideo::SetTimeVideo(const std::string& name, double seconds) {
  FindVideoObject(name)->SetTime(seconds);
  return true;
}

// Gives 0 for a plane whose image is not a playable stream.
double InterfaceForVideo::GetTimeVideo(const std::string& name) { return FindVideoObject(name)->GetTime(); }

double InterfaceForVideo::GetLengthVideo(const std::string& name) { return FindVideoObject(name)->GetLength(); }

bool InterfaceForVideo::SetVolumeVideo(const std::string& name, float volume) {
  FindVideoObject(name)->SetVolume(volume);
  return true;
}

// The plane's float volume is widened to double.
double InterfaceForVideo::GetVolumeVideo(const std::string& name) { return FindVideoObject(name)->GetVolume(); }
