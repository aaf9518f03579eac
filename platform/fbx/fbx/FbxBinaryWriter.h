// Records written as a binary FBX 7.4 file (32-bit record offsets, arrays stored unpacked): the
// layout every FBX 7 reader reads.
#pragma once

#include <string>
#include <vector>

#include "fbx/FbxOutRecord.h"

class FbxBinaryWriter {
 public:
  static constexpr unsigned kVersion = 7400;

  // The file: header, the top records, the closing null record.
  static std::string Write(const std::vector<FbxOutRecord>& top);
};
