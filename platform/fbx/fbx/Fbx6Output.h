// What the FBX 6 translation writes: the FBX 7 objects with fresh ids and their connections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fbx/FbxOutRecord.h"

class Fbx6Output {
 public:
  Fbx6Output() : objects_("Objects"), connections_("Connections") {
    objects_.Scope();
    connections_.Scope();
  }

  // Ids are small and never 0, the scene's root.
  int64_t NewId() { return nextId_++; }

  // An object record: key (Model, Geometry, ...), id, "name\0\1class", type.
  FbxOutRecord& Object(const char* key, int64_t id, const std::string& name, const std::string& className,
                       const std::string& type) {
    FbxOutRecord& r =
        objects_.Add(key, {FbxOutValue::Long(id), FbxOutValue::String(name + std::string("\0\1", 2) + className),
                           FbxOutValue::String(type)});
    r.Scope();
    return r;
  }

  // child hangs below parent ("OO"), or drives the parent's property ("OP").
  void Link(int64_t child, int64_t parent, const std::string& property = std::string()) {
    std::vector<FbxOutValue> v{FbxOutValue::String(property.empty() ? "OO" : "OP"), FbxOutValue::Long(child),
                               FbxOutValue::Long(parent)};
    if (!property.empty()) v.push_back(FbxOutValue::String(property));
    connections_.Add("C", std::move(v));
  }

  FbxOutRecord& Objects() { return objects_; }
  FbxOutRecord& Connections() { return connections_; }

 private:
  FbxOutRecord objects_, connections_;
  int64_t nextId_ = 1;
};
