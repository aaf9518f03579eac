// Textures, colours and in-place geometry edits of named objects.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <osg/GraphicsContext>
#include <osg/TexGen>
#include <osg/Texture3D>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include "Scene/Effects/ChangeShaderUniformVisitor.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/Graphic/GraphicVisitors.h"
#include "base/Fatal.h"
#include "os/Os.h"

namespace {

// Only 8-bit channels qualify. Four-channel formats always pass, three-channel ones only when
// withAlpha is false. RSetColor, which writes every fourth byte, asks for alpha.
bool IsByteColour(const osg::Image& image, bool withAlpha) {
  if (image.getDataType() != GL_UNSIGNED_BYTE) return false;
  const GLenum f = image.getPixelFormat();
  if (f == GL_RGBA || f == GL_BGRA) return true;
  return !withAlpha && (f == GL_RGB || f == GL_BGR);
}

// The geometry of a named object, or null after the message.
osg::Geometry* FindGeometry(osg::Node* node) {
  FindGeometryVisitor v;
  node->accept(v);
  // No end of line is printed, so the next output follows on the same line.
  if (!v.geometry) std::cout << "geometry NOT found";
  return v.geometry.get();
}

bool IndexInRange(const char* op, const std::string& name, int index, unsigned size) {
  // A negative index is rejected before the unsigned cast. The upper bound is printed as a long,
  // so an empty array shows "0..-1" instead of a wrapped number.
  if (index >= 0 && static_cast<unsigned>(index) < size) return true;
  std::cout << op << ": index " << index << " out of range 0.." << static_cast<long>(size) - 1 << " of " << name
            << std::endl;
  return false;
}

bool Finite(const char* op, const std::string& name, std::initializer_list<float> values) {
  for (float v : values) {
    // NaN and infinities are both refused, so an offset never poisons the stored coordinates.
    if (!std::isfinite(v)) {
      std::cout << op << ": " << name << ": offsets must be finite numbers" << std::endl;
      return false;
    }
  }
  return true;
}

void ArrayEdited(osg::Array* array, osg::Geometry* geometry, osg::Node* root) {
  // Marks the array for upload and the bound for recomputation. Without dirtyBound, culling and
  // picking would keep the old extent.
  array->dirty();
  geometry->dirtyBound();
  // Held by more than the edited geometry: a clone and its source share their arrays, and an
  // edit of either moves both.
  if (array->referenceCount() > 1 && root) {
    DirtyArrayUsersVisitor users(array);
    root->accept(users);
  }
}

osg::Vec2Array* TexCoords(const char* op, const std::string& name, osg::Geometry* geometry, int unit) {
  // Only two-component texture coordinates can be edited. Other array types give null and the
  // message.
  osg::Vec2Array* tc = dynamic_cast<osg::Vec2Array*>(geometry->getTexCoordArray(static_cast<unsigned>(unit)));
  if (!tc) std::cout << op << ": no 2D texture coordinates at unit " << unit << " of " << name << std::endl;
  return tc;
}

}  // namespace

uint8_t GraphicSceneClass::ChannelByte(float c) {
  // Example: 0.5 becomes 127.5 and is truncated to 127; 1.2 is clamped to 255; -0.1 gives 0. NaN
  // fails c > 0, so it gives 0.
  if (!(c > 0.0f)) return 0;  // NaN and negative values
  if (c > 1.0f) c = 1.0f;
  return static_cast<uint8_t>(static_cast<int>(c * 255.0f));
}

bool GraphicSceneClass::RChangeTexture(const std::string& name, const std::string& file, int unit) {
  osg::Node* node = Find(name);
  if (!node) return false;
  FindTextureVisitor v(static_cast<uint32_t>(unit));
  node->accept(v);
  if (!v.texture) {
    std::cout << "texture NOT find";
    // A missing texture at that unit counts as success, and nothing is changed.
    return true;
  }
  // The image is read before anything is replaced, so a failed read leaves the old texture as it
  // was.
  osg::ref_ptr<osg::Image> image = osgDB::readRefImageFile(file, osgDB::Registry::instance()->getOptions());
  if (!image) {
    std::cout << "NOT find image file for texture";
    return false;
  }
  v.texture->setImage(image.get());
  image->dirty();
  return true;
}

bool GraphicSceneClass::SetTextureFromStream(const std::string& name, std::istream& stream,
                                             const std::string& extension, int unit) {
  FindNamedNodeVisitor search(name);
  search.SearchIn(root_.get());
  if (search.Found().empty()) {
    std::cout << "Error to find 3d-object in root: " << name << std::endl;
    return false;
  }
  // With duplicate names only the first match is changed, after the warning.
  if (search.Found().size() > 1) Warn("Duplicate names - ", name);
  FindTextureVisitor v(static_cast<uint32_t>(unit));
  search.Found().front()->accept(v);
  // Without a texture the stream is left unread and the call still succeeds.
  if (!v.texture) return true;
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
  if (!reader) {
    std::cout << "SetTextureFromStream: no image reader for \"" << extension << "\"" << std::endl;
    return false;
  }
  osgDB::ReaderWriter::ReadResult result = reader->readImage(stream);
  if (!result.validImage()) {
    std::cout << "SetTextureFromStream: no readable " << extension << " image for " << name << std::endl;
    return false;
  }
  osg::ref_ptr<osg::Image> image = result.getImage();
  v.texture->setImage(image.get());
  image->dirty();
  return true;
}

