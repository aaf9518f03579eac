// How deeply an FBX file's records may nest. Assimp's readers descend one call per level, so a
// file nested a few hundred thousand levels deep would overflow the stack and end the player.
// Real files nest less than ten levels.
#pragma once

#include <string>

namespace fbx {

constexpr unsigned kMaxNesting = 64;

inline std::string TooDeep() { return "records nested deeper than " + std::to_string(kMaxNesting) + " levels"; }

}  // namespace fbx
