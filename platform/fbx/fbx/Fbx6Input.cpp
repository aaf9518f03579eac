/*
 * Reads values from FbxRecord properties for the FBX 6 translation, in forms that do not depend on
 * whether the file was ASCII or binary. Texts come from 'S' or 'W' properties, and numbers pass
 * through IsNumber with 0 as the fallback. Integer lists and key lists are flattened into vectors.
 * Items turns a key list into numbers and letters for Fbx6Keys, splitting ASCII word lists and
 * binary arrays alike.
 */
#include "fbx/Fbx6Input.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

// 'S' and 'W' are the two property kinds read as text.
bool IsWord(const FbxProperty& p) { return p.type == 'S' || p.type == 'W'; }

// One word of an ASCII list: a number, or a letter.
Fbx6Keys::Item ItemOf(std::string_view word) {
  Fbx6Keys::Item item;
  const std::string text(word);
  char* end = nullptr;
  item.number = std::strtod(text.c_str(), &end);
  // A word is a letter when strtod does not consume all of it: "U" gives the letter 'U', "1.5" the
  // number 1.5, and an empty word the letter '?'.
  if (text.empty() || *end != '\0') item.letter = text.empty() ? '?' : text[0];
  return item;
}

}  // namespace

namespace fbx6 {

bool IsText(FbxRecord r, std::size_t i) { return i < r.PropertyCount() && IsWord(r.Property(i)); }

std::string Text(FbxRecord r, std::size_t i) {
  return IsText(r, i) ? std::string(r.Property(i).Text()) : std::string();
}

// A null record reads as "".
std::string FirstText(FbxRecord r) { return r ? Text(r, 0) : std::string(); }

double Number(FbxRecord r, std::size_t i) {
  const FbxProperty& p = r.Property(i);
  // A property of any other kind reads as 0.0.
  return p.IsNumber() ? p.real : 0.0;
}

int64_t Integer(FbxRecord r, std::size_t i) {
  const FbxProperty& p = r.Property(i);
  if (!p.IsNumber()) return 0;
  // Reals round to the nearest integer, and NaN, infinities and magnitudes of 9.2e18 or more give
  // 0: 2.5 gives 3, 1e19 gives 0.
  if (p.type == 'D' || p.type == 'F')
    return std::isfinite(p.real) && std::fabs(p.real) < 9.2e18 ? std::llround(p.real) : 0;
  return p.integer;
}

int64_t ChildInteger(FbxRecord r, const char* name, int64_t fallback) {
  const FbxRecord c = r.Child(name);
  // The child must exist and hold a numeric first value; otherwise the result is fallback, so a
  // text value does not read as 0.
  return c && c.PropertyCount() && c.Property(0).IsNumber() ? Integer(c, 0) : fallback;
}

bool Raw(FbxRecord r, std::size_t i, std::string& out) {
  // Only an 'R' property counts as raw.
  if (i >= r.PropertyCount() || r.Property(i).type != 'R') return false;
  out.assign(r.Property(i).Text());
  return true;
}

std::vector<double> Numbers(FbxRecord r) {
  std::vector<double> out;
  // A failed read empties the vector, so a partial list is never returned.
  if (!r.Numbers(out)) out.clear();
  return out;
}

std::vector<int64_t> Integers(FbxRecord r) {
  // One binary list of integers (an array or a run of scalars) reads as integers directly.
  const FbxProperty& p = r.Property(0);
  // For an 's' property, the element type held in element decides the check below.
  const char type = p.type == 's' ? p.element : p.type;
  std::vector<int64_t> whole;
  // The direct path needs exactly one integer array. A list spread over several properties, or one
  // holding reals, goes through Numbers and is rounded as Integer rounds.
  if (r.PropertyCount() == 1 && p.IsArray() && (type == 'i' || type == 'l' || type == 'I' || type == 'L') &&
      p.Values(whole))
    return whole;
  const std::vector<double> numbers = Numbers(r);
  std::vector<int64_t> out;
  out.reserve(numbers.size());
  for (double d : numbers) out.push_back(std::isfinite(d) && std::fabs(d) < 9.2e18 ? std::llround(d) : 0);
  return out;
}

std::vector<Fbx6Keys::Item> Items(FbxRecord r) {
  std::vector<Fbx6Keys::Item> out;
  for (const FbxProperty& p : r) {
    // An 'a' property holds ASCII words, and each word becomes one item; one unreadable list makes
    // the whole result empty.
    if (p.type == 'a') {
      std::vector<std::string_view> words;
      if (!p.Words(words)) return {};
      for (std::string_view w : words) out.push_back(ItemOf(w));
      continue;
    }
    if (p.IsArray()) {  // a run of numbers
      std::vector<double> numbers;
      if (!p.Values(numbers)) return {};
      for (double n : numbers) out.push_back({n, 0});
      continue;
    }
    Fbx6Keys::Item item;
    // A 'C' property holds its character in integer.
    if (p.type == 'C')
      item.letter = static_cast<char>(p.integer);
    else if (IsWord(p))
      item.letter = p.size ? p.data[0] : '?';
    else if (p.IsNumber())
      item.number = p.type == 'L' || p.type == 'I' ? static_cast<double>(p.integer) : p.real;
    else
      return {};  // neither a number nor a letter: not a key list
    out.push_back(item);
  }
  return out;
}

}  // namespace fbx6
