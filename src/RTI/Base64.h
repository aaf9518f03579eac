// Decoding of the Base64 text that data proxies carry.
#pragma once

#include <string>

// Standard alphabet; decoding stops at the first "=" or at any byte outside the alphabet (a
// line break included) and returns what was decoded up to there. It never fails.
std::string base64_decode(const std::string& text);
