/*
 * Turns stored FBX 6 names into the "Class::Name" form and splits that form apart.
 */
#include "fbx/Fbx6Names.h"

#include "fbx/FbxAsciiNames.h"

namespace {
const std::string kBinarySeparator("\0\1", 2);
constexpr const char* kSeparator = "::";
}  // namespace

std::string Fbx6Names::Full(const std::string& stored) {
  const std::size_t binary = stored.find(kBinarySeparator);
  // The binary name "Arm\0\1Model" becomes "Model::Arm"; any other name goes through the ASCII
  // decoding.
  if (binary != std::string::npos) return stored.substr(binary + 2) + kSeparator + stored.substr(0, binary);
  return FbxAsciiNames::Decode(stored);
}

void Fbx6Names::Split(const std::string& full, std::string& className, std::string& name) {
  // Only the first "::" splits, so "Model::a::b" gives the class "Model" and the name "a::b".
  const std::size_t at = full.find(kSeparator);
  if (at == std::string::npos) {
    className.clear();
    name = full;
    return;
  }
  className = full.substr(0, at);
  name = full.substr(at + 2);
}
