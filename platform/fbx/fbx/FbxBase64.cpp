#include "fbx/FbxBase64.h"

#include <cstdint>

namespace {

// Each digit's sextet already in its place of a group's 24 bits, one table per place; a character
// that is no digit sets the top bit in every table, so one test finds it among the four.
constexpr uint32_t kNotDigit = 0x80000000u;
struct PlacedSextets {
  uint32_t at[4][256] = {};
  constexpr PlacedSextets() {
    for (int place = 0; place < 4; ++place)
      for (int c = 0; c < 256; ++c) {
        const int s = fbx::kBase64Sextets.of[c];
        at[place][c] = s < 0 ? kNotDigit : static_cast<uint32_t>(s) << (18 - 6 * place);
      }
  }
};
constexpr PlacedSextets kPlaced{};

// Four digits as 24 bits; kNotDigit set when one is not a digit.
uint32_t Group(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return kPlaced.at[0][u[0]] | kPlaced.at[1][u[1]] | kPlaced.at[2][u[2]] | kPlaced.at[3][u[3]];
}

}  // namespace

bool FbxBase64::Decode(std::string_view text, std::string& out) {
  out.resize(text.size() / 4 * 3);
  std::size_t written = 0;
  const bool ok = DecodeInto(text, out.data(), written);
  out.resize(written);
  return ok;
}

bool FbxBase64::DecodeInto(std::string_view text, char* out, std::size_t& written) {
  written = 0;
  if (text.size() % 4 != 0) return false;
  if (text.empty()) return true;
  // Every group but the last has no padding.
  const std::size_t body = text.size() - 4;
  char* o = out;
  for (std::size_t i = 0; i < body; i += 4, o += 3) {
    const uint32_t g = Group(text.data() + i);
    if (g & kNotDigit) return false;
    o[0] = static_cast<char>(g >> 16);
    o[1] = static_cast<char>(g >> 8);
    o[2] = static_cast<char>(g);
  }
  const char* last = text.data() + body;
  const int padding = (last[3] == '=') + (last[2] == '=' && last[3] == '=');
  const char digits[4] = {last[0], last[1], padding == 2 ? 'A' : last[2], padding >= 1 ? 'A' : last[3]};
  const uint32_t g = Group(digits);
  if (g & kNotDigit) return false;
  o[0] = static_cast<char>(g >> 16);
  if (padding < 2) o[1] = static_cast<char>(g >> 8);
  if (padding < 1) o[2] = static_cast<char>(g);
  written = static_cast<std::size_t>(o - out) + 3 - padding;
  return true;
}
