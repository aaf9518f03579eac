// The typed attribute value of the second federate layer and its bytes on the wire.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Net {

// Attribute type codes; the names are the object model's "type" values.
enum AttributeType : int32_t { kTypeUnknown = 0, kTypeString = 1, kTypeFloat = 2, kTypeBool = 3 };

// "unknown", "string", "float", "bool" (a process-wide table, Statics.cpp).
const std::vector<std::string>& AttributeTypeNames();
const std::string& TypeName(int32_t type);

// Only the member that the type names is meaningful.
struct Value {
  int32_t type = kTypeUnknown;
  std::string text;
  float number = 0.0f;
  bool flag = false;
};

// The bytes sent for a value of the given type: a string without its terminating zero (an
// empty one as a single zero byte), a float as 4 native-order bytes, a bool as one byte.
// Type 0 is never sent: the result is empty.
std::string EncodeValue(int32_t type, const Value& value);

enum class DecodeResult { kStored, kWrongLength, kIgnored };

// Stores bytes received for an attribute of the given type into value. A float needs exactly
// 4 bytes and a bool exactly 1; otherwise value stays as it was.
DecodeResult DecodeValue(int32_t type, const char* bytes, size_t length, Value& value);

// The value as the console shows it: the text, the number, or the flag as 1 or 0 (type 0: "").
std::string PrintableValue(int32_t type, const Value& value);

}  // namespace Net
