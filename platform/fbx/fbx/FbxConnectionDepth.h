// How deeply the objects of an FBX file hang below each other through its Connections. Assimp
// builds the node tree with one call per level of that chain, so a file of a few thousand models
// chained one below the other overflows the stack, though its records nest only three deep; a
// loop in the chain never ends.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FbxConnectionDepth {
 public:
  // Real models hang a few dozen levels deep at most; the bound leaves room for generated
  // hierarchies while keeping Assimp's recursion well inside the stack of the player's thread.
  static constexpr unsigned kMaxDepth = 1000;

  // An object-object link: child hangs below parent (the scene's root is object 0).
  void Add(uint64_t child, uint64_t parent);

  // Empty when no chain of links is deeper than kMaxDepth and none loops, else why not.
  std::string Check() const;

  // What child hangs below (empty when nothing).
  const std::vector<uint64_t>& Parents(uint64_t child) const;

 private:
  std::unordered_map<uint64_t, std::vector<uint64_t>> parents_;
};
