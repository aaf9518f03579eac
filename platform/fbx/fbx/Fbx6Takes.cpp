/*
 * Translate turns each named Take into an AnimationStack with its LocalTime and ReferenceTime
 * spans and one BaseLayer AnimationLayer linked to it. For each take Model that modelOf resolves,
 * every T, R or S channel under its Transform channel goes to TakeTranslation. That writes an
 * AnimationCurveNode with d|X, d|Y and d|Z defaults and an AnimationCurve per keyed axis linked to
 * it, then links the node to the layer and to the model's Lcl property. The first key-reading
 * failure is returned at once.
 */
#include "fbx/Fbx6Takes.h"

#include <string_view>

#include "fbx/Fbx6Input.h"
#include "fbx/Fbx6Keys.h"
#include "fbx/Fbx6Names.h"
#include "fbx/Fbx6Properties.h"

namespace {

// Every output curve carries this KeyVer; the input channel's KeyVer only steers Fbx6Keys::Read.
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
void AddSpan(FbxBinaryWriter& out, FbxRecord take, const char* key, const char* start, const char* stop) {
  const FbxRecord span = take.Child(key);
  // Without the record, or without both times, the stack gets neither KTime property.
  if (!span || span.PropertyCount() < 2) return;
  for (const char* name : {start, stop}) {
    Fbx6Properties::Begin(out, name, "KTime", "Time");
    out.Long(fbx6::Integer(span, name == start ? 0 : 1));
    out.End();
  }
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

// One axis of the model's own property (its Properties60), or what it is without one.
double ModelValue(FbxRecord model, std::string_view property, std::size_t axis) {
  for (FbxRecord p : model.Child("Properties60").children())
    if (p.Name() == "Property" && p.Property(0).Text() == property) return fbx6::Number(p, 3 + axis);
  // Without such a property the model is at rest: scaling is 1 on each axis, and translation and
  // rotation are 0.
  return property == "Lcl Scaling" ? 1.0 : 0.0;
}

class TakeTranslation {
 public:
  TakeTranslation(unsigned version, Fbx6Output& out) : version_(version), out_(out) {}

  // "T", "R" or "S" of a model: a curve node on the model's property, a curve per axis with keys.
  std::string Transform(FbxRecord channel, const char* property, int64_t model, FbxRecord modelRecord, int64_t layer) {
    FbxBinaryWriter& w = out_.Writer();
    const int64_t node = out_.NewId();
    out_.BeginObject("AnimationCurveNode", node, channel.Property(0).Text(), "AnimCurveNode", "");
    w.Begin("Properties70");
    for (std::size_t a = 0; a < 3; ++a) {
      const FbxRecord c = ChannelNamed(channel, kAxes[a]);
      Fbx6Properties::Begin(w, std::string("d|") + kAxes[a], "Number", "A");
      // An axis the channel leaves out keeps the model's value, so a take keying only R's X still
      // holds the model's Y and Z rotation.
      w.Double(c ? Default(c) : ModelValue(modelRecord, property, a));
      w.End();
    }
    w.End();
    w.End();
    // Curves come after the closed curve node, since objects are siblings. A failing axis returns
    // its reason, and the node is left unlinked.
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
    // No Key record, or a KeyCount of zero or less, means no curve: the axis keeps only the node's
    // default.
    if (!keys || count <= 0) return std::string();
    Fbx6Keys::Curve curve;
    const std::string why = Fbx6Keys::Read(fbx6::Items(keys), static_cast<std::size_t>(count),
                                           static_cast<int>(fbx6::ChildInteger(channel, "KeyVer", 0)), version_, curve);
    if (!why.empty()) return why;
    FbxBinaryWriter& w = out_.Writer();
    const int64_t id = out_.NewId();
    out_.BeginObject("AnimationCurve", id, "", "AnimCurve", "");
    w.Begin("Default");
    w.Double(Default(channel));
    w.End();
    out_.Leaf("KeyVer", kCurveKeyVersion);
    w.ArrayRecord("KeyTime", 'l', curve.times);
    w.ArrayRecord("KeyValueFloat", 'f', curve.values);
    w.ArrayRecord("KeyAttrFlags", 'i', curve.flags);
    w.ArrayRecord("KeyAttrDataFloat", 'f', curve.data);
    // One reference count of 1 per key.
    w.ArrayRecord("KeyAttrRefCount", 'i', std::vector<int64_t>(curve.values.size(), 1));
    w.End();
    // The axis name matches the node's d|X, d|Y or d|Z property.
    out_.Link(id, node, std::string("d|") + axis);
    return std::string();
  }

  unsigned version_;
  Fbx6Output& out_;
};

}  // namespace

std::string Fbx6Takes::Translate(FbxRecord takes, unsigned version, const ModelOf& modelOf, Fbx6Output& out) {
  TakeTranslation translation(version, out);
  for (FbxRecord take : takes.children()) {
    // Children other than Take, and takes without a text name, are skipped.
    if (take.Name() != "Take" || !fbx6::IsText(take, 0)) continue;
    FbxBinaryWriter& w = out.Writer();
    const int64_t stack = out.NewId(), layer = out.NewId();
    out.BeginObject("AnimationStack", stack, take.Property(0).Text(), "AnimStack", "");
    w.Begin("Properties70");
    w.Scope();
    AddSpan(w, take, "LocalTime", "LocalStart", "LocalStop");
    AddSpan(w, take, "ReferenceTime", "ReferenceStart", "ReferenceStop");
    w.End();
    w.End();
    out.BeginObject("AnimationLayer", layer, "BaseLayer", "AnimLayer", "");
    w.End();
    // Every curve node of the take links to this one layer.
    out.Link(layer, stack);
    for (FbxRecord model : take.children()) {
      if (model.Name() != "Model") continue;
      FbxRecord modelRecord;
      const int64_t target = modelOf(Fbx6Names::Full(fbx6::Text(model, 0)), modelRecord);
      // 0 means modelOf knows no such model, and that model's channels are dropped.
      if (target == 0) continue;
      const FbxRecord transform = ChannelNamed(model, "Transform");
      for (FbxRecord channel : transform.children()) {
        const char* property = PropertyOf(fbx6::Text(channel, 0));
        if (channel.Name() != "Channel" || !property) continue;
        const std::string why = translation.Transform(channel, property, target, modelRecord, layer);
        if (!why.empty()) return why;
      }
    }
  }
  return std::string();
}
