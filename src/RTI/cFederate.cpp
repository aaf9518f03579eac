/*
 * Drives one HLA federate through the RTI ambassador: create builds the ambassador, creates or
 * finds the federation execution and joins it with a cFederateAmbassador that receives the
 * callbacks. The publish, subscribe and add_parameter calls only resolve names to handles and
 * store them; run achieves the sync point, enables the time policy and only then declares
 * everything stored to the RTI. Values set by the script are buffered per object in
 * pending_updates until update sends them and ticks. Most RTI failures go to EndWithReport with
 * kFederateFile, a number and the function name; shutdown undoes declarations, resigns and clears
 * the bookkeeping.
 */
#include "RTI/cFederate.h"

#include <algorithm>
#include <fedtime.hh>
#include <filesystem>
#include <iostream>
#include <memory>

#include "base/Fatal.h"
#include "os/Os.h"

// Names this file in each EndWithReport call below, paired with a number and the reporting
// function.
const char* const kFederateFile = "src\\RTI\\federate";

namespace {
// One label serves registration, announcement and achievement, so every federate in the federation
// must use this same text.
const char* const kSyncLabel = "ReadyToRun";
const char* const kNotCreated = "RTI: federate not created";
// The most a create request to our gateway carries (its 64 MiB message bound); a larger FED
// file fails there, with the gateway running.
constexpr uintmax_t kMaxFedFileBytes = 64u * 1024u * 1024u;

// Used only to choose the message for a generic create failure; 1024 bytes are kept as headroom,
// so a file of exactly 64 MiB counts as too large, and an unreadable size does not.
bool TooLarge(const std::string& path) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return !ec && size > kMaxFedFileBytes - 1024;
}
}  // namespace

cFederate::cFederate() {}

// A federate still joined when the object is destroyed resigns and leaves here, through the same
// path as destroy.
cFederate::~cFederate() { shutdown(); }

// Returns true, after printing kNotCreated, when there is no ambassador; public calls use it as
// their guard and give false or return early.
bool cFederate::idle() const {
  if (rti_ambassador) return false;
  std::cout << kNotCreated << std::endl;
  return true;
}

bool cFederate::create(const std::string& federate_name, const std::string& fed_file, const std::string& federation) {
  // A second create leaves the old federation first; otherwise the old ambassador would stay
  // joined and the rejoin would fail as a duplicate name.
  if (rti_ambassador) shutdown();
  federation_name = federation;
  try {
    rti_ambassador = new RTI::RTIambassador();
  } catch (...) {
    EndWithReport({kFederateFile, 130, "cFederate::create"}, "Run RTIG.exe!!!", kFederateCode);
  }
  // The RTI receives the resolved path, while the messages below show the name as the script gave
  // it.
  const std::string fed_path = Platform::ResolveContentPath(fed_file);
  try {
    rti_ambassador->createFederationExecution(federation.c_str(), fed_path.c_str());
    std::cout << "Created federation: " << fed_file << std::endl;
    // Set only when this call made the execution; creator decides who registers the sync point in
    // register_synchronization_point and run.
    creator = true;
  } catch (const RTI::FederationExecutionAlreadyExists&) {
    std::cout << "Didn't create federation, it already existed" << std::endl;
  } catch (const RTI::CouldNotOpenFED&) {
    EndWithReport({kFederateFile, 149, "cFederate::create"}, "Could not open fed file: " + fed_file, kFederateCode);
  } catch (const RTI::ErrorReadingFED& e) {
    std::cout << e << std::endl;  // where in the file
    EndWithReport({kFederateFile, 155, "cFederate::create"}, "Error reading fed file: " + fed_file, kFederateCode);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 159, "cFederate::create"},
                  TooLarge(fed_path) ? "Fed file is too large: " + fed_file : "May be need to run RTIG.exe?",
                  kFederateCode);
  }
  // The callback object gets a back-pointer to this federate and is owned here until shutdown
  // deletes it.
  federate_ambassador = new cFederateAmbassador(this);
  try {
    rti_ambassador->joinFederationExecution(federate_name.c_str(), federation.c_str(), federate_ambassador);
  } catch (const RTI::FederateAlreadyExecutionMember&) {
    EndWithReport({kFederateFile, 176, "cFederate::create"},
                  "Failed to join federation as '" + federate_name + "', because duplicate name", kFederateCode);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 182, "cFederate::create"}, "Failed to join federation as " + federate_name,
                  kFederateCode);
  }
  std::cout << "Joined federation as " << federate_name << std::endl;
  return true;
}

