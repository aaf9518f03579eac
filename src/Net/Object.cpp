/*
 * Keeps one object instance's attributes and its traffic with the RTI. The constructor makes an
 * entry per class attribute, indexed by name and by RTI handle. The by-handle table points into
 * attributes_, so that vector must not grow after construction. set_value marks published changes
 * dirty. send then updates owned dirty values and asks for ownership of unowned ones, which stay
 * dirty until acquisition_notification marks them owned. set_reflect_value decodes incoming values
 * into the entries and records the changed list.
 */
#include "Net/Object.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "Net/Errors.h"

namespace Net {
namespace {

using HandleSet = std::unique_ptr<RTI::AttributeHandleSet>;

// Wraps the RTI factory's set in a unique_ptr so every exit path frees it. The hint only sizes the
// set.
HandleSet MakeHandleSet(size_t hint) {
  return HandleSet(RTI::AttributeHandleSetFactory::create(static_cast<RTI::ULong>(hint)));
}

}  // namespace

Object::Object(RTI::RTIambassador& rti, const std::string& name, RTI::ObjectHandle handle, const ClassDefinition& cls,
               bool owned)
    : name_(name), handle_(handle), rti_(rti), class_(cls), owned_(owned) {
  // Reserved up front; the pointers taken below stay valid only while attributes_ is never
  // resized.
  attributes_.reserve(cls.attributes.size());
  for (const AttributeDefinition& definition : cls.attributes) {
    AttributeEntry entry;
    entry.definition = &definition;
    entry.value.type = definition.type;
    entry.owned = owned;
    index_.emplace(definition.name, attributes_.size());  // a repeated name keeps its first entry
    attributes_.push_back(entry);
  }
  // Attributes without a handle (neither published nor subscribed) all sit in slot 0.
  for (AttributeEntry& entry : attributes_) {
    // Example: handles 3 and 5 make by_handle_ six long, with slots 1, 2 and 4 null. Several
    // handle-0 attributes overwrite slot 0, and the last one wins.
    const RTI::AttributeHandle h = entry.definition->handle;
    if (by_handle_.size() < h + 1u) by_handle_.resize(h + 1u, nullptr);
    by_handle_[h] = &entry;
  }
}

const AttributeEntry* Object::entry(const std::string& attribute) const {
  auto it = index_.find(attribute);
  return it == index_.end() ? nullptr : &attributes_[it->second];
}

AttributeEntry* Object::entry_by_handle(RTI::AttributeHandle handle) {
  return handle < by_handle_.size() ? by_handle_[handle] : nullptr;
}

// Keeps dirty_count_ equal to the number of dirty entries, so a second mark of the same entry adds
// nothing.
void Object::mark_dirty(AttributeEntry& entry) {
  if (entry.dirty) return;
  entry.dirty = true;
  ++dirty_count_;
}

bool Object::set_value(const std::string& attribute, const Value& value) {
  auto it = index_.find(attribute);
  if (it == index_.end()) return false;
  AttributeEntry& entry = attributes_[it->second];
  const AttributeDefinition& definition = *entry.definition;
  // A type mismatch is only printed. The value is still stored by the entry's own type below.
  if (value.type != entry.value.type)
    std::cout << "'" << TypeName(value.type) << "', but expected '" << TypeName(entry.value.type) << "'" << std::endl;

  bool changed = false;
  // Eventable attributes always count as changed, so each set is sent even when the value repeats.
  if (definition.eventable) {
    // The entry keeps its attribute's type, so what is sent always matches the model.
    entry.value.text = value.text;
    entry.value.number = value.number;
    entry.value.flag = value.flag;
    changed = true;
  } else {
    switch (entry.value.type) {
      case kTypeFloat:
        // Example: stored 1.0 with epsilon 0.01; setting 1.005 differs by 0.005, is not a change
        // and keeps 1.0, while 1.02 is stored.
        changed = std::fabs(entry.value.number - value.number) > definition.epsilon;
        if (changed) entry.value.number = value.number;
        break;
      case kTypeString:
        changed = entry.value.text != value.text;
        if (changed) entry.value.text = value.text;
        break;
      case kTypeBool:
        changed = entry.value.flag != value.flag;
        if (changed) entry.value.flag = value.flag;
        break;
      // An entry of unknown type never changes.
      default:
        break;
    }
  }
  if (!changed) return false;
  // A change to an unpublished attribute still returns true but is never marked for sending.
  if (definition.publish) mark_dirty(entry);
  return true;
}

const Value& Object::value(const std::string& attribute) const {
  const AttributeEntry* e = entry(attribute);
  if (!e) throw NetFederateErrorFindAttribute(name_ + "." + attribute);
  return e->value;
}

const AttributeDefinition& Object::find_definition(const std::string& attribute) const {
  const AttributeEntry* e = entry(attribute);
  if (!e) throw NetFederateErrorFindAttribute(name_ + "." + attribute);
  return *e->definition;
}

void Object::send() {
  if (dirty_count_ == 0) return;
  size_t owned_dirty = 0;
  HandleSet acquire = MakeHandleSet(0);
  // Entries of the first pass that need ownership and have not yet been asked for it.
  std::vector<AttributeEntry*> asked;
  for (AttributeEntry& entry : attributes_) {
    if (!entry.dirty) continue;
    if (entry.owned) {
      ++owned_dirty;
      continue;
    }
    std::cout << "Object not owned attribute: " << name_ << "." << entry.definition->name << " "
              << PrintableValue(entry.value.type, entry.value) << std::endl;
    if (!entry.requested) {
      acquire->add(entry.definition->handle);
      asked.push_back(&entry);
    }
  }
  if (!asked.empty()) {
    // Marked before the request, so later sends do not ask again while the acquisition is pending.
    // Those entries keep their dirty flag.
    for (AttributeEntry* entry : asked) entry->requested = true;
    acquire_ownership(*acquire, asked.front()->definition->name);
  }

  std::unique_ptr<RTI::AttributeHandleValuePairSet> values(
      RTI::AttributeSetFactory::create(static_cast<RTI::ULong>(owned_dirty)));
  for (AttributeEntry& entry : attributes_) {
    if (!entry.dirty || !entry.owned) continue;
    entry.dirty = false;
    --dirty_count_;
    // An entry of unknown type is cleared from the dirty count but never encoded.
    if (entry.value.type == kTypeUnknown) continue;
    const std::string bytes = EncodeValue(entry.value.type, entry.value);
    values->add(entry.definition->handle, bytes.data(), static_cast<RTI::ULong>(bytes.size()));
  }
  // Only these two RTI refusals are printed and swallowed. Any other exception leaves this method.
  try {
    rti_.updateAttributeValues(handle_, *values, "");
  } catch (const RTI::AttributeNotOwned&) {
    std::cout << "AttributeNotOwned: error update object: " << name_ << std::endl;
  } catch (const RTI::ObjectNotKnown&) {
    std::cout << "ObjectNotKnown: error update object: " << name_ << std::endl;
  }
}

void Object::acquire_ownership(const RTI::AttributeHandleSet& handles, const std::string& first) {
  try {
    rti_.attributeOwnershipAcquisition(handle_, handles, "");
  } catch (const RTI::RTIinternalError& e) {
    // An RTI without ownership management refuses the call with its internal error; the end of
    // the player then names the service, not only that error.
    throw NetFederateErrorOwnership("attributeOwnershipAcquisition for " + name_ + "." + first +
                                    " failed, writing another federate's attribute needs an RTI with ownership "
                                    "services: " +
                                    e._name + ": " + (e._reason ? e._reason : ""));
  }
}

void Object::set_reflect_value(const RTI::AttributeHandleValuePairSet& values) {
  // changed_ holds only the latest reflection. Its pointers refer to this object's entries, so
  // they stay usable while the object lives.
  changed_.clear();
  for (RTI::ULong i = 0; i < values.size(); ++i) {
    AttributeEntry* entry = entry_by_handle(values.getHandle(i));
    if (!entry) continue;
    changed_.emplace_back(entry->definition, &entry->value);
    RTI::ULong length = 0;
    const char* bytes = values.getValuePointer(i, length);
    // Only a wrong-length result is reported. Other outcomes go on to the next pair.
    if (DecodeValue(entry->value.type, bytes, length, entry->value) != DecodeResult::kWrongLength) continue;
    const char* expected = entry->value.type == kTypeFloat ? "float" : "bool";
    std::cout << "Object::set_reflect_value... expected " << expected << " type value: " << name_ << "."
              << entry->definition->name << std::endl;
  }
}

void Object::request_update() {
  HandleSet handles = MakeHandleSet(attributes_.size());
  for (const AttributeEntry& entry : attributes_) {
    // An attribute without a handle is unknown to the RTI: asking for it would be refused.
    if (!entry.definition->eventable && entry.definition->handle != 0) handles->add(entry.definition->handle);
  }
  rti_.requestObjectAttributeValueUpdate(handle_, *handles);
}

void Object::provide_update(const RTI::AttributeHandleSet& handles) {
  for (RTI::ULong i = 0; i < handles.size(); ++i)
    if (AttributeEntry* entry = entry_by_handle(handles.getHandle(i))) mark_dirty(*entry);
}

void Object::release_response(const RTI::AttributeHandleSet& handles) {
  // Only handles this object knows are released and marked unowned. Others in the request are left
  // out of the response.
  HandleSet released = MakeHandleSet(handles.size());
  for (RTI::ULong i = 0; i < handles.size(); ++i) {
    const RTI::AttributeHandle h = handles.getHandle(i);
    if (AttributeEntry* entry = entry_by_handle(h)) {
      entry->owned = false;
      released->add(h);
    }
  }
  // The RTI returns a set that this code owns, and it is deleted at once.
  delete rti_.attributeOwnershipReleaseResponse(handle_, *released);
}

void Object::acquisition_notification(const RTI::AttributeHandleSet& handles) {
  for (RTI::ULong i = 0; i < handles.size(); ++i) {
    if (AttributeEntry* entry = entry_by_handle(handles.getHandle(i))) {
      // Any dirty flag is kept, so the next send delivers values written before ownership arrived.
      entry->owned = true;
      entry->requested = false;
    }
  }
}

void Object::divest() {
  HandleSet owned = MakeHandleSet(attributes_.size());
  for (const AttributeEntry& entry : attributes_)
    if (entry.owned && entry.definition->handle != 0) owned->add(entry.definition->handle);
  if (owned->size() > 0) rti_.negotiatedAttributeOwnershipDivestiture(handle_, *owned, "");
}

}  // namespace Net
