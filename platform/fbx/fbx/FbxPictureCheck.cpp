#include "fbx/FbxPictureCheck.h"

#include <cstdint>

namespace {

constexpr std::size_t kTgaHeader = 18;
constexpr unsigned kTgaRle = 8;  // added to an image type: run-length packets
constexpr std::size_t kBmpFileHeader = 14, kBmpInfoHeader = 40;
constexpr uint32_t kBmpRaw = 0, kBmpBitFields = 3;
constexpr std::size_t kDdsHeader = 128;  // "DDS " and the 124-byte header
constexpr uint32_t kDdsFourCc = 0x4;

uint32_t Little(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

bool FbxPictureCheck::Complete(const std::string& kind, const unsigned char* data, std::size_t size) {
  if (kind == "tga") return Tga(data, size);
  if (kind == "bmp") return Bmp(data, size);
  if (kind == "dds") return Dds(data, size);
  return kind == "png" || kind == "jpg" || kind == "jpeg" || kind == "gif" || kind == "tif" || kind == "tiff";
}

// Header, id, colour map, then width × height pixels raw, or in packets (a count byte, then one
// pixel repeated or that many pixels).
bool FbxPictureCheck::Tga(const unsigned char* d, std::size_t size) {
  if (size < kTgaHeader) return false;
  const unsigned type = d[2];
  const unsigned base = type & ~kTgaRle;
  if (base < 1 || base > 3) return false;
  const uint64_t mapEntries = Little(d + 5, 2), mapBits = d[7];
  const uint64_t width = Little(d + 12, 2), height = Little(d + 14, 2), bits = d[16];
  if (width == 0 || height == 0 || (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)) return false;
  const uint64_t pixelBytes = (bits + 7) / 8;
  uint64_t at = kTgaHeader + d[0] + (d[1] ? mapEntries * ((mapBits + 7) / 8) : 0);
  const uint64_t pixels = width * height;
  if (!(type & kTgaRle)) return at <= size && pixels * pixelBytes <= size - at;
  for (uint64_t done = 0; done < pixels;) {
    if (at >= size) return false;
    const uint64_t count = (d[at] & 0x7f) + 1;
    const uint64_t bytes = d[at] & 0x80 ? pixelBytes : count * pixelBytes;
    ++at;
    if (bytes > size - at) return false;
    at += bytes;
    done += count;
  }
  return true;
}

// File header, info header, then rows padded to four bytes from the offset the header gives.
bool FbxPictureCheck::Bmp(const unsigned char* d, std::size_t size) {
  if (size < kBmpFileHeader + kBmpInfoHeader || d[0] != 'B' || d[1] != 'M') return false;
  const uint64_t offset = Little(d + 10, 4);
  const int32_t width = static_cast<int32_t>(Little(d + 18, 4));
  const int32_t height = static_cast<int32_t>(Little(d + 22, 4));
  const uint64_t bits = Little(d + 28, 2), compression = Little(d + 30, 4);
  if (width <= 0 || height == 0 || bits == 0 || bits > 32) return false;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // Run-length packed pixels would need a walk of their own: real models do not bring them.
  if (compression != kBmpRaw && compression != kBmpBitFields) return false;
  return offset <= size && rows * rowBytes <= size - offset;
}

// The header, then at least the first (largest) level: blocks of 4 × 4 pixels for the packed
// kinds, rows of the header's pixel size otherwise.
bool FbxPictureCheck::Dds(const unsigned char* d, std::size_t size) {
  if (size < kDdsHeader || d[0] != 'D' || d[1] != 'D' || d[2] != 'S' || d[3] != ' ' || Little(d + 4, 4) != 124)
    return false;
  const uint64_t height = Little(d + 12, 4), width = Little(d + 16, 4);
  if (width == 0 || height == 0) return false;
  uint64_t level = 0;
  if (Little(d + 80, 4) & kDdsFourCc) {
    const uint32_t fourCc = Little(d + 84, 4);
    const uint64_t blocks = ((width + 3) / 4) * ((height + 3) / 4);
    if (fourCc == Little(reinterpret_cast<const unsigned char*>("DXT1"), 4))
      level = blocks * 8;
    else if (fourCc == Little(reinterpret_cast<const unsigned char*>("DXT3"), 4) ||
             fourCc == Little(reinterpret_cast<const unsigned char*>("DXT5"), 4))
      level = blocks * 16;
    else
      return false;
  } else {
    const uint64_t bits = Little(d + 88, 4);
    if (bits == 0 || bits > 128) return false;
    level = (width * bits + 7) / 8 * height;
  }
  return level <= size - kDdsHeader;
}
