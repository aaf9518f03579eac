// The HLA pump of each pass and the proxy clean-up of the shutdown.
#pragma once

#include <string>

struct cReflectRecord;

void DispatchRTIEvents();
void RemoveAllProxies();

// The script's HLA callbacks, each called in protected mode; failures are ignored.
void CallRTIRemoved(const std::string& name);
void CallRTIDiscover(const std::string& name, const std::string& class_name);
void CallRTIChange(const cReflectRecord& record);
void CallRTIInteraction(const cReflectRecord& record);
