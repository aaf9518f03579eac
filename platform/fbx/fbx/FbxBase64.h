// The base64 text of an embedded picture in an ASCII FBX file, decoded.
#pragma once

#include <string>

class FbxBase64 {
 public:
  // False (out unspecified) when the text is not well-formed base64: whole groups of four, padding
  // only at the end, no other characters.
  static bool Decode(const std::string& text, std::string& out);
};
