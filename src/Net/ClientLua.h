// Between the script functions and the federate: the script's requests go to the federate,
// the federate's news about remote objects go to the script.
#pragma once

#include <lua.hpp>
#include <memory>
#include <string>

#include "Net/Federate.h"
#include "Net/Lua.h"
#include "Net/Observers.h"
#include "base/Observer.h"

namespace Net {

class ClientLua : public LuaObserver, public Base::HasObserver<ClientLuaObserver> {
 public:
  ClientLua(Federate& federate, lua_State* state);

  void on_lua_ready() override {}
  bool set_value(const std::string& object, const std::string& attribute, const Value& value) override;
  Value get_value(const std::string& object, const std::string& attribute) override;
  void create_object(const std::string& object, const std::string& cls) override;
  void destroy_object(const std::string& object) override;
  int32_t attribute_type(const std::string& object, const std::string& attribute) override;

  void object_added(Object& object) { lua_->call_added(object); }
  void object_removed(Object& object) { lua_->call_removed(object); }
  void object_changed(Object& object, const ChangedValues& changed) { lua_->call_changed(object, changed); }

  Lua& lua() { return *lua_; }

 private:
  Federate& federate_;
  std::unique_ptr<Lua> lua_;
};

}  // namespace Net
