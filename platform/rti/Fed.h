// The federation object model read from a FED file (the 1.3 s-expression format): object
// classes with their attributes, interaction classes with their parameters, each with a
// handle. Handles are dense and start at 1; inherited attributes keep their handles.
// A request's sender controls the sizes, so every lookup is hashed (by name, per class) or
// indexed (by handle); only the class chain, at most 64 deep, is walked.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace RTIfed {

using Handle = uint32_t;

struct Attribute {
  std::string name;
  Handle handle = 0;
  bool timestamp = false;
};

struct ObjectClass {
  std::string name;
  Handle handle = 0;
  Handle parent = 0;                  // 0: a root class
  std::vector<Attribute> attributes;  // its own, not the inherited ones
};

struct Parameter {
  std::string name;
  Handle handle = 0;
};

struct InteractionClass {
  std::string name;
  Handle handle = 0;
  Handle parent = 0;
  bool timestamp = false;
  std::vector<Parameter> parameters;
};

struct FedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Model {
 public:
  std::vector<ObjectClass> objects;            // index = handle - 1
  std::vector<InteractionClass> interactions;  // index = handle - 1

  const ObjectClass* Object(Handle h) const;
  const InteractionClass* Interaction(Handle h) const;
  Handle ObjectByName(const std::string& name) const;       // 0 when absent
  Handle InteractionByName(const std::string& name) const;  // 0 when absent
  // Searched in the class and its ancestors; nullptr / 0 when absent.
  const Attribute* FindAttribute(Handle cls, Handle attribute) const;
  Handle AttributeByName(Handle cls, const std::string& name) const;
  const Parameter* FindParameter(Handle cls, Handle parameter) const;
  Handle ParameterByName(Handle cls, const std::string& name) const;
  bool ObjectIsA(Handle cls, Handle ancestor) const;  // equal counts
  bool InteractionIsA(Handle cls, Handle ancestor) const;

  // Building, in file order. Each returns the new handle, or 0 when the name is taken (for
  // attributes and parameters: in the class or an ancestor).
  Handle AddObjectClass(const std::string& name, Handle parent);
  Handle AddAttribute(Handle cls, const std::string& name, bool timestamp);
  Handle AddInteractionClass(const std::string& name, Handle parent, bool timestamp);
  Handle AddParameter(Handle cls, const std::string& name);

 private:
  struct Slot {
    Handle cls;
    uint32_t index;  // in the class's own list
  };
  using Names = std::unordered_map<std::string, Handle>;
  Names objectNames_, interactionNames_;
  std::vector<Names> attributeNames_, parameterNames_;  // per class, its own
  std::vector<Slot> attributeSlots_, parameterSlots_;   // index = handle - 1
};

// Throws FedError with the line of the fault.
Model Parse(std::string_view text);

}  // namespace RTIfed
