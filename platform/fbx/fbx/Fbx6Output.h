// What the FBX 6 translation writes: the FBX 7 objects, each under a fresh id, straight into the
// file being written, and their connections, written after the objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fbx/FbxBinaryWriter.h"

class Fbx6Output {
 public:
  explicit Fbx6Output(FbxBinaryWriter& writer) : writer_(writer) {}

  FbxBinaryWriter& Writer() { return writer_; }

  // Ids are small and never 0, the scene's root.
  int64_t NewId() { return nextId_++; }

  // Begins an object record: key (Model, Geometry, ...), id, "name\0\1class", type. The caller
  // adds its records and ends it.
  void BeginObject(const char* key, int64_t id, std::string_view name, std::string_view className,
                   std::string_view type) {
    writer_.Begin(key);
    writer_.Long(id);
    std::string full(name);
    full.append("\0\1", 2).append(className);
    writer_.String(full);
    writer_.String(type);
    writer_.Scope();
  }

  // A record of one value.
  void Leaf(const char* name, int64_t value) {
    writer_.Begin(name);
    writer_.Int(value);
    writer_.End();
  }
  void Leaf(const char* name, std::string_view value) {
    writer_.Begin(name);
    writer_.String(value);
    writer_.End();
  }

  // child hangs below parent ("OO"), or drives the parent's property ("OP").
  void Link(int64_t child, int64_t parent, std::string property = std::string()) {
    links_.push_back({child, parent, std::move(property)});
  }

  // The Connections record of every link made.
  void WriteConnections() {
    writer_.Begin("Connections");
    writer_.Scope();
    for (const Link_& l : links_) {
      writer_.Begin("C");
      writer_.String(l.property.empty() ? "OO" : "OP");
      writer_.Long(l.child);
      writer_.Long(l.parent);
      if (!l.property.empty()) writer_.String(l.property);
      writer_.End();
    }
    writer_.End();
  }

 private:
  struct Link_ {
    int64_t child, parent;
    std::string property;
  };
  FbxBinaryWriter& writer_;
  std::vector<Link_> links_;
  int64_t nextId_ = 1;
};
