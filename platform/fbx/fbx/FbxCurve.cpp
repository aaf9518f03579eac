/*
 * Reads an AnimationCurve record into keys and evaluates the curve at a time. Each attribute
 * (flags plus four data values) is shared by a run of consecutive keys counted in KeyAttrRefCount.
 * Evaluate finds the two keys around a time, and Segment interpolates between them by the earlier
 * key's interpolation.
 */
#include "fbx/FbxCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fbx/FbxRecords.h"

namespace {

// KeyAttrFlags bits; a key of neither interpolation (linear's bit is 0x4) is taken as linear.
constexpr int32_t kConstant = 0x2, kCubic = 0x8;
constexpr int32_t kConstantNext = 0x100;
constexpr int32_t kWeightedRight = 0x1000000, kWeightedNextLeft = 0x2000000;
// KeyAttrDataFloat: right slope, next left slope, the two weights packed, velocities.
constexpr std::size_t kDataPerAttribute = 4;
constexpr float kWeightScale = 9999.0f;  // a packed weight's 1.0
constexpr int kBezierSteps = 40;

// The constant bit is tested first, so a key carrying both the constant and the cubic bit steps.
FbxCurve::Interpolation InterpolationOf(int32_t flags) {
  if (flags & kConstant)
    return flags & kConstantNext ? FbxCurve::Interpolation::kConstantNext : FbxCurve::Interpolation::kConstant;
  if (flags & kCubic) return FbxCurve::Interpolation::kCubic;
  return FbxCurve::Interpolation::kLinear;
}

// The low 16 bits hold the right weight and the high 16 bits the next key's left weight, each
// scaled so 9999 is 1.0: low bits of 3333 give 0.3333. A weight whose flag is unset keeps the
// key's default of one third.
void Weights(uint32_t bits, int32_t flags, FbxCurve::Key& key) {
  if (flags & kWeightedRight) key.rightWeight = static_cast<float>(bits & 0xffff) / kWeightScale;
  if (flags & kWeightedNextLeft) key.nextLeftWeight = static_cast<float>(bits >> 16) / kWeightScale;
}

// The bits of each value of KeyAttrDataFloat, where the weights are packed: a binary file's
// floats, an ASCII file's whole numbers.
std::vector<uint32_t> PackedWeights(const FbxRecord& data) {
  // The weights lie in each float's bit pattern, not its value, so the four bytes are copied as
  // they are rather than converted. The result is empty unless the record holds exactly one
  // property whose values read.
  std::vector<uint32_t> bits;
  if (data.PropertyCount() != 1) return bits;
  const FbxProperty& p = data.Property(0);
  if (p.type == 'a') {
    std::vector<int64_t> v;
    if (p.Values(v))
      for (int64_t x : v) bits.push_back(static_cast<uint32_t>(x));
    return bits;
  }
  std::vector<float> v;
  if (!p.Values(v)) return bits;
  bits.resize(v.size());
  if (!v.empty()) std::memcpy(bits.data(), v.data(), 4 * v.size());
  return bits;
}

// False when the curve has no such child or its values do not read as numbers.
bool Array(const FbxRecord& curve, const char* name, std::vector<double>& out) {
  const FbxRecord r = curve.Child(name);
  return r && r.Numbers(out);
}

}  // namespace

