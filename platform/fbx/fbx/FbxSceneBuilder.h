// An imported FBX scene as a scene graph. Every node becomes an osg::MatrixTransform of the node's
// name and local matrix, its meshes drawables of one osg::Geode below it. Where meshes are skinned,
// the nearest common node of each mesh and its bones becomes an osgAnimation::Skeleton and every
// node from there down to a bone an osgAnimation::Bone; the takes go to one
// osgAnimation::BasicAnimationManager on the model's top node. Matrices, vertices and keys are the
// file's own; only the top node carries the file's axis system (FbxAxisSystem). The top node is
// named after the model's file name as the reader was given it, as the scene graph's own FBX
// reader named it.
#pragma once

#include <map>
#include <osg/MatrixTransform>
#include <osgAnimation/Bone>
#include <osgDB/Options>
#include <set>
#include <string>

#include "fbx/FbxAxisSystem.h"
#include "fbx/FbxMaterialBuilder.h"

struct aiNode;
struct aiScene;

class FbxSceneBuilder {
 public:
  // takeStarts: FbxTakeStarts of the file.
  FbxSceneBuilder(const aiScene& scene, const osgDB::Options* options, const std::string& model,
                  std::map<std::string, double> takeStarts = {});

  osg::ref_ptr<osg::MatrixTransform> Build();

 private:
  osg::ref_ptr<osg::MatrixTransform> Top(osg::MatrixTransform* root) const;
  void FindSkeletons();
  void FindAnimatedNodes();
  osg::ref_ptr<osg::MatrixTransform> Convert(const aiNode& node);
  osg::ref_ptr<osg::MatrixTransform> NewTransform(const aiNode& node, const std::string& name);
  void SetBindMatrices();
  const aiNode* NearestSkeleton(const aiNode* node) const;

  const aiScene& scene_;
  FbxMaterialBuilder materials_;
  FbxAxisSystem axes_;
  std::string name_;
  std::map<std::string, double> takeStarts_;
  std::map<unsigned, const aiNode*> meshNodes_;  // the first node that draws each mesh
  std::set<const aiNode*> skeletons_;
  std::set<const aiNode*> bones_;
  bool skeletonAboveRoot_ = false;  // the root node itself is a bone
  std::set<std::string> boneNames_;
  std::set<std::string> animated_;
  std::map<std::string, osgAnimation::Bone*> builtBones_;
  std::map<unsigned, osg::ref_ptr<osg::Drawable>> sharedDrawables_;
};