// Shared by publish and subscribe, which pass their own class map. The class handle is fetched
// once per class name: subscribe("A","x") then subscribe("A","y") asks the RTI for A once and for
// two attribute handles, leaving one entry with two attributes.
bool cFederate::declare(std::map<std::string, ObjectClassEntry>& classes, bool publishing,
                        const std::string& object_class, const std::string& attribute) {
  if (idle()) return false;
  const char* function = publishing ? "cFederate::publish" : "cFederate::subscribe";
  auto it = classes.find(object_class);
  if (it == classes.end()) {
    ObjectClassEntry entry;
    try {
      entry.handle = rti_ambassador->getObjectClassHandle(object_class.c_str());
    } catch (const RTI::NameNotFound&) {
      EndWithReport({kFederateFile, publishing ? 462u : 529u, function}, "class not found", kFederateCode);
    } catch (const RTI::Exception&) {
      EndWithReport({kFederateFile, publishing ? 466u : 533u, function}, "internal error", kFederateCode);
    }
    it = classes.emplace(object_class, entry).first;
  }
  RTI::AttributeHandle handle = 0;
  try {
    handle = rti_ambassador->getAttributeHandle(attribute.c_str(), it->second.handle);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, publishing ? 490u : 558u, function}, "error to find attribute", kFederateCode);
  }
  // A repeated attribute keeps its first handle; the repeat is only printed, and the call still
  // gives true.
  if (!it->second.attributes.emplace(attribute, handle).second)
    std::cout << (publishing ? "Attribute is duplicated in the publishing: "
                             : "Attribute is duplicated in the subscribing: ")
              << attribute << std::endl;
  return true;
}

bool cFederate::publish(const std::string& object_class, const std::string& attribute) {
  return declare(published_classes, true, object_class, attribute);
}

bool cFederate::subscribe(const std::string& object_class, const std::string& attribute) {
  return declare(subscribed_classes, false, object_class, attribute);
}

// Resolves an interaction class name; line and function go into the report to identify the calling
// site.
RTI::InteractionClassHandle cFederate::interaction_handle(const std::string& interaction_class, uint32_t line,
                                                          const char* function) {
  try {
    return rti_ambassador->getInteractionClassHandle(interaction_class.c_str());
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, line, function}, "getInteractionClassHandle", kFederateCode);
  }
}

bool cFederate::publish_interaction(const std::string& interaction_class) {
  if (idle()) return false;
  published_interactions.push_back(interaction_handle(interaction_class, 889, "cFederate::subscribe_interaction"));
  return true;
}

bool cFederate::subscribe_interaction(const std::string& interaction_class) {
  if (idle()) return false;
  subscribed_interactions.push_back(interaction_handle(interaction_class, 911, "cFederate::subscribe_interaction"));
  return true;
}

