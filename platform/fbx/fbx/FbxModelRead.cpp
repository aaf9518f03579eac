#include "fbx/FbxModelRead.h"

#include <assimp/MemoryIOWrapper.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <map>
#include <memory>
#include <osg/Drawable>

#include "fbx/Fbx6Scene.h"
#include "fbx/FbxAsciiNames.h"
#include "fbx/FbxAssimpBytes.h"
#include "fbx/FbxAssimpInput.h"
#include "fbx/FbxEmbeddedContent.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxRecords.h"
#include "fbx/FbxSceneBuilder.h"
#include "fbx/FbxVersion.h"

osg::ref_ptr<osg::MatrixTransform> FbxModelRead::Read(std::string data, const osgDB::Options* options,
                                                      const std::string& model, std::string& why,
                                                      const std::string& path) {
  if (data.empty()) {
    why = "empty file";
    return nullptr;
  }
  why = FbxVersion::Refusal(data.data(), data.size());
  // An FBX 6 file is read in the FBX 7 layout, which only the bytes in memory hold.
  const bool laidOut = Fbx6Scene::IsSix(FbxVersion::Of(data.data(), data.size()));
  if (why.empty()) why = Fbx6Scene::CheckAsSeven(data);
  if (!why.empty()) return nullptr;
  // The nodes and takes come from the file's own records, the meshes, materials and skins from
  // Assimp's import of the same file.
  auto records = std::make_unique<FbxRecords>();
  why = records->Read(std::move(data));
  if (!why.empty()) return nullptr;
  FbxModels models(*records);
  FbxTakes takes(*records, models);
  std::map<std::string, FbxEmbeddedContent::Picture> pictures = FbxEmbeddedContent::Pictures(*records);
  const bool binary = records->IsBinary();
  std::string input = FbxAssimpInput::Make(*records);
  // Assimp is given the bytes from memory (the file's own, or the file made for it), under the
  // name it would have read them by: the file's own path, or the name of its import from memory.
  const bool own = input.empty();
  const std::string name = own && !path.empty() && !laidOut ? path : AI_MEMORYIO_MAGIC_FILENAME ".fbx";
  auto* bytes = new FbxAssimpBytes(name, own ? records->TakeData() : std::move(input));
  records.reset();
  Assimp::Importer importer;
  importer.SetIOHandler(bytes);  // the importer's to delete
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFile(name, fbx::kImportFlags);
  if (!scene || !scene->mRootNode) {
    why = importer.GetErrorString();
    return nullptr;
  }
  // The importer's scene is its own to change, as its post-processing steps do.
  if (!binary) FbxAsciiNames::DecodeAll(*const_cast<aiScene*>(scene));
  try {
    return FbxSceneBuilder(*scene, std::move(models), std::move(takes), std::move(pictures), options, model).Build();
  } catch (const std::exception& e) {
    why = std::string("cannot build the scene: ") + e.what();
    return nullptr;
  }
}
