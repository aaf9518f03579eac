// How deeply the objects of an FBX file hang below each other through its Connections. Assimp
// builds the node tree with one call per level of that chain, so a file of a few thousand models
// chained one below the other overflows the stack, though its records nest only three deep; a
// loop in the chain never ends. Assimp also builds a model once for every path from the root down
// to it: models that each hang below both models of the level above, or links written twice, make
// the node count grow as a power of the depth (a 4 KB file, millions of nodes).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class FbxConnectionDepth {
 public:
  // Real models hang a few dozen levels deep at most; the bound leaves room for generated
  // hierarchies while keeping Assimp's recursion well inside the stack of the player's thread.
  static constexpr unsigned kMaxDepth = 1000;
  // A real file's models hang below one parent each: one node a model. The bound on the nodes
  // beyond those leaves room for models shared by a few parents, far below what stalls the first
  // frame (Assimp takes some 4 KB a node).
  static constexpr uint64_t kMaxExtraNodes = 10000;

  // An object-object link: child hangs below parent (the scene's root is object 0).
  void Add(uint64_t child, uint64_t parent);
  // The object is a model (Assimp makes nodes of models only).
  void Model(uint64_t id) { models_.insert(id); }

  // Empty when no chain of links is deeper than kMaxDepth and none loops, no model is linked twice
  // below one parent and the models' paths from the root outnumber the models by at most
  // kMaxExtraNodes; else why not.
  std::string Check() const;

  // Every link as the file writes it: f(child, parent, again) once for each time it is written,
  // again true for the second time and after.
  template <typename F>
  void ForEachLink(F&& f) const {
    for (const auto& [child, parents] : parents_)
      for (uint64_t parent : parents) f(child, parent, false);
    for (const auto& [child, parent] : repeated_) f(child, parent, true);
  }

  // What child hangs below (empty when nothing).
  const std::vector<uint64_t>& Parents(uint64_t child) const;

 private:
  uint64_t Paths(uint64_t object, const std::unordered_map<uint64_t, uint64_t>& paths, uint64_t limit) const;

  std::unordered_map<uint64_t, std::vector<uint64_t>> parents_;
  std::unordered_set<uint64_t> models_;
  std::vector<std::pair<uint64_t, uint64_t>> repeated_;  // links written more than once
};
