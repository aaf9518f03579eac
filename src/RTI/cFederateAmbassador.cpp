/*
 * Receives the RTI's callbacks for one federate and turns them into state the federate reads: the
 * flags for the ReadyToRun point, time regulation, time constraint and a pending advance, the
 * federate time, and two queues of cReflectRecord. Discoveries, reflections and interactions are
 * resolved against tables held by the owning cFederate, using linear searches on their handles,
 * and a handle that matches nothing goes to EndWithReport. The timed and untimed overloads of each
 * callback share one private worker, and the untimed ones pass time 0.0. Records only accumulate
 * here; nothing in these methods empties the queues.
 */
#include "RTI/cFederateAmbassador.h"

#include <cstring>
#include <fedtime.hh>
#include <iostream>

#include "RTI/cFederate.h"
#include "base/Fatal.h"

namespace {

const char* const kAmbassadorFile = "src\\RTI\\federate_ambassador";
// Only this label sets announced and synchronized; any other label is only logged.
const char* const kSyncLabel = "ReadyToRun";

// Reads the double held by an RTI time by converting it to RTIfedTime.
double TimeOf(const RTI::FedTime& t) { return RTIfedTime(t).getTime(); }

// The text of a value: its bytes up to the first zero byte, at most the reported length.
template <class Set>
std::string ValueText(const Set& set, RTI::ULong i) {
  RTI::ULong length = 0;
  // getValuePointer reports the value's length through length, and memchr looks only within those
  // bytes, so a 5-byte value a, b, zero, c, d gives "ab" and a value with no zero byte is kept
  // whole.
  const char* p = set.getValuePointer(i, length);
  const void* zero = std::memchr(p, '\0', length);
  return std::string(p, zero ? static_cast<const char*>(zero) - p : length);
}

// Starts a record with no values and object handle 0; the reflection path sets object afterwards,
// while interactions keep 0.
cReflectRecord NewRecord(const std::string& name, const char* tag, double time) {
  cReflectRecord record;
  record.name = name;
  record.tag = tag ? tag : "";  // never null: "" stands for none
  record.time = time;
  return record;
}

}  // namespace

// Every lookup callback dereferences federate, so the owner must stay alive as long as the
// ambassador.
cFederateAmbassador::cFederateAmbassador(cFederate* owner) : federate(owner) {}

cFederateAmbassador::~cFederateAmbassador() {}

void cFederateAmbassador::synchronizationPointRegistrationSucceeded(const char* label) {
  std::cout << "Successfully registered sync point: " << label << std::endl;
}

void cFederateAmbassador::synchronizationPointRegistrationFailed(const char* label) {
  std::cout << "Failed to register sync point: " << label << std::endl;
}

// The tag is not used; only the label decides whether announced is set.
void cFederateAmbassador::announceSynchronizationPoint(const char* label, const char*) {
  std::cout << "Synchronization point announced: " << label << std::endl;
  if (std::strcmp(label, kSyncLabel) == 0) announced = true;
}

void cFederateAmbassador::federationSynchronized(const char* label) {
  std::cout << "Federation Synchronized: " << label << std::endl;
  if (std::strcmp(label, kSyncLabel) == 0) synchronized = true;
}

void cFederateAmbassador::discoverObjectInstance(RTI::ObjectHandle theObject, RTI::ObjectClassHandle theObjectClass,
                                                 const char* theObjectName) {
  // subscribed_classes is keyed by class name, so finding the class by handle needs a linear scan
  // over it.
  auto& classes = federate->subscribed_classes;
  auto cls = classes.begin();
  while (cls != classes.end() && cls->second.handle != theObjectClass) ++cls;
  if (cls == classes.end())
    EndWithReport({kAmbassadorFile, 136, "discoverObjectInstance()"}, "error find subscribe attribute class",
                  kFederateCode);
  // Keyed by object name; entry points at the stored element, whether it was just added or was
  // already there.
  auto entry = federate->discovered_instances.emplace(theObjectName, InstanceEntry{theObject, &cls->second}).first;
  // The class of the entry that stays: a second discovery of a name keeps the first entry.
  std::string class_name = cls->first;
  // Compares addresses with each subscribed class to find the name of the class that the stored
  // entry points at.
  for (const auto& c : classes)
    if (&c.second == entry->second.cls) class_name = c.first;
  // Every discovery is queued, a repeated name included, and it carries the stored class's name.
  federate->discovered_queue.push_back(DiscoveredItem{entry->first, class_name});
}

