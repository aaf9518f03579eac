// The messages between a federate and the gateway. A frame on the stream is a 4-byte
// little-endian length, then the kind (1 byte), the request id (4 bytes) and the payload.
// Requests get exactly one reply (ok with results, or an exception name and reason), except a
// request with id 0, which waits for none and gets only a refusal (with id 0); callbacks carry
// id 0 and may arrive at any time. Every read is bounds-checked.
#pragma once

#include <algorithm>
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
// What a reflection or a received interaction adds to the update or interaction sent: the
// serial and the sender. A sent one must leave room for them under the frame bound.
constexpr size_t kReceiverExtra = 8;

// The reason an update or interaction too large for its receivers is refused with.
inline std::string TooLarge(const char* what, size_t sentBytes) {
  return std::string(what) + " is too large: " + std::to_string(sentBytes + kReceiverExtra) + " bytes, at most " +
         std::to_string(kMaxFrame) + " fit one message through rtig";
}
inline bool FitsReceivers(size_t sentBytes) { return sentBytes + kReceiverExtra <= kMaxFrame; }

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
  kTimeAdvanceAvailable,
  kNextEvent,
  kNextEventAvailable,
  kFlushQueue,
  kLastRequest = kFlushQueue,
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
// Values read without a copy, valid while their message lives.
using Views = std::vector<std::pair<uint32_t, std::string_view>>;
using Handles = std::vector<uint32_t>;

class Writer {
 public:
  Writer(uint8_t kind, uint32_t id) {
    buf_.push_back(static_cast<char>(kind));
    U32(id);
  }
  // Writes into reuse's memory (what it held is dropped): a caller that makes many messages
  // one after another gives back what Take returned and allocates none.
  Writer(std::string&& reuse, uint8_t kind, uint32_t id) : buf_(std::move(reuse)) {
    buf_.clear();
    buf_.push_back(static_cast<char>(kind));
    U32(id);
  }
  Writer& U8(uint8_t v) {
    buf_.push_back(static_cast<char>(v));
    return *this;
  }
  // The four bytes appended at once: a byte at a time, each growth check showed in the
  // gateway's time for every message it makes.
  Writer& U32(uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    buf_.append(b, 4);
    return *this;
  }
  Writer& F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    return U32(static_cast<uint32_t>(bits >> 32));
  }
  Writer& Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    buf_.append(s.data(), s.size());
    return *this;
  }
  // Room for a message of about that many bytes, so that a large value is copied in once and
  // the buffer never moves while it grows.
  Writer& Reserve(size_t bytes) {
    buf_.reserve(bytes);
    return *this;
  }
  Writer& Set(const Handles& hs) {
    U32(static_cast<uint32_t>(hs.size()));
    for (uint32_t h : hs) U32(h);
    return *this;
  }
  Writer& Values(const Pairs& ps) { return AllValues(ps); }
  Writer& ValueViews(const Views& ps) { return AllValues(ps); }
  // The bytes Values takes for these pairs.
  template <class P>
  static size_t ValuesSize(const P& ps) {
    size_t n = 4;
    for (const auto& p : ps) n += 8 + p.second.size();
    return n;
  }
  // The message without its length prefix.
  const std::string& Message() const { return buf_; }
  // The message itself, for a caller that keeps it; the writer is empty afterwards.
  std::string Take() { return std::move(buf_); }

 private:
  template <class P>
  Writer& AllValues(const P& ps) {
    U32(static_cast<uint32_t>(ps.size()));
    for (const auto& p : ps) U32(p.first).Str(p.second);
    return *this;
  }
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
    Pairs ps;
    for (const auto& v : Views()) ps.emplace_back(v.first, std::string(v.second));
    return ps;
  }
  RTIwire::Views Views() {
    const uint32_t n = U32();
    if (n > Remaining() / 8) throw Error("value count larger than the message");
    RTIwire::Views vs;
    vs.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t h = U32();
      vs.emplace_back(h, View());
    }
    return vs;
  }
  // Where the reader is in the message's bytes.
  const char* Here() const { return data_.data() + pos_; }
  // Every message must be consumed exactly.
  void End() const {
    if (pos_ != data_.size()) throw Error("trailing bytes in message");
  }

 private:
  size_t Remaining() const { return data_.size() - pos_; }
  void Need(size_t n) const {
    if (n > Remaining()) throw Error("message truncated");
  }
  std::string_view data_;  // the message's bytes: independent of which string holds them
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

// Collects stream bytes and cuts whole messages out of them. A large message gets a buffer of
// its own, which the caller may read the stream straight into (Room, Took). The buffer grows as
// the bytes arrive, never to the announced size up front: a header alone costs nothing, so
// connections that announce large frames and send no more cannot exhaust the memory.
class FrameBuffer {
 public:
  void Append(const char* data, size_t n) {
    size_t room = 0;
    for (char* into; n > 0 && (into = Room(room)) != nullptr;) {  // the rest of a large message
      const size_t take = std::min(n, room);
      std::memcpy(into, data, take);
      Took(take);
      data += take;
      n -= take;
    }
    buf_.append(data, n);
  }
  // Where the next bytes of the large message being received go, and how many fit there (n);
  // nullptr when none is being received. Its room opens a step at a time (a whole large buffer
  // made ready at once would hold the caller up). Its memory grows fourfold when full, so it
  // never holds more than four times what has arrived and a step, or at once to the size of the
  // largest message this stream has already delivered whole: a stream that carries large
  // messages moves no bytes of its later ones, and one that only announces them costs nothing.
  char* Room(size_t& n) {
    if (!InLarge()) return nullptr;
    if (got_ == large_.size()) {
      const size_t open = std::min(want_, got_ + kStep);
      if (large_.capacity() < open) large_.reserve(std::min(want_, std::max({got_ * kGrowth, open, delivered_})));
      large_.resize(open);
    }
    n = large_.size() - got_;
    return &large_[got_];
  }
  // n bytes were put into Room.
  void Took(size_t n) { got_ += n; }
  // Moves every complete message to out; throws Error on a length outside the bounds.
  void Extract(std::deque<std::string>& out) {
    if (want_ > 0) {
      if (InLarge()) return;
      out.push_back(std::move(large_));
      large_.clear();
      delivered_ = std::max(delivered_, want_);
      got_ = want_ = 0;
    }
    size_t pos = 0;
    while (buf_.size() - pos >= 4) {
      const uint32_t n = Length(pos);
      if (buf_.size() - pos - 4 < n) {
        if (n > kOwnBuffer) {
          want_ = n;  // within the frame bound
          large_.assign(buf_, pos + 4, std::string::npos);
          got_ = large_.size();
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
  size_t Pending() const { return buf_.size() + got_; }

 private:
  static constexpr uint32_t kOwnBuffer = 64u * 1024u;
  static constexpr size_t kStep = 1u << 20;
  static constexpr size_t kGrowth = 4;
  bool InLarge() const { return got_ < want_; }
  // The length in the frame header at pos; throws Error outside the bounds.
  uint32_t Length(size_t pos) const {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(buf_[pos + i])) << (8 * i);
    if (n < kHeader || n > kMaxFrame) throw Error("message length out of bounds");
    return n;
  }
  std::string buf_;
  std::string large_;     // the large message being received: what has arrived, and room for more
  size_t got_ = 0;        // the bytes of it received so far
  size_t want_ = 0;       // its whole size (0: none)
  size_t delivered_ = 0;  // the size of the largest large message delivered whole
};

// The 4-byte length prefix of a message on the stream.
inline void LengthPrefix(size_t n, char out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

}  // namespace RTIwire
