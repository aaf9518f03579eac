/*
 * Walks the whole graph, hidden nodes included, and writes the value into every FLOAT uniform of
 * the given name held by a drawable whose own state set has a program.
 */
#include "Scene/Effects/ChangeShaderUniformVisitor.h"

#include <osg/Program>
#include <osg/Uniform>

ChangeShaderUniformVisitor::ChangeShaderUniformVisitor(const std::string& uniform, float value)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), uniform_(uniform), value_(value) {
  setTraversalMask(0xFFFFFFFFu);
  setNodeMaskOverride(0xFFFFFFFFu);
}

void ChangeShaderUniformVisitor::apply(osg::Geode& geode) {
  for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
    osg::StateSet* ss = geode.getDrawable(i)->getStateSet();
    // Only the drawable's own state set is read, so uniforms set on geodes or groups above it are
    // left as they are.
    if (!ss || !ss->getAttribute(osg::StateAttribute::PROGRAM)) continue;
    for (auto& entry : ss->getUniformList()) {
      osg::Uniform* u = entry.second.first.get();
      if (u && u->getType() == osg::Uniform::FLOAT && u->getName() == uniform_) u->set(value_);
    }
  }
}
