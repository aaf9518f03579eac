/*
 * Keeps the SCORM key/value pairs for the script and writes them to the output file. Input pairs
 * go only into values_, which serves lookups. Values the script sets also go into records_, in
 * first-set order. Only records_ counts as "set" and gets written. At write time, DeriveValues
 * adds session time, exit, scaled score and the two statuses to records_ before the file is
 * written. A recursive timed mutex guards both containers, so WriteOutput can call the other
 * locking methods while it holds the lock.
 */
#include "lua/ScormClass.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

#include "lua/ManagerClass.h"

namespace {
// Each name is appended to the home folder from ManagerClass::GetHomeDir, so each starts with a
// slash.
const char* const kInputName = "/SCORM.input";
const char* const kOutputFolder = "/Desktop";
const char* const kOutputName = "/SCORM.output";

// Several console messages end with " .. " and no newline. This ends such a line before a warning,
// so the warning starts on its own line, and it clears the flag so this happens once.
void EndPendingLine(bool& lineOpen) {
  if (lineOpen) std::cout << std::endl;
  lineOpen = false;
}

// One line of a file that may have been written on Windows.
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Strips a trailing carriage return, so "key\r\n" reads as "key".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// A key or value with a line break would shift every later pair of the file.
std::string OneLine(const std::string& text, bool& changed) {
  // changed is only ever set to true, never reset. The caller passes one flag for both key and
  // value and resets it for each record.
  std::string out = text;
  for (char& c : out) {
    if (c == '\n' || c == '\r') {
      c = ' ';
      changed = true;
    }
  }
  return out;
}
}  // namespace

// With "1e+05", the search stops after the '+', two digits are found, and one zero is inserted,
// giving "1e+005". Numbers with no exponent, or with three or more digits, are returned unchanged.
std::string PadExponent(const std::string& number) {
  const size_t e = number.find_first_of("eE");
  if (e == std::string::npos) return number;
  size_t digits = e + 1;
  if (digits < number.size() && (number[digits] == '+' || number[digits] == '-')) ++digits;
  size_t end = digits;
  while (end < number.size() && number[end] >= '0' && number[end] <= '9') ++end;
  const size_t count = end - digits;
  if (count >= 3) return number;
  return number.substr(0, digits) + std::string(3 - count, '0') + number.substr(digits);
}

std::string FloatToString(float x) {
  std::ostringstream s;
  // The classic locale keeps '.' as the decimal point whatever locale the process has set.
  s.imbue(std::locale::classic());
  s << x;
  return PadExponent(s.str());
}

std::string IntToString(long long n) { return std::to_string(n); }

bool StringToFloat(const std::string& text, float& out) {
  std::istringstream s(text);
  s.imbue(std::locale::classic());
  float v = 0;
  // A stream read takes the longest number it can, so "12abc" gives 12 and true. On failure the
  // stream stores 0, and that 0 is still copied to out.
  s >> v;
  out = v;
  return !s.fail();
}

// The tick taken here starts the session time that DeriveValues reports when the script never set
// cmi.session_time.
ScormClass::ScormClass() : startTick_(osg::Timer::instance()->tick()) {
  std::cout << "SCORM interface init." << std::endl;
}

ScormClass::~ScormClass() = default;

void ScormClass::ReadInput() { ReadInputFile(ManagerClass::GetHomeDir() + kInputName); }

void ScormClass::ReadInputFile(const std::string& path) {
  std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
  std::cout << "\tRead SCORM.input file (" << path << ") .. ";
  std::ifstream in(path);
  if (!in.is_open()) {
    std::cout << " error. " << std::endl;
  } else {
    std::cout << std::endl;
    std::string key;
    // The file holds alternating key and value lines. A repeated key keeps the later value. Lines
    // with an empty key are skipped together with their value line.
    while (ReadLine(in, key)) {
      std::string value;
      ReadLine(in, value);  // a key on the last line gets an empty value
      if (key.empty()) continue;
      std::cout << "\tread new Record: " << key << " = " << value << std::endl;
      // Only values_ is filled, so input values can be read but are neither written back nor seen
      // by HasValue.
      values_[key] = value;
    }
  }
  std::cout << "\tdone. " << std::endl;
}

std::string ScormClass::GetValue(const std::string& key) const {
  std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
  auto it = values_.find(key);
  return it == values_.end() ? std::string("not found") : it->second;
}

void ScormClass::SetValue(const std::string& key, const std::string& value) {
  std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
  bool found = false;
  // Updating in place keeps a key's first position, so the output keeps the order in which keys
  // were first set.
  for (Record& r : records_) {
    if (r.key == key) {
      r.value = value;
      found = true;
      break;
    }
  }
  if (!found) records_.push_back({key, value});
  values_[key] = value;
}

bool ScormClass::HasValue(const std::string& key) const {
  std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
  for (const Record& r : records_)
    if (r.key == key) return true;
  return false;
}

