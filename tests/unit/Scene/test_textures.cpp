// Textures, colours and geometry edits of named objects, on real images and geometries.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <osg/BlendFunc>
#include <osg/Material>
#include <osg/Program>
#include <osg/Texture2D>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <sstream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "SceneTestUtil.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Checks that colour, pixel-drawing, texture-replacement, texture-coordinate, vertex and
// shader-uniform edits on a named object reach the right image, state set or array of a
// GraphicSceneClass scene, and that refused calls leave everything as it was. Each test first
// builds its objects under root through the Textures fixture, which hangs one quad geode below a
// named MatrixTransform with an optional Texture2D and Material. It then calls the scene by object
// name and checks the return value, the touched data and, through CaptureStdout, the exact text
// printed.
osg::ref_ptr<osg::Image> MakeImage(int w, int h, GLenum format, GLenum type, unsigned char fill) {
  osg::ref_ptr<osg::Image> image = new osg::Image;
  // Packing 1 leaves no row padding, so the total size is exactly w * h * bytes per pixel, and the
  // memset below covers every channel of every pixel.
  image->allocateImage(w, h, 1, format, type, 1);
  // The memset sets every byte to fill, so 16-bit and float images hold that byte pattern rather
  // than the number fill; the tests only compare such bytes before and after a call.
  std::memset(image->data(), fill, image->getTotalSizeInBytes());
  return image;
}

// Copies the whole buffer, so a later comparison with Bytes of the same image shows any write made
// in between.
std::vector<unsigned char> Bytes(const osg::Image& image) {
  return std::vector<unsigned char>(image.data(), image.data() + image.getTotalSizeInBytes());
}

// Fixture whose helpers build textured objects on the root that GraphicSceneTest provides to the
// scene.
class Textures : public scenetest::GraphicSceneTest {
 protected:
  // An object "name" with one textured quad (image at unit) and a material.
  osg::Geometry* AddTextured(const std::string& name, osg::Image* image, unsigned unit = 0, bool withMaterial = true) {
    osg::Geometry* g = nullptr;
    osg::ref_ptr<osg::MatrixTransform> mt = Mt(name);
    mt->addChild(scenetest::QuadGeode(&g).get());
    // The texture and material go on the quad geometry's own state set, which is where the scene's
    // texture and colour lookups read them.
    osg::StateSet* ss = g->getStateSet();
    // A null image leaves the quad untextured, which the "Plain" and "Untextured" objects rely on.
    if (image) ss->setTextureAttributeAndModes(unit, new osg::Texture2D(image));
    if (withMaterial) ss->setAttribute(new osg::Material);
    // Added only after the state is set up, so the object is complete when the scene searches root
    // by name.
    root->addChild(mt.get());
    return g;
  }

