// The messages between a federate and the gateway. A frame on the stream is a 4-byte
// little-endian length, then the kind (1 byte), the request id (4 bytes) and the payload.
// Requests get exactly one reply (ok with results, or an exception name and reason);
// callbacks carry id 0 and may arrive at any time. Every read is bounds-checked.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RTIwire {

// Values carry whole Base64 files, so frames may be large, but never unbounded.
constexpr uint32_t kMaxFrame = 64u * 1024u * 1024u;
constexpr uint32_t kHeader = 5;  // kind + request id

enum Kind : uint8_t {
  // requests
  kCreate = 1,
  kDestroy,
  kJoin,
  kResign,
  kRegisterSync,
  kSyncAchieved,
  kEnableRegulation,
  kEnableConstrained,
  kTimeAdvance,
  kPublishClass,
  kUnpublishClass,
  kSubscribeClass,
  kUnsubscribeClass,
  kPublishInteraction,
  kUnpublishInteraction,
  kSubscribeInteraction,
  kUnsubscribeInteraction,
  kRegisterObject,
  kDeleteObject,
  kUpdate,
  kSend,
  kClassHandle,
  kClassName,
  kAttributeHandle,
  kInteractionHandle,
  kParameterHandle,
  kObjectName,
  kRequestUpdate,
  kAcquire,
  kReleaseResponse,
  kDivest,
  kAttributeName,
  kInteractionName,
  kParameterName,
  kObjectHandle,
  kObjectClass,
  kQueryTime,
  kDisableRegulation,
  kDisableConstrained,
  kModifyLookahead,
  kLocalDelete,
  kRequestClassUpdate,
  kIsOwned,
  kQueryOwnership,
  kLastRequest = kQueryOwnership,
  // replies
  kReplyOk = 64,
  kReplyError,
  // callbacks
  kCbSyncSucceeded = 100,
  kCbSyncFailed,
  kCbAnnounce,
  kCbSynchronized,
  kCbDiscover,
  kCbReflect,
  kCbReceive,
  kCbRemove,
  kCbRegulationEnabled,
  kCbConstrainedEnabled,
  kCbGrant,
  kCbProvideUpdate,
  kCbAssumption,
  kCbDivested,
  kCbAcquired,
  kCbReleaseRequest,
  kCbInformOwnership,
  kCbNotOwned,
  kLastCallback = kCbNotOwned,
};

inline bool IsRequest(uint8_t k) { return k >= kCreate && k <= kLastRequest; }
inline bool IsCallback(uint8_t k) { return k >= kCbSyncSucceeded && k <= kLastCallback; }

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Pairs = std::vector<std::pair<uint32_t, std::string>>;
using Handles = std::vector<uint32_t>;

class Writer {
 public:
  Writer(uint8_t kind, uint32_t id) {
    buf_.push_back(static_cast<char>(kind));
    U32(id);
  }
  Writer& U8(uint8_t v) {
    buf_.push_back(static_cast<char>(v));
    return *this;
  }
  Writer& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Writer& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    return U32(static_cast<uint32_t>(bits >> 32));
  }
  Writer& Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    buf_.append(s);
    return *this;
  }
  Writer& Set(const Handles& hs) {
    U32(static_cast<uint32_t>(hs.size()));
    for (uint32_t h : hs) U32(h);
    return *this;
  }
  Writer& Values(const Pairs& ps) {
    U32(static_cast<uint32_t>(ps.size()));
    for (const auto& p : ps) U32(p.first).Str(p.second);
    return *this;
  }
  // The message without its length prefix.
  const std::string& Message() const { return buf_; }

 private:
  std::string buf_;
};

class Reader {
 public:
  explicit Reader(const std::string& message) : data_(message) {
    if (data_.size() < kHeader) throw Error("message shorter than its header");
    kind_ = static_cast<uint8_t>(data_[0]);
    pos_ = 1;
    id_ = U32();
  }
  uint8_t Kind() const { return kind_; }
  uint32_t Id() const { return id_; }

  uint8_t U8() {
    Need(1);
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  double F64() {
    const uint64_t lo = U32();
    const uint64_t hi = U32();
    const uint64_t bits = lo | (hi << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  std::string Str() { return std::string(View()); }
  // A text without a copy, valid while the message lives: for the large ones.
  std::string_view View() {
    const uint32_t n = U32();
    Need(n);
    const std::string_view s(data_.data() + pos_, n);
    pos_ += n;
    return s;
  }
  Handles Set() {
    const uint32_t n = U32();
    if (n > Remaining() / 4) throw Error("handle count larger than the message");
    Handles hs(n);
    for (auto& h : hs) h = U32();
    return hs;
  }
  Pairs Values() {
    const uint32_t n = U32();
    if (n > Remaining() / 8) throw Error("value count larger than the message");
    Pairs ps;
    ps.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t h = U32();
      ps.emplace_back(h, Str());
    }
    return ps;
  }
  // Every message must be consumed exactly.
  void End() const {
    if (pos_ != data_.size()) throw Error("trailing bytes in message");
  }

 private:
  size_t Remaining() const { return data_.size() - pos_; }
  void Need(size_t n) const {
    if (n > Remaining()) throw Error("message truncated");
  }
  const std::string& data_;
  size_t pos_ = 0;
  uint8_t kind_ = 0;
  uint32_t id_ = 0;
};

// The stream form: the 4-byte length in front of the message.
inline std::string Framed(const std::string& message) {
  std::string out;
  const uint32_t n = static_cast<uint32_t>(message.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(message);
  return out;
}

// Collects stream bytes and cuts whole messages out of them.
class FrameBuffer {
 public:
  void Append(const char* data, size_t n) {
    if (want_ > 0) {  // the rest of a large message goes straight to its own buffer
      const size_t take = n < want_ ? n : want_;
      large_.append(data, take);
      want_ -= take;
      data += take;
      n -= take;
    }
    buf_.append(data, n);
  }
  // Moves every complete message to out; throws Error on a length outside the bounds.
  void Extract(std::deque<std::string>& out) {
    if (!large_.empty()) {
      if (want_ > 0) return;
      out.push_back(std::move(large_));
      large_.clear();
    }
    size_t pos = 0;
    while (buf_.size() - pos >= 4) {
      const uint32_t n = Length(pos);
      if (buf_.size() - pos - 4 < n) {
        if (n > kOwnBuffer) {
          // A large message arrives in many pieces: one buffer of its size, filled as they
          // come and handed over whole, so its bytes are never copied or moved again. The
          // length is within the frame bound.
          large_.reserve(n);
          large_.assign(buf_, pos + 4, std::string::npos);
          want_ = n - large_.size();
          buf_.clear();
          return;
        }
        break;
      }
      out.push_back(buf_.substr(pos + 4, n));
      pos += 4 + n;
    }
    buf_.erase(0, pos);
  }
  size_t Pending() const { return buf_.size() + large_.size(); }

 private:
  static constexpr uint32_t kOwnBuffer = 64u * 1024u;
  // The length in the frame header at pos; throws Error outside the bounds.
  uint32_t Length(size_t pos) const {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(buf_[pos + i])) << (8 * i);
    if (n < kHeader || n > kMaxFrame) throw Error("message length out of bounds");
    return n;
  }
  std::string buf_;
  std::string large_;  // the large message being received
  size_t want_ = 0;    // the bytes it still lacks
};

}  // namespace RTIwire
