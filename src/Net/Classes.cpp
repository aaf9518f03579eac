/*
 * Reads the XML object model with pugixml into a Classes map, turning each attribute element into
 * an AttributeDefinition with its exchange flags, value type, accuracy and the epsilon derived
 * from that accuracy. load builds every class through create and add_attribute, so a repeated
 * class or attribute name raises an error instead of overwriting an earlier one. Class and
 * attribute handles stay 0 here until the federate fills them.
 */
#include "Net/Classes.h"

#include <cctype>
#include <climits>
#include <pugixml.hpp>

#include "Net/Errors.h"
#include "Net/Value.h"

namespace Net {
namespace {

// Used when an attribute element has no accuracy attribute; it gives an epsilon of 0.1 to the
// fifth, about 1e-5.
const int32_t kDefaultAccuracy = 5;

// Only the exact text 1 counts as true; any other text, including a missing attribute, is false.
bool FlagValue(const pugi::xml_node& node, const char* name) {
  return std::string(node.attribute(name).value()) == "1";
}

// Any character that is not a hex digit gives 99, which is not below base 10 or 16, so
// ParseAccuracy's loop stops there; in decimal, the letters a to f give 10 to 15 and stop it as
// well.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

AttributeDefinition ReadAttribute(const pugi::xml_node& node) {
  AttributeDefinition a;
  a.name = node.attribute("name").value();
  a.publish = FlagValue(node, "publish");
  a.subscribe = FlagValue(node, "subscribe");
  a.eventable = FlagValue(node, "eventable");
  a.unreload = FlagValue(node, "unreload");
  const pugi::xml_attribute accuracy = node.attribute("accuracy");
  // An accuracy attribute that is present but has no digits parses to 0, which gives an epsilon of
  // 1.
  a.accuracy = accuracy ? ParseAccuracy(accuracy.value()) : kDefaultAccuracy;
  a.epsilon = EpsilonForAccuracy(a.accuracy);
  a.type = Classes::type_from_name(node.attribute("type").value());
  return a;
}

std::string FedFileName(const std::string& federation) {
  // A federation named by an RTI's address (rti://host:port/Name) keeps its FED file beside the
  // model under the last path segment; taken whole, the address would name a folder tree.
  if (federation.find("://") == std::string::npos) return federation + ".fed";
  // For example, a name whose last segment is Train gives Train.fed, the same file a plain Train
  // gives.
  return federation.substr(federation.rfind('/') + 1) + ".fed";
}

}  // namespace

bool ClassDefinition::add_attribute(const AttributeDefinition& attribute) {
  if (index.count(attribute.name)) return false;
  // The position is taken before push_back, so the first attribute maps to 0 and the second to 1,
  // and index always points into attributes.
  index[attribute.name] = attributes.size();
  attributes.push_back(attribute);
  return true;
}

std::unique_ptr<Classes> Classes::load(const std::string& path) {
  std::unique_ptr<Classes> model(new Classes);
  pugi::xml_document doc;
  // Returns before anything is read, so the model has no classes and no federation name.
  if (!doc.load_file(path.c_str())) return model;

  model->federation_name = doc.child("federation").child_value();
  model->fed_file_name = FedFileName(model->federation_name);
  for (pugi::xml_node cls : doc.child("classes").children("class")) {
    ClassDefinition* definition = model->create(cls.attribute("name").value());
    for (pugi::xml_node attribute : cls.children("attribute")) {
      const AttributeDefinition a = ReadAttribute(attribute);
      // A repeated class name throws NetClassAlreadyCreated from create, and a repeated attribute
      // within one class throws here; either way the half-built model is freed as the exception
      // leaves.
      if (!definition->add_attribute(a)) throw NetClassAttributeAlreadyCreated(a.name);
    }
  }
  return model;
}

ClassDefinition* Classes::find(const std::string& name) {
  auto it = classes.find(name);
  return it == classes.end() ? nullptr : it->second.get();
}

ClassDefinition* Classes::create(const std::string& name) {
  if (classes.count(name)) throw NetClassAlreadyCreated(name);
  std::unique_ptr<ClassDefinition> definition(new ClassDefinition);
  definition->name = name;
  // The map owns the definition on the heap, so this pointer stays valid for as long as the model
  // does, even as more classes are added.
  ClassDefinition* raw = definition.get();
  classes[name] = std::move(definition);
  return raw;
}

int32_t Classes::type_from_name(const std::string& name) {
  // Compares the name with TypeName of each of the three known types, first match winning; a name
  // matching none gives kTypeUnknown.
  for (int32_t type : {kTypeString, kTypeFloat, kTypeBool})
    if (name == TypeName(type)) return type;
  return kTypeUnknown;
}

float EpsilonForAccuracy(int32_t accuracy) {
  // The magnitude of INT_MIN does not fit an int32_t.
  uint64_t n = accuracy < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(accuracy)) : static_cast<uint64_t>(accuracy);
  float base = 0.1f;
  float result = 1.0f;
  // Accuracy 5 is binary 101, so result takes base 0.1 and later base 0.0001, giving 1e-5;
  // accuracy -2 gives 0.01 and then its reciprocal, 100.
  while (n) {
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return accuracy < 0 ? 1.0f / result : result;
}

int32_t ParseAccuracy(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  int base = 10;
  // For " -0x1A" the blank and the sign are skipped, base becomes 16, and the digits 1 and A give
  // 26, returned as -26.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  // Saturated at the field's 32 bits, as the long conversion saturates at its own.
  int64_t value = 0;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    value = value * base + d;
    // Checked after every digit, so 2147483648 saturates to INT32_MAX, or to INT32_MIN with a
    // minus sign; text with no digits leaves value at 0.
    if (value > INT32_MAX) return negative ? INT32_MIN : INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace Net
