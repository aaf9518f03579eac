// An FBX scene as a scene graph. Every model of the file (FbxModels) becomes an
// osg::MatrixTransform of the model's name and local matrix (FbxNodeTransform); Assimp's import
// of the same file gives the meshes, drawables of one osg::Geode below their model, with the
// model's geometric transform applied to their vertices only. Where meshes are skinned, the
// nearest common node of each mesh and its bones becomes an osgAnimation::Skeleton and every node
// from there down to a bone an osgAnimation::Bone; the takes (FbxTakes) go to one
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
#include <vector>

#include "fbx/FbxAxisSystem.h"
#include "fbx/FbxMaterialBuilder.h"
#include "fbx/FbxModels.h"
#include "fbx/FbxTakes.h"

struct aiScene;

class FbxSceneBuilder {
 public:
  // models and takes: of the file Assimp made scene of.
  FbxSceneBuilder(const aiScene& scene, FbxModels models, FbxTakes takes, FbxMaterialBuilder::Pictures pictures,
                  const osgDB::Options* options, const std::string& model);

  osg::ref_ptr<osg::MatrixTransform> Build();

 private:
  void FindMeshes();
  void FindSkeletons();
  osg::ref_ptr<osg::MatrixTransform> Convert(int model);
  osg::ref_ptr<osg::MatrixTransform> NewTransform(int model);
  void AddMeshes(int model, osg::MatrixTransform& transform);
  void SetBindMatrices();
  int NearestSkeleton(int model) const;
  int Parent(int model) const { return models_.Models()[model].parent; }

  const aiScene& scene_;
  FbxModels models_;
  FbxTakes takes_;
  FbxMaterialBuilder materials_;
  FbxAxisSystem axes_;
  std::string name_;
  std::map<int, std::vector<unsigned>> meshesOf_;  // model to Assimp's meshes
  std::map<unsigned, int> meshModel_;              // the first model that draws each mesh
  std::map<std::string, int> byName_;              // the first model of each name
  std::set<int> skeletons_;
  std::set<int> bones_;
  std::set<std::string> boneNames_;
  std::map<std::string, osgAnimation::Bone*> builtBones_;
  std::map<unsigned, osg::ref_ptr<osg::Drawable>> sharedDrawables_;
};
