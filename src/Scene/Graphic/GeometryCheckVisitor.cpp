/*
 * Checks each geometry of a graph, hidden ones included, against the sizes of its own arrays.
 * apply records a geometry with the first problem Problem reports, and LeaveOutBroken, called
 * after the traversal, detaches every recorded geometry from all its parents. Problem checks
 * primitive sets first, then each bound array, then morph targets; a rig geometry is judged by its
 * source geometry alone.
 */
#include "Scene/Graphic/GeometryCheckVisitor.h"

#include <algorithm>
#include <osg/PrimitiveSet>
#include <osgAnimation/MorphGeometry>
#include <osgAnimation/RigGeometry>
#include <sstream>

namespace {

// Why the primitive set reaches past count vertices, or "".
std::string PrimitiveProblem(const osg::PrimitiveSet& set, uint64_t count) {
  std::ostringstream why;
  switch (set.getType()) {
    case osg::PrimitiveSet::DrawArraysPrimitiveType: {
      const auto& a = static_cast<const osg::DrawArrays&>(set);
      // The range is summed in 64 bits, so first + count cannot wrap: first 5 and count 10 against
      // 12 vertices end at 15, which gives "draws vertices 5 to 14".
      if (a.getFirst() < 0 || a.getCount() < 0 ||
          static_cast<uint64_t>(a.getFirst()) + static_cast<uint64_t>(a.getCount()) > count)
        why << "draws vertices " << a.getFirst() << " to " << int64_t(a.getFirst()) + a.getCount() - 1;
      break;
    }
    case osg::PrimitiveSet::DrawArrayLengthsPrimitiveType: {
      const auto& a = static_cast<const osg::DrawArrayLengths&>(set);
      // A negative first or length adds count + 1, which alone exceeds count, so any negative
      // value fails. For example, first 0 with lengths 4 and 4 against 6 vertices ends at 8 and
      // fails.
      uint64_t end = a.getFirst() < 0 ? count + 1 : static_cast<uint64_t>(a.getFirst());
      for (const GLint length : a) end += length < 0 ? count + 1 : static_cast<uint64_t>(length);
      if (a.getFirst() < 0 || end > count) why << "draws strips past the last vertex";
      break;
    }
    case osg::PrimitiveSet::MultiDrawArraysPrimitiveType: {
      const auto& a = static_cast<const osg::MultiDrawArrays&>(set);
      const auto& firsts = a.getFirsts();
      const auto& counts = a.getCounts();
      if (firsts.size() != counts.size())
        why << "has " << firsts.size() << " starts for " << counts.size() << " counts";
      // The check why.tellp() == 0 stops the loop at the first bad range, and it skips the loop
      // entirely when the two list sizes already differ.
      for (size_t i = 0; why.tellp() == 0 && i < std::min(firsts.size(), counts.size()); ++i)
        if (firsts[i] < 0 || counts[i] < 0 ||
            static_cast<uint64_t>(firsts[i]) + static_cast<uint64_t>(counts[i]) > count)
          why << "draws vertices " << firsts[i] << " to " << int64_t(firsts[i]) + counts[i] - 1;
      break;
    }
    case osg::PrimitiveSet::DrawElementsUBytePrimitiveType:
    case osg::PrimitiveSet::DrawElementsUShortPrimitiveType:
    case osg::PrimitiveSet::DrawElementsUIntPrimitiveType: {
      const unsigned n = set.getNumIndices();
      uint64_t largest = 0;
      for (unsigned i = 0; i < n; ++i) largest = std::max<uint64_t>(largest, set.index(i));
      // Only the largest index matters: with 100 vertices, an index of 100 fails as "uses vertex
      // 100". An empty set passes.
      if (n > 0 && largest >= count) why << "uses vertex " << largest;
      break;
    }
    default:
      // Indirect draws take their ranges from a buffer that is not checked here.
      why << "draws from an indirect buffer";
      break;
  }
  return why.str();
}

// Whether an array of this binding holds what the draw reads: one value per vertex, per
// primitive set or overall. Texture coordinates and vertex attributes without a binding are
// read per vertex.
std::string ArrayProblem(const char* what, const osg::Array* array, uint64_t vertices, uint64_t sets,
                         bool undefinedPerVertex) {
  if (!array) return std::string();
  const uint64_t n = array->getNumElements();
  uint64_t needed = 0;
  switch (array->getBinding()) {
    case osg::Array::BIND_PER_VERTEX:
      needed = vertices;
      break;
    case osg::Array::BIND_PER_PRIMITIVE_SET:
      needed = sets;
      break;
    case osg::Array::BIND_OVERALL:
      needed = 1;
      break;
    case osg::Array::BIND_UNDEFINED:
      // Without a binding, a normal, colour or fog array of one value (or none) passes, while one
      // of two or more must cover every vertex. Texture coordinates and attributes must always
      // cover every vertex.
      needed = undefinedPerVertex || n > 1 ? vertices : 0;
      break;
    default:
      break;
  }
  // Only a shorter array fails, and extra values are allowed. For example, 8 normals bound per
  // vertex on 10 vertices give "has 8 normals for 10".
  if (n >= needed) return std::string();
  std::ostringstream why;
  why << "has " << n << " " << what << " for " << needed;
  return why.str();
}

std::string GeometryProblem(const osg::Geometry& g) {
  const osg::Array* vertexArray = g.getVertexArray();
  const uint64_t vertices = vertexArray ? vertexArray->getNumElements() : 0;
  const uint64_t sets = g.getNumPrimitiveSets();
  for (unsigned i = 0; i < sets; ++i) {
    const osg::PrimitiveSet* set = g.getPrimitiveSet(i);
    if (!set) continue;
    const std::string why = PrimitiveProblem(*set, vertices);
    // The first failing set is reported with its position and the vertex count, for example
    // "primitive set 2 uses vertex 100 of 100".
    if (!why.empty()) return "primitive set " + std::to_string(i) + " " + why + " of " + std::to_string(vertices);
  }
  // Each later array is checked only while no problem has been found, so the text names the first
  // failing array.
  std::string why = ArrayProblem("normals", g.getNormalArray(), vertices, sets, false);
  if (why.empty()) why = ArrayProblem("colours", g.getColorArray(), vertices, sets, false);
  if (why.empty()) why = ArrayProblem("secondary colours", g.getSecondaryColorArray(), vertices, sets, false);
  if (why.empty()) why = ArrayProblem("fog coordinates", g.getFogCoordArray(), vertices, sets, false);
  for (const auto& a : g.getTexCoordArrayList())
    if (why.empty()) why = ArrayProblem("texture coordinates", a.get(), vertices, sets, true);
  for (const auto& a : g.getVertexAttribArrayList())
    if (why.empty()) why = ArrayProblem("vertex attributes", a.get(), vertices, sets, true);
  return why;
}

}  // namespace

