// The process-wide static objects, all defined in Statics.cpp in the order they must be built
// (and, reversed, torn down).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

class cFederate;
class cRTIProxyManager;

namespace Statics {
extern NameCache nameCache;
extern NameCacheMemo nameMemo;
extern const std::vector<std::string> proxyKindNames;
extern const std::string proxyTitle;
extern std::string nextLevelPath;
extern const uint32_t startTick;
extern cFederate federate;
extern cRTIProxyManager proxyManager;
extern const std::string banner;
}  // namespace Statics
