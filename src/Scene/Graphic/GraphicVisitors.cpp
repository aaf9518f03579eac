/*
 * Four visitors that each walk every child, hidden ones included: one renames matrix transforms,
 * one collects a drawable's texture state, one picks a geometry for direct editing, and one
 * invalidates the geometries that use a given array. Each constructor calls EnterHidden, and the
 * search visitors leave their results in public fields once the walk ends.
 */
#include "Scene/Graphic/GraphicVisitors.h"

namespace {
// With both masks all ones, the mask test passes for any node, so nodes whose own mask is zero are
// still entered.
void EnterHidden(osg::NodeVisitor& v) {
  v.setTraversalMask(0xFFFFFFFFu);
  v.setNodeMaskOverride(0xFFFFFFFFu);
}
}  // namespace

RenameNodeVisitor::RenameNodeVisitor(const std::string& suffix)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), suffix_(suffix) {
  EnterHidden(*this);
}

void RenameNodeVisitor::apply(osg::MatrixTransform& node) {
  if (!node.getName().empty()) node.setName(node.getName() + suffix_);
  traverse(node);
}

FindTextureVisitor::FindTextureVisitor(uint32_t textureUnit)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), unit(textureUnit) {
  EnterHidden(*this);
}

void FindTextureVisitor::apply(osg::Geode& geode) {
  // Once found is set, this loop and every later geode's loop run no iterations. Example: drawable
  // A has a state set but no texture and B has a texture, so the fields end as B's; with only A,
  // they stay A's and image is null.
  for (unsigned i = 0; i < geode.getNumDrawables() && !found; ++i) {
    osg::Drawable* d = geode.getDrawable(i);
    osg::StateSet* ss = d ? d->getStateSet() : nullptr;
    if (!ss) continue;
    drawable = d;
    stateSet = ss;
    // A texture of another kind at this unit casts to null and counts as none.
    texture = dynamic_cast<osg::Texture2D*>(ss->getTextureAttribute(unit, osg::StateAttribute::TEXTURE));
    if (texture) {
      image = texture->getImage();
      found = true;
    } else {
      image = nullptr;
    }
    material = dynamic_cast<osg::Material*>(ss->getAttribute(osg::StateAttribute::MATERIAL));
  }
}

FindGeometryVisitor::FindGeometryVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {
  EnterHidden(*this);
}

void FindGeometryVisitor::apply(osg::Geode& geode) {
  for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
    osg::Drawable* d = geode.getDrawable(i);
    osg::Geometry* g = d ? d->asGeometry() : nullptr;
    // The return below keeps the first match per geode, but a later geode with a match overwrites
    // geometry.
    if (!g || !g->getStateSet()) continue;
    // Without buffer objects or display lists, each frame draws straight from the arrays.
    g->setUseVertexBufferObjects(false);
    g->setUseDisplayList(false);
    geometry = g;
    return;
  }
}

DirtyArrayUsersVisitor::DirtyArrayUsersVisitor(const osg::Array* array)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), array_(array) {
  EnterHidden(*this);
}

// Compares addresses only, so a separate array with equal contents does not count.
bool DirtyArrayUsersVisitor::Uses(const osg::Geometry& g) const {
  if (g.getVertexArray() == array_ || g.getNormalArray() == array_ || g.getColorArray() == array_ ||
      g.getSecondaryColorArray() == array_ || g.getFogCoordArray() == array_)
    return true;
  for (const osg::ref_ptr<osg::Array>& a : g.getTexCoordArrayList())
    if (a == array_) return true;
  for (const osg::ref_ptr<osg::Array>& a : g.getVertexAttribArrayList())
    if (a == array_) return true;
  return false;
}

void DirtyArrayUsersVisitor::apply(osg::Geode& geode) {
  for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
    osg::Geometry* g = geode.getDrawable(i) ? geode.getDrawable(i)->asGeometry() : nullptr;
    if (!g || !Uses(*g)) continue;
    // The bound is recomputed and compiled GL objects are dropped, so the next draw uses the
    // edited data.
    g->dirtyBound();
    g->dirtyGLObjects();
  }
}
