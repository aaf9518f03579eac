// An FBX model as the "fbx" reader plugin reads it (FbxModelRead): the checks, the file's records,
// then (for what passes) Assimp with the plugin's import settings and the scene builder.
#include <cstddef>
#include <cstdint>
#include <osg/Notify>
#include <osgDB/Options>
#include <string>

#include "fbx/FbxModelRead.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  osg::setNotifyLevel(osg::FATAL);  // the builder's warnings about missing textures and the like
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  osg::ref_ptr<osgDB::Options> options = new osgDB::Options;
  std::string why;
  FbxModelRead::Read(std::string(reinterpret_cast<const char*>(data), size), options.get(), "fuzz.fbx", why);
  return 0;
}
