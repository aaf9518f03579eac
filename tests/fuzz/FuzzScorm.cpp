// The learning system's "SCORM.input": read, then every value it gave read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFile.h"
#include "lua/ScormClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScormClass scorm;
  scorm.ReadInputFile(fuzz::AsFile(data, size, ".input"));
  float number = 0;
  (void)StringToFloat(scorm.GetValue("cmi.core.score.raw"), number);
  (void)PadExponent(scorm.GetValue("cmi.core.lesson_location"));
  return 0;
}
