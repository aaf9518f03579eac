// A named video plane: a transform node with one textured quad showing the image read from the
// file; when that image is a stream, the plane's playback operations drive it.
#pragma once

#include <osg/Image>
#include <osg/ImageStream>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <string>

class BaseVideoObject : public osg::MatrixTransform {
 public:
  // Ends the process with its report when the file cannot be opened or read.
  BaseVideoObject(const std::string& name, const std::string& file);

  void Play();
  void Pause();
  void SetLooping(bool loop);
  void SetTime(double seconds);
  double GetTime() const;
  double GetLength() const;
  void SetVolume(float volume);
  float GetVolume() const;

  osg::ImageStream* Stream() const { return stream_.get(); }
  osg::Image* Picture() const { return image_.get(); }

 protected:
  ~BaseVideoObject() override;

 private:
  // The stream when its image is valid, else null: playback acts only then.
  osg::ImageStream* Playable() const;
  void Build(const std::string& name);

  osg::ref_ptr<osg::ImageStream> stream_;
  osg::ref_ptr<osg::Image> image_;
  std::string file_;
};
