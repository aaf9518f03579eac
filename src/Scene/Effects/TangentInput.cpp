#include "Scene/Effects/TangentInput.h"

#include <osg/PrimitiveSet>

namespace {

// True when the generator stays inside the set's own indices: it steps through triangles and
// quads in whole groups and through strips and fans from their third index on, so a set that
// ends inside a group or a strip shorter than two makes it read past the last index.
bool WholePrimitives(const osg::PrimitiveSet& set) {
  const unsigned n = set.getNumIndices();
  switch (set.getMode()) {
    case osg::PrimitiveSet::TRIANGLES:
      return n % 3 == 0;
    case osg::PrimitiveSet::QUADS:
      return n % 4 == 0;
    case osg::PrimitiveSet::TRIANGLE_STRIP:
    case osg::PrimitiveSet::TRIANGLE_FAN:
      if (const auto* lengths = dynamic_cast<const osg::DrawArrayLengths*>(&set)) {
        for (const GLint length : *lengths)
          if (length < 2) return false;
        return true;
      }
      return n >= 2;
    default:
      return true;
  }
}

bool IndicesBelow(const osg::PrimitiveSet& set, unsigned count) {
  const unsigned n = set.getNumIndices();
  for (unsigned i = 0; i < n; ++i)
    if (set.index(i) >= count) return false;
  return true;
}

}  // namespace

TangentInput CheckTangentInput(const osg::Geometry& geometry, int unit) {
  const osg::Array* coords = unit < 0 ? nullptr : geometry.getTexCoordArray(static_cast<unsigned>(unit));
  const osg::Array* vertices = geometry.getVertexArray();
  if (!coords || !vertices) return TangentInput::NoCoordinates;
  const unsigned count = vertices->getNumElements();
  if (coords->getNumElements() != count) return TangentInput::CoordinatesMismatch;
  for (unsigned i = 0; i < geometry.getNumPrimitiveSets(); ++i) {
    const osg::PrimitiveSet* set = geometry.getPrimitiveSet(i);
    if (!WholePrimitives(*set) || !IndicesBelow(*set, count)) return TangentInput::CoordinatesMismatch;
  }
  const osg::Array* normals = geometry.getNormalArray();
  if (normals && normals->getNumElements() < count) return TangentInput::NormalsMismatch;
  return TangentInput::Fits;
}
