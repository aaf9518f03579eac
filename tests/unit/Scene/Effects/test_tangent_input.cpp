// What the bump set-up hands to the tangent-space generator: only geometry whose arrays and
// indices the generator stays inside.
#include <gtest/gtest.h>

#include <functional>
#include <osg/Geometry>
#include <string>
#include <vector>

#include "Scene/Effects/TangentInput.h"

namespace {

// Only the element count matters here: the vertices are default-constructed, and no case reads
// their values.
osg::ref_ptr<osg::Vec3Array> Points(unsigned n) { return new osg::Vec3Array(n); }

// Four vertices, four coordinates on unit 1 and one set of indices.
osg::ref_ptr<osg::Geometry> Quad(osg::ref_ptr<osg::PrimitiveSet> set) {
  // Every case starts from four vertices with four coordinates on unit 1 and exactly one primitive
  // set, so each outcome comes from that set, the unit passed in and any change the case makes
  // afterwards.
  osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
  g->setVertexArray(Points(4));
  g->setTexCoordArray(1, new osg::Vec2Array(4));
  g->addPrimitiveSet(set.get());
  return g;
}

// An empty vector gives a set with no indices, which the "empty fan" case relies on.
osg::ref_ptr<osg::DrawElementsUInt> Elements(GLenum mode, std::vector<GLuint> indices) {
  return new osg::DrawElementsUInt(mode, indices.begin(), indices.end());
}

}  // namespace

// Each case builds its geometry through a factory, so no case sees changes made by another; the
// expected value is what CheckTangentInput must return for that geometry and texture unit.
TEST(TangentInput, ArraysAndIndicesTheGeneratorWouldReadPast) {
  using P = osg::PrimitiveSet;
  const struct {
    std::string what;
    std::function<osg::ref_ptr<osg::Geometry>()> make;
    int unit;
    TangentInput expected;
  } cases[] = {
      {"quad", [] { return Quad(new osg::DrawArrays(P::QUADS, 0, 4)); }, 1, TangentInput::Fits},
      {"indexed triangles",
       [] {
         // Two triangles, 0-1-3 and 1-2-3; every index is below the four vertices.
         return Quad(Elements(P::TRIANGLES, {0, 1, 3, 1, 2, 3}));
       },
       1, TangentInput::Fits},
      {"strip lengths",
       [] {
         // A strip list that starts at vertex 0 and holds one strip of 4 vertices, covering 0..3
         // exactly.
         osg::ref_ptr<osg::DrawArrayLengths> l = new osg::DrawArrayLengths(P::TRIANGLE_STRIP, 0);
         l->push_back(4);
         return Quad(l.get());
       },
       1, TangentInput::Fits},
      {"lines are not walked", [] { return Quad(new osg::DrawArrays(P::LINES, 0, 4)); }, 1, TangentInput::Fits},
      {"no coordinates on the unit", [] { return Quad(new osg::DrawArrays(P::QUADS, 0, 4)); }, 0,
       TangentInput::NoCoordinates},
      {"negative unit", [] { return Quad(new osg::DrawArrays(P::QUADS, 0, 4)); }, -1, TangentInput::NoCoordinates},
      {"short coordinates",
       [] {
         osg::ref_ptr<osg::Geometry> g = Quad(new osg::DrawArrays(P::QUADS, 0, 4));
         // Two coordinates against four vertices: the sizes differ, which is expected to give
         // CoordinatesMismatch rather than NoCoordinates.
         g->setTexCoordArray(1, new osg::Vec2Array(2));
         return g;
       },
       1, TangentInput::CoordinatesMismatch},
      {"index past the vertices",
       [] {
         // Index 4 is one past the last vertex (valid indices are 0..3).
         return Quad(Elements(P::TRIANGLES, {0, 1, 4}));
       },
       1, TangentInput::CoordinatesMismatch},
      {"draw past the vertices", [] { return Quad(new osg::DrawArrays(P::TRIANGLES, 3, 3)); }, 1,
       TangentInput::CoordinatesMismatch},
      {"open triangle", [] { return Quad(new osg::DrawArrays(P::TRIANGLES, 0, 4)); }, 1,
       TangentInput::CoordinatesMismatch},
      {"open quad", [] { return Quad(new osg::DrawArrays(P::QUADS, 0, 3)); }, 1, TangentInput::CoordinatesMismatch},
      {"strip of one", [] { return Quad(new osg::DrawArrays(P::TRIANGLE_STRIP, 0, 1)); }, 1,
       TangentInput::CoordinatesMismatch},
      {"empty fan", [] { return Quad(Elements(P::TRIANGLE_FAN, {})); }, 1, TangentInput::CoordinatesMismatch},
      {"fan length of one",
       [] {
         osg::ref_ptr<osg::DrawArrayLengths> l = new osg::DrawArrayLengths(P::TRIANGLE_FAN, 0);
         // The first fan covers vertices 0..2 and fits; the second starts at 3 with one vertex and
         // makes no triangle, and that alone is expected to reject the geometry.
         l->push_back(3);
         l->push_back(1);
         return Quad(l.get());
       },
       1, TangentInput::CoordinatesMismatch},
      {"one normal for all",
       [] {
         osg::ref_ptr<osg::Geometry> g = Quad(new osg::DrawArrays(P::QUADS, 0, 4));
         // One normal bound overall against four vertices is expected to be reported as a normals
         // mismatch.
         g->setNormalArray(new osg::Vec3Array(1), osg::Array::BIND_OVERALL);
         return g;
       },
       1, TangentInput::NormalsMismatch},
      {"a normal per vertex",
       [] {
         osg::ref_ptr<osg::Geometry> g = Quad(new osg::DrawArrays(P::QUADS, 0, 4));
         // Four normals bound per vertex match the four vertices, so this geometry fits.
         g->setNormalArray(new osg::Vec3Array(4), osg::Array::BIND_PER_VERTEX);
         return g;
       },
       1, TangentInput::Fits},
  };
  for (const auto& c : cases) {
    osg::ref_ptr<osg::Geometry> g = c.make();
    // The case name follows any failure, so the failing row can be told apart.
    EXPECT_EQ(CheckTangentInput(*g, c.unit), c.expected) << c.what;
  }
}
