// The embedded pictures (Content) of an ASCII FBX file, made fit for Assimp. Writers split a long
// Content into several quoted strings, some each whole base64 (Assimp decodes them one after the
// other), some base64 only once joined; Assimp decodes each string alone, sized by a guess, and on
// a character outside base64 frees its buffer twice. Here a split Content is joined in place and a damaged one emptied,
// so that its picture comes from the file of that name beside the model, as for binary files.
#pragma once

#include <string>
#include <string_view>

#include "fbx/FbxRecords.h"

class FbxEmbeddedContent {
 public:
  // Whole groups of four, padding only at the very end: what Assimp's size estimate assumes.
  static bool IsWellFormedBase64(std::string_view s);

  // Whether the file's contents need Repair.
  static bool NeedsRepair(const FbxRecords& file);
  // bytes: the file's own, or a copy with every byte where it was; its contents repaired.
  static void Repair(const FbxRecords& file, std::string& bytes);
};
