// The file's records written again without some of them, for a reader that should not see those.
#include <algorithm>
#include <cstring>

#include "fbx/FbxInflate.h"
#include "fbx/FbxPropertyTypes.h"
#include "fbx/FbxRecords.h"

namespace {

constexpr std::size_t kHeader = 27;
constexpr uint32_t kWideOffsetsFrom = 7500;
constexpr uint8_t kPackedArray = 1;
constexpr std::size_t kArrayHeader = 13;  // type code, count, encoding, stored length

void PutLittle(std::string& out, std::size_t at, uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::vector<FbxRecords::Range> FbxRecords::TextRanges(const std::function<bool(const FbxRecord&)>& drop) const {
  std::vector<Range> ranges;
  if (binary_) return ranges;
  std::vector<uint32_t> stack{0};
  while (!stack.empty()) {
    const uint32_t n = stack.back();
    stack.pop_back();
    for (uint32_t c = nodes_[n].firstChild; c != kNone; c = nodes_[c].nextSibling) {
      const Node& node = nodes_[c];
      const bool inFile =
          node.end > 0 && node.name.data() >= data_.data() && node.name.data() < data_.data() + data_.size();
      if (inFile && drop(FbxRecord(this, c)))
        ranges.emplace_back(node.name.data() - data_.data(), std::min<std::size_t>(node.end, data_.size()));
      else
        stack.push_back(c);
    }
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::string FbxRecords::Without(const std::function<bool(const FbxRecord&)>& drop, bool unpackArrays) const {
  if (!binary_) {
    std::string out = data_;
    // Line ends stay, so that the lines Assimp reports are the file's.
    for (const auto& [from, to] : TextRanges(drop))
      for (std::size_t i = from; i < to; ++i)
        if (out[i] != '\n') out[i] = ' ';
    return out;
  }
  std::string out;
  // The file's size, and its packed arrays' once unpacked (those of the takes too, which may go):
  // the output grows in place. Only a room a few times the file's is taken ahead, whatever arrays
  // claim (a damaged take's arrays are not checked).
  uint64_t room = data_.size();
  for (const FbxProperty& p : properties_)
    if (unpackArrays && p.encoding == kPackedArray) room += p.count * FbxArrayStride(p.type);
  out.reserve(static_cast<std::size_t>(std::min<uint64_t>(room, 4 * static_cast<uint64_t>(data_.size()))));
  out.append(data_, 0, kHeader);
  for (uint32_t c = nodes_[0].firstChild; c != kNone; c = nodes_[c].nextSibling)
    WriteBinary(c, drop, unpackArrays, out);
  const std::size_t word = version_ >= kWideOffsetsFrom ? 8 : 4;
  if (footer_ > 0 && footer_ <= data_.size())
    out.append(data_, footer_, std::string::npos);
  else
    out.append(3 * word + 1, '\0');
  return out;
}

// One record and what it holds: end offset, property count, properties' length, name, the
// properties as the file has them (packed arrays unpacked if asked), the children, the null record
// closing them.
void FbxRecords::WriteBinary(uint32_t index, const std::function<bool(const FbxRecord&)>& drop, bool unpackArrays,
                             std::string& out) const {
  const Node& n = nodes_[index];
  const char* base = data_.data();
  if (n.end == 0 || n.name.data() < base || n.name.data() >= base + data_.size()) return;
  if (drop(FbxRecord(this, index))) return;
  const std::size_t word = version_ >= kWideOffsetsFrom ? 8 : 4;
  const std::size_t start = out.size();
  out.append(3 * word, '\0');
  out += static_cast<char>(n.name.size());
  out.append(n.name.data(), n.name.size());
  const std::size_t propsAt = out.size();
  WriteProperties(n, unpackArrays, out);
  uint64_t count = 0;  // as the file counts them: an 's' run is its values
  for (uint32_t i = 0; i < n.propertyCount; ++i) {
    const FbxProperty& p = properties_[n.firstProperty + i];
    count += p.type == 's' ? p.count : 1;
  }
  PutLittle(out, start + word, count, word);
  PutLittle(out, start + 2 * word, out.size() - propsAt, word);
  if (n.end > n.propertiesEnd) {  // a nested list, closed by a null record
    for (uint32_t c = n.firstChild; c != kNone; c = nodes_[c].nextSibling) WriteBinary(c, drop, unpackArrays, out);
    out.append(3 * word + 1, '\0');
  }
  PutLittle(out, start, out.size(), word);
}

// The record's properties' bytes; a packed array is its type, count, encoding 0, length and the
// unpacked elements.
void FbxRecords::WriteProperties(const Node& n, bool unpackArrays, std::string& out) const {
  const char* base = data_.data();
  std::size_t copied = n.name.data() + n.name.size() - base;  // the properties start after the name
  for (uint32_t i = 0; unpackArrays && i < n.propertyCount; ++i) {
    const FbxProperty& p = properties_[n.firstProperty + i];
    if (p.encoding != kPackedArray || !p.IsArray() || p.data < base + copied ||
        p.data + p.size > base + n.propertiesEnd)
      continue;
    const std::size_t header = p.data - base - kArrayHeader;  // the type code's place
    const uint64_t bytes = p.count * FbxArrayStride(p.type);
    if (bytes > UINT32_MAX) continue;
    out.append(data_, copied, header + 5 - copied);  // up to the type code and the count
    const std::size_t at = out.size();
    out.append(8, '\0');
    PutLittle(out, at + 4, bytes, 4);
    out.resize(out.size() + bytes);
    if (!fbx::Inflate(p.data, p.size, out.data() + out.size() - bytes, bytes)) {
      out.resize(at);  // kept as the file has it
      out.append(data_, header + 5, p.data + p.size - base - header - 5);
    }
    copied = p.data + p.size - base;
  }
  out.append(data_, copied, n.propertiesEnd - copied);
}
