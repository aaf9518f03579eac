/*
 * Turns a read tree's properties into values and walks its records. A record is an index into its
 * FbxRecords' nodes_, and its properties are a run of properties_ starting at firstProperty.
 * Values converts a number scalar, an ASCII 'a' list, a binary 's' run or a raw or packed binary
 * array into one vector type, and Words splits an ASCII list into its texts. Read resets the tree,
 * reads the data as binary when it starts with the binary marker and as ASCII otherwise, and then
 * finds an ASCII file's version.
 */
#include "fbx/FbxRecords.h"

#include <charconv>
#include <cstring>

#include "fbx/FbxInflate.h"
#include "fbx/FbxPropertyTypes.h"

namespace {

// Compared without its terminating zero, so the first 18 bytes of the file must match exactly.
constexpr char kBinaryMagic[] = "Kaydara FBX Binary";
// The encoding value of a zlib-packed binary array, which Unpack inflates before its elements are
// read.
constexpr uint8_t kPacked = 1;

// Bytes of one element for both scalar and array codes; 'd' and any unlisted code fall to the
// default of 8.
std::size_t Stride(char type) {
  switch (type) {
    case 'b':
    case 'c':
    case 'B':
    case 'C':
      return 1;
    case 'Y':
      return 2;
    case 'I':
    case 'F':
      return 4;
    case 'L':
    case 'D':
      return 8;
    case 'i':
    case 'f':
      return 4;
    default:
      return 8;
  }
}

// A binary array's element i of the unpacked bytes, converted.
template <typename T>
T Element(char type, const char* p) {
  // Integer codes are read as signed values of their width, so 'Y' bytes FF FF give -1 and not
  // 65535; the default reads a double.
  switch (type) {
    case 'b':
    case 'c':
    case 'B':
    case 'C':
      return static_cast<T>(static_cast<unsigned char>(*p));
    case 'Y':
      return static_cast<T>(static_cast<int16_t>(FbxLittle(p, 2)));
    case 'i':
    case 'I':
      return static_cast<T>(static_cast<int32_t>(FbxLittle(p, 4)));
    case 'l':
    case 'L':
      return static_cast<T>(static_cast<int64_t>(FbxLittle(p, 8)));
    case 'f':
    case 'F': {
      float f;
      std::memcpy(&f, p, 4);
      return static_cast<T>(f);
    }
    default: {
      double d;
      std::memcpy(&d, p, 8);
      return static_cast<T>(d);
    }
  }
}

// The inflated size must be count × stride: 100 'f' elements take a 400-byte buffer.
bool Unpack(const FbxProperty& p, std::string& out) {
  out.resize(p.count * Stride(p.type));
  return fbx::Inflate(p.data, p.size, out.data(), out.size());
}

bool IsListSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The values of an ASCII list, one call of take per value (its text, whether quoted); false as
// soon as take is.
template <typename Take>
bool EachWord(std::string_view s, Take take) {
  // A quoted value runs to the next quote, or to the end of the text when no quote closes it; an
  // empty pair of quotes still passes an empty word.
  std::size_t i = 0;
  while (i < s.size()) {
    if (IsListSeparator(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '"') {
      const std::size_t close = s.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      if (!take(s.substr(i + 1, end - i - 1), true)) return false;
      i = end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < s.size() && !IsListSeparator(s[end])) ++end;
    if (!take(s.substr(i, end - i), false)) return false;
    i = end;
  }
  return true;
}

template <typename T>
bool ParseText(std::string_view s, T& v) {
  // std::from_chars rejects a leading '+', so it is dropped first; the whole text must be used, so
  // "1.5x" fails.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// An ASCII number as T: an integer type takes a whole number, or a real one cut to its integer.
template <typename T>
bool ParseNumber(std::string_view s, T& v) {
  // "2.7" fails as an integer, then parses as a double and is cut to 2; "-1.5" gives -1.
  if constexpr (std::is_integral_v<T>) {
    if (ParseText(s, v)) return true;
    double d;
    if (!ParseText(s, d)) return false;
    v = static_cast<T>(d);
    return true;
  } else {
    return ParseText(s, v);
  }
}

template <typename T>
bool ValuesOf(const FbxProperty& p, std::vector<T>& out) {
  out.clear();
  // 'D' and 'F' take the real field and the other number codes take the integer field, though both
  // fields hold the value.
  if (p.IsNumber()) {
    out.push_back(p.type == 'D' || p.type == 'F' ? static_cast<T>(p.real) : static_cast<T>(p.integer));
    return true;
  }
  if (p.type == 'a') {
    out.reserve(p.count);
    const bool ok = EachWord(p.Text(), [&out](std::string_view w, bool) {
      T v;
      if (!ParseNumber(w, v)) return false;
      out.push_back(v);
      return true;
    });
    // A word that is not a number empties out, so no values from before that word are returned.
    if (!ok) out.clear();
    return ok;
  }
  if (p.type == 's') {  // each value its type code, then its bytes
    // With element 'I' each value takes 5 bytes, so value i starts at i × 5 + 1, just past its
    // type byte.
    const std::size_t stride = 1 + Stride(p.element);
    out.resize(p.count);
    for (uint64_t i = 0; i < p.count; ++i) out[i] = Element<T>(p.element, p.data + i * stride + 1);
    return true;
  }
  if (!p.IsArray()) return false;
  std::string unpacked;
  const char* bytes = p.data;
  // Only a packed array is copied, into a local buffer; a raw array is read where it lies in the
  // file's bytes.
  if (p.encoding == kPacked) {
    if (!Unpack(p, unpacked)) return false;
    bytes = unpacked.data();
  }
  const std::size_t stride = Stride(p.type);
  out.resize(p.count);
  for (uint64_t i = 0; i < p.count; ++i) out[i] = Element<T>(p.type, bytes + i * stride);
  return true;
}

// Has type 0; it is returned for a property index past the last and gives a null record an empty
// property range.
const FbxProperty kNoProperty;

}  // namespace

bool FbxProperty::IsArray() const {
  return type == 'a' || type == 's' || type == 'b' || type == 'c' || type == 'i' || type == 'l' || type == 'f' ||
         type == 'd';
}

bool FbxProperty::IsNumber() const {
  return type == 'C' || type == 'B' || type == 'Y' || type == 'I' || type == 'L' || type == 'F' || type == 'D';
}

bool FbxProperty::Values(std::vector<double>& out) const { return ValuesOf(*this, out); }
bool FbxProperty::Values(std::vector<float>& out) const { return ValuesOf(*this, out); }
bool FbxProperty::Values(std::vector<int32_t>& out) const { return ValuesOf(*this, out); }
bool FbxProperty::Values(std::vector<int64_t>& out) const { return ValuesOf(*this, out); }

bool FbxProperty::Words(std::vector<std::string_view>& out) const {
  out.clear();
  if (type != 'a') return false;
  out.reserve(count);
  return EachWord(Text(), [&out](std::string_view w, bool) {
    out.push_back(w);
    return true;
  });
}

std::string_view FbxRecord::Name() const { return file_ ? file_->nodes_[index_].name : std::string_view(); }

std::size_t FbxRecord::PropertyCount() const { return file_ ? file_->nodes_[index_].propertyCount : 0; }

// A null record has a PropertyCount of 0, so every index takes kNoProperty.
const FbxProperty& FbxRecord::Property(std::size_t i) const {
  return i < PropertyCount() ? file_->properties_[file_->nodes_[index_].firstProperty + i] : kNoProperty;
}

const FbxProperty* FbxRecord::begin() const {
  return file_ ? file_->properties_.data() + file_->nodes_[index_].firstProperty : &kNoProperty;
}

FbxRecord FbxRecord::FirstChild() const {
  const uint32_t i = file_ ? file_->nodes_[index_].firstChild : FbxRecords::kNone;
  return i == FbxRecords::kNone ? FbxRecord() : FbxRecord(file_, i);
}

FbxRecord FbxRecord::Next() const {
  const uint32_t i = file_ ? file_->nodes_[index_].nextSibling : FbxRecords::kNone;
  return i == FbxRecords::kNone ? FbxRecord() : FbxRecord(file_, i);
}

// A linear walk over the children, so the first child with that name in file order wins.
FbxRecord FbxRecord::Child(std::string_view name) const {
  for (FbxRecord c : children())
    if (c.Name() == name) return c;
  return FbxRecord();
}

// Properties are joined in order: a 'D' scalar followed by a three-element 'd' array gives four
// values.
bool FbxRecord::Numbers(std::vector<double>& out) const {
  out.clear();
  std::vector<double> part;
  for (const FbxProperty& p : *this) {
    if (!p.Values(part)) return false;
    out.insert(out.end(), part.begin(), part.end());
  }
  return true;
}

FbxRecord FbxRecord::Parent() const {
  const uint32_t i = file_ ? file_->nodes_[index_].parent : FbxRecords::kNone;
  return i == FbxRecords::kNone ? FbxRecord() : FbxRecord(file_, i);
}

// firstProperty is the current end of properties_, so the properties appended after this call
// belong to this record.
uint32_t FbxRecords::Add(uint32_t parent, std::string_view name) {
  const uint32_t index = static_cast<uint32_t>(nodes_.size());
  Node n;
  n.name = name;
  n.firstProperty = static_cast<uint32_t>(properties_.size());
  nodes_.push_back(n);
  Link(index, parent);
  return index;
}

// Appending after lastChild keeps the children in file order without walking the siblings.
void FbxRecords::Link(uint32_t index, uint32_t parent) {
  Node& p = nodes_[parent];
  if (p.lastChild == kNone)
    p.firstChild = index;
  else
    nodes_[p.lastChild].nextSibling = index;
  p.lastChild = index;
  nodes_[index].parent = parent;
  nodes_[index].nextSibling = kNone;
}

// Clears all earlier state; node 0 is the nameless root that every top-level record is linked
// under.
std::string FbxRecords::Read(std::string data) {
  data_ = std::move(data);
  nodes_.assign(1, Node());
  properties_.clear();
  kept_.clear();
  version_ = 0;
  footer_ = 0;
  binary_ = data_.size() >= sizeof(kBinaryMagic) - 1 &&
            std::memcmp(data_.data(), kBinaryMagic, sizeof(kBinaryMagic) - 1) == 0;
  std::string why = binary_ ? ReadBinary() : ReadText();
  if (!binary_ && why.empty()) FindTextVersion();
  return why;
}

// The FBXVersion property comes first; otherwise "; FBX 6.1.0" is searched for in the first 1024
// bytes and gives 6 × 1000 + 1 × 100 = 6100.
void FbxRecords::FindTextVersion() {
  const FbxRecord version = Top("FBXHeaderExtension").Child("FBXVersion");
  if (version.PropertyCount() > 0 && version.Property(0).IsNumber()) {
    version_ = static_cast<unsigned>(version.Property(0).integer);
    return;
  }
  // "; FBX 6.1.0 project file" on the first lines
  const std::size_t at = data_.substr(0, 1024).find("; FBX ");
  if (at == std::string::npos) return;
  unsigned major = 0, minor = 0;
  const char* p = data_.data() + at + 6;
  const char* end = data_.data() + std::min<std::size_t>(data_.size(), at + 32);
  auto r = std::from_chars(p, end, major);
  // The major number must be followed by a dot within 32 bytes of the marker, or the version stays
  // 0.
  if (r.ec != std::errc() || r.ptr == end || *r.ptr != '.') return;
  r = std::from_chars(r.ptr + 1, end, minor);
  if (r.ec == std::errc()) version_ = major * 1000 + minor * 100;
}
