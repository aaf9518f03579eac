#include "lua/CurlLibrary.h"

const char* const CurlLibrary::kFile = "libcurl.so.4";

template <typename F>
void CurlLibrary::Find(F& function, const char* name) {
  function = reinterpret_cast<F>(lib_.Symbol(name));
  if (!function && error_.empty()) error_ = file_ + " has no function " + name + ": statements cannot be sent";
}

CurlLibrary::CurlLibrary(const std::string& file) : lib_(file, Platform::DynLib::FromSystem{}), file_(file) {
  if (!lib_.IsLoaded()) {
    error_ = file + " cannot be loaded (" + lib_.Error() + "): statements cannot be sent";
    return;
  }
  Find(globalInit, "curl_global_init");
  Find(easyInit, "curl_easy_init");
  Find(easySetopt, "curl_easy_setopt");
  Find(easyPerform, "curl_easy_perform");
  Find(easyCleanup, "curl_easy_cleanup");
  Find(easyStrerror, "curl_easy_strerror");
  Find(slistAppend, "curl_slist_append");
  Find(slistFreeAll, "curl_slist_free_all");
}

const CurlLibrary& CurlLibrary::Get() {
  static CurlLibrary* const curl = [] {
    // Never freed: libcurl's global state lives until the process ends.
    CurlLibrary* c = new CurlLibrary(kFile);
    // The viewer's threads are running by now; libcurl has made its global set-up safe
    // against them since 7.84 (Debian ships 7.88), and none of them calls libcurl.
    if (c->Ready() && c->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      c->error_ = std::string(kFile) + " could not be initialised: statements cannot be sent";
    return c;
  }();
  return *curl;
}