GeometryCheckVisitor::GeometryCheckVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {
  // Hidden parts are checked too: a script may show them.
  setTraversalMask(~0u);
  setNodeMaskOverride(~0u);
}

std::string GeometryCheckVisitor::Problem(const osg::Geometry& geometry) {
  // A skinned geometry builds its own arrays from its source geometry.
  if (const auto* rig = dynamic_cast<const osgAnimation::RigGeometry*>(&geometry))
    return rig->getSourceGeometry() ? GeometryProblem(*rig->getSourceGeometry()) : std::string();
  std::string why = GeometryProblem(geometry);
  if (!why.empty()) return why;
  // Morph targets are blended vertex by vertex into the base.
  if (const auto* morph = dynamic_cast<const osgAnimation::MorphGeometry*>(&geometry)) {
    const osg::Array* base = geometry.getVertexArray();
    const unsigned vertices = base ? base->getNumElements() : 0;
    for (const auto& target : morph->getMorphTargetList()) {
      const osg::Geometry* t = target.getGeometry();
      const osg::Array* tv = t ? t->getVertexArray() : nullptr;
      // A target may have more vertices than the base but not fewer, and a target with no geometry
      // or no vertex array fails even when the base is empty.
      if (!tv || tv->getNumElements() < vertices) return "has a morph target with fewer vertices";
    }
  }
  return std::string();
}

void GeometryCheckVisitor::apply(osg::Geometry& geometry) {
  // A geometry shared by several parents is met once per parent.
  for (const Broken& b : broken_)
    if (b.geometry.get() == &geometry) return;
  std::string why = Problem(geometry);
  if (!why.empty()) broken_.push_back({&geometry, std::move(why)});
}

size_t GeometryCheckVisitor::LeaveOutBroken(std::string& firstProblem) {
  if (!broken_.empty()) firstProblem = broken_.front().problem;
  for (const Broken& b : broken_) {
    // The parent list is copied because removeChild changes the geometry's parents during the
    // loop; the ref_ptr in broken_ keeps each geometry alive until the clear below.
    const osg::Node::ParentList parents = b.geometry->getParents();
    for (osg::Group* parent : parents) parent->removeChild(b.geometry.get());
  }
  const size_t count = broken_.size();
  broken_.clear();
  return count;
}
