#include "fbx/Fbx6Takes.h"

#include "fbx/Fbx6Input.h"
#include "fbx/Fbx6Keys.h"
#include "fbx/Fbx6Names.h"
#include "fbx/Fbx6Properties.h"

namespace {

constexpr int kCurveKeyVersion = 4008;
constexpr const char* kAxes[] = {"X", "Y", "Z"};

struct Transform {
  const char* channel;
  const char* property;
};
constexpr Transform kTransforms[] = {{"T", "Lcl Translation"}, {"R", "Lcl Rotation"}, {"S", "Lcl Scaling"}};

const char* PropertyOf(const std::string& channel) {
  for (const Transform& t : kTransforms)
    if (channel == t.channel) return t.property;
  return nullptr;
}

// A take's start and stop ("LocalTime: start, stop") as the stack's two KTime properties.
void AddSpan(FbxOutRecord& table, FbxRecord take, const char* key, const char* start, const char* stop) {
  const FbxRecord span = take.Child(key);
  if (!span || span.PropertyCount() < 2) return;
  Fbx6Properties::Add(table, start, "KTime", {FbxOutValue::Long(fbx6::Integer(span, 0))}, "Time");
  Fbx6Properties::Add(table, stop, "KTime", {FbxOutValue::Long(fbx6::Integer(span, 1))}, "Time");
}

// The child "Channel" record whose name is the text given.
FbxRecord ChannelNamed(FbxRecord parent, const char* name) {
  for (FbxRecord c : parent.children())
    if (c.Name() == "Channel" && fbx6::Text(c, 0) == name) return c;
  return FbxRecord();
}

double Default(FbxRecord channel) {
  const FbxRecord d = channel.Child("Default");
  return d ? fbx6::Number(d, 0) : 0.0;
}

class TakeTranslation {
 public:
  TakeTranslation(unsigned version, Fbx6Output& out) : version_(version), out_(out) {}

  // "T", "R" or "S" of a model: a curve node on the model's property, a curve per axis with keys.
  std::string Transform(FbxRecord channel, const char* property, int64_t model, int64_t layer) {
    const int64_t node = out_.NewId();
    FbxOutRecord& r = out_.Object("AnimationCurveNode", node, fbx6::Text(channel, 0), "AnimCurveNode", "");
    FbxOutRecord& table = r.Add(FbxOutRecord("Properties70"));
    table.Scope();
    for (const char* axis : kAxes) {
      const FbxRecord c = ChannelNamed(channel, axis);
      Fbx6Properties::Add(table, std::string("d|") + axis, "Number", {FbxOutValue::Double(c ? Default(c) : 0.0)}, "A");
    }
    for (const char* axis : kAxes)
      if (const FbxRecord c = ChannelNamed(channel, axis)) {
        const std::string why = Axis(c, node, axis);
        if (!why.empty()) return why;
      }
    out_.Link(node, layer);
    out_.Link(node, model, property);
    return std::string();
  }

 private:
  // One axis: a curve when it has keys.
  std::string Axis(FbxRecord channel, int64_t node, const char* axis) {
    const FbxRecord keys = channel.Child("Key");
    const int64_t count = fbx6::ChildInteger(channel, "KeyCount", 0);
    if (!keys || count <= 0) return std::string();
    Fbx6Keys::Curve curve;
    const std::string why = Fbx6Keys::Read(fbx6::Items(keys), static_cast<std::size_t>(count),
                                           static_cast<int>(fbx6::ChildInteger(channel, "KeyVer", 0)), version_, curve);
    if (!why.empty()) return why;
    const std::size_t keyCount = curve.values.size();
    const int64_t id = out_.NewId();
    FbxOutRecord& r = out_.Object("AnimationCurve", id, "", "AnimCurve", "");
    r.Add("Default", {FbxOutValue::Double(Default(channel))});
    r.Add("KeyVer", {FbxOutValue::Int(kCurveKeyVersion)});
    r.Add("KeyTime", {FbxOutValue::Integers('l', std::move(curve.times))});
    r.Add("KeyValueFloat", {FbxOutValue::Numbers('f', std::move(curve.values))});
    r.Add("KeyAttrFlags", {FbxOutValue::Integers('i', std::move(curve.flags))});
    r.Add("KeyAttrDataFloat", {FbxOutValue::Numbers('f', std::move(curve.data))});
    r.Add("KeyAttrRefCount", {FbxOutValue::Integers('i', std::vector<int64_t>(keyCount, 1))});
    out_.Link(id, node, std::string("d|") + axis);
    return std::string();
  }

  unsigned version_;
  Fbx6Output& out_;
};

}  // namespace

std::string Fbx6Takes::Translate(FbxRecord takes, unsigned version,
                                 const std::function<int64_t(const std::string&)>& idOf, Fbx6Output& out) {
  TakeTranslation translation(version, out);
  for (FbxRecord take : takes.children()) {
    if (take.Name() != "Take" || !fbx6::IsText(take, 0)) continue;
    const int64_t stack = out.NewId(), layer = out.NewId();
    FbxOutRecord& table =
        out.Object("AnimationStack", stack, fbx6::Text(take, 0), "AnimStack", "").Add(FbxOutRecord("Properties70"));
    table.Scope();
    AddSpan(table, take, "LocalTime", "LocalStart", "LocalStop");
    AddSpan(table, take, "ReferenceTime", "ReferenceStart", "ReferenceStop");
    out.Object("AnimationLayer", layer, "BaseLayer", "AnimLayer", "");
    out.Link(layer, stack);
    for (FbxRecord model : take.children()) {
      if (model.Name() != "Model") continue;
      const int64_t target = idOf(Fbx6Names::Full(fbx6::Text(model, 0)));
      if (target == 0) continue;
      const FbxRecord transform = ChannelNamed(model, "Transform");
      for (FbxRecord channel : transform.children()) {
        const char* property = PropertyOf(fbx6::Text(channel, 0));
        if (channel.Name() != "Channel" || !property) continue;
        const std::string why = translation.Transform(channel, property, target, layer);
        if (!why.empty()) return why;
      }
    }
  }
  return std::string();
}