bool GraphicSceneClass::RSetColor(const std::string& name, float r, float g, float b, float a) {
  osg::Node* node = Find(name);
  if (!node) return false;
  FindTextureVisitor v(0);
  node->accept(v);
  if (!v.material) {
    std::cout << "material NOT find";
    return false;
  }
  // Alpha below 1 turns on blending and the transparent bin. Alpha of 1 or more does not turn them
  // off again.
  if (a < 1.0f) {
    v.stateSet->setMode(GL_BLEND, osg::StateAttribute::ON);
    v.stateSet->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  }
  const osg::Vec4 colour(r, g, b, a);
  v.material->setDiffuse(osg::Material::FRONT_AND_BACK, colour);
  v.material->setAmbient(osg::Material::FRONT_AND_BACK, colour);
  osg::Image* image = v.image.get();
  // Every pixel of every slice gets the same alpha byte. data(0, row, slice) finds each row's
  // start, so row padding is respected.
  if (image && image->data() && IsByteColour(*image, true)) {
    const uint8_t alpha = ChannelByte(a);
    for (int slice = 0; slice < image->r(); ++slice)
      for (int row = 0; row < image->t(); ++row) {
        unsigned char* p = image->data(0, row, slice);
        for (int col = 0; col < image->s(); ++col) p[4 * col + 3] = alpha;
      }
    image->dirty();
  }
  return true;
}

bool GraphicSceneClass::RTextureDraw(const std::string& name, int x, int y, float r, float g, float b, float a,
                                     bool markDirty, int unit) {
  osg::Node* node = Find(name);
  if (!node) return false;
  FindTextureVisitor v(static_cast<uint32_t>(unit));
  node->accept(v);
  osg::Image* image = v.image.get();
  if (!image || !image->data()) {
    std::cout << "texture NOT find";
    return false;
  }
  if (!IsByteColour(*image, false)) {
    std::cout << "RTextureDraw: the texture of " << name << " is not an 8-bit RGB or RGBA image" << std::endl;
    return false;
  }
  // Out-of-range coordinates fall back to 0, not to the nearest edge. Example: x of -5 or x equal
  // to the width both draw in column 0.
  if (x < 0 || x >= image->s()) x = 0;
  if (y < 0 || y >= image->t()) y = 0;
  unsigned char* p = image->data(static_cast<unsigned>(x), static_cast<unsigned>(y));
  p[0] = ChannelByte(r);
  p[1] = ChannelByte(g);
  p[2] = ChannelByte(b);
  // Alpha is written only for 32-bit pixels. RGB images keep just three bytes per pixel.
  if (image->getPixelSizeInBits() == 32) p[3] = ChannelByte(a);
  // Passing markDirty false lets several draws share a single upload, made by a later dirty call.
  if (markDirty) image->dirty();
  return true;
}

bool GraphicSceneClass::RSetTexturePosition(const std::string& name, float du, float dv, int unit) {
  osg::Node* node = Find(name);
  if (!node) return false;
  osg::Geometry* geometry = FindGeometry(node);
  if (!geometry) return false;
  osg::Vec2Array* tc = TexCoords("RSetTexturePosition", name, geometry, unit);
  if (!tc || !Finite("RSetTexturePosition", name, {du, dv})) return false;
  // Every coordinate of that unit moves by the same amount, which slides the whole texture across
  // the surface.
  for (osg::Vec2& c : *tc) c += osg::Vec2(du, dv);
  ArrayEdited(tc, geometry, root_.get());
  return true;
}

bool GraphicSceneClass::RSetTexturePointPosition(const std::string& name, int index, float du, float dv) {
  osg::Node* node = Find(name);
  if (!node) return false;
  osg::Geometry* geometry = FindGeometry(node);
  if (!geometry) return false;
  // Single-point edits always use texture unit 0.
  osg::Vec2Array* tc = TexCoords("RSetTexturePointPosition", name, geometry, 0);
  if (!tc || !IndexInRange("RSetTexturePointPosition", name, index, tc->size()) ||
      !Finite("RSetTexturePointPosition", name, {du, dv}))
    return false;
  (*tc)[static_cast<unsigned>(index)] += osg::Vec2(du, dv);
  ArrayEdited(tc, geometry, root_.get());
  return true;
}

