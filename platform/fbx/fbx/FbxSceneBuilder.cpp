#include "fbx/FbxSceneBuilder.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <osg/Geode>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/Skeleton>
#include <osgAnimation/UpdateBone>
#include <osgAnimation/UpdateMatrixTransform>
#include <vector>

#include "fbx/AssimpToOsg.h"
#include "fbx/FbxAnimationBuilder.h"
#include "fbx/FbxMeshBuilder.h"

namespace {

int Depth(const aiNode* node) {
  int d = 0;
  for (; node->mParent; node = node->mParent) ++d;
  return d;
}

const aiNode* CommonAncestor(const aiNode* a, const aiNode* b) {
  int da = Depth(a), db = Depth(b);
  for (; da > db; --da) a = a->mParent;
  for (; db > da; --db) b = b->mParent;
  while (a != b) {
    a = a->mParent;
    b = b->mParent;
  }
  return a;
}

bool IsAncestor(const aiNode* ancestor, const aiNode* node) {
  for (node = node->mParent; node; node = node->mParent)
    if (node == ancestor) return true;
  return false;
}

}  // namespace

FbxSceneBuilder::FbxSceneBuilder(const aiScene& scene, const osgDB::Options* options, const std::string& model,
                                 std::map<std::string, double> takeStarts)
    : scene_(scene),
      materials_(scene, options, model),
      axes_(scene.mMetaData),
      name_(model),
      takeStarts_(std::move(takeStarts)) {}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::Build() {
  FindSkeletons();
  FindAnimatedNodes();
  osg::ref_ptr<osg::MatrixTransform> root = Convert(*scene_.mRootNode);
  SetBindMatrices();
  osg::ref_ptr<osg::MatrixTransform> top = Top(root.get());
  top->setName(name_);
  // Scaled nodes scale their normals too: lighting needs them made unit length again.
  osg::StateSet* ss = top->getOrCreateStateSet();
  ss->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
  ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
  if (scene_.mNumAnimations > 0) {
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    for (unsigned i = 0; i < scene_.mNumAnimations; ++i) {
      const aiAnimation* take = scene_.mAnimations[i];
      if (!take) continue;
      const auto start = takeStarts_.find(fbx::ToOsg(take->mName));
      manager->registerAnimation(
          FbxAnimationBuilder::Build(*take, start == takeStarts_.end() ? 0.0 : start->second).get());
    }
    // The manager comes first, where the skin functions look for it; a skeleton's own update runs after it.
    manager->setNestedCallback(top->getUpdateCallback());
    top->setUpdateCallback(manager.get());
  }
  return top;
}

// The file's root node is the top unless something drives its matrix (a bone, a take, or a
// skeleton that must hold it): then a new transform above it is.
osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::Top(osg::MatrixTransform* root) const {
  const bool driven = dynamic_cast<osgAnimation::Bone*>(root) || animated_.count(fbx::ToOsg(scene_.mRootNode->mName));
  if (!skeletonAboveRoot_ && !driven) {
    root->postMult(axes_.RootMatrix());
    return root;
  }
  osg::ref_ptr<osg::MatrixTransform> top;
  if (skeletonAboveRoot_) {
    osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
    skeleton->setDefaultUpdateCallback();
    top = skeleton;
  } else {
    top = new osg::MatrixTransform;
  }
  top->setMatrix(axes_.RootMatrix());
  top->addChild(root);
  return top;
}

void FbxSceneBuilder::FindSkeletons() {
  std::vector<const aiNode*> stack{scene_.mRootNode};
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    for (unsigned i = 0; i < node->mNumMeshes; ++i) meshNodes_.emplace(node->mMeshes[i], node);
    for (unsigned i = 0; i < node->mNumChildren; ++i) stack.push_back(node->mChildren[i]);
  }
  // Each skinned mesh with its bones: the nodes its skeleton must hold.
  std::vector<std::vector<const aiNode*>> groups;
  std::set<const aiNode*> boneNodes;
  for (const auto& [index, meshNode] : meshNodes_) {
    const aiMesh* mesh = index < scene_.mNumMeshes ? scene_.mMeshes[index] : nullptr;
    if (!mesh || mesh->mNumBones == 0) continue;
    std::vector<const aiNode*> group{meshNode};
    for (unsigned b = 0; b < mesh->mNumBones; ++b)
      if (const aiNode* bone = scene_.mRootNode->FindNode(mesh->mBones[b]->mName)) {
        group.push_back(bone);
        boneNodes.insert(bone);
      }
    if (group.size() > 1) groups.push_back(std::move(group));
  }
  std::set<const aiNode*> candidates;
  for (const std::vector<const aiNode*>& group : groups) {
    const aiNode* top = group.front();
    for (const aiNode* node : group) top = CommonAncestor(top, node);
    while (boneNodes.count(top) && top->mParent) top = top->mParent;
    if (boneNodes.count(top))
      skeletonAboveRoot_ = true;
    else
      candidates.insert(top);
  }
  // A skeleton inside another one is part of the outer one.
  for (const aiNode* c : candidates) {
    if (skeletonAboveRoot_) break;
    if (std::none_of(candidates.begin(), candidates.end(), [&](const aiNode* o) { return IsAncestor(o, c); }))
      skeletons_.insert(c);
  }
  // Bones are updated from their parent bone: every node between a skeleton and a bone is one.
  for (const aiNode* bone : boneNodes) {
    const aiNode* skeleton = NearestSkeleton(bone);
    if (!skeleton && !skeletonAboveRoot_) continue;
    for (const aiNode* n = bone; n && n != skeleton; n = n->mParent) {
      bones_.insert(n);
      boneNames_.insert(fbx::ToOsg(n->mName));
    }
  }
}

