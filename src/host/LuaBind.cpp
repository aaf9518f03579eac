#include "host/LuaBind.h"

namespace LuaBind {
void EndWithFatal(const char* what) {
  ErrorClass("src/lua/Interpritator", 0, "script function", what ? what : "unknown error", 3).PrintReport();
}
}  // namespace LuaBind
