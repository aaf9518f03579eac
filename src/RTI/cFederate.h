// The script-driven HLA federate of the player: one static object for the whole process.
// The script creates and joins a federation, declares what it publishes and subscribes,
// synchronises at "ReadyToRun", chooses a time policy, registers its objects, sets their
// attribute values and sends interactions. The ambassador's callbacks fill the queues that
// the frame loop's HLA pump hands to the script.
#pragma once

#include <RTI.hh>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "RTI/cFederateAmbassador.h"

struct ObjectClassEntry {
  std::map<std::string, RTI::AttributeHandle> attributes;
  RTI::ObjectClassHandle handle = 0;
};

struct InstanceEntry {
  RTI::ObjectHandle handle = 0;
  ObjectClassEntry* cls = nullptr;  // an entry of published_classes or subscribed_classes
};

struct PendingValue {
  RTI::AttributeHandle handle = 0;
  std::string value;
};

struct PendingUpdate {
  std::map<std::string, PendingValue> values;
  InstanceEntry* instance = nullptr;
};

struct ParameterEntry {
  std::string name;
  RTI::ParameterHandle handle = 0;
};

struct InteractionEntry {
  RTI::InteractionClassHandle handle = 0;
  std::vector<ParameterEntry> parameters;
};

// A discovery waiting for the pump. A copy, not a reference into discovered_instances, so a
// removal in the same tick cannot leave it dangling.
struct DiscoveredItem {
  std::string name;
  std::string class_name;
};

class cFederate {
 public:
  cFederate();
  virtual ~cFederate();
  cFederate(const cFederate&) = delete;
  cFederate& operator=(const cFederate&) = delete;

  bool create(const std::string& federate_name, const std::string& fed_file, const std::string& federation);
  bool publish(const std::string& object_class, const std::string& attribute);
  bool subscribe(const std::string& object_class, const std::string& attribute);
  bool publish_interaction(const std::string& interaction_class);
  bool subscribe_interaction(const std::string& interaction_class);
  bool add_parameter(const std::string& interaction_class, const std::string& parameter);
  void register_synchronization_point();
  void run(bool regulating, bool constrained, bool wait);
  bool add_instance_object(const std::string& object_class, const std::string& name);
  bool remove_instance_object(const std::string& name);
  bool set_attribute_value_by_object_instance(const std::string& object, const std::string& attribute,
                                              const std::string& value);
  bool send_interaction(const std::string& interaction_class, const std::vector<std::string>& values);
  void update();
  void tick();
  void destroy();

  bool is_running() const { return running; }
  bool is_creator() const { return creator; }
  bool is_joined() const { return rti_ambassador != nullptr; }

  std::vector<std::string>& get_removed_objects() { return removed_objects; }
  std::vector<DiscoveredItem>& get_discovered_objects() { return discovered_queue; }
  std::vector<cReflectRecord>& get_reflected_values();
  std::vector<cReflectRecord>& get_received_interactions();

  void queue_removed_object(RTI::ObjectHandle handle);

 private:
  friend class cFederateAmbassador;

  bool idle() const;
  bool declare(std::map<std::string, ObjectClassEntry>& classes, bool publishing, const std::string& object_class,
               const std::string& attribute);
  RTI::InteractionClassHandle interaction_handle(const std::string& interaction_class, uint32_t line,
                                                 const char* function);
  void wait_until(const bool& flag);
  void enable_time_policy(bool regulating, bool constrained);
  void publish_and_subscribe();
  void shutdown();

  RTI::RTIambassador* rti_ambassador = nullptr;
  cFederateAmbassador* federate_ambassador = nullptr;
  bool creator = false;
  bool running = false;
  std::string federation_name;
  std::map<std::string, ObjectClassEntry> subscribed_classes;
  std::map<std::string, ObjectClassEntry> published_classes;
  std::map<std::string, InstanceEntry> own_instances;
  std::map<std::string, InstanceEntry> discovered_instances;
  std::vector<std::string> removed_objects;
  std::vector<DiscoveredItem> discovered_queue;
  std::map<std::string, PendingUpdate> pending_updates;
  std::vector<RTI::InteractionClassHandle> subscribed_interactions;
  std::vector<RTI::InteractionClassHandle> published_interactions;
  std::map<std::string, InteractionEntry> interactions;
};

// The fatal reports of this layer name this file. Every federation error ends the player with
// code 1: a failure never ends it as a success.
extern const char* const kFederateFile;
constexpr int32_t kFederateCode = 1;
