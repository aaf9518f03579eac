// SCORM run-time values: read from the home folder at start, read and set by the script, and
// written with the derived values to the home folder's Desktop by the normal shutdown.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <osg/Timer>
#include <string>
#include <vector>

// Number texts of the SCORM files, as the learning system reads them.
// x in the general form with six significant digits, the exponent (if any) with three digits.
std::string FloatToString(float x);
std::string IntToString(long long n);
// Reads a float the way a string stream does (leading blanks skipped, stops at the first
// character that does not fit); false when the text does not start with a number.
bool StringToFloat(const std::string& text, float& out);
// "1e-05" -> "1e-005": the exponent of a printed number widened to at least three digits.
std::string PadExponent(const std::string& number);

class ScormClass {
 public:
  ScormClass();
  ~ScormClass();

  // Reads "SCORM.input" in the home folder.
  void ReadInput();
  // The same for a given file.
  void ReadInputFile(const std::string& path);

  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);
  // True only for values set during this run.
  bool HasValue(const std::string& key) const;

  // Writes "SCORM.output" in the home folder's Desktop.
  void GetOutputPath();
  void WriteOutput(const std::string& path);
  // The same from any thread (the display lost under a drawing thread): false, and nothing
  // written, when the values stay busy for longer than wait.
  bool GetOutputPathWithin(std::chrono::milliseconds wait);

 private:
  struct Record {
    std::string key;
    std::string value;
  };
  // Fills in what the script left unset; lineOpen tracks the pending console line.
  void DeriveValues(bool& lineOpen);
  // key, when unset: reached or missed by comparing two set values, else "unknown".
  void DeriveStatus(const std::string& key, const std::string& measureKey, const std::string& limitKey,
                    const char* reached, const char* missed, bool& lineOpen);
  // The number under key, or false with a warning when it does not read as one.
  bool ReadNumber(const std::string& key, float& out, bool& lineOpen) const;

  // The values are the main thread's; only a record written from another thread needs this.
  mutable std::recursive_timed_mutex mutex_;
  std::map<std::string, std::string> values_;
  std::vector<Record> records_;
  osg::Timer_t startTick_;
};
