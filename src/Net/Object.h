// One object instance of the second federate layer: registered here (owned) or discovered.
// It keeps one typed value per attribute of its class, decides when a value set by the
// script counts as a change, sends the changed ones, stores reflected ones and follows the
// attribute ownership protocol so that the script may write attributes of remote objects.
#pragma once

#include <RTI.hh>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Net/Classes.h"
#include "Net/Value.h"

namespace Net {

struct AttributeEntry {
  const AttributeDefinition* definition = nullptr;
  Value value;
  bool dirty = false;
  bool owned = false;
  bool requested = false;  // ownership acquisition asked for
};

// The values of the last reflection, in the order they arrived.
using ChangedValues = std::vector<std::pair<const AttributeDefinition*, const Value*>>;

class Object {
 public:
  Object(RTI::RTIambassador& rti, const std::string& name, RTI::ObjectHandle handle, const ClassDefinition& cls,
         bool owned);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Whether the value counts as changed; a changed published value is sent by the next step.
  bool set_value(const std::string& attribute, const Value& value);
  // Both raise NetFederateErrorFindAttribute for an attribute the class lacks.
  const Value& value(const std::string& attribute) const;
  const AttributeDefinition& find_definition(const std::string& attribute) const;

  void send();
  void set_reflect_value(const RTI::AttributeHandleValuePairSet& values);
  void request_update();

  void provide_update(const RTI::AttributeHandleSet& handles);
  void release_response(const RTI::AttributeHandleSet& handles);
  void acquisition_notification(const RTI::AttributeHandleSet& handles);
  void divest();

  const std::string& name() const { return name_; }
  RTI::ObjectHandle handle() const { return handle_; }
  bool owned() const { return owned_; }
  const ClassDefinition& object_class() const { return class_; }
  uint64_t dirty_count() const { return dirty_count_; }
  const ChangedValues& changed() const { return changed_; }
  const AttributeEntry* entry(const std::string& attribute) const;

 private:
  AttributeEntry* entry_by_handle(RTI::AttributeHandle handle);
  void mark_dirty(AttributeEntry& entry);
  void acquire_ownership(const RTI::AttributeHandleSet& handles, const std::string& first);

  std::string name_;
  RTI::ObjectHandle handle_;
  uint64_t dirty_count_ = 0;
  RTI::RTIambassador& rti_;
  const ClassDefinition& class_;
  bool owned_;
  std::vector<AttributeEntry> attributes_;
  std::map<std::string, size_t> index_;
  ChangedValues changed_;
  std::vector<AttributeEntry*> by_handle_;
};

}  // namespace Net
