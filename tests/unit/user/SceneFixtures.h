// Small scenes for the foot and the hands: named boxes under unnamed groups, as models load.
#pragma once

#include <osg/Camera>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <string>

namespace SceneFixtures {

// A box from (x0, y0, z0) to (x1, y1, z1) as a named transform holding an unnamed geode.
inline osg::ref_ptr<osg::MatrixTransform> Box(const std::string& name, float x0, float y0, float z0, float x1, float y1,
                                              float z1) {
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  const osg::Vec3 centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  geode->addDrawable(new osg::ShapeDrawable(new osg::Box(centre, x1 - x0, y1 - y0, z1 - z0)));
  osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
  t->setName(name);
  t->addChild(geode.get());
  return t;
}

// A camera that draws its children in window pixels, like the HUD and overlay cameras.
inline osg::ref_ptr<osg::Camera> WindowCamera() {
  osg::ref_ptr<osg::Camera> camera = new osg::Camera;
  camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
  camera->setRenderOrder(osg::Camera::POST_RENDER);
  camera->setClearMask(GL_DEPTH_BUFFER_BIT);
  return camera;
}

}  // namespace SceneFixtures