// Parameters are kept in call order, and send_interaction pairs its values with them by position:
// after add_parameter("I","p1") and add_parameter("I","p2"), values {"a","b"} send p1 as "a" and
// p2 as "b". The entry here is separate from the publish and subscribe lists.
bool cFederate::add_parameter(const std::string& interaction_class, const std::string& parameter) {
  if (idle()) return false;
  auto it = interactions.find(interaction_class);
  if (it == interactions.end()) {
    InteractionEntry entry;
    entry.handle = interaction_handle(interaction_class, 939, "cFederate::add_parameter");
    it = interactions.emplace(interaction_class, entry).first;
  }
  ParameterEntry p;
  p.name = parameter;
  try {
    p.handle = rti_ambassador->getParameterHandle(parameter.c_str(), it->second.handle);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 954, "cFederate::add_parameter"}, "getParameterHandle", kFederateCode);
  }
  it->second.parameters.push_back(p);
  return true;
}

// The waits have no time limit; RTI exceptions of their ticks go to the caller.
void cFederate::wait_until(const bool& flag) {
  while (!flag) rti_ambassador->tick(0.001, 0.01);
}

// Only the creator registers the point, but every federate, creator included, then ticks until the
// ambassador reports the announcement.
void cFederate::register_synchronization_point() {
  if (idle()) return;
  if (creator) {
    try {
      rti_ambassador->registerFederationSynchronizationPoint(kSyncLabel, "");
    } catch (const RTI::Exception&) {
      std::cout << "internal error in register_synchronization_point()" << std::endl;
    }
  }
  wait_until(federate_ambassador->announced);
}

// Regulation is requested with the ambassador's current federate_time and lookahead; each request
// is followed by a wait for its grant flag, regulation before constraint.
void cFederate::enable_time_policy(bool regulating, bool constrained) {
  if (regulating) {
    rti_ambassador->enableTimeRegulation(RTIfedTime(federate_ambassador->federate_time),
                                         RTIfedTime(federate_ambassador->lookahead));
    wait_until(federate_ambassador->regulation_enabled);
  }
  if (constrained) {
    rti_ambassador->enableTimeConstrained();
    wait_until(federate_ambassador->constrained_enabled);
  }
}

void cFederate::publish_and_subscribe() {
  auto handles = [](const ObjectClassEntry& entry) {
    std::unique_ptr<RTI::AttributeHandleSet> set(
        RTI::AttributeHandleSetFactory::create(static_cast<RTI::ULong>(entry.attributes.size())));
    for (const auto& a : entry.attributes) set->add(a.second);
    return set;
  };
  // Publication exceptions are not caught here and reach the caller of run, while subscription
  // failures below are only printed.
  for (const auto& c : published_classes) rti_ambassador->publishObjectClass(c.second.handle, *handles(c.second));
  for (const auto& c : subscribed_classes) {
    try {
      rti_ambassador->subscribeObjectClassAttributes(c.second.handle, *handles(c.second), RTI::RTI_TRUE);
    } catch (const RTI::FederateNotExecutionMember&) {
      std::cout << "FederateNotExecutionMember in subscribe object class handle=" << c.second.handle << std::endl;
    } catch (const RTI::Exception&) {
      std::cout << "internal error in subscribe object class handle=" << c.second.handle << std::endl;
    }
  }
  for (RTI::InteractionClassHandle h : published_interactions) rti_ambassador->publishInteractionClass(h);
  for (RTI::InteractionClassHandle h : subscribed_interactions)
    rti_ambassador->subscribeInteractionClass(h, RTI::RTI_TRUE);
}

// Declarations stored after this call are never sent, since publish_and_subscribe runs only here.
// The point is achieved first, then the time policy is enabled, then the stored classes and
// interactions are declared.
void cFederate::run(bool regulating, bool constrained, bool wait) {
  if (idle()) return;
  try {
    rti_ambassador->synchronizationPointAchieved(kSyncLabel);
    std::cout << "Achieved sync point: " << kSyncLabel << ", waiting for federation..." << std::endl;
  } catch (const RTI::Exception&) {
    std::cout << "Fail synchronizationPointAchieved!!!" << std::endl;
  }
  // With wait false the federate proceeds without the synchronized callback and may enable its
  // time policy before the others have achieved the point.
  if (wait) wait_until(federate_ambassador->synchronized);
  enable_time_policy(regulating, constrained);
  std::cout << "Time Policy Enabled" << std::endl;
  publish_and_subscribe();
  std::cout << "Published and Subscribed" << std::endl;
  if (creator) {
    // A second point for federates that join later: their register wait ends on its announcement.
    try {
      rti_ambassador->registerFederationSynchronizationPoint(kSyncLabel, "");
    } catch (const RTI::Exception&) {
      std::cout << "internal error in run()" << std::endl;
    }
  }
  running = true;
}

