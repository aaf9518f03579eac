// The process-wide static objects, all defined in Statics.cpp in the order they must be built
// (and, reversed, torn down).
#pragma once

#include <cstdint>
#include <string>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

namespace Statics {
extern NameCache nameCache;
extern std::string nextLevelPath;
extern const uint32_t startTick;
extern const std::string banner;
}  // namespace Statics
