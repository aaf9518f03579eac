// Exceptions, handle sets and value sets.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rti/RTI.hh"
#include "rti/ViewSets.h"

namespace RTI {

// The reason is copied into reasonText_, and _reason points into that copy; a null reason becomes
// empty text, so _reason is never null after construction.
Exception::Exception(const char* reason) : _reason(nullptr), _name("Exception"), reasonText_(reason ? reason : "") {
  _reason = reasonText_.c_str();
}

// _reason is re-pointed at this object's own text: copying the pointer would leave it inside
// other's string, which dangles once other is destroyed.
Exception::Exception(const Exception& other) : _reason(nullptr), _name(other._name), reasonText_(other.reasonText_) {
  _reason = reasonText_.c_str();
}

Exception& Exception::operator=(const Exception& other) {
  _name = other._name;
  reasonText_ = other.reasonText_;
  _reason = reasonText_.c_str();
  return *this;
}

Exception::~Exception() {}

std::ostream& operator<<(std::ostream& stream, const Exception& e) { return stream << e._name << ": " << e._reason; }

std::ostream& operator<<(std::ostream& stream, const Exception* e) { return e ? stream << *e : stream << "(null)"; }

namespace {

// Throws when i is past the end, e.g. i=3 with size 3 throws "index 3".
void CheckIndex(ULong i, size_t size) {
  if (i >= size) throw ArrayIndexOutOfBounds(("index " + std::to_string(i)).c_str());
}

// Handles kept in the order added, with no duplicate check: adding the same handle twice gives
// size 2, and remove erases every copy.
class HandleList : public AttributeHandleSet {
 public:
  // The hint is capped at 1024, so a huge count allocates nothing up front; the vector still grows
  // past it.
  explicit HandleList(ULong hint) { items_.reserve(std::min<ULong>(hint, 1024)); }
  ULong size() const override { return static_cast<ULong>(items_.size()); }
  AttributeHandle getHandle(ULong i) const override {
    CheckIndex(i, items_.size());
    return items_[i];
  }
  void add(AttributeHandle h) override { items_.push_back(h); }
  void remove(AttributeHandle h) override { items_.erase(std::remove(items_.begin(), items_.end(), h), items_.end()); }
  void empty() override { items_.clear(); }
  Boolean isEmpty() const override { return items_.empty() ? RTI_TRUE : RTI_FALSE; }
  // A linear search over the handles.
  Boolean isMember(AttributeHandle h) const override {
    return std::find(items_.begin(), items_.end(), h) != items_.end() ? RTI_TRUE : RTI_FALSE;
  }

 private:
  std::vector<AttributeHandle> items_;
};

// One implementation for both value sets: byte-exact values, NULs included. Value is
// std::string (the values copied in), or std::string_view for a set over values held elsewhere
// (a delivered message), whose later additions it keeps itself.
template <class Base, class Value = std::string>
class ValueList : public Base {
 public:
  explicit ValueList(ULong hint) { items_.reserve(std::min<ULong>(hint, 1024)); }
  ULong size() const override { return static_cast<ULong>(items_.size()); }
  Handle getHandle(ULong i) const override {
    CheckIndex(i, items_.size());
    return items_[i].first;
  }
  ULong getValueLength(ULong i) const override {
    CheckIndex(i, items_.size());
    return static_cast<ULong>(items_[i].second.size());
  }
  // Copies the value's size bytes into buff with no terminator added; buff must hold
  // getValueLength(i) bytes.
  void getValue(ULong i, char* buff, ULong& valueLength) const override {
    CheckIndex(i, items_.size());
    const Value& v = items_[i].second;
    std::memcpy(buff, v.data(), v.size());
    valueLength = static_cast<ULong>(v.size());
  }
  // Points straight into the stored value; for a viewed set that is the message's bytes.
  char* getValuePointer(ULong i, ULong& valueLength) const override {
    CheckIndex(i, items_.size());
    valueLength = static_cast<ULong>(items_[i].second.size());
    return const_cast<char*>(items_[i].second.data());
  }
  void add(Handle h, const char* buff, ULong valueLength) override {
    // A null buff stores an empty value, whatever valueLength says.
    std::string v(buff ? buff : "", buff ? valueLength : 0);
    if constexpr (std::is_same<Value, std::string>::value) {
      items_.emplace_back(h, std::move(v));
    } else {
      // owned_ is a deque because its elements never move when more are pushed at the back, so the
      // view taken into owned_.back() stays valid.
      owned_.push_back(std::move(v));
      items_.emplace_back(h, Value(owned_.back()));
    }
  }
  // Stores the view without a copy; its bytes must outlive the set.
  void View(Handle h, std::string_view v) { items_.emplace_back(h, Value(v)); }
  // Removes every pair with handle h.
  void remove(Handle h) override {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [h](const auto& p) { return p.first == h; }),
                 items_.end());
  }
  void empty() override { items_.clear(); }

 private:
  std::vector<std::pair<Handle, Value>> items_;
  std::deque<std::string> owned_;  // what add gave a set over values held elsewhere
};

// Builds a set of views over the message's values, reserving one slot per value; the caller owns
// the returned set and must keep the message alive while using it.
template <class Base>
Base* Viewed(const RTIwire::Views& values) {
  auto* set = new ValueList<Base, std::string_view>(static_cast<ULong>(values.size()));
  for (const auto& v : values) set->View(v.first, v.second);
  return set;
}

}  // namespace

// Each factory returns a new set that the caller owns; count is only a reservation hint.
AttributeHandleSet* AttributeHandleSetFactory::create(ULong count) { return new HandleList(count); }
AttributeHandleValuePairSet* AttributeSetFactory::create(ULong count) {
  return new ValueList<AttributeHandleValuePairSet>(count);
}
ParameterHandleValuePairSet* ParameterSetFactory::create(ULong count) {
  return new ValueList<ParameterHandleValuePairSet>(count);
}

AttributeHandleValuePairSet* ViewedAttributeSet(const RTIwire::Views& values) {
  return Viewed<AttributeHandleValuePairSet>(values);
}
ParameterHandleValuePairSet* ViewedParameterSet(const RTIwire::Views& values) {
  return Viewed<ParameterHandleValuePairSet>(values);
}

}  // namespace RTI
