// The configuration store reading an arbitrary "configure.cfg", then answering for what it read.
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "base/ConfigureClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::AsFile(data, size, ".cfg");
  ConfigureClass config(path, "");
  for (const auto& record : config.Records()) {
    (void)config.GetFloat(record.first);
    (void)config.IsOn(record.first);
  }
  return 0;
}
