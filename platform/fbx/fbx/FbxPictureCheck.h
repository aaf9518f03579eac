// Whether a picture a model brings (embedded or a file beside it) holds the bytes its header
// claims, before a decoder sees it. The scene graph's own TGA, BMP and DDS readers trust their
// header: a TGA cut short after its header reads past its buffer and ends the player. The formats whose
// libraries check their input themselves (PNG, JPEG, GIF, TIFF) pass as they are; a kind no
// check here knows is refused.
#pragma once

#include <cstddef>
#include <string>

class FbxPictureCheck {
 public:
  // kind: the lower-case file extension the decoder is chosen by ("tga", "png", ...).
  static bool Complete(const std::string& kind, const unsigned char* data, std::size_t size);

 private:
  static bool Tga(const unsigned char* data, std::size_t size);
  static bool Bmp(const unsigned char* data, std::size_t size);
  static bool Dds(const unsigned char* data, std::size_t size);
};