  // Yields null when the unit has no TEXTURE attribute or it is not a Texture2D.
  osg::Texture2D* TextureOf(osg::Geometry* g, unsigned unit = 0) {
    return dynamic_cast<osg::Texture2D*>(g->getStateSet()->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
  }
};

TEST(ChannelBytes, ClampedAndTruncated) {
  const std::pair<float, int> rows[] = {{0.0f, 0},  {0.5f, 127}, {1.0f, 255},  {1.5f, 255},
                                        {-0.2f, 0}, {NAN, 0},    {0.999f, 254}};
  for (auto [c, b] : rows) EXPECT_EQ(GraphicSceneClass::ChannelByte(c), b) << c;
}

// Every byte starts at 200, so changed bytes show exactly which channels the colour call writes.
TEST_F(Textures, ColourWritesAlphaIntoRgbaOnlyAndTurnsBlendingOn) {
  osg::ref_ptr<osg::Image> rgba = MakeImage(4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 200);
  osg::Geometry* g = AddTextured("Obj", rgba.get());
  osg::StateSet* ss = g->getStateSet();
  // Alpha 0.5 goes into every fourth byte as 127, while the RGB bytes stay 200; the colour itself
  // goes only to the material.
  EXPECT_TRUE(scene->RSetColor("Obj", 0.1f, 0.2f, 0.3f, 0.5f));
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(rgba->data()[4 * i + 3], 127);
    EXPECT_EQ(rgba->data()[4 * i], 200);
  }
  // An alpha below 1 switches blending on and moves the state set into the transparent bin.
  EXPECT_EQ(ss->getMode(GL_BLEND), osg::StateAttribute::ON);
  EXPECT_EQ(ss->getRenderingHint(), osg::StateSet::TRANSPARENT_BIN);
  auto* m = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
  // The material gets the colour on both faces, checked here through front diffuse and back
  // ambient.
  EXPECT_EQ(m->getDiffuse(osg::Material::FRONT), osg::Vec4(0.1f, 0.2f, 0.3f, 0.5f));
  EXPECT_EQ(m->getAmbient(osg::Material::BACK), osg::Vec4(0.1f, 0.2f, 0.3f, 0.5f));
  // The count is read before the opaque call, so the check below shows that rewriting alpha marks
  // the image modified.
  const unsigned before = rgba->getModifiedCount();
  EXPECT_TRUE(scene->RSetColor("Obj", 1, 1, 1, 1));
  EXPECT_EQ(rgba->data()[3], 255);
  EXPECT_GT(rgba->getModifiedCount(), before);
  // The opaque colour does not switch blending back off.
  EXPECT_EQ(ss->getMode(GL_BLEND), osg::StateAttribute::ON);
}

// RSetColor writes alpha only into 8-bit RGBA images; these four formats keep their bytes but
// still get the material colour.
TEST_F(Textures, ColourLeavesOtherImageFormatsAlone) {
  struct Row {
    const char* name;
    osg::ref_ptr<osg::Image> image;
  } rows[] = {
      {"Rgb", MakeImage(3, 2, GL_RGB, GL_UNSIGNED_BYTE, 9)},
      {"Rgb16", MakeImage(3, 2, GL_RGB, GL_UNSIGNED_SHORT, 9)},
      {"RgbaFloat", MakeImage(2, 2, GL_RGBA, GL_FLOAT, 9)},
      {"Lum", MakeImage(3, 2, GL_LUMINANCE, GL_UNSIGNED_BYTE, 9)},
  };
  for (const Row& row : rows) {
    // Each row becomes its own named object, so one call never finds an earlier row's image.
    osg::Geometry* g = AddTextured(row.name, row.image.get());
    const auto before = Bytes(*row.image);
    EXPECT_TRUE(scene->RSetColor(row.name, 0, 1, 0, 0.25f));
    EXPECT_EQ(Bytes(*row.image), before) << row.name;
    auto* m = dynamic_cast<osg::Material*>(g->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    EXPECT_EQ(m->getDiffuse(osg::Material::FRONT), osg::Vec4(0, 1, 0, 0.25f)) << row.name;
  }
}

TEST_F(Textures, ColourWithoutTextureOrMaterial) {
  // No texture but a material: the call succeeds and prints nothing.
  osg::Geometry* g = AddTextured("Plain", nullptr);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RSetColor("Plain", 1, 0, 0, 1)); }), "");
  auto* m = dynamic_cast<osg::Material*>(g->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
  EXPECT_EQ(m->getDiffuse(osg::Material::FRONT), osg::Vec4(1, 0, 0, 1));
  // A texture without a material makes RSetColor fail and print "material NOT find" with no
  // newline.
  AddTextured("Bare", MakeImage(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 0).get(), 0, false);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RSetColor("Bare", 1, 0, 0, 1)); }), "material NOT find");
}

