// The FED reader on arbitrary text: a model or a FedError, and every lookup of what it built
// stays inside the model.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rti/Fed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const RTIfed::Model m = RTIfed::Parse(std::string(reinterpret_cast<const char*>(data), size));
    for (const RTIfed::ObjectClass& c : m.objects) {
      if (m.ObjectByName(c.name) == 0) __builtin_trap();
      for (const RTIfed::Attribute& a : c.attributes)
        if (m.AttributeByName(c.handle, a.name) != a.handle || !m.FindAttribute(c.handle, a.handle)) __builtin_trap();
      (void)m.ObjectIsA(c.handle, 1);
    }
    for (const RTIfed::InteractionClass& c : m.interactions) {
      if (m.InteractionByName(c.name) == 0) __builtin_trap();
      for (const RTIfed::Parameter& p : c.parameters)
        if (m.ParameterByName(c.handle, p.name) != p.handle || !m.FindParameter(c.handle, p.handle)) __builtin_trap();
      (void)m.InteractionIsA(c.handle, 1);
    }
  } catch (const RTIfed::FedError&) {
  }
  return 0;
}
