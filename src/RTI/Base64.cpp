/*
 * Decodes Base64 by collecting four 6-bit alphabet indices into a group and emitting three bytes
 * per full group; a trailing partial group adds one or two bytes.
 */
#include "RTI/Base64.h"

namespace {

int Index(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void AppendGroup(std::string& out, const int g[4], int bytes) {
  const unsigned char b[3] = {static_cast<unsigned char>((g[0] << 2) | (g[1] >> 4)),
                              static_cast<unsigned char>(((g[1] & 15) << 4) | (g[2] >> 2)),
                              static_cast<unsigned char>(((g[2] & 3) << 6) | g[3])};
  out.append(reinterpret_cast<const char*>(b), static_cast<size_t>(bytes));
}

}  // namespace

std::string base64_decode(const std::string& text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  int group[4] = {0, 0, 0, 0};
  int k = 0;
  for (unsigned char c : text) {
    const int v = Index(c);
    if (v < 0) break;  // "=" and every other byte outside the alphabet end the data
    group[k++] = v;
    if (k == 4) {
      AppendGroup(out, group, 3);
      k = 0;
    }
  }
  // A lone leftover index holds only 6 bits, less than a byte, so it is dropped; three leftovers
  // give 2 bytes, two give 1.
  if (k > 1) {
    for (int i = k; i < 4; ++i) group[i] = 0;
    AppendGroup(out, group, k - 1);
  }
  return out;
}
