/*
 * Runs the federate's life around an RTIambassador: the constructor creates or joins the
 * federation, ticks until "ready" is announced, then resolves class and attribute handles and
 * publishes and subscribes. Callbacks arriving inside the ticks only queue discoveries,
 * reflections, removals and ownership releases, copying the RTI's data; step drains those queues
 * after its time advance in a fixed order. Objects are owned by registry_ by name or by detached_
 * by handle, while objects_by_handle_ is a non-owning index that is cleared whenever an object is
 * freed. vanished_ lets traffic for objects gone before their discovery was handled pass without a
 * report.
 */
#include "Net/Federate.h"

#include <algorithm>
#include <fedtime.hh>
#include <iostream>

#include "Net/Errors.h"
#include "os/Os.h"

namespace Net {
namespace {

// Must equal the label FederateCallback checks, since only that label sets announced.
const char* const kReadyLabel = "ready";
// How long one wait tick may sleep for the gateway's answer, in seconds.
const RTI::TickTime kWaitTickMin = 0.001;
const RTI::TickTime kWaitTickMax = 0.05;

using HandleSet = std::unique_ptr<RTI::AttributeHandleSet>;

// Wraps the factory's set so it is freed when the holder goes out of scope.
HandleSet MakeHandleSet() { return HandleSet(RTI::AttributeHandleSetFactory::create(0)); }

// The RTI returns names the caller frees with delete[].
std::string TakeRtiName(char* name) {
  // A null name becomes an empty string; the buffer is deleted either way.
  std::string out = name ? name : "";
  delete[] name;
  return out;
}

// Teardown goes on past every failure: each one is printed and the next call is made.
template <class F>
void Tolerant(const char* operation, F call) {
  // Only RTI::Exception is caught and printed; other exception types leave the call as they are.
  try {
    call();
  } catch (const RTI::Exception& e) {
    std::cout << operation << ": " << e << std::endl;
  }
}

}  // namespace

// The FED file named by the model goes through the same path resolution inside the constructor.
std::unique_ptr<Federate> Federate::make(const std::string& federate_name, const std::string& model_path) {
  // Content written on Windows: the model and the FED file may differ from their names in case
  // and separators.
  return std::unique_ptr<Federate>(
      new Federate(federate_name, Classes::load(Platform::ResolveContentPath(model_path))));
}

// federation_name_ is declared before model_ in Federate.h, so it is copied from the model before
// the model is moved in.
Federate::Federate(const std::string& federate_name, std::unique_ptr<Classes> model)
    : federation_name_(model->federation_name), model_(std::move(model)) {
  try {
    rti_.reset(new RTI::RTIambassador());
  } catch (...) {
    // Any failure building the ambassador is reported as NetFederateErrorCreate with a hint to
    // start rtig.
    throw NetFederateErrorCreate("run rtig");
  }
  const std::string& fed = model_->fed_file_name;
  try {
    // An existing federation is not an error: the first federate creates it, and the later ones
    // fall through to join it.
    rti_->createFederationExecution(federation_name_.c_str(), Platform::ResolveContentPath(fed).c_str());
  } catch (const RTI::FederationExecutionAlreadyExists&) {
  } catch (const RTI::CouldNotOpenFED&) {
    throw NetFederateErrorCreate("could not open fed-file: " + fed);
  } catch (const RTI::ErrorReadingFED&) {
    throw NetFederateErrorCreate("error reading fed-file: " + fed);
  } catch (const RTI::Exception&) {
    throw NetFederateErrorCreate("internal error");
  }

  // The observer is set before the join because callbacks can arrive from the first tick on.
  callback_.reset(new FederateCallback);
  callback_->set_observer(this);
  try {
    // Join failures other than an existing membership propagate as raised.
    rti_->joinFederationExecution(federate_name.c_str(), federation_name_.c_str(), callback_.get());
  } catch (const RTI::FederateAlreadyExecutionMember&) {
    throw NetFederateErrorCreate("federate already execution member: " + federate_name);
  }

  // Every federate of this layer registers the point; the point is never achieved.
  rti_->registerFederationSynchronizationPoint(kReadyLabel, "");
  while (!callback_->announced) rti_->tick(kWaitTickMin, kWaitTickMax);

  // Runs only after the point is announced, so declarations happen inside a federation every
  // federate has reached.
  publish_and_subscribe();
}

// Every model class must exist in the FED file or NetFederateErrorFindObjectClass is raised;
// attributes with neither flag keep handle 0 and are never looked up. Each class is published and
// subscribed even when its sets are empty.
void Federate::publish_and_subscribe() {
  for (auto& item : model_->classes) {
    ClassDefinition& cls = *item.second;
    try {
      cls.handle = rti_->getObjectClassHandle(cls.name.c_str());
    } catch (const RTI::NameNotFound&) {
      throw NetFederateErrorFindObjectClass(cls.name);
    }
    HandleSet published = MakeHandleSet();
    HandleSet subscribed = MakeHandleSet();
    for (AttributeDefinition& a : cls.attributes) {
      if (!a.publish && !a.subscribe) continue;
      try {
        a.handle = rti_->getAttributeHandle(a.name.c_str(), cls.handle);
      } catch (const RTI::NameNotFound&) {
        throw NetFederateErrorFindObjectAttribute("class: " + cls.name + " attribute: " + a.name);
      }
      if (a.publish) published->add(a.handle);
      if (a.subscribe) subscribed->add(a.handle);
    }
    rti_->publishObjectClass(cls.handle, *published);
    // RTI_TRUE asks for an active subscription.
    rti_->subscribeObjectClassAttributes(cls.handle, *subscribed, RTI::RTI_TRUE);
  }
}

// Entries are handled in reverse; each handle slot is cleared before its object goes, so the index
// never holds a freed pointer. Owned objects are deleted in the RTI, remote ones are divested, and
// failures are printed so teardown continues.
Federate::~Federate() {
  registry_.compact();
  std::vector<ObjectRegistry::Entry>& entries = registry_.entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Object* object = it->object.get();
    if (object && object->handle() < objects_by_handle_.size()) objects_by_handle_[object->handle()] = nullptr;
    Tolerant("divest", [&] { delete_object(std::move(it->object), true); });
  }
  // A class is unsubscribed only when some attribute subscribes, and unpublished only when some
  // attribute publishes.
  for (auto& item : model_->classes) {
    const ClassDefinition& cls = *item.second;
    bool subscribes = false, publishes = false;
    for (const AttributeDefinition& a : cls.attributes) {
      subscribes = subscribes || a.subscribe;
      publishes = publishes || a.publish;
    }
    if (subscribes) Tolerant("unsubscribeObjectClass", [&] { rti_->unsubscribeObjectClass(cls.handle); });
    if (publishes) Tolerant("unpublishObjectClass", [&] { rti_->unpublishObjectClass(cls.handle); });
  }
  // Resigning deletes this federate's remaining objects and releases its attributes in the RTI.
  Tolerant("resignFederationExecution",
           [&] { rti_->resignFederationExecution(RTI::DELETE_OBJECTS_AND_RELEASE_ATTRIBUTES); });
  // A federation that still has members stays up without a message; other destroy errors are
  // printed by Tolerant.
  Tolerant("destroyFederationExecution", [&] {
    try {
      rti_->destroyFederationExecution(federation_name_.c_str());
    } catch (const RTI::FederatesCurrentlyJoined&) {
    }
  });
}

