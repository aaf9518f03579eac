/*
 * Reports a failure escaping a script binding and ends with code 3.
 */
#include "host/LuaBind.h"

namespace LuaBind {
void EndWithFatal(const char* what) {
  EndWithReport({"src/lua/Interpritator", 0, "script function"}, what ? what : "unknown error", 3);
}
}  // namespace LuaBind
