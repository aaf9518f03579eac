#include "fbx/FbxBinaryWriter.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";
constexpr std::size_t kRecordHeader = 13;  // end offset, property count, property bytes, name length

void PutLittle(std::string& out, uint64_t v, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void SetLittle(std::string& out, std::size_t at, uint64_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

template <typename T>
void PutScalar(std::string& out, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out.append(bytes, sizeof(T));
}

template <typename T, typename From>
void PutArray(std::string& out, char type, const std::vector<From>& values) {
  out.push_back(type);
  PutLittle(out, values.size(), 4);
  PutLittle(out, 0, 4);  // stored as they are
  PutLittle(out, values.size() * sizeof(T), 4);
  for (const From& v : values) PutScalar(out, static_cast<T>(v));
}

void PutValue(std::string& out, const FbxOutValue& v) {
  switch (v.type) {
    case 'I':
      out.push_back('I');
      PutScalar(out, static_cast<int32_t>(v.integer));
      break;
    case 'L':
      out.push_back('L');
      PutScalar(out, static_cast<int64_t>(v.integer));
      break;
    case 'D':
      out.push_back('D');
      PutScalar(out, v.number);
      break;
    case 'S':
    case 'R':
      out.push_back(v.type);
      PutLittle(out, v.bytes.size(), 4);
      out += v.bytes;
      break;
    case 'i':
      PutArray<int32_t>(out, 'i', v.integers);
      break;
    case 'l':
      PutArray<int64_t>(out, 'l', v.integers);
      break;
    case 'd':
      PutArray<double>(out, 'd', v.numbers);
      break;
    case 'f':
      PutArray<float>(out, 'f', v.numbers);
      break;
    default:
      throw std::logic_error("an FBX property of unknown type");
  }
}

// The writer's own records nest a few levels deep, so recursion is bounded by the caller.
void PutRecord(std::string& out, const FbxOutRecord& r) {
  const std::size_t start = out.size();
  out.append(kRecordHeader, '\0');
  SetLittle(out, start + 4, r.values.size());
  out[start + 12] = static_cast<char>(r.name.size() < 256 ? r.name.size() : 255);
  out.append(r.name, 0, static_cast<unsigned char>(out[start + 12]));
  const std::size_t props = out.size();
  for (const FbxOutValue& v : r.values) PutValue(out, v);
  SetLittle(out, start + 8, out.size() - props);
  if (!r.children.empty() || r.scope) {
    for (const FbxOutRecord& child : r.children) PutRecord(out, child);
    out.append(kRecordHeader, '\0');
  }
  if (out.size() > UINT32_MAX) throw std::length_error("the FBX 7 layout of the file is larger than 4 GB");
  SetLittle(out, start, out.size());
}

}  // namespace

std::string FbxBinaryWriter::Write(const std::vector<FbxOutRecord>& top) {
  std::string out(kMagic, sizeof(kMagic) - 1);
  out += std::string("\0\x1a\0", 3);
  PutLittle(out, kVersion, 4);
  for (const FbxOutRecord& r : top) PutRecord(out, r);
  out.append(kRecordHeader, '\0');
  return out;
}
