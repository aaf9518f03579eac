/*
 * Builds the binary file in one string. The constructor writes the 27-byte header, Begin puts a
 * zeroed 13-byte record header and the name, and each property appends its type byte and value.
 * End then patches the header's end offset, property count and property length once they are
 * known. The open_ stack holds each unfinished record's offsets, and the first nested Begin fixes
 * its parent's property length, so a record's properties must all come before its children. Finish
 * ends what is still open and appends the top list's null record.
 */
#include "fbx/FbxBinaryWriter.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";
constexpr std::size_t kRecordHeader = 13;  // end offset, property count, property bytes, name length
constexpr std::size_t kMaxName = 255;

void PutLittle(std::string& out, uint64_t v, std::size_t bytes) {
  char b[8];
  for (std::size_t i = 0; i < bytes; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  out.append(b, bytes);
}

void SetWord(std::string& out, std::size_t at, uint64_t v) {
  // Every patched field is four bytes wide, so a length, count or offset over 32 bits throws
  // rather than wrapping.
  if (v > UINT32_MAX) throw std::length_error("the FBX 7 layout of the file is larger than 4 GB");
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

template <typename T>
void PutScalar(std::string& out, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out.append(bytes, sizeof(T));
}

}  // namespace

FbxBinaryWriter::FbxBinaryWriter(std::size_t expected) : out_(kMagic, sizeof(kMagic) - 1) {
  out_.reserve(expected);
  out_ += std::string("\0\x1a\0", 3);
  PutLittle(out_, kVersion, 4);
}

// Acts once per record, when its first child begins: the property length is out_'s size minus
// where the properties started.
void FbxBinaryWriter::CloseProperties(Open& r) {
  if (r.nested) return;
  SetWord(out_, r.start + 8, out_.size() - r.properties);
  r.nested = true;
}

void FbxBinaryWriter::Begin(std::string_view name) {
  if (!open_.empty()) CloseProperties(open_.back());
  Open r;
  r.start = out_.size();
  out_.append(kRecordHeader, '\0');
  // Names longer than 255 bytes are cut, since the single length byte at offset 12 holds no more.
  const std::size_t length = name.size() < kMaxName ? name.size() : kMaxName;
  out_[r.start + 12] = static_cast<char>(length);
  out_.append(name.substr(0, length));
  r.properties = out_.size();
  open_.push_back(r);
}

void FbxBinaryWriter::Scope() { open_.back().scope = true; }

void FbxBinaryWriter::End() {
  Open r = open_.back();
  open_.pop_back();
  // A record with children, or one marked by Scope, ends with a 13-byte null record, which the end
  // offset then includes.
  const bool nested = r.nested || r.scope;
  if (!r.nested) SetWord(out_, r.start + 8, out_.size() - r.properties);
  if (nested) out_.append(kRecordHeader, '\0');
  SetWord(out_, r.start + 4, r.count);
  // The end offset counts from the file's start: a childless record named "C" begun at 27 with one
  // Long ends at 27 + 13 + 1 + 9 = 50.
  SetWord(out_, r.start, out_.size());
}

void FbxBinaryWriter::Property(char type) {
  ++open_.back().count;
  out_.push_back(type);
}

void FbxBinaryWriter::Int(int64_t v) {
  Property('I');
  // The value is narrowed to 32 bits.
  PutScalar(out_, static_cast<int32_t>(v));
}

void FbxBinaryWriter::Long(int64_t v) {
  Property('L');
  PutScalar(out_, v);
}

void FbxBinaryWriter::Double(double v) {
  Property('D');
  PutScalar(out_, v);
}

void FbxBinaryWriter::String(std::string_view s) {
  Property('S');
  PutLittle(out_, s.size(), 4);
  out_.append(s);
}

void FbxBinaryWriter::Raw(std::string_view bytes) {
  Property('R');
  PutLittle(out_, bytes.size(), 4);
  out_.append(bytes);
}

template <typename T, typename From>
void FbxBinaryWriter::Array(char type, const std::vector<From>& values) {
  Property(type);
  PutLittle(out_, values.size(), 4);
  PutLittle(out_, 0, 4);  // stored as they are
  // The stored length is the count times the element size, so three floats give 12.
  PutLittle(out_, values.size() * sizeof(T), 4);
  const std::size_t at = out_.size();
  out_.resize(at + values.size() * sizeof(T));
  char* p = out_.data() + at;
  if constexpr (std::is_same_v<T, From>) {
    if (!values.empty()) std::memcpy(p, values.data(), values.size() * sizeof(T));
    return;
  }
  // When the element type differs from the vector's, as float from double, each value is converted
  // one at a time.
  for (const From& v : values) {
    const T t = static_cast<T>(v);
    std::memcpy(p, &t, sizeof(T));
    p += sizeof(T);
  }
}

void FbxBinaryWriter::Ints(const std::vector<int64_t>& v) { Array<int32_t>('i', v); }
void FbxBinaryWriter::Longs(const std::vector<int64_t>& v) { Array<int64_t>('l', v); }
void FbxBinaryWriter::Doubles(const std::vector<double>& v) { Array<double>('d', v); }
void FbxBinaryWriter::Floats(const std::vector<double>& v) { Array<float>('f', v); }

void FbxBinaryWriter::ArrayRecord(std::string_view name, char type, const std::vector<int64_t>& v) {
  Begin(name);
  if (type == 'l')
    Longs(v);
  else
    Ints(v);
  End();
}

void FbxBinaryWriter::ArrayRecord(std::string_view name, char type, const std::vector<double>& v) {
  Begin(name);
  if (type == 'f')
    Floats(v);
  else
    Doubles(v);
  End();
}

std::string FbxBinaryWriter::Finish() {
  while (!open_.empty()) End();
  out_.append(kRecordHeader, '\0');
  // out_ is moved from, so the writer is not used after this.
  return std::move(out_);
}
