// The HLA pump of each pass and the proxy clean-up of the shutdown.
#pragma once

void DispatchRTIEvents();
void RemoveAllProxies();
