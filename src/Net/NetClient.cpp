/*
 * Links the federate to the script. The client observes the federate and forwards each object
 * event to its ClientLua, and StepCurrent steps whatever client sits in the process-wide slot.
 */
#include "Net/NetClient.h"

#include "Net/Guard.h"

NetClient::NetClient(lua_State* state, const std::string& federate_name, const std::string& model_path)
    : federate_(Net::Federate::make(federate_name, model_path)), client_lua_(new Net::ClientLua(*federate_, state)) {
  federate_->set_observer(this);
}

NetClient::~NetClient() {
  // The binding is released before the federate, because it was built from a reference to that
  // federate.
  client_lua_.reset();
  federate_.reset();
}

void NetClient::step() { federate_->step(0.0f); }

void NetClient::object_added(Net::Object& object) { client_lua_->object_added(object); }

void NetClient::object_removed(Net::Object& object) { client_lua_->object_removed(object); }

void NetClient::object_changed(Net::Object& object, const Net::ChangedValues& changed) {
  client_lua_->object_changed(object, changed);
}

void NetClient::StepCurrent() {
  std::unique_ptr<NetClient>& client = Slot();
  if (client) Net::EndOnError([&] { client->step(); });
}
