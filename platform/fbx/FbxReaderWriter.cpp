// The scene graph's "fbx" reader plugin: FBX models (binary and ASCII) read with Assimp and
// turned into a scene graph by FbxSceneBuilder. osgDB loads this module at the first ".fbx" file.
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include "fbx/FbxImportFlags.h"
#include "fbx/FbxSceneBuilder.h"

namespace {

class FbxReaderWriter : public osgDB::ReaderWriter {
 public:
  FbxReaderWriter() { supportsExtension("fbx", "FBX models read with Assimp"); }

  const char* className() const override { return "FBX reader over Assimp"; }

  // Readers of "any file" (osgDB::readNodeFiles) ask for an object.
  ReadResult readObject(const std::string& file, const Options* options) const override {
    return readNode(file, options);
  }

  ReadResult readNode(const std::string& file, const Options* options) const override {
    if (!acceptsExtension(osgDB::getLowerCaseFileExtension(file))) return ReadResult::FILE_NOT_HANDLED;
    const std::string path = osgDB::findDataFile(file, options);
    if (path.empty()) return ReadResult::FILE_NOT_FOUND;
    Assimp::Importer importer;
    fbx::ConfigureImporter(importer);
    const aiScene* scene = importer.ReadFile(path, fbx::kImportFlags);
    if (!scene || !scene->mRootNode) return ReadResult(importer.GetErrorString());
    // Texture files are looked up beside the model first.
    osg::ref_ptr<Options> local = options ? options->cloneOptions() : new Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    try {
      return FbxSceneBuilder(*scene, local.get(), file).Build().get();
    } catch (const std::exception& e) {
      return ReadResult(std::string("cannot build the scene: ") + e.what());
    }
  }
};

}  // namespace

REGISTER_OSGPLUGIN(fbx, FbxReaderWriter)