// A handle beyond the vector or an empty slot gives null; report prints the handle for callers
// that treat it as an error.
Object* Federate::object_by_handle(RTI::ObjectHandle handle, bool report) {
  Object* object = handle < objects_by_handle_.size() ? objects_by_handle_[handle] : nullptr;
  if (!object && report) std::cout << "error to find object by handle: " << handle << std::endl;
  return object;
}

Object& Federate::find_object(const std::string& name) {
  Object* object = registry_.find(name);
  if (!object) throw NetFederateErrorFindObject(name);
  return *object;
}

// Objects are created already bound to the RTI handle; owned tells local registrations from
// discovered ones.
Object& Federate::add_object(const std::string& name, RTI::ObjectHandle handle, const ClassDefinition& cls,
                             bool owned) {
  std::unique_ptr<Object> object(new Object(*rti_, name, handle, cls, owned));
  Object* raw = object.get();
  // The registry is checked before the handle index is touched, so a duplicate name leaves the
  // index as it was.
  if (!registry_.insert(name, object)) throw NetFederateErrorObjectAlreadyCreated(name);
  // The index grows to handle + 1 with null fill: handle 7 with size 3 gives size 8, slots 3 to 6
  // empty.
  if (objects_by_handle_.size() < handle + 1u) objects_by_handle_.resize(handle + 1u, nullptr);
  objects_by_handle_[handle] = raw;
  return *raw;
}

