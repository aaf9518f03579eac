// osgAnimation channels that pose a value from FBX curves exactly as the file's keys give it
// (FbxCurve), for one value (a rotation axis' angle) or three (a translation or a scale). The
// keyframes the channel holds are the curves' key times, for the animation's duration.
#pragma once

#include <array>
#include <memory>
#include <osg/Math>
#include <osg/Vec3f>
#include <osgAnimation/Channel>
#include <osgAnimation/Sampler>

#include "fbx/FbxCurve.h"

namespace fbx {

// A value's parts: a curve each, or the fixed value where the file animates no curve.
template <std::size_t N>
struct CurveParts {
  std::array<std::shared_ptr<const FbxCurve>, N> curves;
  std::array<double, N> fixed{};
  double scale = 1;  // degrees to radians for rotations

  double Part(std::size_t i, double time) const {
    return scale * (curves[i] && !curves[i]->Empty() ? curves[i]->Evaluate(time) : fixed[i]);
  }
};

template <typename T>
struct CurveTraits;
template <>
struct CurveTraits<float> {
  static constexpr std::size_t kParts = 1;
  static float Make(const CurveParts<1>& p, double t) { return static_cast<float>(p.Part(0, t)); }
};
template <>
struct CurveTraits<osg::Vec3f> {
  static constexpr std::size_t kParts = 3;
  static osg::Vec3f Make(const CurveParts<3>& p, double t) {
    return osg::Vec3f(static_cast<float>(p.Part(0, t)), static_cast<float>(p.Part(1, t)),
                      static_cast<float>(p.Part(2, t)));
  }
};

// The interpolator osgAnimation's sampler calls: the keyframes only bound the time.
template <typename T>
class CurveInterpolator {
 public:
  using UsingType = T;
  using KeyframeType = T;
  using Parts = CurveParts<CurveTraits<T>::kParts>;

  void SetParts(std::shared_ptr<const Parts> parts) { parts_ = std::move(parts); }
  void getValue(const osgAnimation::TemplateKeyframeContainer<T>&, double time, T& result) const {
    result = parts_ ? CurveTraits<T>::Make(*parts_, time) : T();
  }

 private:
  std::shared_ptr<const Parts> parts_;
};

template <typename T>
class CurveSampler : public osgAnimation::TemplateSampler<CurveInterpolator<T>> {
 public:
  void SetParts(std::shared_ptr<const typename CurveInterpolator<T>::Parts> parts) {
    this->_functor.SetParts(std::move(parts));
  }
};

using FloatCurveChannel = osgAnimation::TemplateChannel<CurveSampler<float>>;
using Vec3CurveChannel = osgAnimation::TemplateChannel<CurveSampler<osg::Vec3f>>;

}  // namespace fbx
