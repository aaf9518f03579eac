// The object model of the second federate layer, read from its XML file: the federation's
// name and the object classes with their attributes, value types and exchange flags.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Net {

struct AttributeDefinition {
  std::string name;
  uint32_t handle = 0;  // filled by the federate
  bool publish = false;
  bool subscribe = false;
  bool eventable = false;
  bool unreload = false;
  int32_t accuracy = 5;
  float epsilon = 0.0f;  // 0.1 raised to the accuracy
  int32_t type = 0;
};

struct ClassDefinition {
  std::string name;
  uint32_t handle = 0;  // filled by the federate
  std::vector<AttributeDefinition> attributes;
  std::map<std::string, size_t> index;

  // False (and nothing changes) when an attribute of that name is already there.
  bool add_attribute(const AttributeDefinition& attribute);
};

class Classes {
 public:
  virtual ~Classes() {}

  // Always returns a model; an unreadable file gives an empty one.
  static std::unique_ptr<Classes> load(const std::string& path);

  ClassDefinition* find(const std::string& name);
  // Raises NetClassAlreadyCreated when the name is taken.
  ClassDefinition* create(const std::string& name);

  static int32_t type_from_name(const std::string& name);

  std::map<std::string, std::unique_ptr<ClassDefinition>> classes;
  std::string federation_name;
  std::string fed_file_name;
};

// 0.1 raised to the accuracy in single precision (repeated squaring; a negative accuracy
// gives the reciprocal).
float EpsilonForAccuracy(int32_t accuracy);

// The "accuracy" rule: leading blanks, an optional sign, then hexadecimal after "0x" or "0X",
// decimal otherwise, up to the first character that does not fit.
int32_t ParseAccuracy(const char* text);

}  // namespace Net