// Registers the instance with the RTI first, then ties it to the published class entry; the stored
// pointer into published_classes stays valid because std::map inserts never move elements, and
// shutdown clears both maps together.
bool cFederate::add_instance_object(const std::string& object_class, const std::string& name) {
  if (idle()) return false;
  RTI::ObjectClassHandle cls = 0;
  try {
    cls = rti_ambassador->getObjectClassHandle(object_class.c_str());
  } catch (const RTI::NameNotFound&) {
    EndWithReport({kFederateFile, 590, "cFederate::add_instance_object"}, "error to find class handle", kFederateCode);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 594, "cFederate::add_instance_object"}, "getObjectClassHandle", kFederateCode);
  }
  RTI::ObjectHandle handle = 0;
  try {
    handle = rti_ambassador->registerObjectInstance(cls, name.c_str());
  } catch (const RTI::ObjectAlreadyRegistered&) {
    EndWithReport({kFederateFile, 604, "cFederate::add_instance_object"}, "ObjectAlreadyRegistered", kFederateCode);
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 608, "cFederate::add_instance_object"}, "registerObjectInstance", kFederateCode);
  }
  auto it = published_classes.find(object_class);
  if (it == published_classes.end())
    EndWithReport({kFederateFile, 614, "cFederate::add_instance_object"}, "error to find class itera", kFederateCode);
  own_instances.emplace(name, InstanceEntry{handle, &it->second});
  std::cout << "Add instance object: " << name << std::endl;
  return true;
}

// Drops the object's buffered values before deleting it, so the next update does not send for a
// deleted handle.
bool cFederate::remove_instance_object(const std::string& name) {
  if (idle()) return false;
  auto it = own_instances.find(name);
  if (it == own_instances.end())
    EndWithReport({kFederateFile, 639, "cFederate::remove_instance_object"}, "error find in hash-map", kFederateCode);
  for (auto p = pending_updates.begin(); p != pending_updates.end(); ++p) {
    if (p->second.instance == &it->second) {
      pending_updates.erase(p);
      break;
    }
  }
  try {
    rti_ambassador->deleteObjectInstance(it->second.handle, "delete object instance");
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 663, "cFederate::remove_instance_object"}, "deleteObjectInstance", kFederateCode);
  }
  own_instances.erase(it);
  std::cout << "Remove instance object: " << name << std::endl;
  return true;
}

// Buffers a value as text; nothing reaches the RTI until update. A second set of the same
// attribute before update replaces the first, so only the latest value is sent.
bool cFederate::set_attribute_value_by_object_instance(const std::string& object, const std::string& attribute,
                                                       const std::string& value) {
  if (idle() || !running) return false;
  // The first set for an object since the last update creates its pending entry from
  // own_instances; objects discovered from others are not found there.
  auto it = pending_updates.find(object);
  if (it == pending_updates.end()) {
    auto own = own_instances.find(object);
    if (own == own_instances.end())
      EndWithReport({kFederateFile, 762, "cFederate::set_attribute_value_by_object_instance"},
                    "Object handle not found: " + object, kFederateCode);
    it = pending_updates.emplace(object, PendingUpdate{{}, &own->second}).first;
  }
  // Attribute handles come from the published class the object was registered under, so only
  // attributes declared with publish are accepted.
  const auto& attributes = it->second.instance->cls->attributes;
  auto a = attributes.find(attribute);
  if (a == attributes.end())
    EndWithReport({kFederateFile, 801, "cFederate::set_attribute_value_by_object_instance"}, "error to find attribute",
                  kFederateCode);
  PendingValue& v = it->second.values[attribute];
  v.handle = a->second;
  v.value = value;
  return true;
}

