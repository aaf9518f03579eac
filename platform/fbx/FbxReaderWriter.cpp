// The scene graph's "fbx" reader plugin: FBX models (binary and ASCII) read with Assimp and
// turned into a scene graph by FbxSceneBuilder. osgDB loads this module at the first ".fbx" file.
// The file is read once into memory, checked, and handed to Assimp from there.
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <fstream>
#include <map>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include "fbx/Fbx6Scene.h"
#include "fbx/FbxAsciiNames.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxSceneBuilder.h"
#include "fbx/FbxTakeStarts.h"
#include "fbx/FbxVersion.h"

namespace {

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  return static_cast<bool>(in.read(out.data(), size)) || size == 0;
}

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
    std::string data;
    if (!ReadWhole(path, data)) return ReadResult("cannot read " + path);
    if (data.empty()) return ReadResult("empty file");
    const std::string tooOld = FbxVersion::Refusal(data.data(), data.size());
    if (!tooOld.empty()) return ReadResult(tooOld);
    // An FBX 6 file is read in the FBX 7 layout.
    const std::string refused = Fbx6Scene::CheckAsSeven(data);
    if (!refused.empty()) return ReadResult(refused);
    Assimp::Importer importer;
    fbx::ConfigureImporter(importer);
    const aiScene* scene = importer.ReadFileFromMemory(data.data(), data.size(), fbx::kImportFlags, "fbx");
    if (!scene || !scene->mRootNode) return ReadResult(importer.GetErrorString());
    // The importer's scene is its own to change, as its post-processing steps do.
    if (!FbxVersion::IsBinary(data.data(), data.size())) FbxAsciiNames::DecodeAll(*const_cast<aiScene*>(scene));
    std::map<std::string, double> takeStarts = FbxTakeStarts::Read(data.data(), data.size());
    data.clear();
    // Texture files are looked up beside the model first.
    osg::ref_ptr<Options> local = options ? options->cloneOptions() : new Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    try {
      return FbxSceneBuilder(*scene, local.get(), file, std::move(takeStarts)).Build().get();
    } catch (const std::exception& e) {
      return ReadResult(std::string("cannot build the scene: ") + e.what());
    }
  }
};

}  // namespace

REGISTER_OSGPLUGIN(fbx, FbxReaderWriter)
