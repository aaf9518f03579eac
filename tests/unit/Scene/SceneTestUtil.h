// Helpers of the scene tests: small named nodes and geometry, with the shared test support
// (output capture, calls in a child, temporary folders, source paths) they go with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <string>

#include "Capture.h"
#include "Child.h"
#include "Files.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "TempFolder.h"

namespace scenetest {

inline osg::ref_ptr<osg::MatrixTransform> Mt(const std::string& name, const osg::Matrixd& m = osg::Matrixd()) {
  osg::ref_ptr<osg::MatrixTransform> mt = new osg::MatrixTransform(m);
  mt->setName(name);
  return mt;
}

// A quad geometry with its own state set, in a geode.
inline osg::ref_ptr<osg::Geode> QuadGeode(osg::Geometry** geometryOut = nullptr) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
  v->push_back({0, 0, 0});
  v->push_back({1, 0, 0});
  v->push_back({1, 0, 1});
  v->push_back({0, 0, 1});
  g->setVertexArray(v.get());
  osg::ref_ptr<osg::Vec2Array> tc = new osg::Vec2Array;
  tc->push_back({0, 0});
  tc->push_back({1, 0});
  tc->push_back({1, 1});
  tc->push_back({0, 1});
  g->setTexCoordArray(0, tc.get());
  g->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
  g->getOrCreateStateSet();
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(g.get());
  if (geometryOut) *geometryOut = g.get();
  return geode;
}

// A graphic scene over its own root, with an empty name cache before and after each test.
class GraphicSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    testsupport::CaptureStdout([&] { scene.reset(new GraphicSceneClass(root)); });
  }
  void TearDown() override {
    testsupport::CaptureStdout([&] { scene.reset(); });
    FindNamedNodeVisitor::ClearCache();
  }
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<GraphicSceneClass> scene;
};

}  // namespace scenetest
