// An FBX file's bytes as a scene graph, every step the "fbx" reader plugin takes: the version and
// file checks, the file's records (nodes, takes), the embedded pictures made fit for Assimp,
// Assimp's import (meshes, materials, skins) and the scene builder. The plugin and the fuzz target
// share it.
#pragma once

#include <osg/MatrixTransform>
#include <osgDB/Options>
#include <string>

class FbxModelRead {
 public:
  // The model, or null and why not in one line. model: the file name as the reader was given it;
  // path: where data was read from, if anywhere (Assimp then reads the file itself, so that its
  // bytes are not held twice while it does).
  static osg::ref_ptr<osg::MatrixTransform> Read(std::string data, const osgDB::Options* options,
                                                 const std::string& model, std::string& why,
                                                 const std::string& path = std::string());
};
