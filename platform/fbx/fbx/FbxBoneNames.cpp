/*
 * Keeps each bone's bare name once and remembers the first name met a second time, which Check
 * reports.
 */
#include "fbx/FbxBoneNames.h"

std::string_view FbxBoneNames::Bare(std::string_view name) {
  constexpr std::string_view kTextPrefix = "Model::";
  if (name.substr(0, kTextPrefix.size()) == kTextPrefix) name.remove_prefix(kTextPrefix.size());
  const std::size_t binaryClass = name.find(std::string_view("\0\1", 2));
  return binaryClass == std::string_view::npos ? name : name.substr(0, binaryClass);
}

void FbxBoneNames::Add(std::string_view name) {
  name = Bare(name);
  if (!names_.emplace(name).second && twice_.empty()) twice_ = std::string(name);
}
