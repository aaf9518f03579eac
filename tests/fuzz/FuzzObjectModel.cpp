// The second federate layer's object model XML: a model whatever the file holds, or, for a
// name given twice, the layer's own named error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFile.h"
#include "Net/Classes.h"
#include "Net/Errors.h"
#include "Net/Value.h"

// The player keeps this table among its process-wide objects; the harness has its own.
const std::vector<std::string>& Net::AttributeTypeNames() {
  static const std::vector<std::string> names = {"unknown", "string", "float", "bool"};
  return names;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<Net::Classes> model;
  try {
    model = Net::Classes::load(fuzz::AsFile(data, size, ".xml"));
  } catch (const Base::Exception&) {
    return 0;
  }
  if (!model) __builtin_trap();
  for (const auto& entry : model->classes)
    for (const Net::AttributeDefinition& a : entry.second->attributes)
      if (entry.second->index.at(a.name) >= entry.second->attributes.size()) __builtin_trap();
  return 0;
}
