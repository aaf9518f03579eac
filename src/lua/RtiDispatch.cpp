#include "lua/RtiDispatch.h"

// The federate layers land later; until then a pass has nothing to pump.
void DispatchRTIEvents() {}
void RemoveAllProxies() {}
