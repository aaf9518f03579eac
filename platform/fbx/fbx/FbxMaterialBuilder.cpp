/*
 * Turns Assimp materials into OSG state sets, built once per material index, with textures loaded
 * once per name. Build sets the colours, shininess and opacity, then gives texture types their
 * units. ReadImage looks among the file's own pictures, then Assimp's embedded textures, then
 * files on the data paths. Picture checks the bytes and decodes them.
 */
#include "fbx/FbxMaterialBuilder.h"

#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <osg/BlendFunc>
#include <osg/Material>
#include <osg/Notify>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <sstream>

#include "fbx/AssimpToOsg.h"
#include "fbx/FbxPictureCheck.h"
#include "fbx/FbxPng.h"

namespace {

struct TextureSlot {
  aiTextureType type;
  unsigned unit;
};

// A bump map takes the normal map's unit when the material has no normal map.
constexpr TextureSlot kSlots[] = {
    {aiTextureType_DIFFUSE, 0},  {aiTextureType_OPACITY, 1},  {aiTextureType_REFLECTION, 2},
    {aiTextureType_EMISSIVE, 3}, {aiTextureType_AMBIENT, 4},  {aiTextureType_NORMALS, 5},
    {aiTextureType_HEIGHT, 5},   {aiTextureType_SPECULAR, 6}, {aiTextureType_SHININESS, 7},
};
constexpr unsigned kDiffuseUnit = 0;
constexpr float kMaxShininess = 128.0f;  // the fixed-function limit

// A colour the material lacks is not set, leaving osg::Material's default.
void SetColour(const aiMaterial& m, const char* key, unsigned type, unsigned index, osg::Material* material,
               void (osg::Material::*set)(osg::Material::Face, const osg::Vec4&)) {
  aiColor4D c;
  if (aiGetMaterialColor(&m, key, type, index, &c) == AI_SUCCESS)
    (material->*set)(osg::Material::FRONT_AND_BACK, fbx::ToOsg(c));
}

}  // namespace

FbxMaterialBuilder::FbxMaterialBuilder(const aiScene& scene, Pictures pictures, const osgDB::Options* options,
                                       std::string model)
    : scene_(scene), pictures_(std::move(pictures)), options_(options), model_(std::move(model)) {}

// Meshes sharing an index share one StateSet. An index out of range or a null material gets an
// empty StateSet, which is cached too.
const FbxMaterialBuilder::Result& FbxMaterialBuilder::For(unsigned materialIndex) {
  auto it = materials_.find(materialIndex);
  if (it != materials_.end()) return it->second;
  Result result;
  if (materialIndex < scene_.mNumMaterials && scene_.mMaterials[materialIndex])
    result = Build(*scene_.mMaterials[materialIndex]);
  else
    result.stateSet = new osg::StateSet;
  return materials_.emplace(materialIndex, std::move(result)).first->second;
}

FbxMaterialBuilder::Result FbxMaterialBuilder::Build(const aiMaterial& m) {
  Result result;
  result.stateSet = new osg::StateSet;
  osg::StateSet* ss = result.stateSet.get();
  aiString name;
  if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) ss->setName(fbx::ToOsg(name));

  osg::ref_ptr<osg::Material> material = new osg::Material;
  SetColour(m, AI_MATKEY_COLOR_DIFFUSE, material.get(), &osg::Material::setDiffuse);
  SetColour(m, AI_MATKEY_COLOR_AMBIENT, material.get(), &osg::Material::setAmbient);
  SetColour(m, AI_MATKEY_COLOR_SPECULAR, material.get(), &osg::Material::setSpecular);
  SetColour(m, AI_MATKEY_COLOR_EMISSIVE, material.get(), &osg::Material::setEmission);
  float shininess = 0.0f;
  if (m.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS)
    material->setShininess(osg::Material::FRONT_AND_BACK, std::clamp(shininess, 0.0f, kMaxShininess));
  float opacity = 1.0f;
  // A missing opacity means opaque; a stored one is clamped to 0..1.
  if (m.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS) opacity = std::clamp(opacity, 0.0f, 1.0f);
  material->setAlpha(osg::Material::FRONT_AND_BACK, opacity);
  ss->setAttributeAndModes(material.get());
  // Any opacity below 1 turns on alpha blending and puts the state in the transparent bin.
  if (opacity < 1.0f) {
    ss->setAttributeAndModes(new osg::BlendFunc(osg::BlendFunc::SRC_ALPHA, osg::BlendFunc::ONE_MINUS_SRC_ALPHA));
    ss->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
  }

  std::vector<unsigned> taken;
  // Slots are tried in table order, and only each type's first texture (index 0) is used.
  for (const TextureSlot& slot : kSlots) {
    if (m.GetTextureCount(slot.type) == 0) continue;
    // A unit counts as taken only once its texture has loaded, so a normal map that fails to load
    // leaves unit 5 to the bump map.
    if (std::find(taken.begin(), taken.end(), slot.unit) != taken.end()) continue;
    aiString file;
    // channel receives the texture's UV channel index, which is recorded with its unit in
    // unitChannels.
    unsigned channel = 0;
    // A map without a file name (some writers leave one per material) has nothing to look for.
    if (m.GetTexture(slot.type, 0, &file, nullptr, &channel) != AI_SUCCESS || file.length == 0) continue;
    osg::Texture2D* texture = Texture(fbx::ToOsg(file));
    if (!texture) continue;
    taken.push_back(slot.unit);
    // The fixed-function pipeline shows the diffuse map; the other maps are there for shaders.
    if (slot.unit == kDiffuseUnit)
      ss->setTextureAttributeAndModes(slot.unit, texture);
    else
      ss->setTextureAttribute(slot.unit, texture);
    result.unitChannels.emplace_back(slot.unit, channel);
  }
  return result;
}

