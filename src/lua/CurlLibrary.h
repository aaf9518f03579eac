// libcurl, loaded when the first statement is sent to a learning record store. Most
// simulations never send one, and the library with all it links (TLS, Kerberos, LDAP, SSH...)
// would cost every start-up time and memory.
#pragma once

#include <curl/curl.h>

#include <string>

#include "os/Os.h"

class CurlLibrary {
 public:
  // The soname the player was built against.
  static const char* const kFile;

  // Loads the library from the system's search path and finds the functions the player calls.
  explicit CurlLibrary(const std::string& file);
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // The process's one copy, loaded and globally initialised on the first call and kept until
  // the process ends; check Ready() and Error().
  static const CurlLibrary& Get();

  bool Ready() const { return error_.empty(); }
  // Why the library cannot be used, as a line for the user; empty when it can.
  const std::string& Error() const { return error_; }

  CURLcode (*globalInit)(long flags) = nullptr;
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*easyPerform)(CURL* handle) = nullptr;
  void (*easyCleanup)(CURL* handle) = nullptr;
  const char* (*easyStrerror)(CURLcode code) = nullptr;
  curl_slist* (*slistAppend)(curl_slist* list, const char* text) = nullptr;
  void (*slistFreeAll)(curl_slist* list) = nullptr;

 private:
  template <typename F>
  void Find(F& function, const char* name);

  Platform::DynLib lib_;
  std::string file_;
  std::string error_;
};
