// The display tests get a private X server when none is set.
#include "../user/TestSupport.h"

namespace {
::testing::Environment* const kXvfb = ::testing::AddGlobalTestEnvironment(new TestSupport::XvfbEnvironment);
}
