/*
 * Reads each take's start time straight from the FBX bytes, binary or ASCII, without the full
 * record reader. Read picks the path by FbxVersion::IsBinary. ReadBinary walks Objects and then
 * each AnimationStack's Properties70 records for LocalStart and LocalStop. ReadText scans for
 * "AnimationStack: " blocks and takes the last field of those two property lines. Both paths hand
 * the two tick counts to Keep, which stores the start in seconds under the take's name.
 */
#include "fbx/FbxTakeStarts.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fbx/FbxAsciiNames.h"
#include "fbx/FbxVersion.h"

namespace {

// Ticks in one second of FBX time; Keep divides a LocalStart by it, so a start of 46186158000
// ticks becomes 1.0 s.
constexpr double kTicksPerSecond = 46186158000.0;  // FBX time
// Top-level records begin right after the binary file's fixed header of this many bytes.
constexpr std::size_t kBinaryHeader = 27;
// Files of at least this version write each record's end offset, property count and property byte
// length as 8-byte words instead of 4-byte ones.
constexpr uint32_t kWideFrom = 7500;
// How far ReadText looks for a stack's closing brace; a block with no match within this many bytes
// is cut off there.
constexpr std::size_t kMaxStackBlock = 64 * 1024;

// A record of a binary file: its name, property bytes and the span of its nested records.
struct Record {
  std::string name;
  // props to propsEnd are the property bytes; propCount is the count the header claims, used only
  // as an upper bound.
  std::size_t props = 0, propsEnd = 0, propCount = 0;
  // children starts where the properties end and end is the next sibling's absolute offset, so
  // List(children, end) yields the nested records.
  std::size_t children = 0, end = 0;
};

class BinaryRecords {
 public:
  // The word width is fixed once from the file's version and used for every record header.
  BinaryRecords(const char* data, std::size_t size)
      : data_(data), size_(size), word_(FbxVersion::Of(data, size) >= kWideFrom ? 8 : 4) {}

  // The records between begin and end, or fewer where the data breaks off.
  std::vector<Record> List(std::size_t begin, std::size_t end) const {
    std::vector<Record> out;
    // A header is three words and one name-length byte: 13 bytes with 4-byte words, 25 with 8-byte
    // ones.
    const std::size_t head = 3 * word_ + 1;
    for (std::size_t pos = begin; pos + head <= end;) {
      Record r;
      // Header offsets are absolute positions in the data, not relative to the record.
      r.end = Little(pos, word_);
      r.propCount = Little(pos + word_, word_);
      const std::size_t propBytes = Little(pos + 2 * word_, word_);
      const std::size_t nameLength = static_cast<unsigned char>(data_[pos + 3 * word_]);
      // An end of 0, one not past the record's start, or one beyond the enclosing span stops the
      // list; since end must exceed pos, the loop always moves forward.
      if (r.end == 0 || r.end <= pos || r.end > end) break;  // a null record ends the list
      // The name is clipped to the span, so a large name length cannot read outside it.
      r.name.assign(data_ + pos + head, std::min(nameLength, end - pos - head));
      r.props = pos + head + nameLength;
      // Properties that would run past the record's end stop the list instead of yielding a
      // partial record.
      if (r.props > r.end || propBytes > r.end - r.props) break;
      r.propsEnd = r.props + propBytes;
      r.children = r.propsEnd;
      out.push_back(r);
      // Siblings are reached by jumping to each record's end offset, which skips its nested
      // records.
      pos = r.end;
    }
    return out;
  }

  // The record's properties of kind "S" (strings) and "L" (64-bit integers), in order, as text
  // and number; other kinds are skipped.
  void Properties(const Record& r, std::vector<std::string>& strings, std::vector<int64_t>& numbers) const {
    std::size_t p = r.props;
    // Stops at propCount or the end of the property bytes, whichever comes first; a truncated or
    // unknown property returns what was gathered so far.
    for (std::size_t i = 0; i < r.propCount && p < r.propsEnd; ++i) {
      const char kind = data_[p++];
      std::size_t length = 0;
      switch (kind) {
        case 'S':
        // Raw 'R' data shares the string layout, a 4-byte length and then the bytes, but is only
        // skipped.
        case 'R':
          if (p + 4 > r.propsEnd) return;
          length = Little(p, 4);
          p += 4;
          if (p + length > r.propsEnd) return;
          if (kind == 'S') strings.emplace_back(data_ + p, length);
          break;
        case 'L':
          if (p + 8 > r.propsEnd) return;
          numbers.push_back(static_cast<int64_t>(Little(p, 8)));
          length = 8;
          break;
        // Fixed-size scalars are stepped over by their width without being read.
        case 'Y':
          length = 2;
          break;
        case 'C':
          length = 1;
          break;
        case 'I':
        case 'F':
          length = 4;
          break;
        case 'D':
          length = 8;
          break;
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b':
          // An array property is a 4-byte count, a 4-byte encoding and a 4-byte byte length
          // followed by that many bytes; the length word at p + 8 gives the span to skip.
          if (p + 12 > r.propsEnd) return;
          length = 12 + Little(p + 8, 4);
          break;
        default:
          // An unknown type byte gives no way to find the next property, so reading stops.
          return;
      }
      p += length;
    }
  }

