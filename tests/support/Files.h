// Whole files as text, and the paths of the source tree and its test fixtures.
#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// The whole file ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// Writes text as the whole file, making its folder first.
void WriteFile(const std::string& path, const std::string& text);
// Everything in an open file from its start.
std::string ReadFrom(FILE* file);

// A path in the source tree, and one below tests/fixtures.
std::string Source(const std::string& rel);
std::string Fixture(const std::string& rel);

}  // namespace testsupport
