// A binary FBX file's records: after the 27-byte header, each record is its end offset, its
// property count, its properties' length (4 bytes each before 7500, 8 from 7500), its name's
// length (1 byte) and name, its properties, then its nested records closed by a null record.
#include <algorithm>
#include <cstring>

#include "fbx/FbxNesting.h"
#include "fbx/FbxPropertyTypes.h"
#include "fbx/FbxRecords.h"

namespace {

constexpr std::size_t kHeader = 27;  // magic, 0x00 0x1a 0x00, version
constexpr std::size_t kVersionAt = 23;
constexpr uint32_t kWideOffsetsFrom = 7500;
constexpr uint8_t kRaw = 0, kPacked = 1;
// zlib's deflate makes at most about 1032 bytes of one input byte: an array that claims more than
// that of its stored bytes cannot be what they unpack to.
constexpr uint64_t kMostUnpackedPerByte = 1032;

// One property at pos (inside [pos, end)) into p, pos moved past it; empty or why it cannot be.
std::string ReadProperty(const char* data, uint64_t& pos, uint64_t end, FbxProperty& p) {
  p.type = data[pos++];
  const char* at = data + pos;
  if (p.type == 'S' || p.type == 'R') {
    if (end - pos < 4) return "a string property runs past its record";
    p.size = FbxLittle(at, 4);
    if (p.size > end - pos - 4) return "a string property runs past its record";
    p.data = at + 4;
    pos += 4 + p.size;
    return std::string();
  }
  const uint64_t bytes = FbxScalarSize(p.type), stride = FbxArrayStride(p.type);
  if (bytes == 0 && stride == 0) return "a property of unknown type";
  if (stride == 0) {
    if (bytes > end - pos) return "a property runs past its record";
    switch (p.type) {
      case 'C':
      case 'B':
        p.integer = static_cast<unsigned char>(*at);
        break;
      case 'Y':
        p.integer = static_cast<int16_t>(FbxLittle(at, 2));
        break;
      case 'I':
        p.integer = static_cast<int32_t>(FbxLittle(at, 4));
        break;
      case 'L':
        p.integer = static_cast<int64_t>(FbxLittle(at, 8));
        break;
      case 'F': {
        float f;
        std::memcpy(&f, at, 4);
        p.real = f;
        break;
      }
      default:
        std::memcpy(&p.real, at, 8);
    }
    if (p.type == 'F' || p.type == 'D')
      p.integer = p.real > -9.2e18 && p.real < 9.2e18 ? static_cast<int64_t>(p.real) : 0;
    else
      p.real = static_cast<double>(p.integer);
    pos += bytes;
    return std::string();
  }
  if (end - pos < 12) return "an array property runs past its record";
  p.count = FbxLittle(at, 4);
  const uint64_t encoding = FbxLittle(at + 4, 4);
  p.size = FbxLittle(at + 8, 4);
  p.data = at + 12;
  pos += 12;
  if (p.size > end - pos) return "an array property runs past its record";
  if (encoding == kRaw && p.size != p.count * stride) return "an array's length is not its elements' length";
  if (encoding == kPacked && p.count * stride > p.size * kMostUnpackedPerByte + 64)
    return "a packed array claims more elements than its bytes can hold";
  if (encoding != kRaw && encoding != kPacked) return "an array of unknown encoding";
  p.encoding = static_cast<uint8_t>(encoding);
  pos += p.size;
  return std::string();
}

// Whether the properties at [pos, pos + length) are count scalars of the first one's type: then
// they become one 's' run.
bool IsScalarRun(const char* data, uint64_t pos, uint64_t length, uint64_t count, FbxProperty& run) {
  const char type = length > 0 ? data[pos] : 0;
  const uint64_t stride = 1 + FbxScalarSize(type);
  if (stride == 1 || length != count * stride) return false;
  for (uint64_t i = 0; i < count; ++i)
    if (data[pos + i * stride] != type) return false;
  run.type = 's';
  run.element = type;
  run.count = count;
  run.data = data + pos;
  run.size = length;
  return true;
}

bool IsZero(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

// Without recursion: a list of open records, each with where its closing null record starts.
std::string FbxRecords::ReadBinary() {
  const char* data = data_.data();
  const uint64_t size = data_.size();
  if (size < kHeader) return "a binary file shorter than its header";
  version_ = static_cast<unsigned>(FbxLittle(data + kVersionAt, 4));
  const std::size_t word = version_ >= kWideOffsetsFrom ? 8 : 4;
  const std::size_t header = 3 * word + 1;
  struct Open {
    uint32_t node;
    uint64_t listEnd, end;
  };
  std::vector<Open> open;
  uint64_t pos = kHeader;
  while (true) {
    if (!open.empty() && pos == open.back().listEnd) {
      if (!IsZero(data + pos, header)) return "a nested record list is not closed by a null record";
      pos = open.back().end;
      open.pop_back();
      continue;
    }
    const uint64_t limit = open.empty() ? size : open.back().listEnd;
    if (open.empty() && limit - pos < header) {  // a file that ends without the top list's null record
      footer_ = pos;
      break;
    }
    if (limit - pos < header) return "a record's header runs past its end";
    const char* p = data + pos;
    const uint64_t end = FbxLittle(p, word);
    const uint64_t count = FbxLittle(p + word, word);
    const uint64_t length = FbxLittle(p + 2 * word, word);
    const uint64_t nameEnd = pos + header + static_cast<unsigned char>(p[3 * word]);
    if (end == 0) {
      if (open.empty()) {  // the top list's null record: the footer follows
        footer_ = pos;
        break;
      }
      return "a null record inside a nested record list";
    }
    if (end <= pos || end > limit) return "a record ends outside the record that holds it";
    if (nameEnd > end || length > end - nameEnd) return "a record's properties run past its end";
    if (count > length) return "a record counts more properties than its bytes can hold";
    const uint32_t node =
        Add(open.empty() ? 0 : open.back().node, std::string_view(p + header, nameEnd - pos - header));
    const uint64_t propsEnd = nameEnd + length;
    uint64_t at = nameEnd;
    FbxProperty run;
    const bool isRun = count > kListFrom && IsScalarRun(data, nameEnd, length, count, run);
    if (isRun) {
      properties_.push_back(run);
      at = propsEnd;
    }
    for (uint64_t i = 0; !isRun && i < count; ++i) {
      if (at >= propsEnd) return "a record holds fewer properties than it counts";
      FbxProperty prop;
      const std::string why = ReadProperty(data, at, propsEnd, prop);
      if (!why.empty()) return why;
      properties_.push_back(prop);
    }
    if (at != propsEnd) return "a record's properties do not fill their length";
    nodes_[node].propertyCount = static_cast<uint32_t>(properties_.size() - nodes_[node].firstProperty);
    nodes_[node].propertiesEnd = propsEnd;
    nodes_[node].end = end;
    if (propsEnd == end) {
      pos = end;
      continue;
    }
    if (end - propsEnd < header) return "a nested record list has no room for its null record";
    open.push_back({node, end - header, end});
    if (open.size() > fbx::kMaxNesting) return fbx::TooDeep();
    pos = propsEnd;
  }
  return std::string();
}
