#include "fbx/FbxModelRead.h"

#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <exception>
#include <osg/Drawable>

#include "fbx/Fbx6Scene.h"
#include "fbx/FbxAsciiNames.h"
#include "fbx/FbxAssimpInput.h"
#include "fbx/FbxImportFlags.h"
#include "fbx/FbxRecords.h"
#include "fbx/FbxSceneBuilder.h"
#include "fbx/FbxVersion.h"

osg::ref_ptr<osg::MatrixTransform> FbxModelRead::Read(std::string data, const osgDB::Options* options,
                                                      const std::string& model, std::string& why) {
  if (data.empty()) {
    why = "empty file";
    return nullptr;
  }
  why = FbxVersion::Refusal(data.data(), data.size());
  // An FBX 6 file is read in the FBX 7 layout.
  if (why.empty()) why = Fbx6Scene::CheckAsSeven(data);
  if (!why.empty()) return nullptr;
  // The nodes and takes come from the file's own records, the meshes, materials and skins from
  // Assimp's import of the same bytes.
  FbxRecords records;
  why = records.Read(std::move(data));
  if (!why.empty()) return nullptr;
  const std::string input = FbxAssimpInput::Make(records);
  const std::string& bytes = input.empty() ? records.Data() : input;
  Assimp::Importer importer;
  fbx::ConfigureImporter(importer);
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), fbx::kImportFlags, "fbx");
  if (!scene || !scene->mRootNode) {
    why = importer.GetErrorString();
    return nullptr;
  }
  // The importer's scene is its own to change, as its post-processing steps do.
  if (!records.IsBinary()) FbxAsciiNames::DecodeAll(*const_cast<aiScene*>(scene));
  try {
    return FbxSceneBuilder(*scene, records, options, model).Build();
  } catch (const std::exception& e) {
    why = std::string("cannot build the scene: ") + e.what();
    return nullptr;
  }
}
