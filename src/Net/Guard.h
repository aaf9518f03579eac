// The top of the second federate layer: an error that leaves it ends the player with its
// message on standard output and exit code 1, so nothing unwinds through the Lua library.
#pragma once

#include <RTI.hh>
#include <exception>

#include "Net/Base/Exception.h"

namespace Net {

[[noreturn]] void EndWithRtiError(const RTI::Exception& error);
[[noreturn]] void EndWithUnknownError();

template <class F>
void EndOnError(F call) {
  try {
    call();
  } catch (const Base::Exception& e) {
    Base::EndWithNetError(e);
  } catch (const RTI::Exception& e) {
    EndWithRtiError(e);
  } catch (const std::exception& e) {
    Base::EndWithNetError(e);
  } catch (...) {
    EndWithUnknownError();
  }
}

}  // namespace Net
