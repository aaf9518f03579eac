// The HLA federate of the second, declarative layer. Made from an object model, it creates
// or joins the model's federation, waits for the point "ready" and declares every class as
// the attribute flags say. The script then creates, deletes, writes and reads objects by
// name; each step sends the changed values, advances time once and then, after the ticks,
// answers the ownership releases and turns the reflections, removals and discoveries that the
// ticks queued into object changes and observer calls.
#pragma once

#include <RTI.hh>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Net/Classes.h"
#include "Net/FederateCallback.h"
#include "Net/Object.h"
#include "Net/ObjectRegistry.h"
#include "Net/Observers.h"
#include "base/Observer.h"

namespace Net {

class Federate : public FederateCallbackObserver, public Base::HasObserver<FederateObserver> {
 public:
  // Joins the federation named in the model file and waits for "ready"; errors raise
  // NetFederateErrorCreate and the model's own errors.
  static std::unique_ptr<Federate> make(const std::string& federate_name, const std::string& model_path);
  Federate(const std::string& federate_name, std::unique_ptr<Classes> model);
  ~Federate() override;

  Object& create_object(const std::string& name, const std::string& cls);
  void destroy_object(const std::string& name);
  bool set_value(const std::string& object, const std::string& attribute, const Value& value);
  Value get_value(const std::string& object, const std::string& attribute);
  int32_t attribute_type(const std::string& object, const std::string& attribute);
  void step(float dt);

  // FederateCallbackObserver: called from inside the RTI ticks.
  void on_discover_object(RTI::ObjectHandle object, RTI::ObjectClassHandle cls, const char* name) override;
  void remove(RTI::ObjectHandle object, const char* tag) override;
  void reflect(RTI::ObjectHandle object, const RTI::AttributeHandleValuePairSet& values, const char* tag) override;
  void provide_update(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) override;
  void request_release(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles, const char* tag) override;
  void acquisition_notification(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) override;
  void assumption_request(RTI::ObjectHandle, const RTI::AttributeHandleSet&, const char*) override {}

  const std::string& federation_name() const { return federation_name_; }
  Classes& model() { return *model_; }
  ObjectRegistry& registry() { return registry_; }
  double federate_time() const { return callback_->federate_time; }
  RTI::RTIambassador& rti() { return *rti_; }

 private:
  void publish_and_subscribe();
  Object& add_object(const std::string& name, RTI::ObjectHandle handle, const ClassDefinition& cls, bool owned);
  void delete_object(std::unique_ptr<Object> object, bool divest);
  Object* object_by_handle(RTI::ObjectHandle handle, bool report);
  Object& find_object(const std::string& name);
  void answer_releases();
  void deliver_reflections();
  void handle_removals();
  void handle_discoveries();

  std::unique_ptr<RTI::RTIambassador> rti_;
  std::unique_ptr<FederateCallback> callback_;
  std::string federation_name_;
  std::unique_ptr<Classes> model_;
  ObjectRegistry registry_;
  std::vector<Object*> objects_by_handle_;
  std::vector<Object*> removed_;
  // What the callbacks leave for after the tick: an RTI may refuse any service called from inside
  // a callback (ConcurrentAccessAttempted), and the script, which net_change runs, may call some.
  struct Discovery {
    RTI::ObjectHandle object;
    RTI::ObjectClassHandle cls;
    const ClassDefinition* definition;  // null: a class this layer did not subscribe to
  };
  struct Reflection {
    RTI::ObjectHandle object;
    std::unique_ptr<RTI::AttributeHandleValuePairSet> values;
  };
  struct Release {
    RTI::ObjectHandle object;
    std::unique_ptr<RTI::AttributeHandleSet> handles;
  };
  std::vector<Discovery> discovered_;
  std::vector<Reflection> reflected_;
  std::vector<Release> releases_;
  // Discovered objects the script destroyed, by handle: out of the registry but still
  // reflected, until their owner removes them.
  std::unordered_map<RTI::ObjectHandle, std::unique_ptr<Object>> detached_;
  // Discovered objects the RTI no longer knew when their discovery was handled: removed since,
  // their removal (and reflections sent before it) still on the way. Those are ordinary
  // traffic, handled without a word, until the removal comes.
  std::unordered_set<RTI::ObjectHandle> vanished_;
  // Drops what comes for a vanished object; true when it was one (its removal ends it).
  bool vanished(RTI::ObjectHandle handle, bool removal);
};

}  // namespace Net
