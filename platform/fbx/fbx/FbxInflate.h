// Whole zlib streams inflated at once (libdeflate, several times zlib's speed): the packed arrays
// of binary FBX files and the pictures inside them.
#pragma once

#include <cstddef>

namespace fbx {

// Whether the zlib stream at in (size bytes) inflates to exactly outSize bytes, written at out;
// its checksum checked. Bytes after the stream's end are allowed, as zlib allows them; used, when
// given, gets how many bytes the stream took.
bool Inflate(const void* in, std::size_t size, void* out, std::size_t outSize, std::size_t* used = nullptr);

}  // namespace fbx
