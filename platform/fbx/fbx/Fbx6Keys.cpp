#include "fbx/Fbx6Keys.h"

#include <cmath>
#include <cstring>

namespace {

// KeyAttrFlags of FBX 7 curves.
constexpr int64_t kConstant = 0x2, kLinear = 0x4, kCubic = 0x8;
constexpr int64_t kTangentAuto = 0x100, kTangentUser = 0x400, kTangentBreak = 0xc00;
constexpr int64_t kConstantNext = 0x100;
constexpr int64_t kWeightedRight = 0x1000000, kWeightedNextLeft = 0x2000000;
// Tangent weights are stored as parts of 9999 in two 16-bit halves of one float's bits.
constexpr double kWeightDivider = 9999.0;
constexpr double kDefaultWeight = 1.0 / 3.0;
constexpr double kTicksPerSecond = 46186158000.0;  // FBX time

struct Key {
  int64_t time = 0;
  double value = 0;
  int64_t flags = kLinear;
  bool autoSlope = false;
  double right = 0, nextLeft = 0;  // slopes
  double rightWeight = kDefaultWeight, nextLeftWeight = kDefaultWeight;
};

double PackedWeights(double right, double nextLeft) {
  auto part = [](double w) {
    const double clamped = w < 0 ? 0 : w > 1 ? 1 : w;
    return static_cast<uint32_t>(std::lround(clamped * kWeightDivider));
  };
  const uint32_t bits = part(right) | (part(nextLeft) << 16);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Walks the items of one key list.
class Items {
 public:
  explicit Items(const std::vector<Fbx6Keys::Item>& items) : items_(items) {}
  bool Number(double& v) {
    if (at_ >= items_.size() || items_[at_].letter) return false;
    v = items_[at_++].number;
    return true;
  }
  bool Letter(char& c) {
    if (at_ >= items_.size() || !items_[at_].letter) return false;
    c = items_[at_++].letter;
    return true;
  }
  bool Done() const { return at_ == items_.size(); }

 private:
  const std::vector<Fbx6Keys::Item>& items_;
  std::size_t at_ = 0;
};

bool ReadWeights(Items& in, int weightCount, Key& key) {
  for (int w = 0; w < weightCount; ++w) {
    char mode = 0;
    if (!in.Letter(mode)) return false;
    if (mode == 'a') {
      if (!in.Number(key.rightWeight) || !in.Number(key.nextLeftWeight)) return false;
      key.flags |= kWeightedRight | kWeightedNextLeft;
    } else if (mode == 'r') {
      if (!in.Number(key.rightWeight)) return false;
      key.flags |= kWeightedRight;
    } else if (mode == 'l') {
      if (!in.Number(key.nextLeftWeight)) return false;
      key.flags |= kWeightedNextLeft;
    } else if (mode != 'n' && mode != 'c') {
      return false;
    }
  }
  return true;
}

// After "U": the tangent mode, its numbers and the weights.
bool ReadCubic(Items& in, int keyVersion, Key& key) {
  char mode = 0;
  if (!in.Letter(mode)) return false;
  int weights = 1, skipped = 0;
  key.flags = kCubic;
  switch (mode) {
    case 's':
    case 'b':
      if (!in.Number(key.right) || !in.Number(key.nextLeft)) return false;
      key.flags |= mode == 's' ? kTangentUser : kTangentBreak;
      if (keyVersion == 4003) weights = 0;
      break;
    case 'a':
      if (keyVersion <= 4004) weights = 0;
      break;
    case 'p':
    case 'q':
      skipped = 2;
      weights = keyVersion <= 4004 ? 1 : 2;
      break;
    case 't':
      skipped = 3;
      weights = 0;
      break;
    case 'd':
      skipped = 1;
      break;
    default:
      return false;
  }
  if (mode != 's' && mode != 'b') {
    // Tangents the writer computed from the neighbours (auto, and the rarer modes read as auto).
    key.autoSlope = true;
    key.flags |= kTangentAuto;
  }
  for (int i = 0; i < skipped; ++i) {
    double ignored = 0;
    if (!in.Number(ignored)) return false;
  }
  return ReadWeights(in, weights, key);
}

// The slope an automatic tangent takes: the neighbours' chord, flat at the ends and at a peak.
double AutoSlope(const std::vector<Key>& keys, std::size_t i) {
  if (i == 0 || i + 1 >= keys.size()) return 0;
  const Key &prev = keys[i - 1], &key = keys[i], &next = keys[i + 1];
  if ((key.value - prev.value) * (next.value - key.value) <= 0 || next.time <= prev.time) return 0;
  return (next.value - prev.value) / static_cast<double>(next.time - prev.time) * kTicksPerSecond;
}

}  // namespace

std::string Fbx6Keys::Read(const std::vector<Item>& items, std::size_t count, int keyVersion, unsigned fileVersion,
                           Curve& curve) {
  if (keyVersion <= 0) keyVersion = fileVersion < 5000 ? 4003 : fileVersion < 6000 ? 4004 : 4005;
  // Each key takes at least three items: a count larger than that is not this list's.
  if (count > items.size() / 3) return "a take's key count is larger than its key list";
  Items in(items);
  std::vector<Key> keys(count);
  for (Key& key : keys) {
    double time = 0;
    char mode = 0;
    if (!in.Number(time) || !in.Number(key.value) || !in.Letter(mode)) return "a take's key list is not well-formed";
    if (!std::isfinite(time) || std::fabs(time) > 9.2e18) return "a take's key time is out of range";
    key.time = static_cast<int64_t>(time);
    bool ok = true;
    if (mode == 'U') {
      ok = ReadCubic(in, keyVersion, key);
    } else if (mode == 'C') {
      key.flags = kConstant;
      char next = 0;
      if (keyVersion >= 4004) ok = in.Letter(next);
      if (next == 'n') key.flags |= kConstantNext;
    } else if (mode != 'L') {
      ok = false;
    }
    if (!ok) return "a take's key list is not well-formed";
  }
  if (!in.Done()) return "a take's key list is longer than its key count";
  // Slopes per unit of time in seconds, as FBX 7 curves keep them.
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].autoSlope) keys[i].right = AutoSlope(keys, i);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Key& key = keys[i];
    // An automatic tangent is the same on both sides of its key.
    if (i + 1 < keys.size() && keys[i + 1].autoSlope)
      key.nextLeft = keys[i + 1].right;
    else if (key.autoSlope)
      key.nextLeft = 0;
    curve.times.push_back(key.time);
    curve.values.push_back(key.value);
    curve.flags.push_back(key.flags);
    curve.data.insert(curve.data.end(),
                      {key.right, key.nextLeft, PackedWeights(key.rightWeight, key.nextLeftWeight), 0});
  }
  return std::string();
}
