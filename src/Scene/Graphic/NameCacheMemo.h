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
    const size_t first = SlotOf(name.data());
    for (size_t k = 0; k < kWays; ++k) {
      const Slot& s = slots_[(first + k) & kMask];
      if (s.entry && s.chars == name.data() && Same(s.entry->first, name)) return s.entry;
    }
    return nullptr;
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
    target->chars = name.data();
    target->entry = entry;
  }

  void Clear() { slots_.fill(Slot()); }

 private:
  struct Slot {
    const char* chars = nullptr;
    const Entry* entry = nullptr;
  };
  static constexpr size_t kBits = 12;
  static constexpr size_t kMask = (size_t{1} << kBits) - 1;
  static constexpr size_t kWays = 2;  // two neighbouring slots: a collision of two names does not thrash

  static size_t SlotOf(const char* p) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(p) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  static bool Same(const std::string& key, std::string_view name) {
    return key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size()) == 0;
  }

  std::array<Slot, size_t{1} << kBits> slots_;
};
