/*
 * Gathers the animation stacks, layers, curve nodes and curves of Objects by id, then follows
 * Connections to learn each stack's layers, each layer's nodes, the curve on each axis of a node,
 * and the model property each node animates. The constructor keeps, for each take, one Value per
 * model and property, with every curve read once and shared between the Values that use it. Build
 * later turns each Take into an osgAnimation::Animation through AddChannels, so the file's records
 * are not needed after construction.
 */
#include "fbx/FbxTakes.h"

#include <algorithm>
#include <osgAnimation/Channel>
#include <unordered_map>

#include "fbx/FbxCurveChannel.h"

namespace {

// A P record's first four properties are name, type, label and flags, so an axis default is
// property 4.
constexpr std::size_t kFirstValue = 4;  // of a P record: name, type, label, flags, then the values
const char* const kAxisNames[3] = {"rotateX", "rotateY", "rotateZ"};

struct Link {
  uint64_t child, parent;
  std::string_view property;  // of an "OP" link
};

int AxisOf(std::string_view property) {
  if (property == "d|X") return 0;
  if (property == "d|Y") return 1;
  if (property == "d|Z") return 2;
  return -1;
}

// The curves' key times, in order, once each.
template <std::size_t N>
std::vector<double> KeyTimes(const std::array<std::shared_ptr<const FbxCurve>, N>& curves) {
  std::vector<double> times;
  for (const auto& c : curves)
    if (c)
      for (const FbxCurve::Key& k : c->Keys()) times.push_back(k.time);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  return times;
}

template <typename Channel, typename Parts>
osg::ref_ptr<Channel> CurveChannel(const char* name, const std::string& target, std::shared_ptr<const Parts> parts,
                                   const std::vector<double>& times) {
  osg::ref_ptr<Channel> channel = new Channel;
  channel->setName(name);
  channel->setTargetName(target);
  auto* sampler = channel->getOrCreateSampler();
  sampler->SetParts(parts);
  auto* keys = sampler->getOrCreateKeyframeContainer();
  using Value = typename Channel::UsingType;
  for (double t : times) {
    Value v;
    sampler->getValueAt(t, v);
    keys->push_back(osgAnimation::TemplateKeyframe<Value>(t, v));
  }
  return channel;
}

}  // namespace

FbxTakes::FbxTakes(const FbxRecords& file, const FbxModels& models) {
  std::unordered_map<uint64_t, FbxRecord> stacks, layers, nodes, curves;
  for (FbxRecord object : file.Top("Objects").children()) {
    const std::string_view kind = object.Name();
    const uint64_t id = static_cast<uint64_t>(object.Property(0).integer);
    if (kind == "AnimationStack") stacks.emplace(id, object);
    if (kind == "AnimationLayer") layers.emplace(id, object);
    if (kind == "AnimationCurveNode") nodes.emplace(id, object);
    if (kind == "AnimationCurve") curves.emplace(id, object);
  }
  if (stacks.empty()) return;
  std::unordered_map<uint64_t, std::vector<uint64_t>> layersOf, nodesOf;
  std::unordered_map<uint64_t, std::vector<std::pair<uint64_t, int>>> curvesOf;  // curve, axis
  std::unordered_map<uint64_t, std::pair<int, std::string_view>> targetOf;       // model, property
  for (FbxRecord c : file.Top("Connections").children()) {
    // Only C records with a kind, child and parent are used; OO links attach layers to stacks and
    // nodes to layers, and OP links carry a property name as a fourth field.
    if (c.Name() != "C" || c.PropertyCount() < 3) continue;
    const std::string_view kind = c.Property(0).Text();
    const uint64_t child = static_cast<uint64_t>(c.Property(1).integer);
    const uint64_t parent = static_cast<uint64_t>(c.Property(2).integer);
    if (kind == "OO" && layers.count(child) && stacks.count(parent)) layersOf[parent].push_back(child);
    if (kind == "OO" && nodes.count(child) && layers.count(parent)) nodesOf[parent].push_back(child);
    if (kind != "OP" || c.PropertyCount() < 4) continue;
    const std::string_view property = c.Property(3).Text();
    // An OP link of a curve onto a node names its axis as "d|X", "d|Y" or "d|Z"; other property
    // names are dropped.
    if (curves.count(child) && nodes.count(parent) && AxisOf(property) >= 0)
      curvesOf[parent].emplace_back(child, AxisOf(property));
    const int model = models.Find(parent);
    // A node keeps the first model property it is linked to; links whose parent Find does not map
    // to a model above 0 are ignored.
    if (nodes.count(child) && model > 0 && !targetOf.count(child)) targetOf[child] = {model, property};
  }
  std::unordered_map<uint64_t, std::shared_ptr<const FbxCurve>> read;
  // Stacks in the file's order.
  for (FbxRecord object : file.Top("Objects").children()) {
    if (object.Name() != "AnimationStack") continue;
    const uint64_t stackId = static_cast<uint64_t>(object.Property(0).integer);
    Take take;
    take.name = FbxModels::ObjectName(object.Property(1).Text(), file.IsBinary());
    // Layers are walked in the stack's connection order, so when two layers animate the same model
    // and property, the first layer's curves are kept.
    std::set<std::pair<int, int>> seen;  // a value animated by an upper layer too keeps the first
    for (uint64_t layer : layersOf[stackId])
      for (uint64_t node : nodesOf[layer]) {
        const auto target = targetOf.find(node);
        if (target == targetOf.end()) continue;
        const std::string_view property = target->second.second;
        Value value;
        value.model = target->second.first;
        if (property == "Lcl Translation")
          value.property = kTranslation;
        else if (property == "Lcl Rotation")
          value.property = kRotation;
        else if (property == "Lcl Scaling")
          value.property = kScaling;
        else
          continue;
        if (!seen.insert({value.model, static_cast<int>(value.property)}).second) continue;
        // Each axis default comes from the node's d|X, d|Y or d|Z property and stands in for an
        // axis without a curve.
        for (FbxRecord p : nodes[node].Child("Properties70").children()) {
          const int axis = AxisOf(p.Property(0).Text());
          if (axis >= 0) value.defaults[axis] = p.Property(kFirstValue).real;
        }
        bool any = false;
        for (const auto& [curveId, axis] : curvesOf[node]) {
          // read caches curves by id, so a curve shared by several nodes or takes is parsed once.
          std::shared_ptr<const FbxCurve>& curve = read[curveId];
          if (!curve) {
            auto c = std::make_shared<FbxCurve>();
            // A curve that fails to read or has no keys leaves its axis on the default; the
            // failure is not cached, so another node using it reads it again.
            if (!FbxCurve::Read(curves[curveId], *c).empty() || c->Empty()) continue;
            curve = c;
          }
          value.curves[axis] = curve;
          any = true;
        }
        // A node with no usable curve adds nothing, and its model is not marked animated.
        if (!any) continue;
        animated_.insert(value.model);
        if (value.property == kRotation) rotated_.insert(value.model);
        take.values.push_back(std::move(value));
      }
    takes_.push_back(std::move(take));
  }
}

