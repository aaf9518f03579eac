// SCORM run-time values: read at start, kept for the script, written at the end.
#pragma once

#include <string>

class ScormClass {
 public:
  ScormClass();
  ~ScormClass();
  void ReadInput();
  // Writes the output file in the home folder's Desktop.
  void GetOutputPath();
};
