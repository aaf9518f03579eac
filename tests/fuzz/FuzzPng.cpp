// The FBX reader's own PNG decoder (FbxPng) on any bytes: it must not crash, read out of bounds or
// hang, and any picture it decodes must be the scene graph's PNG reader's image of the same bytes.
// Each input is tried as it is and with its chunks' checksums made right.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <osg/Notify>
#include <osgDB/Registry>
#include <sstream>
#include <string>

#include "fbx/FbxPng.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  osg::setNotifyLevel(osg::FATAL);
  return 0;
}

namespace {

// The chunks' checksums made right, where the chunk lengths let them be found: mutations then
// reach the decoder past them (a mutated byte almost never keeps its chunk's checksum).
std::string WithChecksums(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (size_t at = 8; at + 12 <= size;) {
    const uint32_t length =
        static_cast<uint32_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
    if (length > size - at - 12) break;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), static_cast<uInt>(length + 4)));
    for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return bytes;
}

void Check(const std::string& bytes) {
  osg::ref_ptr<osg::Image> ours = FbxPng::Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (!ours) return;
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension("png");
  if (!reader) return;
  std::istringstream in(bytes);
  osgDB::ReaderWriter::ReadResult r = reader->readImage(in);
  const osg::Image* theirs = r.getImage();
  const bool same = theirs && theirs->s() == ours->s() && theirs->t() == ours->t() &&
                    theirs->getPixelFormat() == ours->getPixelFormat() &&
                    theirs->getInternalTextureFormat() == ours->getInternalTextureFormat() &&
                    theirs->getDataType() == ours->getDataType() &&
                    theirs->getTotalSizeInBytes() == ours->getTotalSizeInBytes() &&
                    std::memcmp(theirs->data(), ours->data(), ours->getTotalSizeInBytes()) == 0;
  if (!same) std::abort();  // a picture decoded otherwise than the reader does
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::string(reinterpret_cast<const char*>(data), size));
  Check(WithChecksums(data, size));
  return 0;
}
