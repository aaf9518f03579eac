// An ASCII FBX file's records: "Name: value, value, ..." with the nested records in braces after
// the values, ";" comments to the end of the line, quoted texts without escapes. A 7.x array is
// "Name: *N { a: v, v, ... }"; a 6.x one a plain list of values, often over many lines.
#include <charconv>
#include <cstring>

#include "fbx/FbxNesting.h"
#include "fbx/FbxRecords.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWord(char c) { return IsSpace(c) || c == ',' || c == '{' || c == '}' || c == '"' || c == ';' || c == ':'; }

FbxProperty Classify(std::string_view w, bool quoted) {
  FbxProperty p;
  p.data = w.data();
  p.size = w.size();
  p.type = quoted ? 'S' : 'W';
  if (quoted || w.empty()) return p;
  const char c = w[0];
  if (!(c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) return p;
  const char* b = w.data() + (c == '+' ? 1 : 0);
  const char* e = w.data() + w.size();
  auto r = std::from_chars(b, e, p.integer);
  if (r.ec == std::errc() && r.ptr == e) {
    p.type = 'L';
    p.real = static_cast<double>(p.integer);
    return p;
  }
  r = std::from_chars(b, e, p.real);
  if (r.ec == std::errc() && r.ptr == e) {
    p.type = 'D';
    p.integer = p.real > -9.2e18 && p.real < 9.2e18 ? static_cast<int64_t>(p.real) : 0;
  }
  return p;
}

// The values of the record being read: the first ones as properties, a longer unquoted list as
// one 'a' property over its text.
class ValueList {
 public:
  ValueList(std::vector<FbxProperty>& properties, std::size_t listFrom)
      : properties_(properties), listFrom_(listFrom) {}

  void Start(uint32_t* count) {
    count_ = count;
    list_ = false;
    quoted_ = false;
  }
  void Stop() { count_ = nullptr; }
  bool Open() const { return count_ != nullptr; }

  void Add(std::string_view w, bool quoted) {
    if (!count_) return;  // values before any name: nothing holds them
    if (list_) {
      FbxProperty& a = properties_.back();
      a.size = static_cast<uint64_t>(w.data() + w.size() + (quoted ? 1 : 0) - a.data);
      ++a.count;
      return;
    }
    quoted_ = quoted_ || quoted;
    if (*count_ < listFrom_ || quoted_) {
      properties_.push_back(Classify(w, quoted));
      ++*count_;
      return;
    }
    const std::size_t first = properties_.size() - *count_;
    FbxProperty a;
    a.type = 'a';
    a.data = properties_[first].data;
    a.size = static_cast<uint64_t>(w.data() + w.size() - a.data);
    a.count = *count_ + 1;
    properties_.resize(first);
    properties_.push_back(a);
    *count_ = 1;
    list_ = true;
  }

  // A record whose one value is "*N": the N it declares.
  bool DeclaresArray(uint64_t& n) const {
    if (!count_ || *count_ != 1 || list_) return false;
    const FbxProperty& p = properties_.back();
    if (p.type != 'W' || p.size < 2 || p.data[0] != '*') return false;
    const auto r = std::from_chars(p.data + 1, p.data + p.size, n);
    return r.ec == std::errc() && r.ptr == p.data + p.size;
  }

 private:
  std::vector<FbxProperty>& properties_;
  std::size_t listFrom_;
  uint32_t* count_ = nullptr;
  bool list_ = false, quoted_ = false;
};

}  // namespace

std::string FbxRecords::ReadText() {
  const char* data = data_.data();
  const std::size_t size = data_.size();
  std::vector<uint32_t> scopes{0};  // the record each open brace belongs to
  uint32_t record = kNone;          // the record whose values are read
  ValueList values(properties_, kListFrom);
  std::size_t i = 0;
  while (i < size) {
    const char c = data[i];
    if (IsSpace(c) || c == ',') {
      ++i;
    } else if (c == ';') {
      const void* eol = std::memchr(data + i, '\n', size - i);
      i = eol ? static_cast<const char*>(eol) - data + 1 : size;
    } else if (c == '"') {
      const void* close = std::memchr(data + i + 1, '"', size - i - 1);
      if (!close) return "a quoted text is not closed";
      const std::size_t end = static_cast<const char*>(close) - data;
      values.Add(std::string_view(data + i + 1, end - i - 1), true);
      i = end + 1;
    } else if (c == '{') {
      if (record == kNone) return "a brace opens without a record name";
      uint64_t declared = 0;
      if (values.DeclaresArray(declared)) {
        const std::string why = ReadArray(i + 1, declared, i);
        if (!why.empty()) return why;
      } else {
        scopes.push_back(record);
        if (scopes.size() > fbx::kMaxNesting + 1) return fbx::TooDeep();
        ++i;
      }
      values.Stop();
      record = kNone;
    } else if (c == '}') {
      if (scopes.size() == 1) return "a closing brace without its record";
      nodes_[scopes.back()].end = i + 1;
      scopes.pop_back();
      values.Stop();
      record = kNone;
      ++i;
    } else {
      const std::size_t start = i;
      while (i < size && !EndsWord(data[i])) ++i;
      const std::string_view word(data + start, i - start);
      if (i < size && data[i] == ':') {
        ++i;
        record = Add(scopes.back(), word);
        values.Start(&nodes_[record].propertyCount);
      } else if (word.empty()) {
        ++i;  // a ':' without a name
      } else {
        values.Add(word, false);
      }
    }
  }
  if (scopes.size() > 1) return "the file ends inside a record";
  return std::string();
}

// "a: v, v, ... }" from pos, for the record whose "*N" property is the last one: that property
// becomes the array; pos moves past the closing brace.
std::string FbxRecords::ReadArray(std::size_t from, uint64_t declared, std::size_t& pos) {
  const char* data = data_.data();
  const void* close = std::memchr(data + from, '}', data_.size() - from);
  if (!close) return "the file ends inside an array";
  const std::size_t end = static_cast<const char*>(close) - data;
  std::size_t at = from;
  while (at < end && IsSpace(data[at])) ++at;
  if (at < end) {
    if (end - at < 2 || data[at] != 'a' || data[at + 1] != ':') return "an array's braces hold no \"a:\" list";
    at += 2;
  }
  // Each value takes at least one character and a comma.
  if (declared > (end - at + 1) / 2) return "an array counts more values than its text holds";
  FbxProperty& p = properties_.back();
  p.type = 'a';
  p.count = declared;
  p.data = data + at;
  p.size = end - at;
  pos = end + 1;
  return std::string();
}
