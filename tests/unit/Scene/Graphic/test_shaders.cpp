// The shader effects put on objects by name, the bump materials of loaded models and the
// reading of the exporter's material descriptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <osg/LightSource>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osgDB/WriteFile>

#include "../SceneTestUtil.h"
#include "Scene/Effects/BumpMaterial.h"
#include "Scene/Effects/InterfaceForShaders.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"

using scenetest::Mt;
using scenetest::QuadGeode;
using testsupport::CaptureStdout;

namespace {

// Every test runs in a fresh simulation folder with the shader sources and one image.
class ShaderFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    // The old working directory is kept so TearDown can return to it; the effects look up shaders
    // and images by relative path.
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    temp.emplace("shaders");
    dir = temp->str();
    // Every relative path below, and those the code under test opens, resolve inside the temporary
    // folder.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::filesystem::create_directories("shaders/bump");
    for (const char* f : {"bumpmap", "ceramic", "sky"}) {
      testsupport::WriteFile(std::string("shaders/") + f + ".vert", "void main() { gl_Position = ftransform(); }\n");
      testsupport::WriteFile(std::string("shaders/") + f + ".frag", "void main() { gl_FragColor = vec4(1.0); }\n");
    }
    // Relief gets only a vertex source; its fragment file is missing on purpose, and the Bump
    // tests expect the message about it.
    testsupport::WriteFile("shaders/bump/relief.vert", "void main() { gl_Position = ftransform(); }\n");
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // 2 × 2 pixels × 3 bytes gives 12 bytes.
    std::fill(image->data(), image->data() + 12, 200);
    ASSERT_TRUE(osgDB::writeImageFile(*image, "tex.ppm"));
  }
  void TearDown() override {
    // The test leaves the folder before it is removed.
    ASSERT_EQ(chdir(old), 0);
    temp.reset();
    FindNamedNodeVisitor::ClearCache();
  }
  char old[4096];
  std::optional<testsupport::TempFolder> temp;
  std::string dir;
};

using Effects = ShaderFolder;

// The three setters share one signature and are called through member pointers. Each must leave on
// the object a program with a fragment and a vertex shader, a texture on unit 1, and two sampler
// uniforms set to units 1 and 0.
TEST_F(Effects, EachEffectPutsItsTextureUniformsAndProgramOnTheObject) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Vase");
  root->addChild(obj.get());
  InterfaceForShaders shaders(root, false);
  struct Case {
    bool (InterfaceForShaders::*set)(const std::string&, const std::string&);
    std::vector<std::string> intUniforms;
    const char* vertex;
  } cases[] = {{&InterfaceForShaders::SetBumpShader, {"normalMap", "baseTexture"}, "./shaders/bumpmap.vert"},
               {&InterfaceForShaders::SetCeramicShader, {"texCube", "tex0"}, "./shaders/ceramic.vert"},
               {&InterfaceForShaders::SetSkyShader, {"TextureMap", "baseMap"}, "./shaders/sky.vert"}};
  for (const Case& c : cases) {
    // Clearing the state set means everything checked afterwards came from this call alone.
    obj->setStateSet(nullptr);
    std::string out = CaptureStdout([&] { EXPECT_TRUE((shaders.*c.set)("Vase", "tex.ppm")); });
    EXPECT_EQ(out, "");
    osg::StateSet* ss = obj->getStateSet();
    ASSERT_NE(ss, nullptr);
    auto* program = dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->getNumShaders(), 2u);
    EXPECT_EQ(program->getShader(0)->getType(), osg::Shader::FRAGMENT);
    // The vertex shader's text must be the one written in SetUp, which shows it was read from the
    // file named in the row.
    EXPECT_NE(program->getShader(1)->getShaderSource().find("ftransform"), std::string::npos) << c.vertex;
    EXPECT_NE(ss->getTextureAttribute(1, osg::StateAttribute::TEXTURE), nullptr);
    int unit = -1;
    ASSERT_NE(ss->getUniform(c.intUniforms[0]), nullptr);
    ss->getUniform(c.intUniforms[0])->get(unit);
    EXPECT_EQ(unit, 1);
    ss->getUniform(c.intUniforms[1])->get(unit);
    EXPECT_EQ(unit, 0);
    // The root carries an empty program, so the rest of the scene keeps the fixed pipeline.
    auto* rootProgram = dynamic_cast<osg::Program*>(root->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM));
    ASSERT_NE(rootProgram, nullptr);
    EXPECT_EQ(rootProgram->getNumShaders(), 0u);
  }
  auto* cube =
      dynamic_cast<osg::TextureCubeMap*>(obj->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXTURE));
  // The sky effect leaves a plain texture on unit 1, not a cube map.
  EXPECT_EQ(cube, nullptr);  // the last one was the sky
  shaders.SetCeramicShader("Vase", "tex.ppm");
  cube = dynamic_cast<osg::TextureCubeMap*>(obj->getStateSet()->getTextureAttribute(1, osg::StateAttribute::TEXTURE));
  ASSERT_NE(cube, nullptr);
  // All six faces of the ceramic cube map come from the one image file.
  for (unsigned f = 0; f < 6; ++f) EXPECT_NE(cube->getImage(f), nullptr);
  EXPECT_EQ(cube->getWrap(osg::Texture::WRAP_R), osg::Texture::CLAMP);
  EXPECT_EQ(cube->getFilter(osg::Texture::MIN_FILTER), osg::Texture::LINEAR_MIPMAP_LINEAR);
  osg::Vec4 light;
  obj->getStateSet()->getUniform("light")->get(light);
  // The ceramic effect also sets a light uniform, checked here as (1, 1, 1, 0).
  EXPECT_EQ(light, osg::Vec4(1, 1, 1, 0));
}