// A null object does nothing. Owned objects are deleted in the RTI with every error printed rather
// than raised; remote ones are divested only when asked. The object itself is freed when the
// parameter leaves scope.
void Federate::delete_object(std::unique_ptr<Object> object, bool divest) {
  if (!object) return;
  if (object->owned()) {
    const std::string& name = object->name();
    try {
      rti_->deleteObjectInstance(object->handle(), "");
    } catch (const RTI::ObjectNotKnown&) {
      std::cout << "ObjectNotKnown: error to delete object: " << name << std::endl;
    } catch (const RTI::DeletePrivilegeNotHeld&) {
      std::cout << "DeletePrivilegeNotHeld: error to delete object: " << name << std::endl;
    } catch (const RTI::RTIinternalError&) {
      std::cout << "RTIinternalError: error to delete object: " << name << std::endl;
    } catch (...) {
      std::cout << "Unknown: error to delete object: " << name << std::endl;
    }
  } else if (divest) {
    object->divest();
  }
}

// The class must be in the model; the instance is registered under the script's name and entered
// as owned.
Object& Federate::create_object(const std::string& name, const std::string& cls) {
  const ClassDefinition* definition = model_->find(cls);
  if (!definition) throw NetFederateErrorFindObjectClass(cls);
  RTI::ObjectHandle handle = 0;
  try {
    handle = rti_->registerObjectInstance(definition->handle, name.c_str());
  } catch (const RTI::ObjectAlreadyRegistered&) {
    throw NetFederateErrorObjectAlreadyCreated(name);
  }
  return add_object(name, handle, *definition, true);
}

// Owned objects leave the index and the RTI at once. Remote ones keep their index slot, so their
// reflections and their owner's removal still find them in detached_.
void Federate::destroy_object(const std::string& name) {
  std::unique_ptr<Object> object = registry_.take(name);
  if (!object) throw NetFederateErrorFindObject(name);
  if (object->owned()) {
    objects_by_handle_[object->handle()] = nullptr;
    delete_object(std::move(object), false);
  } else {
    // A remote object only leaves the registry: it still receives reflections, and its owner's
    // removal ends it.
    const RTI::ObjectHandle handle = object->handle();
    detached_[handle] = std::move(object);
  }
}

bool Federate::set_value(const std::string& object, const std::string& attribute, const Value& value) {
  return find_object(object).set_value(attribute, value);
}

Value Federate::get_value(const std::string& object, const std::string& attribute) {
  return find_object(object).value(attribute);
}

int32_t Federate::attribute_type(const std::string& object, const std::string& attribute) {
  return find_object(object).find_definition(attribute).type;
}

// Values are sent before the time request; advance_pending is set first because the grant clears
// it inside a tick. At time 10.0 with dt 0.5 the request is for 10.5, and ticking continues until
// the grant arrives. The queues are then drained: releases, reflections, removals, discoveries.
void Federate::step(float dt) {
  registry_.compact();
  for (ObjectRegistry::Entry& entry : registry_.entries())
    if (entry.object) entry.object->send();

  callback_->advance_pending = true;
  rti_->timeAdvanceRequest(RTIfedTime(callback_->federate_time + dt));
  while (callback_->advance_pending) rti_->tick(kWaitTickMin, kWaitTickMax);

  answer_releases();
  deliver_reflections();
  handle_removals();
  handle_discoveries();
  registry_.compact();
}

// Swapping empties the member queue first, so anything queued while these run waits for the next
// step; objects gone by now are skipped without a report.
void Federate::answer_releases() {
  std::vector<Release> releases;
  releases.swap(releases_);
  for (const Release& r : releases)
    if (Object* object = object_by_handle(r.object, false)) object->release_response(*r.handles);
}

// The observer gets the object's changed values right after the reflected ones are applied.
void Federate::deliver_reflections() {
  std::vector<Reflection> reflected;
  reflected.swap(reflected_);
  for (const Reflection& r : reflected) {
    Object* object = object_by_handle(r.object, false);
    if (!object) continue;
    object->set_reflect_value(*r.values);
    if (observer_) observer_->object_changed(*object, object->changed());
  }
}

// Sorting by handle puts repeated pointers side by side for unique. The observer hears of each
// object before it is taken, then the object is taken from the registry or from detached_ and
// freed.
void Federate::handle_removals() {
  std::vector<Object*> removed;
  removed.swap(removed_);
  std::sort(removed.begin(), removed.end(), [](Object* a, Object* b) { return a->handle() < b->handle(); });
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());  // each object is freed once
  for (Object* object : removed) {
    const RTI::ObjectHandle handle = object->handle();
    if (observer_) observer_->object_removed(*object);
    // The script may have destroyed the object before, or inside its own removal call: then it
    // waits in the detached set. Either way the owner's removal is a normal end, never an error.
    std::unique_ptr<Object> taken;
    if (registry_.find(object->name()) == object) {
      taken = registry_.take(object->name());
    } else {
      auto detached = detached_.find(handle);
      if (detached != detached_.end()) {
        taken = std::move(detached->second);
        detached_.erase(detached);
      }
    }
    // Cleared before the delete, so no later lookup reaches the freed object.
    objects_by_handle_[handle] = nullptr;
    delete_object(std::move(taken), false);
  }
}

