#include "fbx/FbxSceneBuilder.h"

#include <assimp/scene.h>

#include <algorithm>
#include <osg/Geode>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/RigGeometry>
#include <osgAnimation/Skeleton>
#include <osgAnimation/UpdateBone>
#include <osgAnimation/UpdateMatrixTransform>
#include <vector>

#include "fbx/AssimpToOsg.h"
#include "fbx/FbxMeshBuilder.h"

namespace {

// The geometric transform on a mesh's own vertices and normals.
void TransformVertices(osg::Geometry& g, const osg::Matrixd& m) {
  osg::Geometry* target = &g;
  if (auto* rig = dynamic_cast<osgAnimation::RigGeometry*>(&g))
    if (rig->getSourceGeometry()) target = rig->getSourceGeometry();
  if (auto* v = dynamic_cast<osg::Vec3Array*>(target->getVertexArray())) {
    for (osg::Vec3& p : *v) p = p * m;
    v->dirty();
  }
  const osg::Matrixd normals = osg::Matrixd::inverse(m);
  if (auto* n = dynamic_cast<osg::Vec3Array*>(target->getNormalArray())) {
    for (osg::Vec3& p : *n) {
      p = osg::Matrixd::transform3x3(normals, p);  // the inverse transpose, for row vectors
      p.normalize();
    }
    n->dirty();
  }
  target->dirtyBound();
}

}  // namespace

FbxSceneBuilder::FbxSceneBuilder(const aiScene& scene, FbxModels models, FbxTakes takes,
                                 FbxMaterialBuilder::Pictures pictures, const osgDB::Options* options,
                                 const std::string& model)
    : scene_(scene),
      models_(std::move(models)),
      takes_(std::move(takes)),
      materials_(scene, std::move(pictures), options, model),
      axes_(scene.mMetaData),
      name_(model) {}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::Build() {
  FindMeshes();
  FindSkeletons();
  osg::ref_ptr<osg::MatrixTransform> root = Convert(0);
  SetBindMatrices();
  // The file's root (object 0, never driven by a take) is the top.
  osg::ref_ptr<osg::MatrixTransform> top = root;
  top->postMult(axes_.RootMatrix());
  top->setName(name_);
  // Scaled nodes scale their normals too: lighting needs them made unit length again.
  osg::StateSet* ss = top->getOrCreateStateSet();
  ss->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
  ss->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
  if (!takes_.Empty()) {
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager = new osgAnimation::BasicAnimationManager;
    for (const auto& animation : takes_.Build(models_)) manager->registerAnimation(animation.get());
    // The manager comes first, where the skin functions look for it; a skeleton's own update runs after it.
    manager->setNestedCallback(top->getUpdateCallback());
    top->setUpdateCallback(manager.get());
  }
  return top;
}

// Assimp's nodes carry the models' names: each node's meshes go to the first model of that name
// not yet given meshes.
void FbxSceneBuilder::FindMeshes() {
  const auto& models = models_.Models();
  std::map<std::string, std::vector<int>> unused;
  // Both trees in depth-first order, so that models of one name pair with Assimp's nodes in turn.
  std::vector<int> order{0};
  while (!order.empty()) {
    const int m = order.back();
    order.pop_back();
    byName_.emplace(models[m].name, m);
    if (m > 0) unused[models[m].name].push_back(m);
    order.insert(order.end(), models[m].children.rbegin(), models[m].children.rend());
  }
  for (auto& [name, list] : unused) std::reverse(list.begin(), list.end());
  std::vector<const aiNode*> stack{scene_.mRootNode};
  std::vector<const aiNode*> withMeshes;
  while (!stack.empty()) {
    const aiNode* node = stack.back();
    stack.pop_back();
    if (!node) continue;
    if (node->mNumMeshes > 0) withMeshes.push_back(node);
    for (unsigned i = node->mNumChildren; i-- > 0;) stack.push_back(node->mChildren[i]);
  }
  for (const aiNode* node : withMeshes) {
    std::vector<int>& candidates = unused[fbx::ToOsg(node->mName)];
    if (candidates.empty()) continue;
    const int m = candidates.back();
    candidates.pop_back();
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
      meshesOf_[m].push_back(node->mMeshes[i]);
      meshModel_.emplace(node->mMeshes[i], m);
    }
  }
}

void FbxSceneBuilder::FindSkeletons() {
  auto isAncestor = [this](int ancestor, int m) {
    for (m = Parent(m); m >= 0; m = Parent(m))
      if (m == ancestor) return true;
    return false;
  };
  auto depth = [this](int m) {
    int d = 0;
    for (; Parent(m) >= 0; m = Parent(m)) ++d;
    return d;
  };
  auto common = [&](int a, int b) {
    int da = depth(a), db = depth(b);
    for (; da > db; --da) a = Parent(a);
    for (; db > da; --db) b = Parent(b);
    while (a != b) {
      a = Parent(a);
      b = Parent(b);
    }
    return a;
  };
  // Each skinned mesh with its bones: the models its skeleton must hold.
  std::vector<std::vector<int>> groups;
  std::set<int> boneModels;
  for (const auto& [index, meshModel] : meshModel_) {
    const aiMesh* mesh = index < scene_.mNumMeshes ? scene_.mMeshes[index] : nullptr;
    if (!mesh || mesh->mNumBones == 0) continue;
    std::vector<int> group{meshModel};
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const auto bone = byName_.find(fbx::ToOsg(mesh->mBones[b]->mName));
      if (bone == byName_.end() || bone->second == 0) continue;
      group.push_back(bone->second);
      boneModels.insert(bone->second);
    }
    if (group.size() > 1) groups.push_back(std::move(group));
  }
  std::set<int> candidates;
  for (const std::vector<int>& group : groups) {
    int top = group.front();
    for (int m : group) top = common(top, m);
    while (boneModels.count(top) && Parent(top) >= 0) top = Parent(top);
    candidates.insert(top);
  }
  // A skeleton inside another one is part of the outer one.
  for (int c : candidates)
    if (std::none_of(candidates.begin(), candidates.end(), [&](int o) { return isAncestor(o, c); }))
      skeletons_.insert(c);
  // Bones are updated from their parent bone: every model between a skeleton and a bone is one.
  for (int bone : boneModels) {
    const int skeleton = NearestSkeleton(bone);
    if (skeleton < 0) continue;
    for (int m = bone; m >= 0 && m != skeleton; m = Parent(m)) {
      bones_.insert(m);
      boneNames_.insert(models_.Models()[m].name);
    }
  }
}

