#include "fbx/FbxBinaryCheck.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fbx/FbxInflate.h"
#include "fbx/FbxNesting.h"
#include "fbx/FbxPropertyTypes.h"

namespace {

// Assimp takes a file for binary by these first 18 bytes alone, whatever follows them.
constexpr char kBinaryMagic[] = "Kaydara FBX Binary";
constexpr std::size_t kBinaryHeader = 27;  // magic, 0x00 0x1a 0x00, version
constexpr uint32_t kWideOffsetsFrom = 7500;
constexpr uint32_t kRawArray = 0, kDeflatedArray = 1;

// Arrays up to this size are unpacked whole, at once; a larger one (which only a file of megabytes
// of packed bytes can hold) a piece at a time, so that no claim makes the check take its size.
constexpr uint64_t kWholeUnpackBytes = 64u << 20;
// deflate makes at most about 1032 bytes of one input byte.
constexpr uint64_t kMostUnpackedPerByte = 1032;

// The bytes a deflated array unpacks to, counted up to limit + 1; -1 when the stream is broken.
int64_t InflatedSize(const char* data, uint64_t size, uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return -1;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  z.avail_in = static_cast<uInt>(size);
  unsigned char out[16384];
  uint64_t total = 0;
  int r = Z_OK;
  while (r == Z_OK && total <= limit) {
    z.next_out = out;
    z.avail_out = sizeof(out);
    r = inflate(&z, Z_NO_FLUSH);
    total += sizeof(out) - z.avail_out;
    if (r == Z_BUF_ERROR && z.avail_out != 0) break;  // the input ran out before the stream's end
  }
  inflateEnd(&z);
  return r == Z_STREAM_END || total > limit ? static_cast<int64_t>(total) : -1;
}

// Reads one record's frame and properties; each method answers why the bytes cannot be a record
// (empty when they can).
class RecordReader {
 public:
  RecordReader(const char* data, bool wide) : data_(data), word_(wide ? 8 : 4), header_(3 * word_ + 1) {}

  std::size_t Header() const { return header_; }

  // The record at pos, inside [pos, limit): its end, the end of its properties and its name.
  std::string Frame(uint64_t pos, uint64_t limit, uint64_t& end, uint64_t& propsEnd, std::string_view& name) const {
    if (limit - pos < header_) return "a record's header runs past its end";
    const char* p = data_ + pos;
    end = FbxLittle(p, word_);
    if (end == 0) return std::string();
    const uint64_t count = FbxLittle(p + word_, word_);
    const uint64_t length = FbxLittle(p + 2 * word_, word_);
    const uint64_t nameEnd = pos + header_ + static_cast<unsigned char>(p[3 * word_]);
    if (end <= pos || end > limit) return "a record ends outside the record that holds it";
    if (nameEnd > end || length > end - nameEnd) return "a record's properties run past its end";
    name = std::string_view(p + header_, nameEnd - pos - header_);
    propsEnd = nameEnd + length;
    return Properties(nameEnd, propsEnd, count);
  }

  // Of the properties, an object's id, name and type, as the "Objects" records start.
  bool ObjectHeader(uint64_t pos, uint64_t end, uint64_t& id, std::string_view& name, std::string_view& type) const {
    if (end - pos < 9 + 5 || data_[pos] != 'L' || data_[pos + 9] != 'S') return false;
    id = FbxLittle(data_ + pos + 1, 8);
    const uint64_t nameLength = FbxLittle(data_ + pos + 10, 4);
    if (nameLength > end - pos - 14) return false;
    name = std::string_view(data_ + pos + 14, nameLength);
    const uint64_t t = pos + 14 + nameLength;
    if (end - t < 5 || data_[t] != 'S') return false;
    const uint64_t typeLength = FbxLittle(data_ + t + 1, 4);
    if (typeLength > end - t - 5) return false;
    type = std::string_view(data_ + t + 5, typeLength);
    return true;
  }

  // The element count of the array the properties start with.
  bool ArrayCount(uint64_t pos, uint64_t end, uint64_t& count) const {
    if (end - pos < 13 || (data_[pos] != 'd' && data_[pos] != 'f')) return false;
    count = FbxLittle(data_ + pos + 1, 4);
    return true;
  }

