// The common PNG pictures of models (8-bit RGB or RGBA, not interlaced, no transparency colour or
// gamma of their own) decoded in one pass: the whole compressed stream inflated at once, then each
// row unfiltered into its place, bottom row first. The image is the one the scene graph's PNG
// reader makes of the same bytes (same layout and format), in a fraction of its time. Any other
// picture, and any picture with a length, checksum or value out of place, gives no image: the
// caller then hands the bytes to the scene graph's PNG reader, which reads every kind and decides
// how a damaged one ends.
#pragma once

#include <cstddef>
#include <osg/Image>

class FbxPng {
 public:
  // The decoded picture, or null when the bytes are not a picture this decoder takes.
  static osg::ref_ptr<osg::Image> Decode(const unsigned char* data, std::size_t size);
};
