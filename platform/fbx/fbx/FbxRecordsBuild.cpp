// Records made in code: a reader of an older layout builds the newer one from its records.
#include <cstring>

#include "fbx/FbxRecords.h"

namespace {

template <typename T>
std::string Bytes(const std::vector<T>& v) {
  // An empty vector gives an empty string, and the copy is skipped because its data() may be null.
  std::string out(v.size() * sizeof(T), '\0');
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());  // little-endian, as the files
  return out;
}

}  // namespace

// The returned view points into the string kept_ now holds, not into the argument, so names and
// property bytes made in code do not depend on the caller's string.
std::string_view FbxRecords::Keep(std::string bytes) {
  kept_.push_back(std::move(bytes));
  return kept_.back();
}

FbxRecord FbxRecords::AddRecord(FbxRecord parent, std::string name) {
  // A parent from another FbxRecords puts the new record under index 0, the root.
  return FbxRecord(this, Add(parent.file_ == this ? parent.index_ : 0, Keep(std::move(name))));
}

// A record's properties are one run of properties_: one that is not at the end moves there first.
void FbxRecords::AddProperty(FbxRecord record, const FbxProperty& p) {
  if (record.file_ != this) return;
  Node& n = nodes_[record.index_];
  // Example: a record with firstProperty 3 and propertyCount 2, while properties_ holds 10, gets
  // its two properties copied to 10 and 11. Its firstProperty becomes 10, and p lands at 12. The
  // old entries at 3 and 4 stay in properties_.
  if (n.firstProperty + n.propertyCount != properties_.size()) {
    const uint32_t moved = static_cast<uint32_t>(properties_.size());
    for (uint32_t i = 0; i < n.propertyCount; ++i) properties_.push_back(properties_[n.firstProperty + i]);
    n.firstProperty = moved;
  }
  properties_.push_back(p);
  ++n.propertyCount;
}

// real mirrors integer, so either field reads the value.
FbxProperty FbxRecords::Integer(int64_t v, char type) {
  FbxProperty p;
  p.type = type;
  p.integer = v;
  p.real = static_cast<double>(v);
  return p;
}

FbxProperty FbxRecords::Real(double v) {
  FbxProperty p;
  p.type = 'D';
  p.real = v;
  // Truncates toward zero, so 2.7 gives 2. Outside about ±9.2e18, where int64_t would overflow, it
  // gives 0.
  p.integer = v > -9.2e18 && v < 9.2e18 ? static_cast<int64_t>(v) : 0;
  return p;
}

FbxProperty FbxRecords::Text(std::string text) {
  FbxProperty p;
  p.type = 'S';
  const std::string_view kept = Keep(std::move(text));
  p.data = kept.data();
  p.size = kept.size();
  return p;
}

namespace {

template <typename T>
FbxProperty RawArray(char type, std::string_view kept) {
  FbxProperty p;
  p.type = type;
  // Example: three doubles keep 24 bytes, so count is 3.
  p.count = kept.size() / sizeof(T);
  p.data = kept.data();
  p.size = kept.size();
  return p;
}

}  // namespace

FbxProperty FbxRecords::Array(const std::vector<double>& v) { return RawArray<double>('d', Keep(Bytes(v))); }
FbxProperty FbxRecords::Array(const std::vector<int32_t>& v) { return RawArray<int32_t>('i', Keep(Bytes(v))); }
FbxProperty FbxRecords::Array(const std::vector<int64_t>& v) { return RawArray<int64_t>('l', Keep(Bytes(v))); }

void FbxRecords::Remove(FbxRecord record) {
  // The root, index 0, is never removed. A record already detached, whose parent is kNone, is left
  // as it is.
  if (record.file_ != this || record.index_ == 0) return;
  Node& n = nodes_[record.index_];
  if (n.parent == kNone) return;
  Node& parent = nodes_[n.parent];
  uint32_t before = kNone;
  // Walks the parent's siblings to find the one just before the record; it stays kNone when the
  // record is the first child.
  for (uint32_t i = parent.firstChild; i != record.index_; i = nodes_[i].nextSibling) before = i;
  if (before == kNone)
    parent.firstChild = n.nextSibling;
  else
    nodes_[before].nextSibling = n.nextSibling;
  // When the record was the only child, lastChild becomes kNone.
  if (parent.lastChild == record.index_) parent.lastChild = before;
  n.parent = kNone;
  n.nextSibling = kNone;
}

void FbxRecords::Move(FbxRecord record, FbxRecord parent) {
  if (record.file_ != this || parent.file_ != this || record.index_ == 0) return;
  for (uint32_t i = parent.index_; i != kNone; i = nodes_[i].parent)
    if (i == record.index_) return;  // below itself: a loop
  // Remove unlinks the record from its old parent's sibling list before Link is given the new
  // parent.
  Remove(record);
  Link(record.index_, parent.index_);
}
