// The display tests get a private X server when none is set.
#include "Xvfb.h"

namespace {
const bool kXvfb = testsupport::UsePrivateXvfb();
}
