// The takes of an FBX 6 file (the "Takes" section: per model, channels T, R and S with X, Y and
// Z key lists) as FBX 7 animation objects: per take an AnimationStack with one AnimationLayer,
// per animated transform an AnimationCurveNode driving the model's Lcl property, per key list an
// AnimationCurve.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fbx/Fbx6Output.h"
#include "fbx/FbxRecords.h"

class Fbx6Takes {
 public:
  // modelOf: a model's id by its full name ("Model::Name"), 0 when unknown, and its FBX 6 record
  // (an axis a take leaves out keeps the model's own value). Empty when the takes read, else why
  // not.
  using ModelOf = std::function<int64_t(const std::string& name, FbxRecord& model)>;
  static std::string Translate(FbxRecord takes, unsigned version, const ModelOf& modelOf, Fbx6Output& out);
};