  std::size_t Size() const { return size_; }

 private:
  // Little-endian read of up to 8 bytes; bytes at or past size_ are not read and stay zero.
  uint64_t Little(std::size_t at, std::size_t bytes) const {
    uint64_t v = 0;
    for (std::size_t i = 0; i < bytes && at + i < size_; ++i)
      v |= static_cast<uint64_t>(static_cast<unsigned char>(data_[at + i])) << (8 * i);
    return v;
  }

  const char* data_;
  std::size_t size_;
  std::size_t word_;
};

// "Wave\0\1AnimStack" (binary) or "AnimStack::Wave" (ASCII): the take's name.
std::string TakeName(const std::string& objectName) {
  // A binary object name is the name, the bytes 0 and 1, then the class; the text before that
  // separator is the take's name.
  const std::size_t binary = objectName.find(std::string("\0\1", 2));
  if (binary != std::string::npos) return objectName.substr(0, binary);
  // An ASCII name is class::name, so "AnimStack::Wave" gives "Wave"; without "::" the whole text
  // is kept.
  const std::size_t colons = objectName.find("::");
  return colons == std::string::npos ? objectName : objectName.substr(colons + 2);
}

// The last field of the block's line that starts with key, as a number; 0 without one.
int64_t LastNumberOf(std::string_view block, std::string_view key) {
  // Only the first occurrence of key in the block is looked at.
  const std::size_t p = block.find(key);
  if (p == std::string_view::npos) return 0;
  const std::size_t line = std::min(block.find('\n', p), block.size());
  // The last comma before the line's end must lie after the key; the text after it is parsed, so a
  // line ending in ",46186158000" gives 46186158000.
  const std::size_t comma = block.rfind(',', line);
  if (comma == std::string_view::npos || comma < p) return 0;
  return std::strtoll(std::string(block.substr(comma + 1, line - comma - 1)).c_str(), nullptr, 10);
}

void Keep(std::map<std::string, double>& starts, const std::string& take, int64_t start, int64_t stop) {
  // A take whose start and stop are both 0 is left out; a later stack of the same name overwrites
  // an earlier one.
  if (start != 0 || stop != 0) starts[take] = static_cast<double>(start) / kTicksPerSecond;
}

}  // namespace

std::map<std::string, double> FbxTakeStarts::Read(const char* data, std::size_t size) {
  return FbxVersion::IsBinary(data, size) ? ReadBinary(data, size) : ReadText(std::string_view(data, size));
}

std::map<std::string, double> FbxTakeStarts::ReadBinary(const char* data, std::size_t size) {
  std::map<std::string, double> starts;
  const BinaryRecords records(data, size);
  // Only top-level Objects records are searched, since the stacks are nested in them.
  for (const Record& top : records.List(kBinaryHeader, size)) {
    if (top.name != "Objects") continue;
    for (const Record& stack : records.List(top.children, top.end)) {
      if (stack.name != "AnimationStack") continue;
      std::vector<std::string> names;
      std::vector<int64_t> ids;
      records.Properties(stack, names, ids);
      // A stack without a string property has no name to key the start by and is skipped.
      if (names.empty()) continue;
      int64_t start = 0, stop = 0;
      for (const Record& list : records.List(stack.children, stack.end)) {
        if (list.name != "Properties70") continue;
        for (const Record& p : records.List(list.children, list.end)) {
          std::vector<std::string> fields;
          std::vector<int64_t> values;
          records.Properties(p, fields, values);
          if (fields.empty() || values.empty()) continue;
          // A P record's first string is the property name and its first 64-bit integer the time;
          // a later record of the same name wins.
          if (fields[0] == "LocalStart") start = values[0];
          if (fields[0] == "LocalStop") stop = values[0];
        }
      }
      Keep(starts, TakeName(names[0]), start, stop);
    }
  }
  return starts;
}

std::map<std::string, double> FbxTakeStarts::ReadText(std::string_view text) {
  std::map<std::string, double> starts;
  static constexpr std::string_view kStack = "AnimationStack: ";
  // Each search resumes at the end of the previous stack's block, set below.
  for (std::size_t at = text.find(kStack); at != std::string_view::npos; at = text.find(kStack, at)) {
    const std::size_t open = text.find('"', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    const std::size_t body = text.find('{', at);
    // A stack with no quoted name or no opening brace ends the whole scan.
    if (close == std::string_view::npos || body == std::string_view::npos) break;
    // The stack's own block, up to its closing brace (a stack holds a few lines; the search goes
    // on after it, so the text is read once).
    const std::size_t limit = std::min(text.size(), body + kMaxStackBlock);
    std::size_t end = body + 1;
    // Counts nesting from the opening brace; end stops one past the matching '}', or at limit if
    // none comes first.
    for (int depth = 1; end < limit && depth > 0; ++end) depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
    at = end;
    const std::string_view block = text.substr(body, end - body);
    // The name between the quotes is cut by TakeName, then decoded by FbxAsciiNames::Decode.
    Keep(starts, FbxAsciiNames::Decode(TakeName(std::string(text.substr(open + 1, close - open - 1)))),
         LastNumberOf(block, "P: \"LocalStart\""), LastNumberOf(block, "P: \"LocalStop\""));
  }
  return starts;
}
