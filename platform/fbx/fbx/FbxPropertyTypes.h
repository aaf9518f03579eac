// The sizes a binary FBX property's type code gives: both the check and the record reader
// walk properties by them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The little-endian number of bytes (1 to 8) at p. Record headers and properties are read by the
// million: the common widths are one load where the machine is little-endian itself.
inline uint64_t FbxLittle(const char* p, std::size_t bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (bytes == 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  if (bytes == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
#endif
  uint64_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// Bytes of a scalar property ('C' 'B' 'Y' 'I' 'F' 'D' 'L'), 0 for any other code.
inline uint64_t FbxScalarSize(char type) {
  switch (type) {
    case 'C':
    case 'B':
      return 1;
    case 'Y':
      return 2;
    case 'I':
    case 'F':
      return 4;
    case 'D':
    case 'L':
      return 8;
    default:
      return 0;
  }
}

// Bytes of one element of an array property ('b' 'c' 'i' 'f' 'l' 'd'), 0 for any other code.
inline uint64_t FbxArrayStride(char type) {
  switch (type) {
    case 'b':
    case 'c':
      return 1;
    case 'i':
    case 'f':
      return 4;
    case 'l':
    case 'd':
      return 8;
    default:
      return 0;
  }
}