// Rows trace out-of-range coordinates: x = 4 (the width), y = -1, x = -5 and y = 99 each land on
// 0. Channels scale like ChannelByte: 0.2, 0.4, 0.6, 0.8 give 51, 102, 153, 204, and 1.5, -0.2,
// NaN give 255, 0, 0.
TEST_F(Textures, DrawPixelsClampedIntoTheImage) {
  osg::ref_ptr<osg::Image> rgba = MakeImage(4, 3, GL_RGBA, GL_UNSIGNED_BYTE, 0);
  AddTextured("Obj", rgba.get());
  struct Row {
    int x, y;
    float r, g, b, a;
    int px, py;
    std::array<int, 4> expected;
  } rows[] = {
      {1, 2, 1.0f, 0.5f, 0.0f, 1.0f, 1, 2, {255, 127, 0, 255}},
      {4, 1, 1.5f, -0.2f, NAN, 0.5f, 0, 1, {255, 0, 0, 127}},  // x = width goes to column 0
      {2, -1, 0.2f, 0.4f, 0.6f, 0.8f, 2, 0, {51, 102, 153, 204}},
      {-5, 99, 1, 1, 1, 1, 0, 0, {255, 255, 255, 255}},
  };
  for (const Row& row : rows) {
    // The last two arguments mark the image dirty and select texture unit 0.
    EXPECT_TRUE(scene->RTextureDraw("Obj", row.x, row.y, row.r, row.g, row.b, row.a, true, 0));
    // data(px, py) points at the first byte of that pixel, whose four channels are compared as one
    // array.
    const unsigned char* p = rgba->data(row.px, row.py);
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), row.expected) << row.x << "," << row.y;
  }
}

TEST_F(Textures, DrawMarksDirtyOnlyWhenAsked) {
  osg::ref_ptr<osg::Image> rgb = MakeImage(3, 2, GL_RGB, GL_UNSIGNED_BYTE, 0);
  // The RGB image sits at unit 1, so the draws below name unit 1 and unit 0 stays empty.
  AddTextured("Obj", rgb.get(), 1);
  const unsigned count = rgb->getModifiedCount();
  // With the dirty flag false the pixel is still written but the modified count stays the same.
  EXPECT_TRUE(scene->RTextureDraw("Obj", 0, 1, 1, 1, 1, 1, false, 1));
  EXPECT_EQ(rgb->getModifiedCount(), count);
  const auto bytes = Bytes(*rgb);
  // In the 3x2 RGB image pixel (0, 1) starts at byte (1 * 3 + 0) * 3 = 9, so bytes 9 to 11 become
  // 255 and byte 12, the next pixel, stays 0: alpha is not written to an RGB image.
  EXPECT_EQ(std::vector<int>(bytes.begin() + 9, bytes.begin() + 13), std::vector<int>({255, 255, 255, 0}));
  EXPECT_TRUE(scene->RTextureDraw("Obj", 0, 0, 1, 1, 1, 1, true, 1));
  // The dirty flag raises the modified count by exactly one.
  EXPECT_EQ(rgb->getModifiedCount(), count + 1);
  // Unit 0 has no texture.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RTextureDraw("Obj", 0, 0, 1, 1, 1, 1, true, 0)); }),
            "texture NOT find");
}

// Luminance and 16-bit RGB images are refused with a newline-ended message naming the object, and
// their bytes are unchanged.
TEST_F(Textures, DrawRefusesImagesOtherThanByteColour) {
  for (auto [name, format, type] :
       {std::make_tuple("Lum", GL_LUMINANCE, GL_UNSIGNED_BYTE), std::make_tuple("Rgb16", GL_RGB, GL_UNSIGNED_SHORT)}) {
    osg::ref_ptr<osg::Image> image = MakeImage(2, 2, format, type, 7);
    AddTextured(name, image.get());
    const auto before = Bytes(*image);
    bool ok = true;
    EXPECT_EQ(CaptureStdout([&] { ok = scene->RTextureDraw(name, 0, 0, 1, 1, 1, 1, true, 0); }),
              std::string("RTextureDraw: the texture of ") + name + " is not an 8-bit RGB or RGBA image\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Bytes(*image), before);
  }
}

// A 2x2 PNG with one blue pixel is written into a temporary folder and loaded as the new texture
// of Obj.
TEST_F(Textures, ChangeTextureFromFile) {
  const testsupport::TempFolder folder("tex");
  const std::string dir = folder.str();
  osg::ref_ptr<osg::Image> blue = MakeImage(2, 2, GL_RGB, GL_UNSIGNED_BYTE, 0);
  blue->data(0, 0)[2] = 255;
  // The later calls depend on this file, so a failed write stops the test here.
  ASSERT_TRUE(osgDB::writeImageFile(*blue, dir + "/blue.png"));
  osg::ref_ptr<osg::Image> old = MakeImage(2, 2, GL_RGB, GL_UNSIGNED_BYTE, 1);
  osg::Geometry* g = AddTextured("Obj", old.get());
  // A successful load prints nothing and replaces the texture's image with a newly read one of
  // width 2.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RChangeTexture("Obj", dir + "/blue.png", 0)); }), "");
  osg::Image* now = TextureOf(g)->getImage();
  ASSERT_NE(now, old.get());
  EXPECT_EQ(now->s(), 2);
  // A missing file returns false, prints without a newline and keeps the current image.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RChangeTexture("Obj", dir + "/missing.png", 0)); }),
            "NOT find image file for texture");
  EXPECT_EQ(TextureOf(g)->getImage(), now);
  // Unit 3 has no texture: the call prints "texture NOT find" but still returns true.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RChangeTexture("Obj", dir + "/blue.png", 3)); }),
            "texture NOT find");
}

