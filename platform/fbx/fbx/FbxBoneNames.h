// The names of an FBX file's bones (its "LimbNode" models). Assimp frees the bone of a skin twice
// when two bones share a name, so such a file is refused; the skin animation finds bones by name
// anyway.
#pragma once

#include <set>
#include <string>
#include <string_view>

class FbxBoneNames {
 public:
  // A bone's name as the file writes it: "Model::Name" in ASCII files, "Name\0\1Model" in binary.
  void Add(std::string_view name);
  // The name alone, without the class the file writes with it.
  static std::string_view Bare(std::string_view name);

  // Empty when no two bones share a name, else why not.
  std::string Check() const { return twice_.empty() ? std::string() : "two bones named \"" + twice_ + "\""; }

 private:
  std::set<std::string, std::less<>> names_;
  std::string twice_;
};
