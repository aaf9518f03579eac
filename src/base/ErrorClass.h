// The fatal-error value: an operation that cannot go on throws it, the nearest handler prints
// the framed report and ends the process with the return code.
#pragma once

#include <cstdint>
#include <string>

class ErrorClass {
 public:
  ErrorClass(const std::string& file, uint32_t line, const std::string& function, const std::string& description,
             int32_t returnCode);

  // Prints the seven report lines on standard output and ends the process through the normal
  // exit path, so exit handlers and static destructors still run.
  [[noreturn]] void PrintReport() const;
  // The report text alone, exactly as PrintReport writes it.
  std::string ReportText() const;

  const std::string& File() const { return file_; }
  const std::string& Function() const { return function_; }
  uint32_t Line() const { return line_; }
  int32_t ReturnCode() const { return returnCode_; }
  const std::string& Description() const { return description_; }

 private:
  std::string file_;
  std::string function_;
  uint32_t line_;
  int32_t returnCode_;
  std::string description_;
};
