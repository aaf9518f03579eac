// Where the name cache keeps the entry of a name, remembered by the address of the name's
// characters. A script's strings are interned by Lua, so a name a script uses again arrives at
// the same address call after call and is answered without hashing it. Every answer is checked
// against the entry's own key, so an address that now holds another string only misses.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

class NameCacheMemo {
 public:
  using Entry = NameCache::value_type;

  const Entry* Find(std::string_view name) const {
    const Slot* s = SlotFor(name);
    return s ? s->entry : nullptr;
  }

  // The one node of a name's entry, or null when the entry has several (or none remembered).
  // The node is kept in the slot, so it is read in parallel with the key check instead of
  // after it; the entry's version tells whether the entry changed since.
  osg::Node* Single(std::string_view name) const {
    const Slot* s = SlotFor(name);
    return s && s->version == s->entry->second.version ? s->single : nullptr;
  }

  // Entries of an unordered map stay where they are while others are added, so the address is
  // good until the cache is cleared, which clears this too.
  void Remember(std::string_view name, const Entry* entry) {
    const size_t first = SlotOf(name.data());
    Slot* target = &slots_[(first + kWays - 1) & kMask];
    for (size_t k = 0; k < kWays; ++k) {
      Slot& s = slots_[(first + k) & kMask];
      if (!s.chars || s.chars == name.data()) {
        target = &s;
        break;
      }
    }
    const NameCacheEntry& e = entry->second;
    target->chars = name.data();
    target->entry = entry;
    target->single = e.nodes.size() == 1 ? e.nodes.front().get() : nullptr;
    target->version = e.version;
  }

  void Clear() { slots_.fill(Slot()); }

 private:
  struct Slot {
    const char* chars = nullptr;
    const Entry* entry = nullptr;
    osg::Node* single = nullptr;
    unsigned version = 0;
  };
  static constexpr size_t kBits = 12;
  static constexpr size_t kMask = (size_t{1} << kBits) - 1;
  static constexpr size_t kWays = 2;  // two neighbouring slots: a collision of two names does not thrash

  const Slot* SlotFor(std::string_view name) const {
    const size_t first = SlotOf(name.data());
    for (size_t k = 0; k < kWays; ++k) {
      const Slot& s = slots_[(first + k) & kMask];
      if (s.entry && s.chars == name.data() && Same(s.entry->first, name)) return &s;
    }
    return nullptr;
  }
  // Strings made one after another (a script's list of names) land in neighbouring slots, so a
  // loop over them walks the table in order; the higher bits keep far-apart strings from
  // colliding at every 64 KiB.
  static size_t SlotOf(const char* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return static_cast<size_t>((a >> 4) ^ (a >> 16)) & kMask;
  }
  // Script names are short: up to 16 bytes are compared as two words each side that may
  // overlap, without a library call.
  static bool Same(const std::string& key, std::string_view name) {
    const size_t n = name.size();
    if (key.size() != n) return false;
    const char* a = key.data();
    const char* b = name.data();
    if (n >= 8 && n <= 16)
      return ((Word<uint64_t>(a) ^ Word<uint64_t>(b)) | (Word<uint64_t>(a + n - 8) ^ Word<uint64_t>(b + n - 8))) == 0;
    if (n >= 4 && n < 8)
      return ((Word<uint32_t>(a) ^ Word<uint32_t>(b)) | (Word<uint32_t>(a + n - 4) ^ Word<uint32_t>(b + n - 4))) == 0;
    return std::memcmp(a, b, n) == 0;
  }
  template <typename T>
  static T Word(const char* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  std::array<Slot, size_t{1} << kBits> slots_;
};
