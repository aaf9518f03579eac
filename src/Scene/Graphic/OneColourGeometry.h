// A geometry of one colour drawn from its vertices in order: the selection marker's lines, the
// hand cursor's arrow. Unlit drawing ignores the normal; lit drawing sees every vertex face -y.
#pragma once

#include <osg/Geometry>
#include <osg/ref_ptr>

osg::ref_ptr<osg::Geometry> OneColourGeometry(osg::Vec3Array* vertices, GLenum mode, const osg::Vec4& colour);
