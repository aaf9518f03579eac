#include "fbx/FbxTextCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "fbx/FbxNesting.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whole groups of four, padding only at the very end: what Assimp's size estimate assumes.
bool IsWellFormedBase64(std::string_view s) {
  if (s.size() % 4 != 0) return false;
  std::size_t body = s.size();
  while (body > 0 && s.size() - body < 2 && s[body - 1] == '=') --body;
  for (std::size_t i = 0; i < body; ++i)
    if (!IsBase64(s[i])) return false;
  return true;
}

bool ParseId(std::string_view s, uint64_t& id) {
  if (s.empty() || s.size() > 20) return false;
  std::string text(s);
  char* end = nullptr;
  id = std::strtoull(text.c_str(), &end, 10);
  return *end == '\0';
}

struct Value {
  std::string_view text;  // without the quotes
  bool quoted;
};

// One element (a key and its values) of the elements the check reads.
class Element {
 public:
  // key, and the key of the top-level list it is in (empty elsewhere)
  void Start(std::string_view key, std::string_view list) {
    key_ = key;
    inConnections_ = list == "Connections";
    inObjects_ = list == "Objects";
    values_.clear();
  }
  bool Wanted() const {
    return key_ == "Content" || (key_ == "C" && inConnections_) || (key_ == "Model" && inObjects_);
  }
  void Add(std::string_view text, bool quoted) {
    if (Wanted()) values_.push_back({text, quoted});
  }

  std::string Finish(FbxConnectionDepth& links, FbxBoneNames& bones) {
    if (key_ == "Content") {
      for (const Value& v : values_)
        if (!v.quoted || !IsWellFormedBase64(v.text)) return "an embedded content is not well-formed base64";
    } else if (key_ == "C" && inConnections_) {
      uint64_t child = 0, parent = 0;
      if (values_.size() >= 3 && values_[0].quoted && values_[0].text == "OO" && ParseId(values_[1].text, child) &&
          ParseId(values_[2].text, parent))
        links.Add(child, parent);
    } else if (key_ == "Model" && inObjects_) {
      if (values_.size() >= 3 && values_[1].quoted && values_[2].quoted && values_[2].text == "LimbNode")
        bones.Add(values_[1].text);
    }
    key_ = std::string_view();
    return std::string();
  }

 private:
  std::string_view key_;
  bool inConnections_ = false, inObjects_ = false;
  std::vector<Value> values_;
};

}  // namespace

// A token reader after Assimp's own: ";" comments to the end of the line, quoted texts without
// escapes, "{", "}" and "," on their own, keys ending in ":", other words are values.
std::string FbxTextCheck::Check(const char* data, std::size_t size, FbxConnectionDepth& links, FbxBoneNames& bones) {
  std::vector<std::string_view> scopes;  // the key of each open brace
  std::string_view lastKey;
  Element element;
  std::string why;
  std::size_t i = 0;
  while (i < size && why.empty()) {
    const char c = data[i];
    if (IsSpace(c) || c == ',') {
      ++i;
    } else if (c == ';') {
      while (i < size && data[i] != '\n') ++i;
    } else if (c == '"') {
      const char* close = static_cast<const char*>(std::memchr(data + i + 1, '"', size - i - 1));
      if (!close) break;  // Assimp refuses an open quote itself
      element.Add(std::string_view(data + i + 1, close - data - i - 1), true);
      i = close - data + 1;
    } else if (c == '{' || c == '}') {
      why = element.Finish(links, bones);
      if (c == '{') {
        scopes.push_back(lastKey);
        if (scopes.size() > fbx::kMaxNesting) return fbx::TooDeep();
      } else if (!scopes.empty()) {
        scopes.pop_back();
      }
      ++i;
    } else {
      const std::size_t start = i;
      while (i < size && !IsSpace(data[i]) && data[i] != ',' && data[i] != '{' && data[i] != '}' && data[i] != '"' &&
             data[i] != ';' && data[i] != ':')
        ++i;
      const std::string_view word(data + start, i - start);
      if (i < size && data[i] == ':') {
        ++i;
        why = element.Finish(links, bones);
        lastKey = word;
        element.Start(word, scopes.size() == 1 ? scopes.back() : std::string_view());
      } else {
        element.Add(word, false);
      }
    }
  }
  if (why.empty()) why = element.Finish(links, bones);
  return why;
}