TEST_F(Effects, MissingTextureObjectOrShaderFile) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Vase");
  root->addChild(obj.get());
  InterfaceForShaders shaders(root, false);
  bool ok = true;
  // Each effect reports a missing texture in its own words and returns false.
  EXPECT_EQ(CaptureStdout([&] { ok = shaders.SetBumpShader("Vase", "missing.ppm"); }),
            "couldn't find texture for Bumping\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(CaptureStdout([&] { ok = shaders.SetSkyShader("Vase", "missing.ppm"); }),
            " couldn't find texture, quiting.\n");
  EXPECT_FALSE(ok);
  ASSERT_NE(obj->getStateSet(), nullptr);
  EXPECT_EQ(obj->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
  // After both failures the object has a state set but no program and no uniforms, while the
  // root's program is in place.
  EXPECT_TRUE(obj->getStateSet()->getUniformList().empty());
  EXPECT_NE(root->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), nullptr);

  EXPECT_EQ(CaptureStdout([&] { ok = shaders.SetSkyShader("Nobody", "tex.ppm"); }),
            "Find objects in Root - FALSE! Nobody\n");
  EXPECT_FALSE(ok);

  // With the fragment source gone, the call prints that the file was not found but still returns
  // true.
  std::filesystem::remove("shaders/ceramic.frag");
  EXPECT_EQ(CaptureStdout([&] { ok = shaders.SetCeramicShader("Vase", "tex.ppm"); }),
            "File \"./shaders/ceramic.frag\" not found.\n");
  EXPECT_TRUE(ok);
}

TEST(MaterialDescription, Reading) {
  // Each row holds the text and whether it parses. The expected values are name, bump depth, bump
  // unit, specular factor, specular unit and whether a Bump map was seen. Unset values stay at 1,
  // -1, 0, -1 and false.
  struct Case {
    const char* text;
    bool parsed;
    MaterialData want;
  } cases[] = {
      {"# osgmaxexp material data", false, {}},
      {"no line end", false, {}},
      {"# osgmaxexp material data\nName\tStone\nMap\tBump\t1\t30", true, {"Stone", 30, 1, 0, -1, true}},
      {"# osgmaxexp material data\r\nName\tStone\r\nMap\tBump\t2\t10\r\nMap\tSpecular\t3\t0.5\r\n",
       true,
       {"Stone\r", 10, 2, 0.5f, 3, true}},
      {"# osgmaxexp material data\nName\tA\nName\tB\nMap\tSpecular\t2\t4", true, {"B", 1, -1, 4, 2, false}},
      {"# osgmaxexp material data\nMap\tDiffuse\t1\t5\nName\tC", true, {"C", 1, -1, 0, -1, false}},
      // A line without a tab gives a key that reaches into the next line and matches nothing; the
      // next line is still read.
      {"# osgmaxexp material data\nName\nMap\tBump\t1\t5", true, {"", 5, 1, 0, -1, true}},
  };
  // Rows show that lines split on "\n" and fields on tabs. A "\r" stays in the name ("Stone\r"),
  // but numbers before it still read. A later Name replaces an earlier one, and Map lines other
  // than Bump and Specular are ignored.
  for (const Case& c : cases) {
    MaterialData got;
    // got starts from MaterialData's defaults, so the unparsed rows check those defaults.
    EXPECT_EQ(BumpMaterial::ParseDescription(c.text, got), c.parsed) << c.text;
    EXPECT_EQ(got.name, c.want.name) << c.text;
    EXPECT_FLOAT_EQ(got.bumpDepth, c.want.bumpDepth) << c.text;
    EXPECT_EQ(got.bumpUnit, c.want.bumpUnit) << c.text;
    EXPECT_FLOAT_EQ(got.specularFactor, c.want.specularFactor) << c.text;
    EXPECT_EQ(got.specularUnit, c.want.specularUnit) << c.text;
    EXPECT_EQ(got.bumpSeen, c.want.bumpSeen) << c.text;
  }
}

