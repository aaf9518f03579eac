/*
 * Binds the second federate layer to a Lua state in two directions. Globals registered as C
 * functions let the script set, read, create and destroy objects through the binding's observer.
 * call_added, call_removed and call_changed run the script's own handler globals with object data.
 * Each binding stores itself as light userdata in the state's registry and sits in a process-wide
 * list of living bindings. When the script host replaces its state, StateReplaced moves the
 * matching bindings to the new state and registers the functions there again.
 */
#include "Net/Lua.h"

#include <iostream>

#include "Net/Guard.h"
#include "host/Interpritator.h"
#include "host/LuaBind.h"
#include "os/Os.h"

namespace Net {
namespace {

using LuaBind::ArgBool;
using LuaBind::ArgNumber;
using LuaBind::ArgString;

// The key under which a state's registry holds its binding.
const char kBindingKey = 0;

// Head of the singly linked list of living bindings, threaded through next_live_. Constructors
// prepend to it and destructors unlink from it.
Lua* gLiveBindings = nullptr;

// Texts reach the script up to their first zero byte.
void PushValue(lua_State* L, const Value& value) {
  switch (value.type) {
    case kTypeString:
      lua_pushstring(L, value.text.c_str());
      break;
    case kTypeFloat:
      lua_pushnumber(L, value.number);
      break;
    case kTypeBool:
      lua_pushboolean(L, value.flag ? 1 : 0);
      break;
    default:
      lua_pushnil(L);  // an attribute of unknown type has no value
      break;
  }
}

// Null when the state has no living binding or the binding has no observer. The script functions
// then do nothing.
LuaObserver* Binding(lua_State* L) {
  Lua* lua = Lua::Of(L);
  return lua ? lua->observer() : nullptr;
}

// The attribute's type comes from the model through the observer, and only that type decides how
// the third argument is read. For an attribute of unknown type the lambda returns before
// set_value, so the call has no effect.
int l_net_set(lua_State* L) {
  LuaObserver* client = Binding(L);
  if (!client) return 0;
  EndOnError([&] {
    const std::string object = ArgString(L, 1), attribute = ArgString(L, 2);
    Value value;
    value.type = client->attribute_type(object, attribute);
    switch (value.type) {
      case kTypeString:
        value.text = ArgString(L, 3);
        break;
      case kTypeFloat:
        value.number = ArgNumber(L, 3);
        break;
      case kTypeBool:
        value.flag = ArgBool(L, 3);
        break;
      default:
        return;  // nothing is kept for an attribute of unknown type
    }
    client->set_value(object, attribute, value);
  });
  return 0;
}

int l_net_get(lua_State* L) {
  LuaObserver* client = Binding(L);
  Value value;
  // Without a binding nothing is read and the default-constructed Value is pushed, so the script
  // still gets exactly one result.
  if (client) EndOnError([&] { value = client->get_value(ArgString(L, 1), ArgString(L, 2)); });
  PushValue(L, value);
  return 1;
}

int l_net_create_object(lua_State* L) {
  if (LuaObserver* client = Binding(L)) EndOnError([&] { client->create_object(ArgString(L, 1), ArgString(L, 2)); });
  return 0;
}

int l_net_destroy_object(lua_State* L) {
  if (LuaObserver* client = Binding(L)) EndOnError([&] { client->destroy_object(ArgString(L, 1)); });
  return 0;
}

// Runs a script file of the simulation; its failure is printed and the caller goes on.
int l_include(lua_State* L) {
  std::string path;
  EndOnError([&] { path = Platform::ResolveContentPath(ArgString(L, 1)); });
  // The saved height lets the chunk's results, or its error message, be dropped before returning
  // zero results.
  const int top = lua_gettop(L);
  if (luaL_loadfile(L, path.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
    std::cout << "lua: " << Interpritator::LuaErrorText(L, -1) << std::endl;
  }
  lua_settop(L, top);
  return 0;
}

const luaL_Reg kFunctions[] = {
    DRAVIK_FN("net_set", l_net_set),
    DRAVIK_FN("net_get", l_net_get),
    DRAVIK_FN("net_create_object", l_net_create_object),
    DRAVIK_FN("net_destroy_object", l_net_destroy_object),
    DRAVIK_FN("include", l_include),
    {nullptr, nullptr},
};

struct AddedArgs {
  const std::string* object;
  const std::string* cls;
};

// Unlike PushValue, these pushes use the string lengths, so names holding zero bytes reach the
// script whole.
int PushAdded(lua_State* L, const void* data) {
  const AddedArgs* a = static_cast<const AddedArgs*>(data);
  lua_pushlstring(L, a->object->data(), a->object->size());
  lua_pushlstring(L, a->cls->data(), a->cls->size());
  return 2;
}

int PushRemoved(lua_State* L, const void* data) {
  const std::string* object = static_cast<const std::string*>(data);
  lua_pushlstring(L, object->data(), object->size());
  return 1;
}

struct ChangedArgs {
  const std::string* object;
  const ChangedValues* changed;
};

// The table is a sequence of name, value pairs; attributes of unknown type are left out.
int PushChanged(lua_State* L, const void* data) {
  const ChangedArgs* a = static_cast<const ChangedArgs*>(data);
  lua_pushlstring(L, a->object->data(), a->object->size());
  // Preallocates two array slots per changed attribute; skipped unknown-typed ones just leave n
  // short. Example: a changed float speed of 3.5 and one unknown-typed attribute give the array
  // {"speed", 3.5}, with n ending at 2.
  lua_createtable(L, static_cast<int>(a->changed->size() * 2), 0);
  lua_Integer n = 0;
  for (const auto& item : *a->changed) {
    if (item.second->type == kTypeUnknown) continue;
    lua_pushlstring(L, item.first->name.data(), item.first->name.size());
    lua_rawseti(L, -2, ++n);
    PushValue(L, *item.second);
    lua_rawseti(L, -2, ++n);
  }
  return 2;
}

}  // namespace

Lua::Lua(lua_State* state) : state_(state) {
  // A static initialiser runs once per process, so only the first binding ever constructed adds
  // the state-replaced listener.
  static const bool listening = (Interpritator::AddStateReplacedListener(&Lua::StateReplaced), true);
  (void)listening;
  next_live_ = gLiveBindings;
  gLiveBindings = this;
  register_functions();
}

Lua::~Lua() {
  // Walks the links by their addresses, so the head and inner nodes are unlinked the same way. A
  // binding that is not found leaves the list unchanged.
  for (Lua** p = &gLiveBindings; *p; p = &(*p)->next_live_) {
    if (*p == this) {
      *p = next_live_;
      break;
    }
  }
}

Lua* Lua::Of(lua_State* L) {
  // The registry keeps only the last binding registered in this state. The pointer is only
  // compared, never dereferenced, until the list check proves it alive.
  lua_rawgetp(L, LUA_REGISTRYINDEX, &kBindingKey);
  Lua* lua = static_cast<Lua*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  // Only a living binding answers: a client deleted before its state was closed leaves none.
  for (Lua* live = gLiveBindings; live; live = live->next_live_)
    if (live == lua && live->state_ == L) return lua;
  return nullptr;
}

const luaL_Reg* Lua::Functions() { return kFunctions; }

void Lua::register_functions() {
  lua_pushlightuserdata(state_, this);
  lua_rawsetp(state_, LUA_REGISTRYINDEX, &kBindingKey);
  // Each entry becomes a global of the same name, and the loop stops at the entry whose name is
  // null.
  for (const luaL_Reg* f = kFunctions; f->name; ++f) {
    lua_pushcfunction(state_, f->func);
    lua_setglobal(state_, f->name);
  }
}

// A null new state leaves matching bindings with a null state_. call then returns at once until a
// later replacement.
void Lua::StateReplaced(lua_State* old_state, lua_State* new_state) {
  for (Lua* live = gLiveBindings; live; live = live->next_live_) {
    if (live->state_ != old_state) continue;
    live->state_ = new_state;
    if (new_state) live->register_functions();
  }
}

void Lua::call(const char* function, const std::string& object, PushArgs push, const void* data) {
  lua_State* L = state_;
  if (!L) return;
  const int top = lua_gettop(L);
  int status = Interpritator::GetGlobalProtected(L, function);
  if (status == LUA_OK) {
    const int nargs = push(L, data);
    status = lua_pcall(L, nargs, 0, 0);
  }
  // When the lookup or the call fails, the error text sits at the stack top.
  if (status != LUA_OK)
    std::cout << "lua: " << function << " " << object << ": " << Interpritator::LuaErrorText(L, -1) << std::endl;
  // Restoring the saved height drops the function, its error or its leftovers, so repeated calls
  // do not grow the stack.
  lua_settop(L, top);
}

void Lua::call_added(const Object& object) {
  const AddedArgs args{&object.name(), &object.object_class().name};
  call("net_add", object.name(), PushAdded, &args);
}

void Lua::call_removed(const Object& object) { call("net_remove", object.name(), PushRemoved, &object.name()); }

void Lua::call_changed(const Object& object, const ChangedValues& changed) {
  const ChangedArgs args{&object.name(), &changed};
  call("net_change", object.name(), PushChanged, &args);
}

}  // namespace Net
