// An FBX model as the "fbx" reader plugin reads it: the file check (an FBX 6 file laid out as
// FBX 7 first), then (for what passes) Assimp with the plugin's import settings, then the scene
// builder over what Assimp made.
#include <assimp/scene.h>

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <osg/Drawable>
#include <osg/Notify>
#include <osgDB/ReaderWriter>
#include <string>

#include "fbx/Fbx6Scene.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxSceneBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  osg::setNotifyLevel(osg::FATAL);  // the builder's warnings about missing textures and the like
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (!Fbx6Scene::CheckAsSeven(file).empty()) return 0;
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), fbx::kImportFlags, "fbx");
  if (!scene || !scene->mRootNode) return 0;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  try {
    FbxSceneBuilder(*scene, options.get(), "fuzz.fbx").Build();
  } catch (const std::exception&) {
  }
  return 0;
}
