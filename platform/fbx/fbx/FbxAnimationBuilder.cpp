/*
 * Build turns an Assimp take into an osgAnimation::Animation. For each node channel it adds up to
 * three channels (translate, quaternion, scale) aimed at the node's name, with key times moved
 * from ticks to seconds on the file's timeline. FillStackedTransform splits a rest matrix into
 * translate, rotate and scale elements under the same three names, which those channels update.
 */
#include "fbx/FbxAnimationBuilder.h"

#include <assimp/anim.h>

#include <osgAnimation/Channel>
#include <osgAnimation/StackedQuaternionElement>
#include <osgAnimation/StackedScaleElement>
#include <osgAnimation/StackedTranslateElement>

#include "fbx/AssimpToOsg.h"

namespace {

// Assimp's own default when a file gives no tick rate.
constexpr double kDefaultTicksPerSecond = 25.0;

template <typename Channel, typename Key>
void AddChannel(osgAnimation::Animation& animation, const char* name, const std::string& target, const Key* keys,
                unsigned count, double ticksPerSecond, double start) {
  // An empty key list adds no channel for that element.
  if (count == 0) return;
  osg::ref_ptr<Channel> channel = new Channel;
  channel->setName(name);
  channel->setTargetName(target);
  using Keyframe = typename Channel::KeyframeContainerType::value_type;
  auto* container = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
  container->reserve(count);
  for (unsigned i = 0; i < count; ++i)
    container->push_back(Keyframe(start + keys[i].mTime / ticksPerSecond, fbx::ToOsg(keys[i].mValue)));
  animation.addChannel(channel.get());
}

}  // namespace

osg::ref_ptr<osgAnimation::Animation> FbxAnimationBuilder::Build(const aiAnimation& take, double start) {
  osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
  animation->setName(fbx::ToOsg(take.mName));
  // A rate of zero or less falls back to 25.
  const double tps = take.mTicksPerSecond > 0.0 ? take.mTicksPerSecond : kDefaultTicksPerSecond;
  for (unsigned c = 0; c < take.mNumChannels; ++c) {
    const aiNodeAnim* node = take.mChannels[c];
    const std::string target = fbx::ToOsg(node->mNodeName);
    AddChannel<osgAnimation::Vec3LinearChannel>(*animation, kTranslate, target, node->mPositionKeys,
                                                node->mNumPositionKeys, tps, start);
    AddChannel<osgAnimation::QuatSphericalLinearChannel>(*animation, kRotate, target, node->mRotationKeys,
                                                         node->mNumRotationKeys, tps, start);
    AddChannel<osgAnimation::Vec3LinearChannel>(*animation, kScale, target, node->mScalingKeys, node->mNumScalingKeys,
                                                tps, start);
  }
  return animation;
}

void FbxAnimationBuilder::FillStackedTransform(osgAnimation::StackedTransform& transforms, const osg::Matrixd& rest) {
  osg::Vec3d translation, scale;
  osg::Quat rotation, scaleOrientation;
  // The scale orientation is dropped; only translation, rotation and scale become elements.
  rest.decompose(translation, rotation, scale, scaleOrientation);
  // The element names equal the channel names, so Build's channels find them.
  transforms.push_back(new osgAnimation::StackedTranslateElement(kTranslate, translation));
  transforms.push_back(new osgAnimation::StackedQuaternionElement(kRotate, rotation));
  transforms.push_back(new osgAnimation::StackedScaleElement(kScale, scale));
}
