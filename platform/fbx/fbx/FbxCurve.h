// One animation curve of an FBX file as the file stores it: every key (none dropped outside a
// take), each with the interpolation the key's own attributes give the segment after it:
// constant (a step, holding this key's value or the next one's), linear, or cubic Bézier from the
// key's right slope and the next key's left slope with their weights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FbxRecord;

class FbxCurve {
 public:
  // FBX's time unit: 1/46186158000 s.
  static constexpr double kTicksPerSecond = 46186158000.0;

  enum class Interpolation : uint8_t { kConstant, kConstantNext, kLinear, kCubic };
  struct Key {
    double time = 0;  // seconds
    float value = 0;
    Interpolation interpolation = Interpolation::kLinear;
    float rightSlope = 0, nextLeftSlope = 0;  // value per second
    float rightWeight = 1.0f / 3, nextLeftWeight = 1.0f / 3;
  };

  // An AnimationCurve record; empty when it is not one (no keys, lengths that disagree).
  static std::string Read(const FbxRecord& curve, FbxCurve& out);

  const std::vector<Key>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }
  // The curve's value at time (seconds): the first key's before it, the last key's after it.
  double Evaluate(double time) const;

  std::vector<Key>& MutableKeys() { return keys_; }

 private:
  static double Segment(const Key& a, const Key& b, double time);
  std::vector<Key> keys_;
};
