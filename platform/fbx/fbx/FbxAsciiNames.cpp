/*
 * Decode replaces the three escapes with their characters. DecodeAll applies it to the names of
 * nodes, meshes, bones, takes, take channels and materials, skipping null entries.
 */
#include "fbx/FbxAsciiNames.h"

#include <assimp/scene.h>

#include <cstring>
#include <vector>

namespace {

struct Escape {
  const char* text;
  char character;
};
constexpr Escape kEscapes[] = {{"&quot;", '"'}, {"&lf;", '\n'}, {"&cr;", '\r'}};

void DecodeInPlace(aiString& s) {
  const std::string decoded = FbxAsciiNames::Decode(std::string(s.C_Str(), s.length));
  // Each escape is longer than its character, so an unchanged length means nothing was replaced
  // and the name is not rewritten.
  if (decoded.size() != s.length) s.Set(decoded);
}

void DecodeNodes(aiNode* root) {
  // An explicit stack instead of recursion keeps deep hierarchies off the call stack.
  std::vector<aiNode*> stack{root};
  while (!stack.empty()) {
    aiNode* node = stack.back();
    stack.pop_back();
    if (!node) continue;
    DecodeInPlace(node->mName);
    stack.insert(stack.end(), node->mChildren, node->mChildren + node->mNumChildren);
  }
}

}  // namespace

std::string FbxAsciiNames::Decode(const std::string& name) {
  // Names without '&' are returned unchanged.
  if (name.find('&') == std::string::npos) return name;
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    bool replaced = false;
    for (const Escape& e : kEscapes) {
      const std::size_t n = std::strlen(e.text);
      // compare stops at the end of the name, so a cut-off escape there does not match; "a&quot;b"
      // becomes a"b.
      if (name.compare(i, n, e.text) == 0) {
        out += e.character;
        i += n;
        replaced = true;
        break;
      }
    }
    // An '&' that starts no known escape is copied as text.
    if (!replaced) out += name[i++];
  }
  return out;
}

void FbxAsciiNames::DecodeAll(aiScene& scene) {
  DecodeNodes(scene.mRootNode);
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    aiMesh* mesh = scene.mMeshes[m];
    if (!mesh) continue;
    DecodeInPlace(mesh->mName);
    for (unsigned b = 0; b < mesh->mNumBones; ++b)
      if (mesh->mBones[b]) DecodeInPlace(mesh->mBones[b]->mName);
  }
  for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
    aiAnimation* take = scene.mAnimations[a];
    if (!take) continue;
    DecodeInPlace(take->mName);
    for (unsigned c = 0; c < take->mNumChannels; ++c)
      if (take->mChannels[c]) DecodeInPlace(take->mChannels[c]->mNodeName);
  }
  for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
    aiMaterial* material = scene.mMaterials[m];
    aiString name;
    // Materials without a name are skipped.
    if (!material || material->Get(AI_MATKEY_NAME, name) != AI_SUCCESS) continue;
    const std::string decoded = Decode(std::string(name.C_Str(), name.length));
    if (decoded.size() == name.length) continue;
    name.Set(decoded);
    material->AddProperty(&name, AI_MATKEY_NAME);
  }
}
