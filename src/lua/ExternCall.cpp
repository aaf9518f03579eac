#include "lua/ExternCall.h"

#include <cstring>
#include <iostream>

#include "os/Os.h"

std::optional<std::string> ExternCall(const std::string& library, const std::string& function,
                                      const std::vector<std::string>& arguments) {
  if (library.empty()) {
    std::cout << "ExternCall: no library name given" << std::endl;
    return std::nullopt;
  }
  if (function.empty()) {
    std::cout << "ExternCall: no function name given for " << library << std::endl;
    return std::nullopt;
  }
  Platform::DynLib lib(library);
  if (!lib.IsLoaded()) {
    std::cout << "ExternCall: cannot load " << library << ": " << lib.Error() << std::endl;
    return std::nullopt;
  }
  void* symbol = lib.Symbol(function);
  if (!symbol) {
    std::cout << "ExternCall: " << library << " has no function " << function << std::endl;
    return std::nullopt;
  }
  ExternFunction call = nullptr;
  std::memcpy(&call, &symbol, sizeof call);

  // The plug-in gets its own copies: a function that writes into its arguments must not
  // change the script's strings.
  std::vector<std::vector<char>> buffers;
  buffers.reserve(arguments.size());
  std::vector<const char*> pointers;
  for (const std::string& a : arguments) {
    buffers.emplace_back(a.begin(), a.end());
    buffers.back().push_back('\0');
    pointers.push_back(buffers.back().data());
  }
  pointers.push_back(nullptr);
  const char* result = call(static_cast<int>(arguments.size()), pointers.data());
  // Copied while the library, which may own the text, is still loaded.
  if (!result) return std::nullopt;
  return std::string(result);
}
