// The build stamp, kept in its own file so that only this file is rebuilt for it.
#include "lua/BuildInfo.h"

const char* BuildDate() { return __DATE__; }
const char* BuildTime() { return __TIME__; }
