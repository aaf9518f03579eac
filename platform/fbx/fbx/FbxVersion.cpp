/*
 * Reads the version an FBX file declares and says whether it may be read. A binary file carries it
 * as four little-endian bytes just after its magic text. A text file is searched, in its first 64
 * KiB only, for "FBXVersion:" and then for a "; FBX major.minor" comment. Refusal turns the number
 * into a message or passes it.
 */
#include "fbx/FbxVersion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kBinaryMagic[] = "Kaydara FBX Binary  ";
constexpr std::size_t kVersionAt = 23;
constexpr std::size_t kBinaryHeader = 27;
// ASCII files state their version in the header extension near the top.
constexpr std::size_t kTextHead = 64 * 1024;

std::string Dotted(unsigned version) {
  // Major and minor digits: 7100 gives "7.1", 6100 gives "6.1".
  return std::to_string(version / 1000) + "." + std::to_string(version / 100 % 10);
}

// The digits after key in text, or 0.
unsigned NumberAfter(const std::string& text, const char* key) {
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return 0;
  const char* p = text.c_str() + at + std::strlen(key);
  while (*p == ' ' || *p == '\t') ++p;
  const unsigned long v = std::strtoul(p, nullptr, 10);
  // Values of 100000 or more count as not stated.
  return v < 100000 ? static_cast<unsigned>(v) : 0;
}

}  // namespace

bool FbxVersion::IsBinary(const char* data, std::size_t size) {
  return size >= kBinaryHeader && std::memcmp(data, kBinaryMagic, sizeof(kBinaryMagic) - 1) == 0;
}

unsigned FbxVersion::Of(const char* data, std::size_t size) {
  if (IsBinary(data, size)) {
    uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(data[kVersionAt + i])) << (8 * i);
    return v;
  }
  return OfText(std::string(data, size < kTextHead ? size : kTextHead));
}

unsigned FbxVersion::OfText(const std::string& head) {
  if (const unsigned v = NumberAfter(head, "FBXVersion:")) return v;
  // "; FBX 6.1.0 project file"
  const std::size_t at = head.find("; FBX ");
  if (at == std::string::npos) return 0;
  char* end = nullptr;
  const unsigned long major = std::strtoul(head.c_str() + at + 6, &end, 10);
  if (!end || *end != '.' || major == 0 || major > 99) return 0;
  const unsigned long minor = std::strtoul(end + 1, nullptr, 10);
  // "; FBX 6.1.0" gives major 6 and minor 1, so 6100; only the minor's last digit is kept.
  return static_cast<unsigned>(major * 1000 + (minor % 10) * 100);
}

std::string FbxVersion::Refusal(const char* data, std::size_t size) {
  const unsigned version = Of(data, size);
  const std::string named = "FBX " + Dotted(version) + " (version " + std::to_string(version) + ") is not read: ";
  // FBX 7.0 is above kOldestRead, so it is refused here, before the test that would pass it.
  if (version >= kFirstSeven && version < kOldestSeven)
    return named + "FBX " + Dotted(kOldestRead) + " to 6.1 and " + Dotted(kOldestSeven) +
           " (FBX 2011) and later are read";
  // An unknown version (0) passes, and Assimp decides.
  if (version == 0 || version >= kOldestRead) return std::string();
  return named + "the oldest FBX read is " + Dotted(kOldestRead) + " (FBX 2006)";
}
