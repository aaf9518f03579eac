// An FBX 6 property table (Properties60: `Property: name, type, flags, values`) as an FBX 7 one
// (Properties70: `P: name, type, label, flags, values`), each value of the kind its type has in
// FBX 7 files and as many values as the type needs, so that a reader of FBX 7 reads it.
#pragma once

#include <string_view>

#include "fbx/FbxBinaryWriter.h"
#include "fbx/FbxRecords.h"

class Fbx6Properties {
 public:
  // keep: which properties go over (all when null).
  static void Translate(FbxRecord properties60, FbxBinaryWriter& out, bool (*keep)(std::string_view) = nullptr);
  // Begins one property of a table being written; the caller adds its values and ends it.
  static void Begin(FbxBinaryWriter& out, std::string_view name, std::string_view type, std::string_view flags = "");
};
