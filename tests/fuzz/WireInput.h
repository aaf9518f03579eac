// How a fuzz input becomes stream traffic: a sequence of chunks, each a 1-byte channel, a
// 2-byte little-endian length and that many bytes (a short last chunk takes what is left).
// The chunks of one channel are its byte stream, cut anywhere, as TCP delivers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

struct Chunk {
  uint8_t channel;
  std::string bytes;
};

class ChunkReader {
 public:
  ChunkReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(Chunk& chunk) {
    if (size_ - pos_ < 3) return false;
    chunk.channel = data_[pos_];
    size_t n = data_[pos_ + 1] | (size_t{data_[pos_ + 2]} << 8);
    pos_ += 3;
    if (n > size_ - pos_) n = size_ - pos_;
    chunk.bytes.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzz
