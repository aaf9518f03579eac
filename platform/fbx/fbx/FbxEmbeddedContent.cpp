#include "fbx/FbxEmbeddedContent.h"

#include <vector>

#include "fbx/FbxNesting.h"

namespace {

struct Base64Alphabet {
  bool in[256] = {};
  constexpr Base64Alphabet() {
    for (int c = 'A'; c <= 'Z'; ++c) in[c] = in[c - 'A' + 'a'] = true;
    for (int c = '0'; c <= '9'; ++c) in[c] = true;
    in[static_cast<unsigned char>('+')] = in[static_cast<unsigned char>('/')] = true;
  }
};
// A table: a picture's megabytes of text are checked at every load.
constexpr Base64Alphabet kBase64;

bool IsBase64(char c) { return kBase64.in[static_cast<unsigned char>(c)]; }

// Every Content record of the file, the file's nesting bound kept.
void FindContents(FbxRecord r, unsigned depth, std::vector<FbxRecord>& out) {
  if (depth > fbx::kMaxNesting) return;
  for (FbxRecord c : r.children()) {
    if (c.Name() == "Content") out.push_back(c);
    FindContents(c, depth + 1, out);
  }
}

bool Quoted(const FbxProperty& p) { return p.type == 'S'; }

// A Content's values written as one quoted string (pieces that are base64 only once joined), or emptied when they are
// not quoted base64 once joined: the text from the first value to the last is rewritten in place, the rest filled with
// spaces.
void Rewrite(const FbxRecord& content, const char* base, std::string& copy) {
  std::string joined;
  bool quoted = true;
  for (const FbxProperty& p : content) {
    joined += p.Text();
    quoted = quoted && Quoted(p);
  }
  const FbxProperty& first = content.Property(0);
  const FbxProperty& last = content.Property(content.PropertyCount() - 1);
  const std::size_t from = first.data - base - (Quoted(first) ? 1 : 0);
  const std::size_t to = last.data + last.size - base + (Quoted(last) ? 1 : 0);
  if (!quoted || !FbxEmbeddedContent::IsWellFormedBase64(joined)) joined.clear();
  std::string text = "\"" + joined + "\"";
  if (text.size() > to - from) text.clear();  // no room even for "": no value, which Assimp refuses
  copy.replace(from, to - from, text + std::string(to - from - text.size(), ' '));
}

}  // namespace

bool FbxEmbeddedContent::IsWellFormedBase64(std::string_view s) {
  if (s.size() % 4 != 0) return false;
  std::size_t body = s.size();
  while (body > 0 && s.size() - body < 2 && s[body - 1] == '=') --body;
  for (std::size_t i = 0; i < body; ++i)
    if (!IsBase64(s[i])) return false;
  return true;
}

namespace {

// The Contents Assimp cannot take as they are.
std::vector<FbxRecord> Unfit(const FbxRecords& file) {
  std::vector<FbxRecord> contents, unfit;
  if (file.IsBinary()) return unfit;
  FindContents(file.Root(), 0, contents);
  for (const FbxRecord& content : contents) {
    // Strings each whole base64 on its own Assimp decodes one after the other.
    bool whole = true;
    for (const FbxProperty& p : content) whole = whole && Quoted(p) && FbxEmbeddedContent::IsWellFormedBase64(p.Text());
    if (!whole) unfit.push_back(content);
  }
  return unfit;
}

}  // namespace

bool FbxEmbeddedContent::NeedsRepair(const FbxRecords& file) { return !Unfit(file).empty(); }

void FbxEmbeddedContent::Repair(const FbxRecords& file, std::string& bytes) {
  for (const FbxRecord& content : Unfit(file)) Rewrite(content, file.Data().data(), bytes);
}
