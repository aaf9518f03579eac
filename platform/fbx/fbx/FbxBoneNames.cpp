#include "fbx/FbxBoneNames.h"

void FbxBoneNames::Add(std::string_view name) {
  constexpr std::string_view kTextPrefix = "Model::";
  if (name.substr(0, kTextPrefix.size()) == kTextPrefix) name.remove_prefix(kTextPrefix.size());
  const std::size_t binaryClass = name.find(std::string_view("\0\1", 2));
  if (binaryClass != std::string_view::npos) name = name.substr(0, binaryClass);
  if (!names_.emplace(name).second && twice_.empty()) twice_ = std::string(name);
}
