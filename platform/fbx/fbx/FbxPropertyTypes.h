// The sizes a binary FBX property's type code gives: both the check and the record reader
// walk properties by them.
#pragma once

#include <cstdint>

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