// Resolves the object handle to its discovered name, then each attribute handle to its name in
// that instance's class, and queues one record whose values follow the set's order.
void cFederateAmbassador::reflect(RTI::ObjectHandle theObject, const RTI::AttributeHandleValuePairSet& theAttributes,
                                  const char* theTag, double time) {
  auto& instances = federate->discovered_instances;
  auto instance = instances.begin();
  while (instance != instances.end() && instance->second.handle != theObject) ++instance;
  if (instance == instances.end())
    EndWithReport({kAmbassadorFile, 329, "cFederateAmbassador::reflectAttributeValues"},
                  "error find object instance name", kFederateCode);
  cReflectRecord record = NewRecord(instance->first, theTag, time);
  record.object = theObject;
  // Reached through the class pointer stored at discovery; the map goes from attribute name to
  // handle, so it is searched by value.
  const auto& attributes = instance->second.cls->attributes;
  for (RTI::ULong i = 0; i < theAttributes.size(); ++i) {
    const RTI::AttributeHandle h = theAttributes.getHandle(i);
    auto a = attributes.begin();
    while (a != attributes.end() && a->second != h) ++a;
    if (a == attributes.end())
      EndWithReport({"src\\rti\\../RTI/federate", 105, "find_by_attribute_handle"}, "", kFederateCode);
    record.values.emplace_back(a->first, ValueText(theAttributes, i));
  }
  // Appended only; no method here removes records from reflected_values.
  reflected_values.push_back(std::move(record));
}

void cFederateAmbassador::reflectAttributeValues(RTI::ObjectHandle theObject,
                                                 const RTI::AttributeHandleValuePairSet& theAttributes,
                                                 const char* theTag) {
  // Receive-order reflection, marked by time 0.0 as the record's convention requires.
  reflect(theObject, theAttributes, theTag, 0.0);
}

void cFederateAmbassador::reflectAttributeValues(RTI::ObjectHandle theObject,
                                                 const RTI::AttributeHandleValuePairSet& theAttributes,
                                                 const RTI::FedTime& theTime, const char* theTag,
                                                 RTI::EventRetractionHandle) {
  reflect(theObject, theAttributes, theTag, TimeOf(theTime));
}

// Follows the same path as reflect, but for interactions: the interaction class is found by
// handle, and each parameter handle is found by scanning that class's parameter list. The record's
// object stays 0.
void cFederateAmbassador::reflect_parameter_values(RTI::InteractionClassHandle theInteraction,
                                                   const RTI::ParameterHandleValuePairSet& theParameters,
                                                   const char* theTag, double time) {
  auto& interactions = federate->interactions;
  auto entry = interactions.begin();
  while (entry != interactions.end() && entry->second.handle != theInteraction) ++entry;
  if (entry == interactions.end())
    EndWithReport({kAmbassadorFile, 483, "cFederateAmbassador::reflect_parameter_values"}, "find interaction name",
                  kFederateCode);
  cReflectRecord record = NewRecord(entry->first, theTag, time);
  for (RTI::ULong i = 0; i < theParameters.size(); ++i) {
    const RTI::ParameterHandle h = theParameters.getHandle(i);
    // The first parameter with a matching handle wins; null means none matched.
    const ParameterEntry* param = nullptr;
    for (const auto& p : entry->second.parameters)
      if (p.handle == h) {
        param = &p;
        break;
      }
    if (!param)
      EndWithReport({kAmbassadorFile, 509, "cFederateAmbassador::reflectAttributeValues"}, "getAttributeName",
                    kFederateCode);
    record.values.emplace_back(param->name, ValueText(theParameters, i));
  }
  received_interactions.push_back(std::move(record));
}

void cFederateAmbassador::receiveInteraction(RTI::InteractionClassHandle theInteraction,
                                             const RTI::ParameterHandleValuePairSet& theParameters,
                                             const char* theTag) {
  reflect_parameter_values(theInteraction, theParameters, theTag, 0.0);
}

void cFederateAmbassador::receiveInteraction(RTI::InteractionClassHandle theInteraction,
                                             const RTI::ParameterHandleValuePairSet& theParameters,
                                             const RTI::FedTime& theTime, const char* theTag,
                                             RTI::EventRetractionHandle) {
  reflect_parameter_values(theInteraction, theParameters, theTag, TimeOf(theTime));
}

// Both removeObjectInstance overloads come here, and the timed one drops its time and tag. The
// handle goes to the federate's removal queue before it is logged.
void cFederateAmbassador::removed(RTI::ObjectHandle theObject) {
  federate->queue_removed_object(theObject);
  std::cout << "Reflect Object Removed: handle=" << theObject << std::endl;
}

void cFederateAmbassador::removeObjectInstance(RTI::ObjectHandle theObject, const char*) { removed(theObject); }

void cFederateAmbassador::removeObjectInstance(RTI::ObjectHandle theObject, const RTI::FedTime&, const char*,
                                               RTI::EventRetractionHandle) {
  removed(theObject);
}

// The federate time reported with the confirmation replaces federate_time.
void cFederateAmbassador::timeRegulationEnabled(const RTI::FedTime& theFederateTime) {
  regulation_enabled = true;
  federate_time = TimeOf(theFederateTime);
}

void cFederateAmbassador::timeConstrainedEnabled(const RTI::FedTime& theFederateTime) {
  constrained_enabled = true;
  federate_time = TimeOf(theFederateTime);
}

// Clearing advance_pending ends a wait for this grant; the granted time becomes the federate time.
void cFederateAmbassador::timeAdvanceGrant(const RTI::FedTime& theTime) {
  advance_pending = false;
  federate_time = TimeOf(theTime);
}
