#include "zip/ArchiveSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Blocks of this size, aligned to it, the most recently used few of them kept: the entries of one
// folder lie side by side in a package, and they are extracted in name order, not stored order.
constexpr zip_uint64_t kBlock = 256 * 1024;
constexpr std::size_t kBlocks = 16;

class BlockFile {
 public:
  BlockFile(int fd, const struct stat& info) : fd(fd), size(static_cast<zip_uint64_t>(info.st_size)) {
    zip_stat_init(&stat);
    stat.size = size;
    stat.mtime = info.st_mtime;
    stat.valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    zip_error_init(&error);
  }
  ~BlockFile() {
    ::close(fd);
    zip_error_fini(&error);
  }

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        offset = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT:
        if (length < sizeof(zip_stat_t)) return fail(ZIP_ER_INVAL, 0);
        std::memcpy(data, &stat, sizeof(zip_stat_t));
        return sizeof(zip_stat_t);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error, data, length);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to = zip_source_seek_compute_offset(offset, size, data, length, &error);
        if (to < 0) return -1;
        offset = static_cast<zip_uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(offset);
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        return fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

 private:
  struct Block {
    zip_uint64_t start = 0;
    std::vector<char> bytes;  // shorter than kBlock only at the end of the file
    unsigned long used = 0;   // when last used, for replacing the oldest
  };

  zip_int64_t fail(int code, int system) {
    zip_error_set(&error, code, system);
    return -1;
  }

  // Reads at most length bytes at the current offset; a read past the end gives what is there.
  zip_int64_t read(char* data, zip_uint64_t length) {
    if (offset >= size) return 0;
    length = std::min(length, size - offset);
    zip_uint64_t done = 0;
    while (done < length) {
      const zip_uint64_t at = offset + done;
      const zip_uint64_t left = length - done;
      // A read of a whole block or more that starts on a block's edge is not worth keeping.
      if (at % kBlock == 0 && left >= kBlock) {
        const ssize_t got = readAt(data + done, left, at);
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<zip_uint64_t>(got);
        continue;
      }
      const Block* block = blockAt(at - at % kBlock);
      if (!block) return -1;
      const zip_uint64_t inside = at - block->start;
      if (inside >= block->bytes.size()) break;  // the file ended early (it shrank)
      const zip_uint64_t take = std::min<zip_uint64_t>(left, block->bytes.size() - inside);
      std::memcpy(data + done, block->bytes.data() + inside, take);
      done += take;
    }
    offset += done;
    return static_cast<zip_int64_t>(done);
  }

  const Block* blockAt(zip_uint64_t start) {
    ++clock;
    for (Block& block : blocks)
      if (block.start == start && !block.bytes.empty()) {
        block.used = clock;
        return &block;
      }
    Block* slot = nullptr;
    if (blocks.size() < kBlocks) {
      blocks.emplace_back();
      slot = &blocks.back();
    } else {
      slot = &*std::min_element(blocks.begin(), blocks.end(),
                                [](const Block& a, const Block& b) { return a.used < b.used; });
    }
    slot->bytes.resize(static_cast<std::size_t>(std::min(kBlock, size - start)));
    zip_uint64_t filled = 0;
    while (filled < slot->bytes.size()) {
      const ssize_t got = readAt(slot->bytes.data() + filled, slot->bytes.size() - filled, start + filled);
      if (got < 0) {
        slot->bytes.clear();
        return nullptr;
      }
      if (got == 0) break;
      filled += static_cast<zip_uint64_t>(got);
    }
    slot->bytes.resize(static_cast<std::size_t>(filled));
    slot->start = start;
    slot->used = clock;
    return slot;
  }

  ssize_t readAt(char* data, zip_uint64_t length, zip_uint64_t at) {
    for (;;) {
      const ssize_t got = ::pread(fd, data, static_cast<size_t>(length), static_cast<off_t>(at));
      if (got >= 0) return got;
      if (errno != EINTR) {
        fail(ZIP_ER_READ, errno);
        return -1;
      }
    }
  }

  const int fd;
  const zip_uint64_t size;
  zip_uint64_t offset = 0;
  zip_stat_t stat;
  zip_error_t error;
  std::vector<Block> blocks;
  unsigned long clock = 0;
};

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  return static_cast<BlockFile*>(state)->command(data, length, cmd);
}

}  // namespace

namespace ArchiveSource {

zip_source_t* open(const QString& path, zip_error_t* error) {
  // O_NONBLOCK: a FIFO put where the package should be is refused below, not waited on.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    zip_error_set(error, errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, errno);
    return nullptr;
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    const int code = !known ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    zip_error_set(error, ZIP_ER_OPEN, code);
    return nullptr;
  }
  auto* file = new BlockFile(fd, info);
  zip_source_t* source = zip_source_function_create(callback, file, error);
  if (!source) delete file;
  return source;
}

}  // namespace ArchiveSource
