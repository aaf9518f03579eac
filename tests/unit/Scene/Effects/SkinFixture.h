// A tiny skinned character built in code: a skeleton with the bones "Hip" and "Arm" (below the
// hip), a rigged triangle, and an animation manager with the animations "wave" (turns the arm
// about z from 0 to pi/2 over two seconds) and "lift" (moves the hip up by 2 over one second).
#pragma once

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Channel>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/Skeleton>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/StackedTranslateElement>
#include <osgAnimation/UpdateBone>
#include <osgDB/WriteFile>
#include <string>

namespace skinfixture {

// The UpdateBone shares the bone's name, and its stacked elements are named "position" and
// "rotate", because those are the names the animation channels below target.
inline osg::ref_ptr<osgAnimation::Bone> MakeBone(const std::string& name, const osg::Vec3& offset, bool rotates) {
  osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(name);
  osg::ref_ptr<osgAnimation::UpdateBone> update = new osgAnimation::UpdateBone(name);
  update->getStackedTransforms().push_back(new osgAnimation::StackedTranslateElement("position", offset));
  // Only a rotating bone gets the "rotate" element: a z-axis rotation that starts at angle 0.
  if (rotates)
    update->getStackedTransforms().push_back(
        new osgAnimation::StackedRotateAxisElement("rotate", osg::Vec3(0, 0, 1), 0.0));
  bone->setUpdateCallback(update.get());
  // Sets the bone's matrix to its offset, so the bind pose matches the stacked translation before
  // any update runs.
  bone->setMatrix(osg::Matrix::translate(offset));
  return bone;
}

inline osg::ref_ptr<osg::Group> MakeCharacter() {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  root->setName("CharacterRoot");

  osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
  skeleton->setName("Skel");
  // Gives the skeleton its default update callback.
  skeleton->setDefaultUpdateCallback();
  osg::ref_ptr<osgAnimation::Bone> hip = MakeBone("Hip", osg::Vec3(0, 0, 0), false);
  osg::ref_ptr<osgAnimation::Bone> arm = MakeBone("Arm", osg::Vec3(0, 0, 1), true);
  // Arm hangs under Hip, so moving Hip also carries Arm and the vertex it drives.
  hip->addChild(arm.get());
  skeleton->addChild(hip.get());

  osg::ref_ptr<osg::Geometry> source = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  // Vertices 0 and 1 form the base at z = 0 and vertex 2 is the apex at z = 2. The influence map
  // below assigns them to bones by these indices.
  v->push_back({-0.5f, 0, 0});
  v->push_back({0.5f, 0, 0});
  v->push_back({0, 0, 2});
  source->setVertexArray(v.get());
  source->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3));
  osg::ref_ptr<osgAnimation::RigGeometry> rig = new osgAnimation::RigGeometry;
  rig->setSourceGeometry(source.get());
  // The keys of the influence map must match the bone names. Vertices 0 and 1 follow Hip with full
  // weight, and vertex 2 follows Arm.
  osg::ref_ptr<osgAnimation::VertexInfluenceMap> influences = new osgAnimation::VertexInfluenceMap;
  (*influences)["Hip"].setName("Hip");
  (*influences)["Hip"].push_back(osgAnimation::VertexIndexWeight(0, 1.0f));
  (*influences)["Hip"].push_back(osgAnimation::VertexIndexWeight(1, 1.0f));
  (*influences)["Arm"].setName("Arm");
  (*influences)["Arm"].push_back(osgAnimation::VertexIndexWeight(2, 1.0f));
  rig->setInfluenceMap(influences.get());
  osg::ref_ptr<osg::Geode> body = new osg::Geode;
  body->setName("Body");
  body->addDrawable(rig.get());
  skeleton->addChild(body.get());
  root->addChild(skeleton.get());

  osg::ref_ptr<osgAnimation::Animation> wave = new osgAnimation::Animation;
  wave->setName("wave");
  osg::ref_ptr<osgAnimation::FloatLinearChannel> turn = new osgAnimation::FloatLinearChannel;
  turn->setName("rotate");
  turn->setTargetName("Arm");
  // Two linear keys, 0 at t = 0 and pi/2 at t = 2, so at t = 1 the arm has turned pi/4.
  turn->getOrCreateSampler()->getOrCreateKeyframeContainer()->push_back(osgAnimation::FloatKeyframe(0.0, 0.0f));
  turn->getOrCreateSampler()->getOrCreateKeyframeContainer()->push_back(osgAnimation::FloatKeyframe(2.0, osg::PI_2f));
  wave->addChannel(turn.get());
  // ONCE plays the animation a single time instead of looping it.
  wave->setPlayMode(osgAnimation::Animation::ONCE);

  osg::ref_ptr<osgAnimation::Animation> lift = new osgAnimation::Animation;
  lift->setName("lift");
  osg::ref_ptr<osgAnimation::Vec3LinearChannel> up = new osgAnimation::Vec3LinearChannel;
  up->setName("position");
  up->setTargetName("Hip");
  // The "position" channel on Hip runs from (0,0,0) at t = 0 to (0,0,2) at t = 1, so at t = 0.5
  // the hip is at z = 1.
  up->getOrCreateSampler()->getOrCreateKeyframeContainer()->push_back(
      osgAnimation::Vec3Keyframe(0.0, osg::Vec3(0, 0, 0)));
  up->getOrCreateSampler()->getOrCreateKeyframeContainer()->push_back(
      osgAnimation::Vec3Keyframe(1.0, osg::Vec3(0, 0, 2)));
  lift->addChannel(up.get());
  lift->setPlayMode(osgAnimation::Animation::ONCE);

  osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
  manager->registerAnimation(wave.get());
  manager->registerAnimation(lift.get());
  // Installing the manager as the root's update callback lets it drive both animations for the
  // whole subtree.
  root->setUpdateCallback(manager.get());
  return root;
}

// Writes the character as an .osgt file; returns whether it was written.
inline bool WriteCharacter(const std::string& path) { return osgDB::writeNodeFile(*MakeCharacter(), path); }

}  // namespace skinfixture
