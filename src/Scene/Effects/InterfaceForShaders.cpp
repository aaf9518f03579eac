/*
 * Puts one of three shader effects on the node FindFirst returns for a name, and hands each loaded
 * model to the bump material when one exists. SetEffect chooses the vertex and fragment source
 * files and the uniforms by effect. It builds a cube-map texture for Ceramic and a 2D texture
 * otherwise, and binds that texture to unit 1 with the program on the found node. The root also
 * gets an empty program, so nodes without a program of their own draw without shaders.
 */
#include "Scene/Effects/InterfaceForShaders.h"

#include <iostream>
#include <osg/Program>
#include <osg/Texture2D>
#include <osg/TextureCubeMap>
#include <osg/Uniform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include "Scene/Effects/BumpMaterial.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"

// The object owns bump_ and deletes it in the destructor; bump_ stays null when bump materials are
// off, and OnObjectLoaded and BumpEnabled test for that.
InterfaceForShaders::InterfaceForShaders(osg::ref_ptr<osg::Group> root, bool bumpEnabled)
    : root_(root), bump_(bumpEnabled ? new BumpMaterial : nullptr) {}

InterfaceForShaders::~InterfaceForShaders() {
  std::cout << "Destructor InterfaceForShaders." << std::endl;
  delete bump_;
  // Lets go of this object's reference to the scene root.
  root_ = nullptr;
}

void InterfaceForShaders::OnObjectLoaded(osg::Node* model) {
  if (bump_) bump_->apply(model);
}

void InterfaceForShaders::LoadShader(osg::Shader* shader, const std::string& file) { LoadShaderFile(shader, file); }

bool InterfaceForShaders::SetBumpShader(const std::string& name, const std::string& texture) {
  return SetEffect(Effect::Bump, name, texture);
}

bool InterfaceForShaders::SetCeramicShader(const std::string& name, const std::string& texture) {
  return SetEffect(Effect::Ceramic, name, texture);
}

bool InterfaceForShaders::SetSkyShader(const std::string& name, const std::string& texture) {
  return SetEffect(Effect::Sky, name, texture);
}

// Returns false when no node has the name or the texture image cannot be read. In the second case
// the root's empty program is already set and the node already has a state set, but it gets no
// texture, uniform or program.
bool InterfaceForShaders::SetEffect(Effect effect, const std::string& name, const std::string& textureFile) {
  osg::Node* node = FindNamedNodeVisitor::FindFirst(root_.get(), name);
  if (!node) return false;

  // Whatever sets no program of its own is drawn by the fixed pipeline.
  root_->getOrCreateStateSet()->setAttributeAndModes(new osg::Program, osg::StateAttribute::ON);
  osg::StateSet* ss = node->getOrCreateStateSet();

  static const char* const kFiles[3][2] = {{"./shaders/bumpmap.vert", "./shaders/bumpmap.frag"},
                                           {"./shaders/ceramic.vert", "./shaders/ceramic.frag"},
                                           {"./shaders/sky.vert", "./shaders/sky.frag"}};
  // The enum's order Bump, Ceramic, Sky gives the row of kFiles: Ceramic is 1, so it reads
  // ceramic.vert and ceramic.frag.
  const int kind = static_cast<int>(effect);
  osg::ref_ptr<osg::Program> program = new osg::Program;
  osg::ref_ptr<osg::Shader> vert = new osg::Shader(osg::Shader::VERTEX);
  osg::ref_ptr<osg::Shader> frag = new osg::Shader(osg::Shader::FRAGMENT);
  LoadShader(vert.get(), kFiles[kind][0]);
  LoadShader(frag.get(), kFiles[kind][1]);
  program->addShader(frag.get());
  program->addShader(vert.get());

  osg::ref_ptr<osg::Texture> texture;
  osg::ref_ptr<osg::Image> image = osgDB::readRefImageFile(textureFile, osgDB::Registry::instance()->getOptions());
  if (effect == Effect::Ceramic) {
    osg::ref_ptr<osg::TextureCubeMap> cube = new osg::TextureCubeMap;
    cube->setWrap(osg::Texture::WRAP_S, osg::Texture::CLAMP);
    cube->setWrap(osg::Texture::WRAP_T, osg::Texture::CLAMP);
    cube->setWrap(osg::Texture::WRAP_R, osg::Texture::CLAMP);
    cube->setFilter(osg::Texture::MIN_FILTER, osg::Texture::LINEAR_MIPMAP_LINEAR);
    cube->setFilter(osg::Texture::MAG_FILTER, osg::Texture::LINEAR);
    // The single image is repeated on all six faces of the cube map.
    if (image)
      for (unsigned face = 0; face < 6; ++face) cube->setImage(face, image.get());
    texture = cube;
  } else {
    osg::ref_ptr<osg::Texture2D> flat = new osg::Texture2D;
    if (effect == Effect::Sky) {
      flat->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
      flat->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
    }
    if (image) flat->setImage(image.get());
    texture = flat;
  }
  texture->setDataVariance(osg::Object::DYNAMIC);

  if (!image) {
    std::cout << (effect == Effect::Bump ? "couldn't find texture for Bumping" : " couldn't find texture, quiting.")
              << std::endl;
    return false;
  }

  // Unit 1 matches the samplers set to 1 below (normalMap, texCube, TextureMap); the samplers set
  // to 0 read unit 0, which this method leaves untouched.
  ss->setTextureAttributeAndModes(1, texture.get(), osg::StateAttribute::ON);
  switch (effect) {
    case Effect::Bump:
      ss->addUniform(new osg::Uniform("LightPosition", osg::Vec3(0, 0, 1)), osg::StateAttribute::ON);
      ss->addUniform(new osg::Uniform("normalMap", 1), osg::StateAttribute::ON);
      ss->addUniform(new osg::Uniform("baseTexture", 0), osg::StateAttribute::ON);
      break;
    case Effect::Ceramic:
      ss->addUniform(new osg::Uniform("light", osg::Vec4(1, 1, 1, 0)), osg::StateAttribute::ON);
      ss->addUniform(new osg::Uniform("texCube", 1), osg::StateAttribute::ON);
      ss->addUniform(new osg::Uniform("tex0", 0), osg::StateAttribute::ON);
      break;
    case Effect::Sky:
      ss->addUniform(new osg::Uniform("baseMap", 0), osg::StateAttribute::ON);
      ss->addUniform(new osg::Uniform("TextureMap", 1), osg::StateAttribute::ON);
      break;
  }
  ss->setAttributeAndModes(program.get(), osg::StateAttribute::ON);
  return true;
}
