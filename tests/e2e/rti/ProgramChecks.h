// The checks of the standard HLA 1.3 test programs: each prints "ok NAME" or "FAIL NAME: why";
// failures counts the failed ones. Header-only, so that each program stays one file to build.
#pragma once

#include <RTI.hh>
#include <cstdio>
#include <functional>
#include <string>

namespace {

int failures = 0;

void Check(const char* name, bool ok, const std::string& why = "") {
  if (ok) {
    std::printf("ok %s\n", name);
  } else {
    std::printf("FAIL %s: %s\n", name, why.c_str());
    ++failures;
  }
  std::fflush(stdout);
}

// Runs call and checks that it raises E; returns E's reason.
template <class E>
std::string Raises(const char* name, const std::function<void()>& call) {
  try {
    call();
    Check(name, false, "no exception");
  } catch (const E& e) {
    Check(name, true);
    return e._reason;
  } catch (const RTI::Exception& e) {
    Check(name, false, std::string(e._name) + ": " + e._reason);
  }
  return "";
}

}  // namespace
