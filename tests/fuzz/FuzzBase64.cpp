// Base64 decoding of the data proxies' text: never more out than three bytes per four in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "RTI/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string decoded = base64_decode(std::string(reinterpret_cast<const char*>(data), size));
  if (decoded.size() > size / 4 * 3 + 2) __builtin_trap();
  return 0;
}