// Encodes a 3x3 red image to PNG in memory with the registry's png ReaderWriter, then feeds it
// through SetTextureFromStream.
TEST_F(Textures, TextureFromStream) {
  osg::ref_ptr<osg::Image> red = MakeImage(3, 3, GL_RGB, GL_UNSIGNED_BYTE, 0);
  for (int i = 0; i < 9; ++i) red->data()[3 * i] = 255;
  osgDB::ReaderWriter* png = osgDB::Registry::instance()->getReaderWriterForExtension("png");
  ASSERT_NE(png, nullptr);
  std::stringstream bytes;
  ASSERT_TRUE(png->writeImage(*red, bytes).success());
  osg::ref_ptr<osg::Image> old = MakeImage(2, 2, GL_RGB, GL_UNSIGNED_BYTE, 1);
  osg::Geometry* g = AddTextured("Obj", old.get());
  AddTextured("Untextured", nullptr);

  // Each call gets a fresh stream over the same bytes, because reading advances the stream.
  std::stringstream good(bytes.str());
  EXPECT_TRUE(scene->SetTextureFromStream("Obj", good, "png", 0));
  osg::Image* now = TextureOf(g)->getImage();
  ASSERT_NE(now, old.get());
  EXPECT_EQ(now->s(), 3);
  // The centre pixel's red byte is 255, so the decoded data, not just the size, reached the
  // texture.
  EXPECT_EQ(now->data(1, 1)[0], 255);

  std::stringstream any(bytes.str());
  // An extension with no registered reader is refused before the object's texture is touched.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->SetTextureFromStream("Obj", any, "zzq", 0)); }),
            "SetTextureFromStream: no image reader for \"zzq\"\n");
  std::stringstream garbage("this is not a picture");
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->SetTextureFromStream("Obj", garbage, "png", 0)); }),
            "SetTextureFromStream: no readable png image for Obj\n");
  // Neither failed call replaced the image loaded first.
  EXPECT_EQ(TextureOf(g)->getImage(), now);
  std::stringstream unused(bytes.str());
  // An object without a texture accepts the stream silently and returns true.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->SetTextureFromStream("Untextured", unused, "png", 0)); }), "");
  // An unknown object name returns false and prints the search message.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->SetTextureFromStream("Nobody", unused, "png", 0)); }),
            "Error to find 3d-object in root: Nobody\n");
}

