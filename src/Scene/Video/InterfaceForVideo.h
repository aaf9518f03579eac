// The scene's component for video planes: hands video files to the scene graph's video reader,
// creates named planes under the root group and drives their playback by name (found through
// the shared name search).
#pragma once

#include <osg/Group>
#include <osg/ref_ptr>
#include <string>

class BaseVideoObject;

class InterfaceForVideo {
 public:
  // Registers the video reader and the file extensions it reads (process-wide, for good).
  explicit InterfaceForVideo(osg::ref_ptr<osg::Group> root);
  ~InterfaceForVideo();

  // Planes live in the scene graph; the scene reset removes them with the root's children.
  bool Reset() { return true; }

  // A name already used by any transform node, a missing or unreadable file: fatal.
  bool CreateVideoPlane(const std::string& name, const std::string& file);
  // The plane of that name; a missing name or another kind of node is fatal.
  osg::ref_ptr<BaseVideoObject> FindVideoObject(const std::string& name);

  bool PlayVideo(const std::string& name);
  bool PauseVideo(const std::string& name);
  bool SetLoopingVideo(const std::string& name, bool loop);
  bool SetTimeVideo(const std::string& name, double seconds);
  double GetTimeVideo(const std::string& name);
  double GetLengthVideo(const std::string& name);
  bool SetVolumeVideo(const std::string& name, float volume);
  double GetVolumeVideo(const std::string& name);

 private:
  osg::ref_ptr<osg::Group> root_;
};
