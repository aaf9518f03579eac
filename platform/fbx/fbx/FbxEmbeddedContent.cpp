/*
 * Finds the pictures in the Video records of an FBX file's Objects. Pictures decodes them into
 * bytes keyed by short file name, and Blank cuts them out of the ASCII text handed to Assimp.
 * Decoded takes a binary file's raw property, or an ASCII file's quoted base64 strings, decoded
 * one by one and otherwise joined.
 */
#include "fbx/FbxEmbeddedContent.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fbx/FbxBase64.h"

namespace {

bool Quoted(const FbxProperty& p) { return p.type == 'S'; }

// memchr, not a loop over every byte: a picture's text has line ends only between its strings.
std::size_t LineEnds(const char* from, const char* to) {
  // Each memchr searches only what remains after the last '\n' it found.
  std::size_t n = 0;
  for (const void* p = from; (p = std::memchr(p, '\n', to - static_cast<const char*>(p))) != nullptr; ++n)
    p = static_cast<const char*>(p) + 1;
  return n;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The file name a Video gives its picture: its RelativeFilename, else its FileName (which writers
// spell in either case).
std::string FileNameOf(const FbxRecord& video) {
  // RelativeFilename wins only when its first value is non-empty. After it comes the first child
  // spelled FileName in any case that has a value.
  const FbxRecord relative = video.Child("RelativeFilename");
  if (relative && relative.PropertyCount() > 0 && !relative.Property(0).Text().empty())
    return std::string(relative.Property(0).Text());
  for (FbxRecord c : video.children())
    if (SameLetters(c.Name(), "FileName") && c.PropertyCount() > 0) return std::string(c.Property(0).Text());
  return std::string();
}

std::string KindOf(const std::string& fileName) {
  // A dot followed by a slash belongs to a folder, so "maps.v2/wood" has no kind, while
  // "Tex/Wood.JPEG" gives "jpg".
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || fileName.find_first_of("/\\", dot) != std::string::npos) return std::string();
  std::string kind = fileName.substr(dot + 1);
  std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
  return kind == "jpeg" ? "jpg" : kind;
}

// A Content's bytes; empty when it holds none or they are not well-formed.
std::string Decoded(const FbxRecord& content, bool binary) {
  std::string out;
  if (content.PropertyCount() == 0) return out;
  if (binary) {
    const FbxProperty& p = content.Property(0);
    // Only a raw ('R') first property gives bytes.
    if (p.type == 'R') out.assign(p.data, p.size);
    return out;
  }
  // Strings each whole base64 on their own are decoded one after the other, into one buffer.
  std::size_t room = 0;
  // Four base64 characters make at most three bytes, so strings of 8 and 12 characters give room
  // for 6 + 9 = 15.
  for (const FbxProperty& p : content) room += p.size / 4 * 3;
  out.resize(room);
  bool whole = true;
  std::size_t at = 0;
  for (auto p = content.begin(); whole && p != content.end(); ++p) {
    std::size_t written = 0;
    // A string that is unquoted or does not decode whole on its own ends the first pass.
    whole = Quoted(*p) && FbxBase64::DecodeInto(p->Text(), out.data() + at, written);
    at += written;
  }
  if (whole) {
    out.resize(at);
    return out;
  }
  out.clear();
  // Base64 split anywhere across the strings decodes once they are joined; an unquoted value or a
  // failed decode gives no bytes.
  std::string joined;
  for (const FbxProperty& p : content) {
    if (!Quoted(p)) return out;
    joined += p.Text();
  }
  if (!FbxBase64::Decode(joined, out)) out.clear();
  return out;
}

}  // namespace

bool FbxEmbeddedContent::IsContent(const FbxRecord& r, const FbxRecord& objects) {
  return r.Name() == "Content" && r.Parent().Name() == "Video" && r.Parent().Parent() == objects;
}

std::string FbxEmbeddedContent::Blank(const FbxRecords& file, const std::vector<FbxRecords::Range>& blanks) {
  const std::string& bytes = file.Data();
  const char* base = bytes.data();
  std::vector<FbxRecords::Range> pictures;
  if (const FbxRecord objects = file.Top("Objects"))
    for (FbxRecord video : objects.children()) {
      const FbxRecord content = video.Name() == "Video" ? video.Child("Content") : FbxRecord();
      if (!content || content.PropertyCount() == 0) continue;
      const FbxProperty& first = content.Property(0);
      const FbxProperty& last = content.Property(content.PropertyCount() - 1);
      // The range runs from the first value's opening quote to the last value's closing quote,
      // because the properties point into the file's own bytes.
      const std::size_t from = first.data - base - (Quoted(first) ? 1 : 0);
      const std::size_t to = last.data + last.size - base + (Quoted(last) ? 1 : 0);
      if (to - from >= 2) pictures.emplace_back(from, to);  // else no room even for ""
    }
  std::string out;
  std::size_t copied = 0, b = 0, p = 0;
  // Both lists are taken in ascending start order. On equal starts the blank goes first, and the
  // picture it then overlaps is skipped.
  while (b < blanks.size() || p < pictures.size()) {
    const bool picture = p < pictures.size() && (b == blanks.size() || pictures[p].first < blanks[b].first);
    const auto [from, to] = picture ? pictures[p++] : blanks[b++];
    if (from < copied || to > bytes.size()) continue;  // inside what was taken already
    out.append(bytes, copied, from - copied);
    if (picture) {
      out += "\"\"";
      // Three lines of base64, holding two '\n', become "" followed by two '\n'.
      out.append(LineEnds(base + from, base + to), '\n');
    } else {
      const std::size_t at = out.size();
      out.append(bytes, from, to - from);
      // A blank keeps its length: every byte except a line end becomes a space.
      std::replace_if(
          out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), [](char c) { return c != '\n'; }, ' ');
    }
    copied = to;
  }
  out.append(bytes, copied, std::string::npos);
  return out;
}

std::map<std::string, FbxEmbeddedContent::Picture> FbxEmbeddedContent::Pictures(const FbxRecords& file) {
  std::map<std::string, Picture> pictures;
  const FbxRecord objects = file.Top("Objects");
  if (!objects) return pictures;
  for (FbxRecord video : objects.children()) {
    if (video.Name() != "Video") continue;
    const FbxRecord content = video.Child("Content");
    if (!content) continue;
    const std::string name = FileNameOf(video);
    const std::string key = ShortName(name);
    // A Video that decodes to no bytes is not stored, so a later Video of the same short name can
    // still supply the picture.
    if (pictures.count(key)) continue;
    Picture picture{KindOf(name), Decoded(content, file.IsBinary())};
    if (!picture.bytes.empty()) pictures.emplace(key, std::move(picture));
  }
  return pictures;
}

std::string FbxEmbeddedContent::ShortName(const std::string& name) {
  // "a\b/c" gives "c", but "a/b\c" gives "b\c".
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}
