// An FBX 6 property table (Properties60: `Property: name, type, flags, values`) as an FBX 7 one
// (Properties70: `P: name, type, label, flags, values`), each value of the kind its type has in
// FBX 7 files and as many values as the type needs, so that a reader of FBX 7 reads it.
#pragma once

#include <string>
#include <vector>

#include "fbx/FbxOutRecord.h"
#include "fbx/FbxRecords.h"

class Fbx6Properties {
 public:
  static FbxOutRecord Translate(FbxRecord properties60);
  // One property of a table being built.
  static void Add(FbxOutRecord& table, const std::string& name, const std::string& type,
                  std::vector<FbxOutValue> values, const std::string& flags = "");
};