int FbxSceneBuilder::NearestSkeleton(int model) const {
  for (; model >= 0; model = Parent(model))
    if (skeletons_.count(model)) return model;
  return -1;
}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::NewTransform(int model) {
  const FbxModels::Model& m = models_.Models()[model];
  if (skeletons_.count(model)) {
    osg::ref_ptr<osgAnimation::Skeleton> skeleton = new osgAnimation::Skeleton;
    skeleton->setDefaultUpdateCallback();
    return skeleton;
  }
  // An animated Euler rotation turns one element per axis, so that a script can set one angle.
  const bool eulerAxes = takes_.RotationAnimated(model) && !m.transform.quaternionInterpolate;
  if (bones_.count(model)) {
    osg::ref_ptr<osgAnimation::Bone> bone = new osgAnimation::Bone(m.name);
    osg::ref_ptr<osgAnimation::UpdateBone> update = new osgAnimation::UpdateBone(m.name);
    m.transform.FillStacked(update->getStackedTransforms(), eulerAxes);
    bone->setUpdateCallback(update.get());
    builtBones_.emplace(m.name, bone.get());
    return bone;
  }
  osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
  if (takes_.Animated(model)) {
    osg::ref_ptr<osgAnimation::UpdateMatrixTransform> update = new osgAnimation::UpdateMatrixTransform(m.name);
    m.transform.FillStacked(update->getStackedTransforms(), eulerAxes);
    transform->setUpdateCallback(update.get());
  }
  return transform;
}

osg::ref_ptr<osg::MatrixTransform> FbxSceneBuilder::Convert(int model) {
  const FbxModels::Model& m = models_.Models()[model];
  osg::ref_ptr<osg::MatrixTransform> transform = NewTransform(model);
  transform->setName(m.name);
  if (model > 0) transform->setMatrix(m.transform.Matrix());

  std::vector<osg::ref_ptr<osg::MatrixTransform>> children;
  for (int child : m.children) children.push_back(Convert(child));
  // Bones update in traversal order: child bones go first.
  std::stable_partition(children.begin(), children.end(), [](const osg::ref_ptr<osg::MatrixTransform>& c) {
    return dynamic_cast<osgAnimation::Bone*>(c.get()) != nullptr;
  });
  for (const auto& child : children) transform->addChild(child.get());
  AddMeshes(model, *transform);
  return transform;
}

void FbxSceneBuilder::AddMeshes(int model, osg::MatrixTransform& transform) {
  const auto found = meshesOf_.find(model);
  if (found == meshesOf_.end()) return;
  const FbxNodeTransform& t = models_.Models()[model].transform;
  const bool geometric = t.HasGeometric();
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->setName(models_.Models()[model].name);
  for (const unsigned index : found->second) {
    if (index >= scene_.mNumMeshes || !scene_.mMeshes[index]) continue;
    const aiMesh& mesh = *scene_.mMeshes[index];
    // A mesh drawn by several models is shared, unless bones or its own offset move it.
    osg::ref_ptr<osg::Drawable>& shared = sharedDrawables_[index];
    if (shared && mesh.mNumBones == 0 && !geometric) {
      geode->addDrawable(shared.get());
      continue;
    }
    osg::ref_ptr<osg::Geometry> drawable = FbxMeshBuilder::Build(mesh, materials_.For(mesh.mMaterialIndex), boneNames_);
    if (geometric) TransformVertices(*drawable, t.GeometricMatrix());
    if (mesh.mNumBones == 0 && !geometric) shared = drawable;
    geode->addDrawable(drawable.get());
  }
  transform.addChild(geode.get());
}

void FbxSceneBuilder::SetBindMatrices() {
  std::set<std::string> done;
  for (const auto& [index, meshModel] : meshModel_) {
    const aiMesh* mesh = index < scene_.mNumMeshes ? scene_.mMeshes[index] : nullptr;
    if (!mesh || mesh->mNumBones == 0) continue;
    // The bone offsets take mesh space to bone space; the skeleton wants its own space to bone space.
    const int skeleton = NearestSkeleton(meshModel);
    osg::Matrixd meshToSkeleton;
    for (int m = meshModel; m > 0 && m != skeleton; m = Parent(m))
      meshToSkeleton = meshToSkeleton * models_.Models()[m].transform.Matrix();
    const osg::Matrixd skeletonToMesh = osg::Matrixd::inverse(meshToSkeleton);
    for (unsigned b = 0; b < mesh->mNumBones; ++b) {
      const std::string name = fbx::ToOsg(mesh->mBones[b]->mName);
      auto it = builtBones_.find(name);
      if (it == builtBones_.end() || !done.insert(name).second) continue;
      it->second->setInvBindMatrixInSkeletonSpace(skeletonToMesh * fbx::ToOsg(mesh->mBones[b]->mOffsetMatrix));
    }
  }
}
