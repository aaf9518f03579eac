/*
 * Holds where and why a fatal error happened, renders the framed seven-line report and ends the
 * process with the error's return code.
 */
#include "ErrorClass.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "Fatal.h"

ErrorClass::ErrorClass(const std::string& file, uint32_t line, const std::string& function,
                       const std::string& description, int32_t returnCode)
    : file_(file), function_(function), line_(line), returnCode_(returnCode), description_(description) {}

// This builds the same text, in the same order, as PrintReport, so a change to one must be made in
// both.
std::string ErrorClass::ReportText() const {
  std::ostringstream s;
  s << "----------------error detected------------------------\n"
    << "description: " << description_ << "\n"
    << "function: " << function_ << "\n"
    << "file: " << file_ << "\n"
    << "line: " << line_ << "\n"
    << "return code: " << returnCode_ << "\n"
    << "----------------error end report----------------------\n";
  return s.str();
}

void ErrorClass::PrintReport() const {
  std::cout << "----------------error detected------------------------" << std::endl;
  std::cout << "description: " << description_ << std::endl;
  std::cout << "function: " << function_ << std::endl;
  std::cout << "file: " << file_ << std::endl;
  std::cout << "line: " << line_ << std::endl;
  std::cout << "return code: " << returnCode_ << std::endl;
  std::cout << "----------------error end report----------------------" << std::endl;
  // It uses std::exit rather than abort, so static destructors and exit handlers run and the
  // return code reaches the caller.
  std::exit(returnCode_);
}

void EndWithReport(const ErrorSite& site, const std::string& description, int32_t code) {
  // Builds a temporary error for the site and prints it; PrintReport never returns, so neither
  // does this.
  ErrorClass(site.file, site.line, site.function, description, code).PrintReport();
}
