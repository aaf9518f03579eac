// The scene graph's "fbx" reader plugin: FBX models (binary and ASCII) read by FbxModelRead.
// osgDB loads this module at the first ".fbx" file. The file is read once into memory.
#include <fstream>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include "fbx/FbxModelRead.h"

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
    // Texture files are looked up beside the model first.
    osg::ref_ptr<Options> local = options ? options->cloneOptions() : new Options;
    local->getDatabasePathList().push_front(osgDB::getFilePath(path));
    std::string why;
    osg::ref_ptr<osg::MatrixTransform> model = FbxModelRead::Read(std::move(data), local.get(), file, why, path);
    if (!model) return ReadResult(why);
    return model.get();
  }
};

}  // namespace

REGISTER_OSGPLUGIN(fbx, FbxReaderWriter)