// Sends one updateAttributeValues per object with buffered values: three attributes set on one
// object give one call carrying three pairs. The buffer is cleared only after every send, and a
// tick follows.
void cFederate::update() {
  if (!running || !rti_ambassador) return;
  for (const auto& p : pending_updates) {
    std::unique_ptr<RTI::AttributeHandleValuePairSet> set(
        RTI::AttributeSetFactory::create(static_cast<RTI::ULong>(p.second.values.size())));
    // Values are texts sent with their terminating zero byte.
    for (const auto& v : p.second.values)
      set->add(v.second.handle, v.second.value.c_str(), static_cast<RTI::ULong>(v.second.value.size() + 1));
    try {
      rti_ambassador->updateAttributeValues(p.second.instance->handle, *set, "no_time_shtamp");
    } catch (const RTI::Exception&) {
      EndWithReport({kFederateFile, 425, "cFederate::update"}, "updateAttributeValues", kFederateCode);
    }
  }
  pending_updates.clear();
  tick();
}

bool cFederate::send_interaction(const std::string& interaction_class, const std::vector<std::string>& values) {
  if (idle() || !running) return false;
  auto it = interactions.find(interaction_class);
  if (it == interactions.end())
    EndWithReport({kFederateFile, 974, "cFederate::send_interaction"}, "error to find interaction class",
                  kFederateCode);
  const auto& params = it->second.parameters;
  // The counts must match exactly; values are then paired with parameters by position and each is
  // sent with its terminating zero, so "abc" travels as 4 bytes.
  if (values.size() != params.size())
    EndWithReport({kFederateFile, 980, "cFederate::send_interaction"},
                  "number of values and parameters of interaction are not the same", kFederateCode);
  std::unique_ptr<RTI::ParameterHandleValuePairSet> set(
      RTI::ParameterSetFactory::create(static_cast<RTI::ULong>(values.size())));
  for (size_t i = 0; i < values.size(); ++i)
    set->add(params[i].handle, values[i].c_str(), static_cast<RTI::ULong>(values[i].size() + 1));
  try {
    rti_ambassador->sendInteraction(it->second.handle, *set, "hi!");
  } catch (const RTI::Exception&) {
    EndWithReport({kFederateFile, 1008, "cFederate::send_interaction"}, "sendInteraction with timestamp",
                  kFederateCode);
  }
  return true;
}

// Processes pending callbacks once; RTI exceptions are printed and not passed on, unlike those of
// wait_until.
void cFederate::tick() {
  if (!rti_ambassador) return;
  try {
    rti_ambassador->tick();
  } catch (const RTI::Exception& e) {
    std::cout << "Exception tick2 : " << e << std::endl;
  }
}

// Prints kNotCreated when not joined; otherwise the same as shutdown.
void cFederate::destroy() {
  if (idle()) return;
  shutdown();
}

// Both accessors hand out the ambassador's own vectors and dereference federate_ambassador, so
// they need a created federate.
std::vector<cReflectRecord>& cFederate::get_reflected_values() { return federate_ambassador->reflected_values; }

std::vector<cReflectRecord>& cFederate::get_received_interactions() {
  return federate_ambassador->received_interactions;
}

