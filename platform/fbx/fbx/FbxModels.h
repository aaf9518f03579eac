// The models of an FBX file and how they hang together, read from its own records: every Model
// object (meshes, bones, nulls, cameras, lights, markers and effectors, curves alike) is one node
// of its name, below the model its first object link names (the scene's root when none).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fbx/FbxNodeTransform.h"
#include "fbx/FbxRecords.h"

class FbxModels {
 public:
  struct Model {
    uint64_t id = 0;
    std::string name;
    std::string type;  // the object's class: "Mesh", "LimbNode", "Null", "Camera", ...
    FbxNodeTransform transform;
    int parent = -1;  // index in Models(); -1 for the root
    std::vector<int> children;
  };

  // The file's object name without its class ("Model::Box" or binary "Box\0\1Model" is "Box"),
  // an ASCII file's escapes decoded.
  static std::string ObjectName(std::string_view stored, bool binary);

  explicit FbxModels(const FbxRecords& file);

  // Models()[0] is the scene's root (object 0), named "RootNode" as Assimp names it.
  const std::vector<Model>& Models() const { return models_; }
  // The index of the model of that id, or -1.
  int Find(uint64_t id) const;

 private:
  void ReadTemplate(const FbxRecords& file);
  std::vector<Model> models_;
  std::unordered_map<uint64_t, int> byId_;
  FbxNodeTransform template_;
};