using Bump = ShaderFolder;

// A model as the exporter writes it: a top node with its material descriptions, one geometry of
// the material "Stone" (with texture coordinates on unit 1) and one of another material.
osg::ref_ptr<osg::MatrixTransform> Model(const std::string& description, osg::Geometry** stone, osg::Geometry** other) {
  // The description is stored on the top node, where OnObjectLoaded looks for it.
  osg::ref_ptr<osg::MatrixTransform> top = Mt("Model");
  top->addDescription(description);
  // The stone geometry shares its unit 0 coordinate array as unit 1, so units 0 and 1 both have
  // coordinates.
  osg::ref_ptr<osg::Geode> g1 = QuadGeode(stone);
  (*stone)->setTexCoordArray(1, (*stone)->getTexCoordArray(0));
  (*stone)->getStateSet()->setName("Stone");
  osg::ref_ptr<osg::Geode> g2 = QuadGeode(other);
  (*other)->getStateSet()->setName("Wood");
  top->addChild(g1.get());
  top->addChild(g2.get());
  return top;
}

// Returns -1 when the uniform is absent, which no expected value here uses.
float FloatUniform(osg::StateSet* ss, const std::string& name) {
  float v = -1;
  if (osg::Uniform* u = ss->getUniform(name)) u->get(v);
  return v;
}

TEST_F(Bump, LoadedModelGetsTheReliefProgram) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  std::string out;
  std::unique_ptr<InterfaceForShaders> shaders;
  out = CaptureStdout([&] { shaders.reset(new InterfaceForShaders(root, true)); });
  // The relief vertex source loads, while its fragment file is reported missing; set-up goes ahead
  // anyway.
  EXPECT_EQ(out, "Shader \"shaders/bump/relief.vert\" loaded.\nFile \"shaders/bump/relief.frag\" not found.\n");

  osg::Geometry* stone = nullptr;
  osg::Geometry* wood = nullptr;
  osg::ref_ptr<osg::MatrixTransform> model =
      Model("# osgmaxexp material data\r\nName\tStone\r\nMap\tBump\t1\t30\r\n", &stone, &wood);
  osg::ref_ptr<osg::MatrixTransform> lamp = Mt("Lamp", osg::Matrixd::translate(1, 2, 3));
  osg::ref_ptr<osg::LightSource> ls = new osg::LightSource;
  ls->getLight()->setDiffuse(osg::Vec4(0.5f, 0.25f, 1, 1));
  lamp->addChild(ls.get());
  model->addChild(lamp.get());
  // Kept to show later that the Wood geometry keeps the very same state set.
  osg::StateSet* shared = wood->getStateSet();
  out = CaptureStdout([&] { shaders->OnObjectLoaded(model.get()); });
  EXPECT_EQ(out, "");

  osg::StateSet* ss = stone->getStateSet();
  auto* program = dynamic_cast<osg::Program*>(ss->getAttribute(osg::StateAttribute::PROGRAM));
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->getName(), "relief");
  // The generated tangents and binormals are bound to attribute slots 6 and 7 and stored on the
  // geometry in those slots.
  EXPECT_EQ(program->getAttribBindingList().at("tangent"), 6u);
  EXPECT_EQ(program->getAttribBindingList().at("binormal"), 7u);
  EXPECT_NE(stone->getVertexAttribArray(6), nullptr);
  EXPECT_NE(stone->getVertexAttribArray(7), nullptr);
  int unit = -1;
  ss->getUniform("normalMap")->get(unit);
  EXPECT_EQ(unit, 1);
  // A depth of 30 in the description arrives in the shader as 0.15.
  EXPECT_FLOAT_EQ(FloatUniform(ss, "bump_depth"), 0.15f);
  EXPECT_EQ(FloatUniform(ss, "specular_factor"), 0.0f);
  // No Specular map in the description, so the factor is 0 and no specular sampler is added.
  EXPECT_EQ(ss->getUniform("specularMap"), nullptr);
  EXPECT_EQ(ss->getMode(GL_BLEND), osg::StateAttribute::OFF);
  osg::Vec4 colour;
  osg::Vec3 position;
  ss->getUniform("omni_lights_color")->getElement(0, colour);
  ss->getUniform("omni_lights_positions")->getElement(0, position);
  // The light's diffuse colour fills the first three components, and the position is the lamp's
  // translation.
  EXPECT_EQ(colour, osg::Vec4(0.5f, 0.25f, 1, 140));
  EXPECT_EQ(position, osg::Vec3(1, 2, 3));
  ss->getUniform("omni_lights_color")->getElement(1, colour);
  // Unused light slots are zero.
  EXPECT_EQ(colour, osg::Vec4(0, 0, 0, 0));
  // The other material is left alone.
  EXPECT_EQ(wood->getStateSet(), shared);
  EXPECT_EQ(wood->getStateSet()->getAttribute(osg::StateAttribute::PROGRAM), nullptr);
  CaptureStdout([&] { shaders.reset(); });
}

