/*
 * Forwards each script request to the federate unchanged, so the federate's errors reach the
 * script side as they are raised.
 */
#include "Net/ClientLua.h"

namespace Net {

ClientLua::ClientLua(Federate& federate, lua_State* state) : federate_(federate), lua_(new Lua(state)) {
  // Registering as the Lua wrapper's observer is what routes the script's calls into the methods
  // below.
  lua_->set_observer(this);
}

bool ClientLua::set_value(const std::string& object, const std::string& attribute, const Value& value) {
  return federate_.set_value(object, attribute, value);
}

Value ClientLua::get_value(const std::string& object, const std::string& attribute) {
  return federate_.get_value(object, attribute);
}

void ClientLua::create_object(const std::string& object, const std::string& cls) {
  federate_.create_object(object, cls);
}

void ClientLua::destroy_object(const std::string& object) { federate_.destroy_object(object); }

int32_t ClientLua::attribute_type(const std::string& object, const std::string& attribute) {
  return federate_.attribute_type(object, attribute);
}

}  // namespace Net