osg::Texture2D* FbxMaterialBuilder::Texture(const std::string& name) {
  // Failures are cached as well: a missing texture warns once, and later materials get its null.
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second.get();
  osg::ref_ptr<osg::Texture2D> texture;
  if (osg::ref_ptr<osg::Image> image = ReadImage(name)) {
    texture = new osg::Texture2D(image.get());
    texture->setWrap(osg::Texture::WRAP_S, osg::Texture::REPEAT);
    texture->setWrap(osg::Texture::WRAP_T, osg::Texture::REPEAT);
  } else {
    OSG_WARN << "Warning: texture \"" << name << "\" of " << model_ << " not found" << std::endl;
  }
  return textures_.emplace(name, texture).first->second.get();
}

osg::ref_ptr<osg::Image> FbxMaterialBuilder::ReadImage(const std::string& name) const {
  // The file's own pictures are matched by short name; their kind comes from the Video's file
  // name, else from this texture name.
  const auto picture = pictures_.find(FbxEmbeddedContent::ShortName(name));
  if (picture != pictures_.end()) {
    const std::string& kind =
        picture->second.kind.empty() ? osgDB::getLowerCaseFileExtension(name) : picture->second.kind;
    if (osg::ref_ptr<osg::Image> image = Picture(picture->second.bytes, kind, name)) return image;
  }
  if (const aiTexture* embedded = scene_.GetEmbeddedTexture(name.c_str()))
    if (osg::ref_ptr<osg::Image> image = Decode(*embedded, name)) return image;
  // A picture inside the file that does not decode may still be a file of that name. Files written
  // on other machines often name the artist's own folders: the bare name beside the model comes
  // second.
  for (const std::string& candidate : {name, osgDB::getSimpleFileName(name)}) {
    // A candidate found on no data path is skipped.
    const std::string path = osgDB::findDataFile(candidate, options_.get());
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (osg::ref_ptr<osg::Image> image = Picture(bytes, osgDB::getLowerCaseFileExtension(path), name)) return image;
  }
  return nullptr;
}

// A picture file's bytes decoded by the reader of its kind, once they hold what their header claims.
osg::ref_ptr<osg::Image> FbxMaterialBuilder::Picture(const std::string& bytes, const std::string& kind,
                                                     const std::string& name) const {
  // The kind needs a registered reader even for PNG, since a PNG that FbxPng does not decode falls
  // back to that reader.
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension(kind);
  if (!reader || bytes.empty()) return nullptr;
  // Bytes that fall short of what their header claims are refused before any decoder sees them.
  if (!FbxPictureCheck::Complete(kind, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    OSG_WARN << "Warning: picture \"" << name << "\" of " << model_ << " is not a whole " << kind << " picture"
             << std::endl;
    return nullptr;
  }
  // The common PNG pictures decode in one pass of our own; the reader takes every other kind.
  osg::ref_ptr<osg::Image> image =
      kind == "png" ? FbxPng::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) : nullptr;
  if (!image) {
    std::istringstream in(bytes);
    osgDB::ReaderWriter::ReadResult r = reader->readImage(in, options_.get());
    if (!r.validImage()) return nullptr;
    image = r.getImage();
  }
  // The image is named after the texture name, not the path it came from.
  image->setFileName(name);
  return image;
}

osg::ref_ptr<osg::Image> FbxMaterialBuilder::Decode(const aiTexture& t, const std::string& name) const {
  if (t.mHeight == 0) {
    // Compressed: mWidth bytes of a picture file, its kind given by the hint or the name.
    std::string kind =
        osgDB::convertToLowerCase(std::string(t.achFormatHint, strnlen(t.achFormatHint, HINTMAXTEXTURELEN)));
    if (kind.empty()) kind = osgDB::getLowerCaseFileExtension(fbx::ToOsg(t.mFilename));
    if (kind.empty()) kind = osgDB::getLowerCaseFileExtension(name);
    if (!t.pcData) return nullptr;
    return Picture(std::string(reinterpret_cast<const char*>(t.pcData), t.mWidth), kind, name);
  }
  // Raw texels, top row first, each blue, green, red, alpha.
  osg::ref_ptr<osg::Image> image = new osg::Image;
  // Here mWidth and mHeight count texels.
  image->allocateImage(static_cast<int>(t.mWidth), static_cast<int>(t.mHeight), 1, GL_RGBA, GL_UNSIGNED_BYTE);
  for (unsigned y = 0; y < t.mHeight; ++y) {
    // Assimp gives the top row first, and OSG's row 0 is the bottom, so with a height of 4
    // Assimp's row 0 lands in image row 3.
    unsigned char* row = image->data(0, t.mHeight - 1 - y);
    for (unsigned x = 0; x < t.mWidth; ++x) {
      // aiTexel's members are read by name, so its b, g, r, a storage becomes R, G, B, A bytes.
      const aiTexel& texel = t.pcData[y * t.mWidth + x];
      row[4 * x] = texel.r;
      row[4 * x + 1] = texel.g;
      row[4 * x + 2] = texel.b;
      row[4 * x + 3] = texel.a;
    }
  }
  image->setFileName(name);
  return image;
}
