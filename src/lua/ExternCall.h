// Calls a function of a plug-in library that a simulation ships: the library is loaded for the
// call and freed after it. The function takes a count and an array of texts and returns a text
// (or null), which is copied before the library goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The plug-in's calling convention.
extern "C" typedef const char* (*ExternFunction)(int count, const char** arguments);

// The returned text, or nullopt when the function returned null or could not be called
// (which is reported on one line).
std::optional<std::string> ExternCall(const std::string& library, const std::string& function,
                                      const std::vector<std::string>& arguments);