// Obj holds two quads, and each edit reaches only the geometry of the last geode.
TEST_F(Textures, GeometryEditsActOnTheLastGeodeInPlace) {
  osg::Geometry *first = nullptr, *last = nullptr;
  osg::ref_ptr<osg::MatrixTransform> mt = Mt("Obj");
  mt->addChild(scenetest::QuadGeode(&first).get());
  mt->addChild(scenetest::QuadGeode(&last).get());
  root->addChild(mt.get());
  const osg::BoundingBox before = last->getBoundingBox();

  // Vertex 2 of the quad, (1, 0, 1), is offset by (0, 5, 0) to (1, 5, 1); the first quad keeps (1,
  // 0, 1).
  EXPECT_TRUE(scene->RSetVertexPosition("Obj", 2, 0, 5, 0));
  auto* v = dynamic_cast<osg::Vec3Array*>(last->getVertexArray());
  EXPECT_EQ((*v)[2], osg::Vec3(1, 5, 1));
  EXPECT_EQ((*dynamic_cast<osg::Vec3Array*>(first->getVertexArray()))[2], osg::Vec3(1, 0, 1));
  // After the edit neither geometry uses vertex buffer objects or display lists.
  for (osg::Geometry* g : {first, last}) {
    EXPECT_FALSE(g->getUseVertexBufferObjects());
    EXPECT_FALSE(g->getUseDisplayList());
  }
  // The bound is recomputed after the edit, so its yMax grows.
  EXPECT_GT(last->getBoundingBox().yMax(), before.yMax());

  // All unit 0 coordinates shift by (0.5, 0.25): (0, 0) becomes (0.5, 0.25) and (1, 1) becomes
  // (1.5, 1.25).
  EXPECT_TRUE(scene->RSetTexturePosition("Obj", 0.5f, 0.25f, 0));
  auto* tc = dynamic_cast<osg::Vec2Array*>(last->getTexCoordArray(0));
  EXPECT_EQ((*tc)[0], osg::Vec2(0.5f, 0.25f));
  EXPECT_EQ((*tc)[2], osg::Vec2(1.5f, 1.25f));
  // Point 1, at (1.5, 0.25) after the shift, moves by (-1, 0) to (0.5, 0.25).
  EXPECT_TRUE(scene->RSetTexturePointPosition("Obj", 1, -1, 0));
  EXPECT_EQ((*tc)[1], osg::Vec2(0.5f, 0.25f));

  struct Row {
    std::function<bool()> call;
    std::string message;
  } refusals[] = {
      {[&] { return scene->RSetVertexPosition("Obj", 4, 1, 1, 1); },
       "RSetVertexPosition: index 4 out of range 0..3 of Obj\n"},
      {[&] { return scene->RSetVertexPosition("Obj", -1, 1, 1, 1); },
       "RSetVertexPosition: index -1 out of range 0..3 of Obj\n"},
      {[&] { return scene->RSetTexturePointPosition("Obj", 9, 1, 1); },
       "RSetTexturePointPosition: index 9 out of range 0..3 of Obj\n"},
      {[&] { return scene->RSetTexturePosition("Obj", 1, 1, 2); },
       "RSetTexturePosition: no 2D texture coordinates at unit 2 of Obj\n"},
      {[&] { return scene->RSetVertexPosition("Obj", 0, NAN, 0, 0); },
       "RSetVertexPosition: Obj: offsets must be finite numbers\n"},
      {[&] { return scene->RSetTexturePosition("Obj", INFINITY, 0, 0); },
       "RSetTexturePosition: Obj: offsets must be finite numbers\n"},
      {[&] { return scene->RSetTexturePointPosition("Obj", 0, 0, NAN); },
       "RSetTexturePointPosition: Obj: offsets must be finite numbers\n"},
  };
  // Snapshots both arrays so that the refusals below can be shown to change nothing.
  const std::vector<osg::Vec3> vertices(v->begin(), v->end());
  const std::vector<osg::Vec2> coords(tc->begin(), tc->end());
  // Each refusal returns false and prints its message: indices outside 0..3 of the four-vertex
  // quad, negative ones too, a unit without 2D coordinates, and offsets that are NaN or infinite.
  for (const Row& row : refusals) {
    bool ok = true;
    EXPECT_EQ(CaptureStdout([&] { ok = row.call(); }), row.message);
    EXPECT_FALSE(ok);
  }
  EXPECT_EQ(std::vector<osg::Vec3>(v->begin(), v->end()), vertices);
  EXPECT_EQ(std::vector<osg::Vec2>(tc->begin(), tc->end()), coords);
}

