// The script side of the second federate layer: the five functions it registers into the
// Lua state in which the script called net_create, and the calls of the script's net_add,
// net_remove and net_change. The state belongs to the script host; after a level switch
// the functions are registered in the new state and the calls go there.
#pragma once

#include <lua.hpp>
#include <string>

#include "Net/Object.h"
#include "Net/Observers.h"
#include "base/Observer.h"

namespace Net {

class Lua : public Base::HasObserver<LuaObserver> {
 public:
  explicit Lua(lua_State* state);
  ~Lua() override;
  Lua(const Lua&) = delete;
  Lua& operator=(const Lua&) = delete;

  lua_State* state() const { return state_; }

  void call_added(const Object& object);
  void call_removed(const Object& object);
  void call_changed(const Object& object, const ChangedValues& changed);

  // The binding of the state's functions; null when none is registered there.
  static Lua* Of(lua_State* L);
  // The functions it registers, ending with {nullptr, nullptr}.
  static const luaL_Reg* Functions();
  LuaObserver* observer() const { return observer_; }

 private:
  static void StateReplaced(lua_State* old_state, lua_State* new_state);
  void register_functions();
  // Pushes the arguments after the function (stack: [fn]) and returns their count.
  using PushArgs = int (*)(lua_State* L, const void* data);
  void call(const char* function, const std::string& object, PushArgs push, const void* data);

  lua_State* state_;
  Lua* next_live_ = nullptr;  // the living bindings, for level switches
};

}  // namespace Net