void FbxSceneBuilder::FindAnimatedNodes() {
  for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
    const aiAnimation* take = scene_.mAnimations[a];
    if (!take) continue;
    for (unsigned c = 0; c < take->mNumChannels; ++c) animated_.insert(fbx::ToOsg(take->mChannels[c]->mNodeName));
  }
}

const aiNode* FbxSceneBuilder::NearestSkeleton(const aiNode* node) const {
  for (; node; node = node->mParent)
    if (skeletons_.count(node)) return node;
  return nullptr;
}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::NewTransform(const aiNode& node, const std::string& name) {
  if (skeletons_.count(&node)) {
    osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
    skeleton->setDefaultUpdateCallback();
    return skeleton;
  }
  const osg::Matrixd rest = fbx::ToOsg(node.mTransformation);
  if (bones_.count(&node)) {
    osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(name);
    osg::ref_ptr<osgAnimation::UpdateBone> update = new osgAnimation::UpdateBone(name);
    FbxAnimationBuilder::FillStackedTransform(update->getStackedTransforms(), rest);
    bone->setUpdateCallback(update.get());
    builtBones_.emplace(name, bone.get());
    return bone;
  }
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  if (animated_.count(name)) {
    osg::ref_ptr<osgAnimation::UpdateMatrixTransform> update = new osgAnimation::UpdateMatrixTransform(name);
    FbxAnimationBuilder::FillStackedTransform(update->getStackedTransforms(), rest);
    transform->setUpdateCallback(update.get());
  }
  return transform;
}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::Convert(const aiNode& node) {
  const std::string name = fbx::ToOsg(node.mName);
  osg::ref_ptr<osg::MatrixTransform> transform = NewTransform(node, name);
  transform->setName(name);
  transform->setMatrix(fbx::ToOsg(node.mTransformation));

  std::vector<osg::ref_ptr<osg::MatrixTransform>> children;
  for (unsigned i = 0; i < node.mNumChildren; ++i)
    if (node.mChildren[i]) children.push_back(Convert(*node.mChildren[i]));
  // Bones update in traversal order: child bones go first.
  std::stable_partition(children.begin(), children.end(), [](const osg::ref_ptr<osg::MatrixTransform>& c) {
    return dynamic_cast<osgAnimation::Bone*>(c.get()) != nullptr;
  });
  for (const auto& child : children) transform->addChild(child.get());

  if (node.mNumMeshes == 0) return transform;
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName(name);
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const unsigned index = node.mMeshes[i];
    if (index >= scene_.mNumMeshes || !scene_.mMeshes[index]) continue;
    const aiMesh& mesh = *scene_.mMeshes[index];
    // A mesh drawn by several nodes is shared, unless bones move it.
    osg::ref_ptr<osg::Drawable>& shared = sharedDrawables_[index];
    if (shared && mesh.mNumBones == 0) {
      geode->addDrawable(shared.get());
      continue;
    }
    osg::ref_ptr<osg::Geometry> drawable = FbxMeshBuilder::Build(mesh, materials_.For(mesh.mMaterialIndex), boneNames_);
    if (mesh.mNumBones == 0) shared = drawable;
    geode->addDrawable(drawable.get());
  }
  transform->addChild(geode.get());
  return transform;
}

void FbxSceneBuilder::SetBindMatrices() {
  std::set<std::string> done;
  for (const auto& [index, meshNode] : meshNodes_) {
    const aiMesh* mesh = index < scene_.mNumMeshes ? scene_.mMeshes[index] : nullptr;
    if (!mesh || mesh->mNumBones == 0) continue;
    // The bone offsets take mesh space to bone space; the skeleton wants its own space to bone space.
    const aiNode* skeleton = NearestSkeleton(meshNode);
    osg::Matrixd meshToSkeleton;
    for (const aiNode* n = meshNode; n && n != skeleton; n = n->mParent)
      meshToSkeleton = meshToSkeleton * fbx::ToOsg(n->mTransformation);
    const osg::Matrixd skeletonToMesh = osg::Matrixd::inverse(meshToSkeleton);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const std::string name = fbx::ToOsg(mesh->mBones[b]->mName);
      auto it = builtBones_.find(name);
      if (it == builtBones_.end() || !done.insert(name).second) continue;
      it->second->setInvBindMatrixInSkeletonSpace(skeletonToMesh * fbx::ToOsg(mesh->mBones[b]->mOffsetMatrix));
    }
  }
}