bool GraphicSceneClass::RSetVertexPosition(const std::string& name, int index, float dx, float dy, float dz) {
  osg::Node* node = Find(name);
  if (!node) return false;
  osg::Geometry* geometry = FindGeometry(node);
  if (!geometry) return false;
  osg::Vec3Array* vertices = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray());
  if (!vertices) {
    std::cout << "getVertexArray false" << std::endl;
    // Vertices that are not a Vec3Array count as success, and nothing is changed.
    return true;
  }
  if (!IndexInRange("RSetVertexPosition", name, index, vertices->size()) ||
      !Finite("RSetVertexPosition", name, {dx, dy, dz}))
    return false;
  (*vertices)[static_cast<unsigned>(index)] += osg::Vec3(dx, dy, dz);
  ArrayEdited(vertices, geometry, root_.get());
  return true;
}

bool GraphicSceneClass::SetVolumeTexture(const std::string& name) {
  osg::Node* node = Find(name);
  if (!node) return false;
  osg::ref_ptr<osg::StateSet> state = BuildVolumeTextureState();
  node->setStateSet(state.get());
  return true;
}

osg::ref_ptr<osg::StateSet> GraphicSceneClass::BuildVolumeTextureState() const {
  osg::ref_ptr<osg::GraphicsContext> gc;
  const std::optional<std::string> display = Platform::GetEnv("DISPLAY");
  // A context is attempted only when DISPLAY is set and not empty. A 1×1 pbuffer is tried first,
  // then a plain window with the same traits.
  if (display && !display->empty()) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->x = 0;
    traits->y = 0;
    traits->width = 1;
    traits->height = 1;
    traits->windowDecoration = false;
    traits->doubleBuffer = false;
    traits->sharedContext = nullptr;
    traits->pbuffer = true;
    gc = osg::GraphicsContext::createGraphicsContext(traits.get());
    if (!gc) {
      traits->pbuffer = false;
      gc = osg::GraphicsContext::createGraphicsContext(traits.get());
    }
    if (gc) {
      gc->realize();
      gc->makeCurrent();
    }
  }
  if (!gc || !gc->isRealized()) {
    std::cout << "Unable to create the graphics context required to build 3d image." << std::endl;
    return nullptr;
  }
  // From here on, every return releases and closes the context, including the early returns with
  // an empty state set.
  struct Release {
    osg::GraphicsContext* gc;
    ~Release() {
      gc->releaseContext();
      gc->close();
    }
  } release{gc.get()};

  std::string dir = sampleImagesDir_;
  // A missing separator is added, so "./Images" and "./Images/" name the same folder.
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  osg::ref_ptr<osg::Image> images[4];
  const char* const files[4] = {"lz.rgb", "reflect.rgb", "tank.rgb", "skymap.jpg"};
  for (int i = 0; i < 4; ++i) {
    images[i] = osgDB::readRefImageFile(dir + files[i], osgDB::Registry::instance()->getOptions());
    // A missing image gives an empty state set, not null, so SetVolumeTexture still installs it
    // and succeeds.
    if (!images[i]) {
      Warn("could not open files.");
      return new osg::StateSet;
    }
  }
  for (int i = 1; i < 4; ++i) {
    // All four images are copied into one volume using the first image's format, so the formats
    // must match.
    if (images[i]->getPixelFormat() != images[0]->getPixelFormat()) {
      Warn("image pixel formats not compatible.");
      return new osg::StateSet;
    }
  }
  const int size = 256;
  // The images are made 256×256 and stacked as the four slices of the volume, image i in slice i.
  for (auto& image : images) image->scaleImage(size, size, 1);
  osg::ref_ptr<osg::Image> volume = new osg::Image;
  volume->allocateImage(size, size, 4, images[0]->getPixelFormat(), images[0]->getDataType(), 1);
  for (int i = 0; i < 4; ++i) volume->copySubImage(0, 0, i, images[i].get());
  volume->setInternalTextureFormat(images[0]->getInternalTextureFormat());

  osg::ref_ptr<osg::Texture3D> texture = new osg::Texture3D;
  texture->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR);
  texture->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
  // R repeats across the four slices, while S and T are clamped at the edges.
  texture->setWrap(osg::Texture::WRAP_R, osg::Texture::REPEAT);
  texture->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP);
  texture->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP);
  texture->setImage(volume.get());

  osg::ref_ptr<osg::TexGen> texgen = new osg::TexGen;
  texgen->setMode(osg::TexGen::OBJECT_LINEAR);
  // Object-linear generation with this plane gives r = 0·x + 0·y + 0·z + 0.2, the same depth for
  // every vertex.
  texgen->setPlane(osg::TexGen::R, osg::Plane(0.0f, 0.0f, 0.0f, 0.2f));

  osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
  state->setTextureMode(0, GL_TEXTURE_GEN_R, osg::StateAttribute::ON);
  state->setTextureAttribute(0, texgen.get());
  state->setTextureAttributeAndModes(0, texture.get(), osg::StateAttribute::ON);
  return state;
}

bool GraphicSceneClass::ChangeShaderUniform(const std::string& name, const std::string& uniform, float value) {
  osg::Node* node = Find(name);
  if (!node) return false;
  ChangeShaderUniformVisitor v(uniform, value);
  node->accept(v);
  // Success is reported whenever the node is found, whether or not the visitor met that uniform.
  return true;
}
