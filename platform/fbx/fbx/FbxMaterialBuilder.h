// The state sets of an FBX file's materials: colours, shininess and opacity as an osg::Material,
// and the texture maps on the units the scene graph's FBX reader gives them (diffuse 0, opacity 1,
// reflection 2, emissive 3, ambient 4, normal or bump 5, specular 6, shininess 7). Texture files
// are looked up through the registry's file finder from the model's folder, then by their bare
// name there; embedded pictures are decoded from memory. No picture reaches a decoder before
// FbxPictureCheck finds it whole.
#pragma once

#include <map>
#include <osg/StateSet>
#include <osg/Texture2D>
#include <osgDB/Options>
#include <string>
#include <utility>
#include <vector>

#include "fbx/FbxEmbeddedContent.h"

struct aiMaterial;
struct aiScene;
struct aiTexture;

class FbxMaterialBuilder {
 public:
  struct Result {
    osg::ref_ptr<osg::StateSet> stateSet;
    // (texture unit, UV channel) of every map the state set holds.
    std::vector<std::pair<unsigned, unsigned>> unitChannels;
  };

  // The file's embedded pictures by their file names without folders (FbxEmbeddedContent).
  using Pictures = std::map<std::string, FbxEmbeddedContent::Picture>;

  FbxMaterialBuilder(const aiScene& scene, Pictures pictures, const osgDB::Options* options, std::string model);

  // The material's state set, built once and shared by every mesh that uses it.
  const Result& For(unsigned materialIndex);
  // A texture Assimp holds in the scene, as a material's texture takes it (null when it does not
  // decode); name: the texture's name in the file.
  osg::ref_ptr<osg::Image> Decode(const aiTexture& texture, const std::string& name) const;

 private:
  Result Build(const aiMaterial& material);
  osg::Texture2D* Texture(const std::string& name);
  osg::ref_ptr<osg::Image> ReadImage(const std::string& name) const;
  osg::ref_ptr<osg::Image> Picture(const std::string& bytes, const std::string& kind, const std::string& name) const;

  const aiScene& scene_;
  Pictures pictures_;
  osg::ref_ptr<const osgDB::Options> options_;
  std::string model_;
  std::map<unsigned, Result> materials_;
  // Null for a picture that was not found, so that it is reported once.
  std::map<std::string, osg::ref_ptr<osg::Texture2D>> textures_;
};
