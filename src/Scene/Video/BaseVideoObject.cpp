/*
 * Builds a named transform showing a video or still image on a textured quad sized in pixels, and
 * passes playback calls on to the image's stream. Building checks that the file opens, reads it
 * through osgDB and throws if the file is missing or the image is invalid. A stream starts with
 * looping off. Each playback call first checks that the stream has a size and pixel data, so for a
 * still image or an empty stream the setters do nothing and the getters return zero.
 */
#include "Scene/Video/BaseVideoObject.h"

#include <fstream>
#include <iostream>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/TextureRectangle>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include "base/ErrorClass.h"
#include "base/Fatal.h"
#include "os/Os.h"

namespace {
const char* const kSourceFile = "src\\Scene\\Video\\BaseVideoObject";
const char* const kFunction = "BaseVideoObject::BaseVideoObject()";
}  // namespace

BaseVideoObject::BaseVideoObject(const std::string& name, const std::string& file) : file_(file) {
  // Build runs inside ReportOnError, so whatever it throws is reported.
  ReportOnError([&] { Build(name); });
}

void BaseVideoObject::Build(const std::string& name) {
  const std::string path = Platform::ResolveContentPath(file_);
  // Opening the file first tells a missing file apart from one that osgDB cannot read.
  if (!std::ifstream(path, std::ios::binary).is_open())
    throw ErrorClass(kSourceFile, 38, kFunction, "File not found: " + file_, 3);
  image_ = osgDB::readRefImageFile(path, osgDB::Registry::instance()->getOptions());
  if (!image_ || !image_->valid()) throw ErrorClass(kSourceFile, 47, kFunction, "File not load: " + file_, 3);
  stream_ = dynamic_cast<osg::ImageStream*>(image_.get());
  if (stream_ && stream_->valid()) stream_->setLoopingMode(osg::ImageStream::NO_LOOPING);

  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  const float s = static_cast<float>(image_->s());
  const float t = static_cast<float>(image_->t());
  // For example, a 640 by 480 top-left image gives a quad 640 wide in x and 480 tall in z, with t
  // running from 480 at the bottom to 0 at the top, so the picture is upright.
  const bool topLeft = image_->getOrigin() == osg::Image::TOP_LEFT;
  osg::ref_ptr<osg::Geometry> quad = osg::createTexturedQuadGeometry(
      osg::Vec3(0, 0, 0), osg::Vec3(s, 0, 0), osg::Vec3(0, 0, t), 0.0f, topLeft ? t : 0.0f, s, topLeft ? 0.0f : t);
  // A rectangle texture takes pixel coordinates, which is why the texture coordinates above run to
  // s and t rather than to 1.
  osg::ref_ptr<osg::TextureRectangle> texture = new osg::TextureRectangle(image_.get());
  texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP_TO_EDGE);
  texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP_TO_EDGE);
  quad->getOrCreateStateSet()->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
  geode->addDrawable(quad.get());
  addChild(geode.get());
  setName(name);
}

BaseVideoObject::~BaseVideoObject() {
  std::cout << "Destructor BaseVideoObject: " << getName() << " file: " << file_ << std::endl;
  image_ = nullptr;
  // image_ and stream_ hold the same object, so releasing image_ first still leaves it alive for
  // quit().
  if (stream_) stream_->quit();
  stream_ = nullptr;
}

osg::ImageStream* BaseVideoObject::Playable() const {
  if (!stream_) return nullptr;
  const osg::ImageStream& s = *stream_;
  // For example, a stream with zero height or no data yet counts as not playable.
  const bool valid = s.s() != 0 && s.t() != 0 && s.r() != 0 && s.data() != nullptr && s.getDataType() != 0;
  return valid ? stream_.get() : nullptr;
}

void BaseVideoObject::Play() {
  if (osg::ImageStream* s = Playable()) s->play();
}

void BaseVideoObject::Pause() {
  if (osg::ImageStream* s = Playable()) s->pause();
}

void BaseVideoObject::SetLooping(bool loop) {
  if (osg::ImageStream* s = Playable())
    s->setLoopingMode(loop ? osg::ImageStream::LOOPING : osg::ImageStream::NO_LOOPING);
}

void BaseVideoObject::SetTime(double seconds) {
  if (osg::ImageStream* s = Playable()) s->setReferenceTime(seconds);
}

double BaseVideoObject::GetTime() const {
  const osg::ImageStream* s = Playable();
  // Zero when nothing is playable, so a still image reports time 0.
  return s ? s->getReferenceTime() : 0.0;
}

double BaseVideoObject::GetLength() const {
  const osg::ImageStream* s = Playable();
  return s ? s->getLength() : 0.0;
}

void BaseVideoObject::SetVolume(float volume) {
  if (osg::ImageStream* s = Playable()) s->setVolume(volume);
}

float BaseVideoObject::GetVolume() const {
  const osg::ImageStream* s = Playable();
  return s ? s->getVolume() : 0.0f;
}
