#include "fbx/FbxInflate.h"

#include <libdeflate.h>

#include <memory>

namespace {

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

bool fbx::Inflate(const void* in, std::size_t size, void* out, std::size_t outSize, std::size_t* used) {
  // One decompressor for each thread, kept: a file has thousands of arrays.
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return false;
  // Without a count of the bytes made, libdeflate refuses a stream that makes fewer than outSize;
  // it stops at the stream's end, whatever follows.
  return libdeflate_zlib_decompress_ex(decompressor.get(), in, size, out, outSize, used, nullptr) == LIBDEFLATE_SUCCESS;
}
