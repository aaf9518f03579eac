// Process-wide records of the sound objects: the source names they gave up, waiting for the
// audio scene's next per-frame step, and the names of the sound objects alive right now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class ReleasedSourceQueue {
 public:
  // The queue itself (defined with the other static objects).
  static std::deque<uint32_t>& Names();
  static void Push(uint32_t source) { Names().push_back(source); }
};

class SoundNameRegistry {
 public:
  // Name -> number of living sound objects of that name (defined with the other static objects).
  static std::map<std::string, unsigned>& Names();
  static void Enter(const std::string& name) { ++Names()[name]; }
  static void Remove(const std::string& name) {
    auto it = Names().find(name);
    if (it != Names().end() && --it->second == 0) Names().erase(it);
  }
  static size_t Count() { return Names().size(); }
};
