// One call of a script function: the name of a Lua global and its numeric arguments. The
// trainee's rig makes them, the host calls them.
#pragma once

#include <string>
#include <vector>

struct UserLuaEvent {
  std::string function;
  std::vector<double> numbers;
  std::vector<std::string> texts;  // left empty by every producer
  double time = 0.0;               // when the event was made; nobody reads it
};

using UserLuaEventList = std::vector<UserLuaEvent>;