std::vector<osg::ref_ptr<osgAnimation::Animation>> FbxTakes::Build(const FbxModels& models) const {
  std::vector<osg::ref_ptr<osgAnimation::Animation>> out;
  for (const Take& take : takes_) {
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName(take.name);
    for (const Value& value : take.values) AddChannels(*animation, value, models);
    out.push_back(animation);
  }
  return out;
}

void FbxTakes::AddChannels(osgAnimation::Animation& animation, const Value& value, const FbxModels& models) {
  const FbxModels::Model& model = models.Models()[value.model];
  const std::string& target = model.name;
  // The union of all three curves' key times: X keys at 0 and 1 and Y keys at 1 and 2 give keys at
  // 0, 1 and 2.
  const std::vector<double> times = KeyTimes(value.curves);
  if (value.property != kRotation) {
    // Translation and scaling get one vector channel whose sampler evaluates the three curves,
    // with defaults for axes without a curve, baked to keys at those times.
    auto parts = std::make_shared<fbx::CurveParts<3>>();
    parts->curves = value.curves;
    parts->fixed = value.defaults;
    const char* name = value.property == kTranslation ? FbxNodeTransform::kTranslate : FbxNodeTransform::kScale;
    animation.addChannel(CurveChannel<fbx::Vec3CurveChannel, fbx::CurveParts<3>>(name, target, parts, times).get());
    return;
  }
  const FbxNodeTransform& t = model.transform;
  // A model that interpolates quaternions gets one channel: at each time, the three angles in
  // degrees, with defaults for missing axes, become a rotation in the model's effective Euler
  // order.
  if (t.quaternionInterpolate) {
    osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> channel = new osgAnimation::QuatSphericalLinearChannel;
    channel->setName(FbxNodeTransform::kRotate);
    channel->setTargetName(target);
    auto* keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    for (double time : times) {
      osg::Vec3d degrees;
      for (int a = 0; a < 3; ++a) degrees[a] = value.curves[a] ? value.curves[a]->Evaluate(time) : value.defaults[a];
      keys->push_back(
          osgAnimation::QuatKeyframe(time, FbxNodeTransform::Euler(degrees, t.EffectiveOrder()).getRotate()));
    }
    animation.addChannel(channel.get());
    return;
  }
  // Otherwise each animated axis gets its own float channel, scaled from degrees to radians and
  // keyed only at that axis's own times; axes without a curve get no channel.
  for (int a = 0; a < 3; ++a) {
    if (!value.curves[a]) continue;
    auto parts = std::make_shared<fbx::CurveParts<1>>();
    parts->curves[0] = value.curves[a];
    parts->scale = osg::PI / 180.0;
    animation.addChannel(
        CurveChannel<fbx::FloatCurveChannel, fbx::CurveParts<1>>(kAxisNames[a], target, parts, KeyTimes(parts->curves))
            .get());
  }
}
