// The top of the second federate layer: an error that leaves it ends the player with its
// message on standard output and exit code 1, so nothing unwinds through the Lua library.
#pragma once

#include <RTI.hh>
#include <exception>

#include "base/Fatal.h"

namespace Net {

[[noreturn]] void EndWithRtiError(const RTI::Exception& error);
// Any other error's text as the line (null: an error without one).
[[noreturn]] void EndWithOtherError(const char* what);

template <class F>
void EndOnError(F call) {
  ::EndOnError(
      [&] {
        try {
          call();
        } catch (const RTI::Exception& e) {
          EndWithRtiError(e);
        }
      },
      EndWithOtherError);
}

}  // namespace Net
