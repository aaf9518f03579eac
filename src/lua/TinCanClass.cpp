#include "lua/TinCanClass.h"

TinCanClass::TinCanClass() {}
