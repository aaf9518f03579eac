// The pictures embedded in an FBX file (a Video's Content), taken from the file's own records, so
// that Assimp is given the file without them (it would tokenize and decode megabytes of base64
// text only for the plugin to decode the picture once more). Binary files hold the bytes; ASCII
// writers split a long Content into several quoted strings, some each whole base64 (decoded one
// after the other, as Assimp does), some base64 only once joined. A Content that is neither gives
// no picture, so that it comes from the file of that name beside the model, as for binary files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fbx/FbxRecords.h"

class FbxEmbeddedContent {
 public:
  struct Picture {
    std::string kind;  // the file name's extension, lower case ("jpeg" as "jpg")
    std::string bytes;
  };

  // Whether r is a picture's Content (a record Assimp is not given); objects: the file's "Objects".
  static bool IsContent(const FbxRecord& r, const FbxRecord& objects);
  // An ASCII file's bytes with its pictures' values made one empty string and the given ranges
  // (FbxRecords::TextRanges) made blanks, in one pass; line ends stay, so that every other line
  // stays where it was.
  static std::string Blank(const FbxRecords& file, const std::vector<FbxRecords::Range>& blanks = {});
  // Every embedded picture by its file name without folders (the first of each name), as a
  // material's texture name is matched with it.
  static std::map<std::string, Picture> Pictures(const FbxRecords& file);
  // A texture name without its folders, by Assimp's rule: after the last '/', else the last '\'.
  static std::string ShortName(const std::string& name);
};
