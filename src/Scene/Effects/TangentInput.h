// Whether a geometry can be handed to the scene library's tangent-space generator: the generator
// reads the vertex, normal and texture-coordinate arrays at every index of the triangles without
// looking at their sizes, so an exporter's short array or stray index makes it read (and write
// its own per-vertex arrays) past the end.
#pragma once

#include <osg/Geometry>

enum class TangentInput {
  Fits,
  NoCoordinates,        // no texture coordinates on the unit at all
  CoordinatesMismatch,  // coordinates not one per vertex, or an index past the vertices
  NormalsMismatch,      // normals present but fewer than the vertices
};

TangentInput CheckTangentInput(const osg::Geometry& geometry, int unit);
