// The second federate layer's one client: its federate and the script binding, made by the
// script's net_create and kept until the process ends.
#pragma once

#include <lua.hpp>
#include <memory>
#include <string>

#include "Net/ClientLua.h"
#include "Net/Federate.h"
#include "Net/Observers.h"

class NetClient : public Net::FederateObserver {
 public:
  // Joins the federation of the model file (waiting for "ready") and registers the script
  // functions into state.
  NetClient(lua_State* state, const std::string& federate_name, const std::string& model_path);
  ~NetClient() override;

  void step();

  void object_added(Net::Object& object) override;
  void object_removed(Net::Object& object) override;
  void object_changed(Net::Object& object, const Net::ChangedValues& changed) override;

  Net::Federate& federate() { return *federate_; }

  // The process-wide client slot (Statics.cpp), empty until the script calls net_create.
  static std::unique_ptr<NetClient>& Slot();
  // The frame loop's call: steps the client when there is one. An error of the layer or of
  // the RTI ends the player with its message.
  static void StepCurrent();

 private:
  std::unique_ptr<Net::Federate> federate_;
  std::unique_ptr<Net::ClientLua> client_lua_;
};
