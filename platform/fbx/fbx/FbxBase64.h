// The base64 text of an embedded picture in an ASCII FBX file, decoded.
#pragma once

#include <string>
#include <string_view>

namespace fbx {

// A table: a picture's megabytes of text are decoded at every load.
struct Base64Sextets {
  signed char of[256] = {};
  constexpr Base64Sextets() {
    for (int c = 0; c < 256; ++c) of[c] = -1;
    for (int c = 0; c < 26; ++c) {
      of['A' + c] = static_cast<signed char>(c);
      of['a' + c] = static_cast<signed char>(c + 26);
    }
    for (int c = 0; c < 10; ++c) of['0' + c] = static_cast<signed char>(c + 52);
    of[static_cast<unsigned char>('+')] = 62;
    of[static_cast<unsigned char>('/')] = 63;
  }
};
inline constexpr Base64Sextets kBase64Sextets{};

}  // namespace fbx

class FbxBase64 {
 public:
  // The value of one base64 digit, -1 for any other character.
  static int Sextet(char c) { return fbx::kBase64Sextets.of[static_cast<unsigned char>(c)]; }
  // False (out unspecified) when the text is not well-formed base64: whole groups of four, padding
  // only at the end, no other characters.
  static bool Decode(std::string_view text, std::string& out);
  // The same, the bytes written at out (room for text.size() / 4 * 3 of them), their count in
  // written: pieces decode one after the other into one buffer.
  static bool DecodeInto(std::string_view text, char* out, std::size_t& written);
};
