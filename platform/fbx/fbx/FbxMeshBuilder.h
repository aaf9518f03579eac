// One FBX mesh as a drawable: positions, normals, every UV channel (unit n holds channel n),
// the first vertex colour set and one primitive set per face size. A mesh moved by bones becomes
// an osgAnimation::RigGeometry over that geometry, with one influence list per bone.
#pragma once

#include <osg/Geometry>
#include <set>
#include <string>

#include "fbx/FbxMaterialBuilder.h"

struct aiMesh;

class FbxMeshBuilder {
 public:
  // knownBones: the bones of the scene's skeletons; influences of other names are left out.
  static osg::ref_ptr<osg::Geometry> Build(const aiMesh& mesh, const FbxMaterialBuilder::Result& material,
                                           const std::set<std::string>& knownBones);

 private:
  static osg::ref_ptr<osg::Geometry> Geometry(const aiMesh& mesh, const FbxMaterialBuilder::Result& material);
  static void AddPrimitives(const aiMesh& mesh, osg::Geometry& geometry);
  static osg::ref_ptr<osg::Geometry> Rig(const aiMesh& mesh, osg::Geometry* source,
                                         const std::set<std::string>& knownBones);
};
