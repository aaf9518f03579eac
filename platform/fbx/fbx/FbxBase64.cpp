#include "fbx/FbxBase64.h"

#include <cstdint>

namespace {

// Four digits as 24 bits; -1 when one is not a digit.
int32_t Group(const char* p) {
  const int a = FbxBase64::Sextet(p[0]), b = FbxBase64::Sextet(p[1]), c = FbxBase64::Sextet(p[2]),
            d = FbxBase64::Sextet(p[3]);
  if ((a | b | c | d) < 0) return -1;
  return a << 18 | b << 12 | c << 6 | d;
}

}  // namespace

bool FbxBase64::Decode(std::string_view text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  out.resize(text.size() / 4 * 3);
  if (text.empty()) return true;
  // Every group but the last has no padding: a negative digit makes the group negative.
  const std::size_t body = text.size() - 4;
  char* o = out.data();
  for (std::size_t i = 0; i < body; i += 4, o += 3) {
    const int32_t g = Group(text.data() + i);
    if (g < 0) return false;
    o[0] = static_cast<char>(g >> 16);
    o[1] = static_cast<char>(g >> 8);
    o[2] = static_cast<char>(g);
  }
  const char* last = text.data() + body;
  const int padding = (last[3] == '=') + (last[2] == '=' && last[3] == '=');
  const char digits[4] = {last[0], last[1], padding == 2 ? 'A' : last[2], padding >= 1 ? 'A' : last[3]};
  const int32_t g = Group(digits);
  if (g < 0) return false;
  o[0] = static_cast<char>(g >> 16);
  if (padding < 2) o[1] = static_cast<char>(g >> 8);
  if (padding < 1) o[2] = static_cast<char>(g);
  out.resize(out.size() - padding);
  return true;
}