void ScormClass::GetOutputPath() { WriteOutput(ManagerClass::GetHomeDir() + kOutputFolder + kOutputName); }

bool ScormClass::GetOutputPathWithin(std::chrono::milliseconds wait) {
  // A failed lock returns false with nothing written. Because the mutex is recursive, the thread
  // that holds it can still take it again inside WriteOutput.
  std::unique_lock<std::recursive_timed_mutex> lock(mutex_, wait);
  if (!lock) return false;
  GetOutputPath();
  return true;
}

bool ScormClass::ReadNumber(const std::string& key, float& out, bool& lineOpen) const {
  // Reaching this after HasValue means the key is in values_, so "not found" never comes back
  // here. Only text that is not a number fails.
  if (StringToFloat(GetValue(key), out)) return true;
  EndPendingLine(lineOpen);
  std::cout << "SCORM warning " << key << " is not a number" << std::endl;
  return false;
}

void ScormClass::DeriveValues(bool& lineOpen) {
  if (!HasValue("cmi.session_time")) {
    // Whole seconds, truncated: 125.7 s since construction is written as "125".
    const double seconds = osg::Timer::instance()->delta_s(startTick_, osg::Timer::instance()->tick());
    SetValue("cmi.session_time", IntToString(static_cast<long long>(seconds)));
  }
  if (!HasValue("cmi.exit")) SetValue("cmi.exit", "normal");
  if (!HasValue("cmi.score.scaled") && HasValue("cmi.score.max") && HasValue("cmi.score.min") &&
      HasValue("cmi.score.raw")) {
    float max = 0, min = 0, raw = 0;
    // Each input is checked (and warned about) on its own; any word skips the derivation.
    const bool maxOk = ReadNumber("cmi.score.max", max, lineOpen);
    const bool minOk = ReadNumber("cmi.score.min", min, lineOpen);
    const bool rawOk = ReadNumber("cmi.score.raw", raw, lineOpen);
    if (maxOk && minOk && rawOk) {
      // Clamps raw into [min, max]. With max 10, min 0 and raw 12, raw becomes 10 and scaled
      // becomes 1.
      if (raw > max) raw = max;
      if (min > raw) raw = min;
      float scaled = 0;
      if (max == min) {
        EndPendingLine(lineOpen);
        std::cout << "SCORM warning cmi.scaled is not correct" << std::endl;
      } else {
        // The clamped raw over the range, as the learning system has always received it.
        scaled = raw / (max - min);
      }
      SetValue("cmi.score.scaled", FloatToString(scaled));
    }
  }
  // This runs after the scaled-score step, so a derived cmi.score.scaled is already set and counts
  // as a measure here.
  DeriveStatus("cmi.success_status", "cmi.score.scaled", "cmi.scaled_passing_score", "passed", "failed", lineOpen);
  DeriveStatus("cmi.completion_status", "cmi.progress_measure", "cmi.completion_threshold", "completed", "incomplete",
               lineOpen);
}

void ScormClass::DeriveStatus(const std::string& key, const std::string& measureKey, const std::string& limitKey,
                              const char* reached, const char* missed, bool& lineOpen) {
  if (HasValue(key)) return;
  std::string status = "unknown";
  float measure = 0, limit = 0;
  if (HasValue(measureKey) && HasValue(limitKey)) {
    const bool measureOk = ReadNumber(measureKey, measure, lineOpen);
    const bool limitOk = ReadNumber(limitKey, limit, lineOpen);
    // With measure 0.8 and limit 0.7, the status is the reached word. If either value is missing
    // or not a number, it stays "unknown".
    if (measureOk && limitOk) status = measure >= limit ? reached : missed;
  }
  SetValue(key, status);
}

void ScormClass::WriteOutput(const std::string& path) {
  std::lock_guard<std::recursive_timed_mutex> lock(mutex_);
  std::cout << "\tWrite SCORM.output file (" << path << ") .. ";
  // Written beside the target and moved over it, so a reader never sees half a file.
  const std::string part = path + ".part";
  std::ofstream out(part, std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    std::cout << " error. " << std::endl;
    return;
  }
  // True because the " .. " prefix above has no newline yet.
  bool lineOpen = true;
  // Derivation runs before the loop, so derived records are written too.
  DeriveValues(lineOpen);
  for (const Record& r : records_) {
    bool changed = false;
    const std::string key = OneLine(r.key, changed);
    const std::string value = OneLine(r.value, changed);
    if (changed) {
      EndPendingLine(lineOpen);
      std::cout << "SCORM warning " << key << " holds a line break, written as a blank" << std::endl;
    }
    out << key << "\n" << value << "\n";
  }
  out.close();
  // A failed write or a failed rename removes the partial file, and any earlier output at path is
  // left as it was.
  if (out.fail() || std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    EndPendingLine(lineOpen);
    std::cout << " error. " << std::endl;
    return;
  }
  std::cout << "\tdone. " << std::endl;
}
