#include "fbx/FbxTextCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fbx/FbxNesting.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Value {
  std::string_view text;  // without the quotes
  bool quoted;
};

// A whole decimal number, the ids unsigned, the vertex indexes signed.
template <typename T>
bool ParseNumber(std::string_view s, T& n) {
  if (s.empty() || s.size() > 20) return false;
  const std::string text(s);
  char* end = nullptr;
  if constexpr (std::is_signed_v<T>)
    n = std::strtoll(text.c_str(), &end, 10);
  else
    n = std::strtoull(text.c_str(), &end, 10);
  return *end == '\0';
}

// An object id as Assimp reads one: the digits it starts with, whatever follows them ("12ab" is
// 12); none when it starts otherwise or the digits overflow (Assimp refuses both).
bool ParseId(std::string_view s, uint64_t& id) {
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  id = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (id > (UINT64_MAX - digit) / 10) return false;
    id = id * 10 + digit;
  }
  return true;
}

// One element (a key and its values) of the elements the check reads, and the object (a record
// in "Objects") the elements after it belong to.
class Element {
 public:
  // key, under the keys of the open braces
  void Start(std::string_view key, const std::vector<std::string_view>& scopes) {
    key_ = key;
    values_.clear();
    const std::size_t depth = scopes.size();
    const bool objects = depth > 0 && scopes[0] == "Objects";
    if (depth == 1 && scopes[0] == "Connections" && key == "C")
      place_ = Place::kLink;
    else if (depth == 1 && objects)
      place_ = Place::kObject;
    else if (depth == 2 && objects && scopes[1] == "Geometry" && key == "Vertices")
      place_ = Place::kVertices;
    else if (depth == 3 && objects && scopes[1] == "Deformer" && scopes[2] == "Indexes" && key == "a")
      place_ = Place::kIndexes;
    else
      place_ = Place::kOther;
  }
  void Add(std::string_view text, bool quoted) {
    if (place_ != Place::kOther) values_.push_back({text, quoted});
  }

  std::string Finish(FbxFacts& facts) {
    const Place place = place_;
    place_ = Place::kOther;
    switch (place) {
      case Place::kLink: {
        uint64_t child = 0, parent = 0;
        // Assimp takes every link but property-to-property and object-to-property ones as a link
        // of objects, whatever its type says.
        if (values_.size() >= 3 && values_[0].quoted && values_[0].text != "PP" && values_[0].text != "OP" &&
            ParseId(values_[1].text, child) && ParseId(values_[2].text, parent))
          facts.links.Add(child, parent);
        break;
      }
      case Place::kObject:
        FinishObject(facts);
        break;
      case Place::kVertices: {
        int64_t count = 0;
        if (!values_.empty() && values_[0].text.substr(0, 1) == "*" && ParseNumber(values_[0].text.substr(1), count))
          facts.skins.Geometry(objectId_, static_cast<uint64_t>(count < 0 ? 0 : count) / 3);
        break;
      }
      case Place::kIndexes:
        FinishIndexes(facts);
        break;
      case Place::kOther:
        break;
    }
    return std::string();
  }

 private:
  enum class Place { kOther, kLink, kObject, kVertices, kIndexes };

  // An object: its id, its name and its type.
  void FinishObject(FbxFacts& facts) {
    objectId_ = 0;
    objectType_ = std::string_view();
    if (values_.size() < 3 || values_[0].quoted || !values_[1].quoted || !values_[2].quoted) return;
    if (!ParseId(values_[0].text, objectId_)) return;
    objectType_ = values_[2].text;
    if (key_ == "Model") {
      facts.links.Model(objectId_);
      facts.skins.Model(objectId_, values_[1].text);
    }
    if (key_ == "Model" && objectType_ == "LimbNode") facts.bones.Add(values_[1].text);
    if (key_ == "Deformer" && objectType_ == "Skin") facts.skins.Skin(objectId_);
    if (key_ == "Deformer" && objectType_ == "Cluster") facts.skins.ClusterObject(objectId_);
  }

  void FinishIndexes(FbxFacts& facts) const {
    if (objectType_ != "Cluster" || values_.empty()) return;
    int64_t lowest = 0, highest = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      int64_t v = 0;
      if (!ParseNumber(values_[i].text, v)) return;
      lowest = i ? std::min(lowest, v) : v;
      highest = i ? std::max(highest, v) : v;
    }
    facts.skins.Cluster(objectId_, lowest, highest);
  }

  std::string_view key_;
  Place place_ = Place::kOther;
  std::vector<Value> values_;
  uint64_t objectId_ = 0;
  std::string_view objectType_;
};

}  // namespace

// A token reader after Assimp's own: ";" comments to the end of the line, quoted texts without
// escapes, "{", "}" and "," on their own, keys ending in ":", other words are values.
std::string FbxTextCheck::Check(const char* data, std::size_t size, FbxFacts& facts) {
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
      why = element.Finish(facts);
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
        why = element.Finish(facts);
        lastKey = word;
        element.Start(word, scopes);
      } else {
        element.Add(word, false);
      }
    }
  }
  if (why.empty()) why = element.Finish(facts);
  return why;
}
