#include "fbx/FbxPng.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fbx/FbxInflate.h"

namespace {

constexpr unsigned char kSignature[] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
constexpr std::size_t kChunkFrame = 12;  // length, type, then the checksum after the data
constexpr uint32_t kLongestChunk = 0x7fffffff;
// The scene graph's PNG reader (libpng) refuses wider or taller pictures by default.
constexpr uint32_t kMostPixels = 1000000;
constexpr unsigned kRgb = 2, kRgba = 6;
// Deflate makes at most about 1032 bytes of one input byte: a picture claiming more is damaged.
constexpr uint64_t kMostInflatedPerByte = 1032;
// The gamma the scene graph's reader assumes (1 / 2.2, in 100,000ths): a file of that gamma is
// not corrected.
constexpr uint32_t kPlainGamma = 45455;
// The reader's limit on the data of a chunk other than the picture's own.
constexpr uint32_t kLongestOther = 8000000;

uint32_t Big(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

bool Is(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool IsLetters(const unsigned char* type) {
  for (int i = 0; i < 4; ++i)
    if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
  return true;
}

// The longest IDAT chunk the reader takes: the rows' bytes and the compression's overhead.
uint64_t LongestIdat(uint64_t rowBytes, uint64_t height) {
  const uint64_t rowFactor = rowBytes + 1;
  uint64_t limit = height * rowFactor;
  limit += 6 + 5 * (limit / std::min<uint64_t>(rowFactor, 32566) + 1);
  return std::min<uint64_t>(limit, kLongestChunk);
}

unsigned char Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
  return static_cast<unsigned char>(pb <= pc ? b : c);
}

// One row's filter undone from in into out; above: the row before, unfiltered (null for the
// first). out may lie before in over the same bytes: each byte is read before its place is
// written. False for a filter type PNG does not have.
template <std::size_t kPixel>
bool Unfilter(unsigned filter, const unsigned char* in, const unsigned char* above, unsigned char* out,
              std::size_t bytes) {
  if (!above && (filter == 2 || filter == 4)) filter = filter == 2 ? 0 : 1;  // the row above is zeros
  switch (filter) {
    case 0:
      std::memmove(out, in, bytes);
      return true;
    case 1:
      for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(in[i] + (i >= kPixel ? out[i - kPixel] : 0));
      return true;
    case 2:
      for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + above[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned left = i >= kPixel ? out[i - kPixel] : 0, up = above ? above[i] : 0;
        out[i] = static_cast<unsigned char>(in[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (std::size_t i = 0; i < kPixel && i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + above[i]);
      for (std::size_t i = kPixel; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(in[i] + Paeth(out[i - kPixel], above[i], above[i - kPixel]));
      return true;
    default:
      return false;
  }
}

// Every row of the inflated stream (each its filter byte, then its bytes) unfiltered where it
// lies, the rows closing up over their filter bytes (a row is written only over bytes already
// read), then turned bottom row first, as the scene graph's reader lays them: no second picture's
// worth of memory is taken (fresh pages are what a large picture costs most).
template <std::size_t kPixel>
bool UnfilterAll(unsigned char* rows, uint32_t width, uint32_t height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * kPixel;
  const unsigned char* above = nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* in = rows + y * (bytes + 1);
    unsigned char* out = rows + y * bytes;
    if (!Unfilter<kPixel>(in[0], in + 1, above, out, bytes)) return false;
    above = out;
  }
  std::vector<unsigned char> line(bytes);
  for (uint32_t y = 0; y < height / 2; ++y) {
    unsigned char* a = rows + y * bytes;
    unsigned char* b = rows + static_cast<std::size_t>(height - 1 - y) * bytes;
    std::memcpy(line.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, line.data(), bytes);
  }
  return true;
}

}  // namespace

osg::ref_ptr<osg::Image> FbxPng::Decode(const unsigned char* data, std::size_t size) {
  if (size < sizeof(kSignature) || std::memcmp(data, kSignature, sizeof(kSignature)) != 0) return nullptr;
  std::size_t at = sizeof(kSignature);
  uint32_t width = 0, height = 0;
  unsigned colour = 0;
  bool header = false, ended = false, idatDone = false;
  // The compressed stream: the one IDAT chunk's bytes where they are, or several joined.
  const unsigned char* stream = nullptr;
  std::size_t streamSize = 0;
  std::string joined;
  while (!ended) {
    if (size - at < kChunkFrame) return nullptr;
    const uint32_t length = Big(data + at);
    const unsigned char* type = data + at + 4;
    if (length > kLongestChunk || length > size - at - kChunkFrame || !IsLetters(type)) return nullptr;
    const unsigned char* body = type + 4;
    if (Big(body + length) != libdeflate_crc32(0, type, length + 4)) return nullptr;
    at += kChunkFrame + length;
    const bool ancillary = (type[0] & 0x20) != 0;
    if (!header) {
      // The header: width, height, bit depth, colour type, compression, filter, interlace.
      if (!Is(type, "IHDR") || length != 13) return nullptr;
      width = Big(body);
      height = Big(body + 4);
      colour = body[9];
      if (width == 0 || height == 0 || width > kMostPixels || height > kMostPixels) return nullptr;
      if (body[8] != 8 || (colour != kRgb && colour != kRgba) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return nullptr;
      header = true;
    } else if (Is(type, "IDAT")) {
      // The stream's chunks must follow each other.
      if (idatDone || length > LongestIdat(static_cast<uint64_t>(width) * (colour == kRgba ? 4 : 3), height))
        return nullptr;
      if (!stream && joined.empty()) {
        stream = body;
        streamSize = length;
      } else {
        if (stream) {
          joined.reserve(size);  // the stream is at most the file: one buffer, no growth copies
          joined.assign(reinterpret_cast<const char*>(stream), streamSize);
        }
        stream = nullptr;
        joined.append(reinterpret_cast<const char*>(body), length);
      }
    } else if (Is(type, "IEND")) {
      if (length != 0) return nullptr;
      ended = true;
    } else {
      if (stream || !joined.empty()) idatDone = true;
      // A transparency colour or a gamma of its own changes the pixels the reader gives.
      if (!ancillary || length > kLongestOther || Is(type, "tRNS")) return nullptr;
      if (Is(type, "gAMA") && (length != 4 || Big(body) != kPlainGamma)) return nullptr;
    }
  }
  if (!stream && !joined.empty()) {
    stream = reinterpret_cast<const unsigned char*>(joined.data());
    streamSize = joined.size();
  }
  if (!stream) return nullptr;
  const std::size_t pixel = colour == kRgba ? 4 : 3;
  const uint64_t rowBytes = static_cast<uint64_t>(width) * pixel;
  const uint64_t inflated = (rowBytes + 1) * height;
  if (inflated > streamSize * kMostInflatedPerByte + 1024) return nullptr;
  // The reader's own allocation (new[]), so that the image frees it as it frees the reader's.
  std::unique_ptr<unsigned char[]> rows(new unsigned char[inflated]);
  std::size_t used = 0;
  if (!fbx::Inflate(stream, streamSize, rows.get(), inflated, &used) || used != streamSize) return nullptr;
  const bool ok = pixel == 4 ? UnfilterAll<4>(rows.get(), width, height) : UnfilterAll<3>(rows.get(), width, height);
  if (!ok) return nullptr;
  const GLenum format = pixel == 4 ? GL_RGBA : GL_RGB;
  osg::ref_ptr<osg::Image> image = new osg::Image;
  image->setImage(static_cast<int>(width), static_cast<int>(height), 1, static_cast<GLint>(format), format,
                  GL_UNSIGNED_BYTE, rows.release(), osg::Image::USE_NEW_DELETE);
  return image;
}
