#include "fbx/FbxModelRead.h"

#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <map>
#include <memory>
#include <osg/Drawable>

#include "fbx/Fbx6Scene.h"
#include "fbx/FbxAsciiNames.h"
#include "fbx/FbxAssimpInput.h"
#include "fbx/FbxEmbeddedContent.h"
#include "fbx/FbxFileCheck.h"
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
  const std::string input = FbxAssimpInput::Make(*records);
  // A rewritten file is checked as Assimp will read it: in a damaged file the check's reading of
  // the text may find other records than the reader that rewrote them.
  if (!input.empty()) why = FbxFileCheck::Check(input.data(), input.size());
  if (!why.empty()) return nullptr;
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  const aiScene* scene = nullptr;
  if (input.empty() && !path.empty() && !laidOut) {
    records.reset();
    scene = importer.ReadFile(path, fbx::kImportFlags);
  } else {
    if (!input.empty()) records.reset();
    const std::string& bytes = input.empty() ? records->Data() : input;
    scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), fbx::kImportFlags, "fbx");
  }
  if (scene) scene = fbx::FinishImport(importer);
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
