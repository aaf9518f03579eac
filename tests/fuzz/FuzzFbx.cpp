// An FBX model as the "fbx" reader plugin reads it: the file check, then (for what passes)
// Assimp with the plugin's import settings, then the scene builder over what Assimp made.
#include <assimp/scene.h>

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <osg/Drawable>
#include <osg/Notify>
#include <osgDB/ReaderWriter>

#include "fbx/FbxFileCheck.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxSceneBuilder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  osg::setNotifyLevel(osg::FATAL);  // the builder's warnings about missing textures and the like
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  if (!FbxFileCheck::Check(bytes, size).empty()) return 0;
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFileFromMemory(data, size, fbx::kImportFlags, "fbx");
  if (!scene || !scene->mRootNode) return 0;
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  try {
    FbxSceneBuilder(*scene, options.get(), "fuzz.fbx").Build();
  } catch (const std::exception&) {
  }
  return 0;
}
