// The observer interfaces of the second federate layer.
#pragma once

#include <RTI.hh>
#include <string>

#include "Net/Object.h"
#include "Net/Value.h"
#include "base/Observer.h"

namespace Net {

// What the RTI callback receiver hands on to its federate.
class FederateCallbackObserver : public Base::Observer {
 public:
  virtual void on_discover_object(RTI::ObjectHandle object, RTI::ObjectClassHandle cls, const char* name) = 0;
  virtual void remove(RTI::ObjectHandle object, const char* tag) = 0;
  virtual void reflect(RTI::ObjectHandle object, const RTI::AttributeHandleValuePairSet& values, const char* tag) = 0;
  virtual void provide_update(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) = 0;
  virtual void request_release(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles, const char* tag) = 0;
  virtual void acquisition_notification(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles) = 0;
  virtual void assumption_request(RTI::ObjectHandle object, const RTI::AttributeHandleSet& handles,
                                  const char* tag) = 0;
};

// What the federate tells its client about remote objects.
class FederateObserver : public Base::Observer {
 public:
  virtual void object_added(Object& object) = 0;
  virtual void object_removed(Object& object) = 0;
  virtual void object_changed(Object& object, const ChangedValues& changed) = 0;
};

// What the script functions ask of the client.
class LuaObserver : public Base::Observer {
 public:
  virtual void on_lua_ready() = 0;
  virtual bool set_value(const std::string& object, const std::string& attribute, const Value& value) = 0;
  virtual Value get_value(const std::string& object, const std::string& attribute) = 0;
  virtual void create_object(const std::string& object, const std::string& cls) = 0;
  virtual void destroy_object(const std::string& object) = 0;
  virtual int32_t attribute_type(const std::string& object, const std::string& attribute) = 0;
};

// Implemented by nobody: the client lua's own observer stays null.
class ClientLuaObserver : public Base::Observer {};

}  // namespace Net
