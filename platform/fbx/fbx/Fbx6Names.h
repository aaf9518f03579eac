// Object names of FBX 6 files, which link objects by name: "Model::Name" in ASCII files (with the
// writer's escapes), "Name\0\1Model" in binary ones. Both are read as "Model::Name".
#pragma once

#include <string>

class Fbx6Names {
 public:
  static std::string Full(const std::string& stored);
  // The parts of a full name: "Model" and "Name" (class empty when there is none).
  static void Split(const std::string& full, std::string& className, std::string& name);
};
