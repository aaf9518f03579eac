/*
 * Filters the intersection traversal: named subtrees in skippedNames_ and, optionally,
 * absolute-frame cameras are not descended.
 */
#include "user/TraineeRayVisitor.h"

#include <utility>

TraineeRayVisitor::TraineeRayVisitor(osgUtil::Intersector* intersector, std::vector<std::string> skippedNames,
                                     bool skipOverlays)
    : osgUtil::IntersectionVisitor(intersector), skippedNames_(std::move(skippedNames)), skipOverlays_(skipOverlays) {}

bool TraineeRayVisitor::Skipped(const osg::Node& node) const {
  const std::string& name = node.getName();
  // Unnamed nodes are never skipped.
  if (name.empty()) return false;
  for (const std::string& skipped : skippedNames_)
    if (name == skipped) return true;
  return false;
}

void TraineeRayVisitor::apply(osg::Camera& camera) {
  // An ABSOLUTE_RF camera and its whole subtree are left out.
  if (skipOverlays_ && camera.getReferenceFrame() == osg::Transform::ABSOLUTE_RF) return;
  Visit(camera);
}