// Looks up the discovered instance by handle with a linear scan; an unknown handle changes
// nothing. If the discovery is still in discovered_queue, it and every reflected change for the
// handle are removed; otherwise the name is appended to removed_objects for the pump.
void cFederate::queue_removed_object(RTI::ObjectHandle handle) {
  for (auto it = discovered_instances.begin(); it != discovered_instances.end(); ++it) {
    if (it->second.handle != handle) continue;
    // A discovery the pump has not handed over yet is dropped along with the removal, and so
    // are the object's changes since: the script hears of none of them.
    const size_t before = discovered_queue.size();
    discovered_queue.erase(std::remove_if(discovered_queue.begin(), discovered_queue.end(),
                                          [&](const DiscoveredItem& q) { return q.name == it->first; }),
                           discovered_queue.end());
    // A change in size shows the discovery was still queued, for example discovered and removed in
    // one tick, so nothing about the object is reported.
    if (discovered_queue.size() != before) {
      std::vector<cReflectRecord>& changes = federate_ambassador->reflected_values;
      changes.erase(std::remove_if(changes.begin(), changes.end(),
                                   [handle](const cReflectRecord& r) { return r.object == handle; }),
                    changes.end());
    } else {
      removed_objects.push_back(it->first);
    }
    discovered_instances.erase(it);
    return;
  }
}

// Order: delete own instances, withdraw every declaration, resign, try to destroy the execution,
// free both ambassadors; the bookkeeping is cleared even when no ambassador exists, so a later
// create starts empty.
void cFederate::shutdown() {
  if (rti_ambassador) {
    // At process exit this runs in a static destructor, where an escaping exception would
    // terminate the player: report each failure and go on.
    auto guarded = [](const char* operation, auto call) {
      try {
        call();
      } catch (const RTI::Exception& e) {
        std::cout << operation << ": " << e << std::endl;
      }
    };
    for (const auto& i : own_instances)
      guarded("deleteObjectInstance",
              [&] { rti_ambassador->deleteObjectInstance(i.second.handle, "delete object instance"); });
    for (const auto& c : published_classes)
      guarded("unpublishObjectClass", [&] { rti_ambassador->unpublishObjectClass(c.second.handle); });
    for (const auto& c : subscribed_classes)
      guarded("unsubscribeObjectClass", [&] { rti_ambassador->unsubscribeObjectClass(c.second.handle); });
    for (RTI::InteractionClassHandle h : published_interactions)
      guarded("unpublishInteractionClass", [&] { rti_ambassador->unpublishInteractionClass(h); });
    for (RTI::InteractionClassHandle h : subscribed_interactions)
      guarded("unsubscribeInteractionClass", [&] { rti_ambassador->unsubscribeInteractionClass(h); });
    try {
      rti_ambassador->resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES);
      std::cout << "Resigned from Federation" << std::endl;
    } catch (const RTI::Exception&) {
      std::cout << "Error to resigned from federation" << std::endl;
    }
    try {
      // Every federate attempts the destroy; while others are still joined the RTI refuses and
      // only a message is printed.
      rti_ambassador->destroyFederationExecution(federation_name.c_str());
      std::cout << "Destroyed Federation" << std::endl;
    } catch (const RTI::FederationExecutionDoesNotExist&) {
      std::cout << "No need to destroy federation, it doesn't exist" << std::endl;
    } catch (const RTI::FederatesCurrentlyJoined&) {
      std::cout << "Didn't destroy federation, federates still joined" << std::endl;
    } catch (const RTI::RTIinternalError&) {
      std::cout << "Internal error on destroy federation execution" << std::endl;
    } catch (const RTI::Exception& e) {
      std::cout << "destroyFederationExecution: " << e << std::endl;
    }
    delete federate_ambassador;
    delete rti_ambassador;
    federate_ambassador = nullptr;
    rti_ambassador = nullptr;
  }
  own_instances.clear();
  discovered_instances.clear();
  discovered_queue.clear();
  pending_updates.clear();
  published_classes.clear();
  subscribed_classes.clear();
  published_interactions.clear();
  subscribed_interactions.clear();
  interactions.clear();
  // Reset so a following create starts as a non-creator that is not running until run is called
  // again.
  creator = false;
  running = false;
}
