// The federate's objects by name, owning them. Taking an object out leaves a hole that the
// next compaction removes, so taking stays cheap while the registry is walked.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Net/Object.h"

namespace Net {

class ObjectRegistry {
 public:
  struct Entry {
    std::string name;
    std::unique_ptr<Object> object;  // null once taken
  };

  // False (the caller keeps the object) when the name is in use.
  bool insert(const std::string& name, std::unique_ptr<Object>& object);
  Object* find(const std::string& name) const;
  std::unique_ptr<Object> take(const std::string& name);
  void compact();

  std::vector<Entry>& entries() { return entries_; }
  size_t erased_count() const { return erased_.size(); }
  // The position of a name, for tests; -1 when absent.
  long position(const std::string& name) const;

 private:
  std::vector<Entry> entries_;
  std::map<std::string, size_t> index_;
  std::vector<std::pair<std::string, size_t>> erased_;
  uint64_t threshold_ = 1024;
};

}  // namespace Net
