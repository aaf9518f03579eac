// Names in ASCII FBX files carry the writer's escapes ("&quot;" for a double quote) that Assimp
// leaves in; the binary twin of a file has the characters themselves. Decoding them gives one
// scene the same names however it was saved.
#pragma once

#include <cstddef>
#include <string>

struct aiScene;

class FbxAsciiNames {
 public:
  static std::string Decode(const std::string& name);
  // Every node, mesh, bone, material, take and take channel name of the scene.
  static void DecodeAll(aiScene& scene);
};