std::string FbxCurve::Read(const FbxRecord& curve, FbxCurve& out) {
  out.keys_.clear();
  std::vector<double> times, values, flags, data, counts;
  if (!Array(curve, "KeyTime", times) || !Array(curve, "KeyValueFloat", values))
    return "an animation curve without its keys";
  if (times.size() != values.size()) return "an animation curve with more times than values";
  // These arrays are optional: a failed read leaves them empty, and the keys keep Key's defaults
  // (linear, flat, weights of one third).
  Array(curve, "KeyAttrFlags", flags);
  Array(curve, "KeyAttrDataFloat", data);
  Array(curve, "KeyAttrRefCount", counts);
  const std::vector<uint32_t> packed = PackedWeights(curve.Child("KeyAttrDataFloat"));
  out.keys_.resize(times.size());
  std::size_t attribute = 0, usedOfAttribute = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    Key& k = out.keys_[i];
    k.time = times[i] / kTicksPerSecond;
    k.value = static_cast<float>(values[i]);
    // With counts {2, 1} and two flags, keys 0 and 1 take attribute 0, key 2 takes attribute 1,
    // and key 3 runs past the counts and keeps the defaults. Without counts, every key takes
    // attribute 0; a count of 0 skips its attribute.
    while (attribute < counts.size() && usedOfAttribute >= counts[attribute]) {
      ++attribute;
      usedOfAttribute = 0;
    }
    ++usedOfAttribute;
    if (attribute >= flags.size()) continue;
    const int32_t f = static_cast<int32_t>(flags[attribute]);
    k.interpolation = InterpolationOf(f);
    const std::size_t d = attribute * kDataPerAttribute;
    // The slopes and weights need the attribute's first three data values; the fourth is not read.
    if (d + 2 < data.size()) {
      k.rightSlope = static_cast<float>(data[d]);
      k.nextLeftSlope = static_cast<float>(data[d + 1]);
      if (d + 2 < packed.size()) Weights(packed[d + 2], f, k);
    }
  }
  // Keys in time order; files keep them so, a hostile one may not.
  std::stable_sort(out.keys_.begin(), out.keys_.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  return std::string();
}

double FbxCurve::Segment(const Key& a, const Key& b, double time) {
  const double dt = b.time - a.time;
  // Guards the division: a segment of zero length gives the later key's value.
  if (dt <= 0) return b.value;
  const double u = (time - a.time) / dt;
  switch (a.interpolation) {
    case Interpolation::kConstant:
      return a.value;
    case Interpolation::kConstantNext:
      return b.value;
    case Interpolation::kLinear:
      return a.value + (b.value - a.value) * u;
    case Interpolation::kCubic:
      break;
  }
  // A Bézier in time and value: find the curve parameter whose time is the one asked for.
  const double p0 = a.value, p3 = b.value;
  // The value control points lie a weighted share of the segment along each slope: with weight
  // 1/3, slope 6 per second and dt 0.5 s, p1 is a.value + 1.
  const double p1 = a.value + a.rightWeight * dt * a.rightSlope;
  const double p2 = b.value - a.nextLeftWeight * dt * a.nextLeftSlope;
  // The time control points are the weights, clamped to 0..1. The defaults of one third give c1 =
  // 1/3 and c2 = 2/3, for which the time curve is s itself, so the search ends at s = u.
  const double c1 = std::clamp<double>(a.rightWeight, 0, 1), c2 = 1 - std::clamp<double>(a.nextLeftWeight, 0, 1);
  auto bezier = [](double q0, double q1, double q2, double q3, double s) {
    const double r = 1 - s;
    return r * r * r * q0 + 3 * r * r * s * q1 + 3 * r * s * s * q2 + s * s * s * q3;
  };
  double lo = 0, hi = 1, s = u;
  // Forty halvings narrow s to within 2^-40 of the parameter whose time is u.
  for (int i = 0; i < kBezierSteps; ++i) {
    s = (lo + hi) / 2;
    if (bezier(0, c1, c2, 1, s) < u)
      lo = s;
    else
      hi = s;
  }
  return bezier(p0, p1, p2, p3, s);
}

double FbxCurve::Evaluate(double time) const {
  if (keys_.empty()) return 0;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // Because time lies strictly between the end keys, next is neither the first key nor the end.
  // Among keys of equal time, the segment starts at the last of them.
  const auto next =
      std::upper_bound(keys_.begin(), keys_.end(), time, [](double t, const Key& k) { return t < k.time; });
  return Segment(*(next - 1), *next, time);
}
