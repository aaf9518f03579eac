/*
 * Measures how deeply an FBX file's records nest, either by walking binary record headers or by
 * counting braces in text, and returns a message once the depth passes kMaxDepth. A binary file
 * whose framing does not add up returns empty, leaving Assimp to report the problem itself.
 */
#include "fbx/FbxNestingCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char kBinaryMagic[] = "Kaydara FBX Binary  ";
constexpr std::size_t kBinaryHeader = 27;  // magic, 0x00 0x1a 0x00, version
constexpr uint32_t kWideOffsetsFrom = 7500;

uint64_t ReadLittle(const char* p, std::size_t bytes) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

std::string TooDeep() { return "records nested deeper than " + std::to_string(FbxNestingCheck::kMaxDepth) + " levels"; }

}  // namespace

std::string FbxNestingCheck::Check(const char* data, std::size_t size) {
  if (size >= kBinaryHeader && std::memcmp(data, kBinaryMagic, sizeof(kBinaryMagic) - 1) == 0)
    return CheckBinary(data, size);
  return CheckText(data, size);
}

std::string FbxNestingCheck::CheckBinary(const char* data, std::size_t size) {
  // The version follows the magic and the three marker bytes; from 7500 on, offsets and counts are
  // 8 bytes wide, so a record header is 25 bytes instead of 13.
  const bool wide = ReadLittle(data + 23, 4) >= kWideOffsetsFrom;
  const std::size_t word = wide ? 8 : 4;
  const std::size_t header = 3 * word + 1;  // end offset, property count, property bytes, name length
  std::vector<uint64_t> open;               // end offsets of the records around pos
  uint64_t pos = kBinaryHeader;
  while (pos + header <= size) {
    while (!open.empty() && pos >= open.back()) open.pop_back();
    const char* p = data + pos;
    const uint64_t end = ReadLittle(p, word);
    if (end == 0) {  // a null record closes a nested list (or, at the top, starts the footer)
      if (open.empty()) break;
      pos += header;
      continue;
    }
    // Children start after the name and the properties: a record at 27 with a 5-byte name and 10
    // property bytes has its body at 27 + 13 + 5 + 10 = 55, and a body that ends short of end
    // means nested records fill the rest.
    const uint64_t body = pos + header + static_cast<unsigned char>(p[3 * word]) + ReadLittle(p + 2 * word, word);
    // A broken frame is Assimp's to report.
    if (end <= pos || end > size || body > end) return std::string();
    if (body < end) {
      open.push_back(end);
      if (open.size() > kMaxDepth) return TooDeep();
      pos = body;
    } else {
      pos = end;
    }
  }
  return std::string();
}

std::string FbxNestingCheck::CheckText(const char* data, std::size_t size) {
  unsigned depth = 0;
  bool quoted = false, comment = false;
  // Braces inside quoted strings or after a ';' comment do not count, and a stray '}' at depth 0
  // is ignored.
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (comment) {
      comment = c != '\n';
    } else if (quoted) {
      quoted = c != '"';
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      comment = true;
    } else if (c == '{') {
      if (++depth > kMaxDepth) return TooDeep();
    } else if (c == '}' && depth > 0) {
      --depth;
    }
  }
  return std::string();
}
