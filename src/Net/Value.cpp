/*
 * Converts attribute values between their typed form, their wire bytes and console text, each
 * function switching on the type code; codes other than string, float and bool give an empty
 * result or kIgnored and leave value alone.
 */
#include "Net/Value.h"

#include <cstring>
#include <sstream>

namespace Net {

const std::string& TypeName(int32_t type) {
  const std::vector<std::string>& names = AttributeTypeNames();
  // A negative or too large code gets the unknown entry, for example code 7 with a four-name
  // table.
  if (type < 0 || static_cast<size_t>(type) >= names.size()) return names[kTypeUnknown];
  return names[static_cast<size_t>(type)];
}

std::string EncodeValue(int32_t type, const Value& value) {
  switch (type) {
    case kTypeString:
      return value.text.empty() ? std::string(1, '\0') : value.text;
    case kTypeFloat: {
      char bytes[sizeof(float)];
      // The bytes are copied in native order, so sender and receiver must share float layout and
      // byte order.
      std::memcpy(bytes, &value.number, sizeof bytes);
      return std::string(bytes, sizeof bytes);
    }
    case kTypeBool:
      return std::string(1, value.flag ? '\1' : '\0');
    default:
      return std::string();
  }
}

DecodeResult DecodeValue(int32_t type, const char* bytes, size_t length, Value& value) {
  switch (type) {
    case kTypeString:
      value.text.assign(bytes, length);
      return DecodeResult::kStored;
    case kTypeFloat:
      if (length != sizeof(float)) return DecodeResult::kWrongLength;
      std::memcpy(&value.number, bytes, sizeof(float));
      return DecodeResult::kStored;
    case kTypeBool:
      if (length != 1) return DecodeResult::kWrongLength;
      // Any nonzero byte reads as true.
      value.flag = bytes[0] != 0;
      return DecodeResult::kStored;
    default:
      return DecodeResult::kIgnored;
  }
}

std::string PrintableValue(int32_t type, const Value& value) {
  std::ostringstream out;
  switch (type) {
    case kTypeString:
      out << value.text;
      break;
    case kTypeFloat:
      out << value.number;
      break;
    case kTypeBool:
      out << (value.flag ? 1 : 0);
      break;
    default:
      break;
  }
  return out.str();
}

}  // namespace Net