TEST_F(Bump, UnitWithoutTextureCoordinatesGetsNoBumpSetUp) {
  // The model has coordinates on units 0 and 1 only: tangents for unit 2 would be empty arrays,
  // bound per vertex, and the draw would read past their end.
  osg::ref_ptr<osg::Group> root = new osg::Group;
  std::unique_ptr<InterfaceForShaders> shaders;
  // The constructor's shader messages are dropped here; the previous test checks them.
  CaptureStdout([&] { shaders.reset(new InterfaceForShaders(root, true)); });
  struct Case {
    int unit;
    const char* message;
  } cases[] = {{2, "Bump: no texture coordinates on unit 2\n"}, {1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    osg::Geometry* stone = nullptr;
    osg::Geometry* wood = nullptr;
    osg::ref_ptr<osg::MatrixTransform> model =
        Model("# osgmaxexp material data\nName\tStone\nMap\tBump\t" + std::to_string(c.unit) + "\t30", &stone, &wood);
    osg::StateSet* before = stone->getStateSet();
    EXPECT_EQ(CaptureStdout([&] { shaders->OnObjectLoaded(model.get()); }), c.message);
    // An empty expected message marks the case where set-up goes ahead.
    const bool setUp = *c.message == 0;
    EXPECT_EQ(stone->getVertexAttribArray(6) != nullptr, setUp);
    EXPECT_EQ(stone->getVertexAttribArray(7) != nullptr, setUp);
    // When refused, the geometry keeps its state set and gets no tangent arrays.
    EXPECT_EQ(stone->getStateSet() != before, setUp);
    // Tangents are made one per vertex, matching the per-vertex binding.
    if (setUp) EXPECT_EQ(stone->getVertexAttribArray(6)->getNumElements(), stone->getVertexArray()->getNumElements());
  }
  CaptureStdout([&] { shaders.reset(); });
}

TEST_F(Bump, ModelsLeftAlone) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  std::unique_ptr<InterfaceForShaders> on, off;
  CaptureStdout([&] {
    on.reset(new InterfaceForShaders(root, true));
    off.reset(new InterfaceForShaders(root, false));
  });
  // The constructor's flag decides whether OnObjectLoaded sets up bump at all.
  EXPECT_TRUE(on->BumpEnabled());
  EXPECT_FALSE(off->BumpEnabled());
  struct Case {
    InterfaceForShaders* shaders;
    const char* description;
  } cases[] = {{on.get(), "# osgmaxexp material data"},
               {on.get(), "# osgmaxexp material data\nName\tStone\nMap\tSpecular\t1\t2"},
               {off.get(), "# osgmaxexp material data\nName\tStone\nMap\tBump\t1\t30"}};
  for (const Case& c : cases) {
    osg::Geometry* stone = nullptr;
    osg::Geometry* wood = nullptr;
    osg::ref_ptr<osg::MatrixTransform> model = Model(c.description, &stone, &wood);
    osg::StateSet* before = stone->getStateSet();
    c.shaders->OnObjectLoaded(model.get());
    EXPECT_EQ(stone->getStateSet(), before) << c.description;
    // The state set is the same object and gained no uniforms, so nothing was added to it.
    EXPECT_TRUE(before->getUniformList().empty()) << c.description;
  }
  // A model without lights: four zero lights.
  osg::Geometry* stone = nullptr;
  osg::Geometry* wood = nullptr;
  osg::ref_ptr<osg::MatrixTransform> model =
      Model("# osgmaxexp material data\nName\tStone\nMap\tBump\t0\t1", &stone, &wood);
  on->OnObjectLoaded(model.get());
  for (unsigned i = 0; i < 4; ++i) {
    // Starting at 1 makes the zeros visible as values written by the set-up.
    osg::Vec4 colour(1, 1, 1, 1);
    stone->getStateSet()->getUniform("omni_lights_color")->getElement(i, colour);
    EXPECT_EQ(colour, osg::Vec4(0, 0, 0, 0));
  }
  // The enabled instance prints this line when destroyed.
  EXPECT_EQ(CaptureStdout([&] { on.reset(); }), "Destructor InterfaceForShaders.\n");
  CaptureStdout([&] { off.reset(); });
}

}  // namespace