  // The smallest and largest value of the 32-bit integer array the properties start with (its
  // frame already checked).
  bool IntRange(uint64_t pos, uint64_t end, int64_t& lowest, int64_t& highest) const {
    if (end - pos < 13 || data_[pos] != 'i') return false;
    const uint64_t count = FbxLittle(data_ + pos + 1, 4);
    const uint64_t stored = FbxLittle(data_ + pos + 9, 4);
    if (count == 0) return false;
    std::vector<char> values;
    const char* raw = data_ + pos + 13;
    if (FbxLittle(data_ + pos + 5, 4) == kDeflatedArray) {
      values.resize(count * 4);
      if (!fbx::Inflate(raw, stored, values.data(), values.size())) return false;
      raw = values.data();
    }
    lowest = highest = static_cast<int32_t>(FbxLittle(raw, 4));
    for (uint64_t i = 1; i < count; ++i) {
      const int64_t v = static_cast<int32_t>(FbxLittle(raw + 4 * i, 4));
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
    return true;
  }

  // A link of objects as Assimp takes one: a "C" of any type but "PP" (property to property) and
  // "OP" (object to property), then the child's and the parent's ids.
  bool ObjectLink(uint64_t pos, uint64_t end, uint64_t& child, uint64_t& parent) const {
    constexpr uint64_t kIdsBytes = 2 * 9;  // "L" and 8 bytes, twice
    const char* p = data_ + pos;
    if (end - pos < 5 || p[0] != 'S') return false;
    const uint64_t length = FbxLittle(p + 1, 4);
    if (length > end - pos - 5 || end - pos - 5 - length < kIdsBytes) return false;
    const std::string_view type(p + 5, length);
    if (type == "PP" || type == "OP") return false;
    const char* ids = p + 5 + length;
    if (ids[0] != 'L' || ids[9] != 'L') return false;
    child = FbxLittle(ids + 1, 8);
    parent = FbxLittle(ids + 10, 8);
    return true;
  }

 private:
  std::string Properties(uint64_t pos, uint64_t end, uint64_t count) const {
    for (uint64_t i = 0; i < count; ++i) {
      if (pos >= end) return "a record holds fewer properties than it counts";
      const std::string why = Property(pos, end);
      if (!why.empty()) return why;
    }
    return pos == end ? std::string() : "a record's properties do not fill their length";
  }

  // One property at pos, moved past it.
  std::string Property(uint64_t& pos, uint64_t end) const {
    const char type = data_[pos++];
    uint64_t bytes = FbxScalarSize(type);
    if (type == 'S' || type == 'R') {
      if (end - pos < 4) return "a string property runs past its record";
      bytes = 4 + FbxLittle(data_ + pos, 4);
    } else if (const uint64_t stride = FbxArrayStride(type)) {
      return Array(pos, end, stride);
    } else if (bytes == 0) {
      return "a property of unknown type";
    }
    if (bytes > end - pos) return "a property runs past its record";
    pos += bytes;
    return std::string();
  }

  // An array: element count, encoding, stored length, then the raw or deflated elements.
  std::string Array(uint64_t& pos, uint64_t end, uint64_t stride) const {
    if (end - pos < 12) return "an array property runs past its record";
    const uint64_t count = FbxLittle(data_ + pos, 4);
    const uint64_t encoding = FbxLittle(data_ + pos + 4, 4);
    const uint64_t stored = FbxLittle(data_ + pos + 8, 4);
    pos += 12;
    if (stored > end - pos) return "an array property runs past its record";
    const uint64_t full = count * stride;
    if (encoding == kRawArray && stored != full) return "an array's length is not its elements' length";
    if (encoding == kDeflatedArray && unpackArrays_ && !UnpacksTo(data_ + pos, stored, full))
      return "a packed array does not unpack to its elements' length";
    if (encoding != kRawArray && encoding != kDeflatedArray) return "an array of unknown encoding";
    pos += stored;
    return std::string();
  }

  // Whether the deflated bytes unpack to exactly full bytes.
  bool UnpacksTo(const char* packed, uint64_t stored, uint64_t full) const {
    if (full > stored * kMostUnpackedPerByte + 64) return false;
    if (full > kWholeUnpackBytes) return InflatedSize(packed, stored, full) == static_cast<int64_t>(full);
    if (unpacked_.size() < full) unpacked_.resize(full);
    return fbx::Inflate(packed, stored, unpacked_.data(), full);
  }

  const char* data_;
  std::size_t word_, header_;
  mutable std::vector<char> unpacked_;  // the largest array's room, kept for the next ones

 public:
  // Whether packed arrays are unpacked to check their length: not inside the takes, which Assimp
  // is not given (the reader's own decoding bounds what it unpacks).
  bool unpackArrays_ = true;
};

bool IsTakeObject(std::string_view kind) { return kind == "AnimationCurve" || kind == "AnimationCurveNode"; }

bool IsZero(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

bool FbxBinaryCheck::IsBinary(const char* data, std::size_t size) {
  return size >= sizeof(kBinaryMagic) - 1 && std::memcmp(data, kBinaryMagic, sizeof(kBinaryMagic) - 1) == 0;
}

// The records are walked without recursion: a list of open records, each with the offset where
// its nested list's closing null record starts.
std::string FbxBinaryCheck::Check(const char* data, std::size_t size, FbxFacts& facts) {
  if (size < kBinaryHeader) return "a binary file shorter than its header";
  RecordReader reader(data, FbxLittle(data + 23, 4) >= kWideOffsetsFrom);
  struct Open {
    uint64_t listEnd, end;
    std::string_view name;  // names and types point into the file's bytes
    uint64_t id;            // of an object (a record in "Objects")
    std::string_view type;
  };
  std::vector<Open> open;
  uint64_t pos = kBinaryHeader;
  while (open.empty() ? pos < size : true) {
    if (!open.empty() && pos == open.back().listEnd) {
      if (!IsZero(data + pos, reader.Header())) return "a nested record list is not closed by a null record";
      pos = open.back().end;
      open.pop_back();
      continue;
    }
    const uint64_t limit = open.empty() ? size : open.back().listEnd;
    uint64_t end = 0, propsEnd = 0;
    std::string_view name;
    reader.unpackArrays_ = !(open.size() >= 2 && open[0].name == "Objects" && IsTakeObject(open[1].name));
    const std::string why = reader.Frame(pos, limit, end, propsEnd, name);
    if (!why.empty()) return why;
    if (end == 0) {
      if (open.empty()) break;  // the top list's null record: the footer follows
      return "a null record inside a nested record list";
    }
    const uint64_t props = pos + reader.Header() + name.size();
    const std::string_view parentName = open.size() == 1 ? open.back().name : std::string_view();
    uint64_t id = 0, parent = 0;
    std::string_view objectName, type;
    if (parentName == "Connections" && name == "C" && reader.ObjectLink(props, propsEnd, id, parent))
      facts.links.Add(id, parent);
    if (parentName == "Objects" && reader.ObjectHeader(props, propsEnd, id, objectName, type)) {
      if (name == "Model") {
        facts.links.Model(id);
        facts.skins.Model(id, objectName);
      }
      if (name == "Model" && type == "LimbNode") facts.bones.Add(objectName);
      if (name == "Deformer" && type == "Skin") facts.skins.Skin(id);
      if (name == "Deformer" && type == "Cluster") facts.skins.ClusterObject(id);
    }
    if (open.size() == 2 && open[0].name == "Objects") {
      const Open& object = open[1];
      int64_t lowest = 0, highest = 0;
      uint64_t count = 0;
      if (object.name == "Deformer" && object.type == "Cluster" && name == "Indexes" &&
          reader.IntRange(props, propsEnd, lowest, highest))
        facts.skins.Cluster(object.id, lowest, highest);
      if (object.name == "Geometry" && name == "Vertices" && reader.ArrayCount(props, propsEnd, count))
        facts.skins.Geometry(object.id, count / 3);
    }
    if (propsEnd == end) {
      pos = end;
      continue;
    }
    if (end - propsEnd < reader.Header()) return "a nested record list has no room for its null record";
    open.push_back({end - reader.Header(), end, name, id, type});
    if (open.size() > fbx::kMaxNesting) return fbx::TooDeep();
    pos = propsEnd;
  }
  return std::string();
}