// Objects are added in handle order. A discovery of a class the model lacks raises
// NetFederateErrorFindObjectClass with the RTI's class name; one whose instance the RTI no longer
// knows goes into vanished_.
void Federate::handle_discoveries() {
  std::vector<Discovery> discovered;
  discovered.swap(discovered_);
  std::sort(discovered.begin(), discovered.end(),
            [](const Discovery& a, const Discovery& b) { return a.object < b.object; });
  for (const Discovery& d : discovered) {
    if (!d.definition) throw NetFederateErrorFindObjectClass(TakeRtiName(rti_->getObjectClassName(d.cls)));
    std::string name;
    // An object removed between its discovery and now is a race of ordinary traffic, not a
    // fault: it is left out quietly, and so are its removal and last reflections when they come.
    try {
      name = TakeRtiName(rti_->getObjectInstanceName(d.object));
    } catch (const RTI::ObjectNotKnown&) {
      vanished_.insert(d.object);
      continue;
    }
    Object& object = add_object(name, d.object, *d.definition, false);
    // The script hears of the object before its first update is requested.
    if (observer_) observer_->object_added(object);
    try {
      object.request_update();
    } catch (const RTI::ObjectNotKnown&) {
      // Removed meanwhile: its removal follows.
    }
  }
}

// A linear scan keeps the first class with a matching handle; null, if none, is dealt with in
// handle_discoveries.
void Federate::on_discover_object(RTI::ObjectHandle object, RTI::ObjectClassHandle cls, const char*) {
  // The RTI names the class by a handle this layer itself fetched when it subscribed.
  const ClassDefinition* definition = nullptr;
  for (const auto& item : model_->classes)
    if (item.second->handle == cls && !definition) definition = item.second.get();
  discovered_.push_back(Discovery{object, cls, definition});
}

// Only the removal erases the handle; reflections for it leave it in place, since more may come
// before the removal.
bool Federate::vanished(RTI::ObjectHandle handle, bool removal) {
  auto it = vanished_.find(handle);
  if (it == vanished_.end()) return false;
  if (removal) vanished_.erase(it);
  return true;
}

// A known handle, detached ones included, is queued for handle_removals. An unknown one is
// consumed if vanished, or cancels a discovery from the same tick, and is reported otherwise.
void Federate::remove(RTI::ObjectHandle handle, const char*) {
  Object* object = object_by_handle(handle, false);
  if (!object) {
    if (vanished(handle, true)) return;
    // Discovered and removed within one tick: the object never reaches the script.
    auto pending = std::find_if(discovered_.begin(), discovered_.end(),
                                [handle](const Discovery& d) { return d.object == handle; });
    if (pending != discovered_.end()) {
      discovered_.erase(pending);
      return;
    }
    object_by_handle(handle, true);
    return;
  }
  removed_.push_back(object);
}

// The values are copied because the RTI's set lives only for the callback.
void Federate::reflect(RTI::ObjectHandle handle, const RTI::AttributeHandleValuePairSet& values, const char*) {
  if (!object_by_handle(handle, false)) {
    if (!vanished(handle, false)) object_by_handle(handle, true);  // never known: said
    return;
  }
  std::unique_ptr<RTI::AttributeHandleValuePairSet> copy(RTI::AttributeSetFactory::create(values.size()));
  for (RTI::ULong i = 0; i < values.size(); ++i) {
    RTI::ULong length = 0;
    const char* bytes = values.getValuePointer(i, length);
    copy->add(values.getHandle(i), bytes, length);
  }
  reflected_.push_back(Reflection{handle, std::move(copy)});
}

// Answered at once inside the tick, unlike the queued callbacks.
void Federate::provide_update(RTI::ObjectHandle handle, const RTI::AttributeHandleSet& handles) {
  if (Object* object = object_by_handle(handle, true)) object->provide_update(handles);
}

// Copied and queued; answer_releases replies after the tick.
void Federate::request_release(RTI::ObjectHandle handle, const RTI::AttributeHandleSet& handles, const char*) {
  if (!object_by_handle(handle, true)) return;
  HandleSet copy(RTI::AttributeHandleSetFactory::create(handles.size()));
  for (RTI::ULong i = 0; i < handles.size(); ++i) copy->add(handles.getHandle(i));
  releases_.push_back(Release{handle, std::move(copy)});
}

// Passed to the object at once inside the tick.
void Federate::acquisition_notification(RTI::ObjectHandle handle, const RTI::AttributeHandleSet& handles) {
  if (Object* object = object_by_handle(handle, true)) object->acquisition_notification(handles);
}

}  // namespace Net