TEST_F(Textures, ArrayEditOnACloneMovesItsSourceToo) {
  // A clone shares its source's arrays: an edit of either dirties the bound and the compiled
  // drawing of both, or the other keeps its old bound and picture.
  osg::Geometry* g = nullptr;
  osg::ref_ptr<osg::MatrixTransform> mt = Mt("Quad");
  mt->addChild(scenetest::QuadGeode(&g).get());
  root->addChild(mt.get());
  g->setUseDisplayList(true);  // as loaded; only the edited geometry is switched to direct drawing
  ASSERT_TRUE(scene->Clone("Quad", "Copy", "_c"));
  for (const char* edited : {"Copy", "Quad"}) {
    SCOPED_TRACE(edited);
    // Computes and caches the bound first, so the comparison below shows that the edit dirtied it
    // on both geometries.
    g->getBound();  // a bound computed before the edit, as the last frame left it
    ASSERT_TRUE(scene->RSetVertexPosition(edited, 2, 0, 5, 0));
    // After each edit, whichever of the two was edited, both boxes agree because the arrays are
    // shared.
    EXPECT_EQ(scene->GetBoundingBox("Quad", false), scene->GetBoundingBox("Copy", false));
  }
  // Both moved by the two vertex edits.
  EXPECT_FLOAT_EQ(scene->GetBoundingBox("Quad", false)[4], 10.0f);
}

TEST_F(Textures, GeometryEditsWithoutTheirArrays) {
  osg::Geometry* g = nullptr;
  osg::ref_ptr<osg::MatrixTransform> mt = Mt("Obj");
  mt->addChild(scenetest::QuadGeode(&g).get());
  root->addChild(mt.get());
  // A Vec2Array is not the Vec3Array that RSetVertexPosition edits: it prints "getVertexArray
  // false" and still returns true.
  g->setVertexArray(new osg::Vec2Array(4));
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RSetVertexPosition("Obj", 0, 1, 1, 1)); }),
            "getVertexArray false\n");
  g->setStateSet(nullptr);  // a geometry without its own state set is not found
  // Without the state set RSetTexturePosition returns false and prints without a newline.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RSetTexturePosition("Obj", 1, 1, 0)); }), "geometry NOT found");
}

// Only the uniform named "level" in a state set that also holds a Program changes; the same name
// in a state set without a program, and other names, stay at 1.
TEST_F(Textures, ShaderUniformChangesOnlyProgramStateSets) {
  osg::Geometry *withProgram = nullptr, *without = nullptr;
  osg::ref_ptr<osg::MatrixTransform> mt = Mt("Obj");
  mt->addChild(scenetest::QuadGeode(&withProgram).get());
  mt->addChild(scenetest::QuadGeode(&without).get());
  root->addChild(mt.get());
  withProgram->getStateSet()->setAttribute(new osg::Program);
  osg::ref_ptr<osg::Uniform> u1 = new osg::Uniform("level", 1.0f), u2 = new osg::Uniform("level", 1.0f),
                             other = new osg::Uniform("other", 1.0f);
  withProgram->getStateSet()->addUniform(u1.get());
  withProgram->getStateSet()->addUniform(other.get());
  without->getStateSet()->addUniform(u2.get());
  EXPECT_TRUE(scene->ChangeShaderUniform("Obj", "level", 0.25f));
  float f = 0;
  u1->get(f);
  EXPECT_EQ(f, 0.25f);
  u2->get(f);
  EXPECT_EQ(f, 1.0f);
  other->get(f);
  EXPECT_EQ(f, 1.0f);
}

TEST_F(Textures, VolumeTextureWithoutDisplay) {
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  // With DISPLAY unset no graphics context can be made; SetVolumeTexture then returns true, prints
  // the message and leaves Obj with no state set.
  unsetenv("DISPLAY");
  osg::ref_ptr<osg::MatrixTransform> mt = Mt("Obj");
  mt->getOrCreateStateSet();
  root->addChild(mt.get());
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->SetVolumeTexture("Obj")); }),
            "Unable to create the graphics context required to build 3d image.\n");
  EXPECT_EQ(mt->getStateSet(), nullptr);
  // DISPLAY is restored only if it was set on entry.
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
