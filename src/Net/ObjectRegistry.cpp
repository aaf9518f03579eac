/*
 * Keeps objects by unique name in a vector with a name-to-position map. take removes a name at
 * once but leaves an empty slot. insert compacts the vector once more than threshold_ slots are
 * waiting.
 */
#include "Net/ObjectRegistry.h"

#include <algorithm>

namespace Net {

bool ObjectRegistry::insert(const std::string& name, std::unique_ptr<Object>& object) {
  if (erased_.size() > threshold_) compact();
  // A duplicate name returns false, and the object stays with the caller, unmoved.
  if (index_.count(name)) return false;
  index_[name] = entries_.size();
  entries_.push_back(Entry{name, std::move(object)});
  return true;
}

Object* ObjectRegistry::find(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : entries_[it->second].object.get();
}

std::unique_ptr<Object> ObjectRegistry::take(const std::string& name) {
  auto it = index_.find(name);
  if (it == index_.end()) return nullptr;
  const size_t position = it->second;
  erased_.emplace_back(name, position);
  index_.erase(it);
  // The slot keeps a null pointer, which no name reaches any more.
  return std::move(entries_[position].object);
}

void ObjectRegistry::compact() {
  if (erased_.empty()) return;
  std::vector<size_t> holes;
  holes.reserve(erased_.size());
  for (const auto& e : erased_) holes.push_back(e.second);
  std::sort(holes.begin(), holes.end());
  std::vector<Entry> kept;
  kept.reserve(entries_.size() - holes.size());
  size_t next_hole = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Example: holes {1, 3} among five entries keep entries 0, 2 and 4 and remap them to positions
    // 0, 1 and 2.
    if (next_hole < holes.size() && holes[next_hole] == i) {
      ++next_hole;
      continue;
    }
    index_[entries_[i].name] = kept.size();
    kept.push_back(std::move(entries_[i]));
  }
  entries_.swap(kept);
  erased_.clear();
}

long ObjectRegistry::position(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : static_cast<long>(it->second);
}

}  // namespace Net
