#include "fbx/FbxAssimpBytes.h"

#include <algorithm>
#include <assimp/IOStream.hpp>
#include <cstring>

namespace {

// Reads as short as this are Assimp's looks at a file's head (at most 200 bytes), which an import
// then reads again whole: a file this small is kept, which costs nothing.
constexpr std::size_t kKeptBelow = 4096;

}  // namespace

class FbxAssimpBytes::Stream : public Assimp::IOStream {
 public:
  Stream(FbxAssimpBytes& owner, std::shared_ptr<std::string> bytes) : owner_(owner), bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t size, size_t count) override {
    const std::size_t total = bytes_ ? bytes_->size() : 0;
    if (size == 0 || at_ >= total) return 0;
    const std::size_t items = std::min(count, (total - at_) / size);
    std::memcpy(buffer, bytes_->data() + at_, items * size);
    const bool whole = at_ == 0 && items * size == total;
    at_ += items * size;
    // Assimp has its own copy of every byte: ours go.
    if (whole && total >= kKeptBelow) {
      bytes_.reset();
      owner_.bytes_.reset();
    }
    return items;
  }
  size_t Write(const void*, size_t, size_t) override { return 0; }
  aiReturn Seek(size_t offset, aiOrigin origin) override {
    const std::size_t size = FileSize();
    std::size_t to = offset;
    if (origin == aiOrigin_CUR) to = at_ + offset;
    if (origin == aiOrigin_END) to = size - offset;
    if (to > size || (origin == aiOrigin_END && offset > size)) return aiReturn_FAILURE;
    at_ = to;
    return aiReturn_SUCCESS;
  }
  size_t Tell() const override { return at_; }
  size_t FileSize() const override { return owner_.size_; }
  void Flush() override {}

 private:
  FbxAssimpBytes& owner_;
  std::shared_ptr<std::string> bytes_;
  std::size_t at_ = 0;
};

FbxAssimpBytes::FbxAssimpBytes(std::string name, std::string bytes)
    : name_(std::move(name)), bytes_(std::make_shared<std::string>(std::move(bytes))), size_(bytes_->size()) {}

bool FbxAssimpBytes::Exists(const char* file) const { return file && name_ == file; }

Assimp::IOStream* FbxAssimpBytes::Open(const char* file, const char* mode) {
  if (!Exists(file) || !mode || mode[0] != 'r') return nullptr;
  return new Stream(*this, bytes_);
}

void FbxAssimpBytes::Close(Assimp::IOStream* stream) { delete stream; }
