// One mesh of Assimp's import as the reader draws it: every face's indices, in the file's order,
// in one primitive set per face size (a triangulated mesh is one set of triangles), polygons each
// a set of their own.
#include <assimp/mesh.h>
#include <gtest/gtest.h>

#include <osg/PrimitiveSet>
#include <set>
#include <string>
#include <vector>

#include "AiMeshes.h"
#include "fbx/FbxMeshBuilder.h"

namespace {

// A mesh of six vertices and the given faces.
std::unique_ptr<aiMesh> Mesh(const std::vector<std::vector<unsigned>>& faces) {
  return MeshAlongX({0, 1, 2, 3, 4, 5}, faces);
}

// Each primitive set: its mode, then its indices.
std::vector<std::vector<unsigned>> Sets(const osg::Geometry& g) {
  std::vector<std::vector<unsigned>> sets;
  for (unsigned i = 0; i < g.getNumPrimitiveSets(); ++i) {
    const osg::PrimitiveSet* p = g.getPrimitiveSet(i);
    std::vector<unsigned>& s = sets.emplace_back(1, p->getMode());
    for (unsigned k = 0; k < p->getNumIndices(); ++k) s.push_back(p->index(k));
  }
  return sets;
}

TEST(FbxMesh, FacesBecomeOneSetPerSize) {
  const struct {
    const char* what;
    std::vector<std::vector<unsigned>> faces, sets;
  } cases[] = {
      {"triangles only", {{0, 1, 2}, {2, 1, 3}, {5, 4, 0}}, {{GL_TRIANGLES, 0, 1, 2, 2, 1, 3, 5, 4, 0}}},
      {"one triangle", {{3, 4, 5}}, {{GL_TRIANGLES, 3, 4, 5}}},
      {"every size",
       {{0, 1, 2}, {4}, {0, 1, 2, 3}, {1, 5}, {3, 4, 5}, {}},
       {{GL_POLYGON, 0, 1, 2, 3}, {GL_POINTS, 4}, {GL_LINES, 1, 5}, {GL_TRIANGLES, 0, 1, 2, 3, 4, 5}}},
      {"no faces", {}, {}},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<aiMesh> mesh = Mesh(c.faces);
    const osg::ref_ptr<osg::Geometry> g = FbxMeshBuilder::Build(*mesh, FbxMaterialBuilder::Result(), {});
    EXPECT_EQ(Sets(*g), c.sets) << c.what;
  }
}

}  // namespace
