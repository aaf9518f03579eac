/*
 * Builds a geometry that draws the given vertices in order in one mode, with a single colour and a
 * single normal bound once for the whole geometry.
 */
#include "Scene/Graphic/OneColourGeometry.h"

osg::ref_ptr<osg::Geometry> OneColourGeometry(osg::Vec3Array* vertices, GLenum mode, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setVertexArray(vertices);
  osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
  colours->push_back(colour);
  g->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
  osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
  normals->push_back(osg::Vec3(0, -1, 0));
  g->setNormalArray(normals.get(), osg::Array::BIND_OVERALL);
  // The count is fixed here, so vertices appended later are not drawn.
  g->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
  return g;
}
