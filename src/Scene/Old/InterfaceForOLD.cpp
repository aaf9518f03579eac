/*
 * Keeps a name-to-record map of position-attitude transforms, each holding a loaded model under an
 * extra matrix transform, and moves them through the records' setters. Each setter first refuses
 * non-finite arguments through Finite. The position and rotation setters rebuild the transform
 * from the stored position and pivot, so SetCenterPosition takes effect only at the next
 * SetPosition or rotation. Clear detaches every record's transform from the root and empties the
 * map, and the destructor calls it.
 */
#include "Scene/Old/InterfaceForOLD.h"

#include <cmath>
#include <initializer_list>
#include <iostream>
#include <osg/MatrixTransform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

namespace {

// A NaN or infinite value would make the object's whole matrix NaN: it vanishes and its bound
// floods the output with warnings every frame. Refused with one line, as the R* setters refuse
// such values; the object keeps where it was.
bool Finite(const char* op, const osg::Node& node, std::initializer_list<float> values) {
  // Stops at the first non-finite value, so a refused call prints one line however many of its
  // values fail.
  for (float v : values) {
    if (!std::isfinite(v)) {
      std::cout << op << ": " << node.getName() << ": values must be finite numbers" << std::endl;
      return false;
    }
  }
  return true;
}

}  // namespace

OLDObject::OLDObject() : transform_(new osg::PositionAttitudeTransform) {}

void OLDObject::TakePivotFromTransform() {
  // The pivot is narrowed from double to float.
  const osg::Vec3d& p = transform_->getPivotPoint();
  pivotX_ = static_cast<float>(p.x());
  pivotY_ = static_cast<float>(p.y());
  pivotZ_ = static_cast<float>(p.z());
}

void OLDObject::PlaceTransform() {
  const osg::Vec3d position(posX_, posY_, posZ_);
  transform_->setPosition(position);
  transform_->setPivotPoint(osg::Vec3d(pivotX_, pivotY_, pivotZ_));
  transform_->setPosition(position);
  transform_->dirtyBound();
}

void OLDObject::SetCenterPosition(float x, float y, float z) {
  if (!Finite("SetCenterPosition", *transform_, {x, y, z})) return;
  pivotX_ = x;
  pivotY_ = y;
  pivotZ_ = z;
}

void OLDObject::SetPosition(float x, float y, float z) {
  if (!Finite("SetPosition", *transform_, {x, y, z})) return;
  posX_ = x;
  posY_ = y;
  posZ_ = z;
  PlaceTransform();
}

void OLDObject::SetRotate(float angle, float x, float y, float z) {
  if (!Finite("SetRotate", *transform_, {angle, x, y, z})) return;
  PlaceTransform();
  osg::Quat q;
  // makeRotate takes the angle in radians about the given axis.
  q.makeRotate(angle, x, y, z);
  transform_->setAttitude(q);
  transform_->setPosition(osg::Vec3d(posX_, posY_, posZ_));
  transform_->dirtyBound();
}

void OLDObject::SetRotate2(float a1, float x1, float y1, float z1, float a2, float x2, float y2, float z2, float a3,
                           float x3, float y3, float z3) {
  if (!Finite("SetRotate2", *transform_, {a1, x1, y1, z1, a2, x2, y2, z2, a3, x3, y3, z3})) return;
  PlaceTransform();
  osg::Quat q;
  // The three angle-axis pairs are combined into one quaternion, and their order matters.
  q.makeRotate(a1, osg::Vec3d(x1, y1, z1), a2, osg::Vec3d(x2, y2, z2), a3, osg::Vec3d(x3, y3, z3));
  transform_->setAttitude(q);
  transform_->setPosition(osg::Vec3d(posX_, posY_, posZ_));
  transform_->dirtyBound();
}

void OLDObject::SetScale(float x, float y, float z) {
  if (!Finite("SetScale", *transform_, {x, y, z})) return;
  // Scale does not go through PlaceTransform, so the stored position and pivot are not reapplied.
  transform_->setScale(osg::Vec3d(x, y, z));
  transform_->dirtyBound();
}

void OLDObject::SetVisible(bool visible) {
  visible_ = visible;
  // A mask of 0 makes traversals skip the transform and its model.
  transform_->setNodeMask(visible ? 0xFFFFFFu : 0u);
  transform_->dirtyBound();
}

InterfaceForOLD::InterfaceForOLD(osg::ref_ptr<osg::Group> root) : root_(std::move(root)) {}

InterfaceForOLD::~InterfaceForOLD() {
  std::cout << "Destructor InterfaceForOLD." << std::endl;
  Clear();
  root_ = nullptr;
}

void InterfaceForOLD::NewOld3DObject(const std::string& name, const std::string& file) {
  osg::ref_ptr<OLDObject> record = new OLDObject;
  // The record is stored before the load, so the name exists even when the file gives no model;
  // its transform is then named but never added to the root.
  objects_[name] = record;
  std::cout << "Load file .. " << file;
  osg::ref_ptr<osg::Node> model = osgDB::readRefNodeFile(file, osgDB::Registry::instance()->getOptions());
  if (model) {
    osg::ref_ptr<osg::MatrixTransform> holder = new osg::MatrixTransform;
    holder->addChild(model.get());
    record->Transform()->addChild(holder.get());
    root_->addChild(record->Transform());
    std::cout << " done." << std::endl;
  } else {
    std::cout << "no data loaded.";
  }
  record->Transform()->setName(name);
  // For a fresh transform this reads the default pivot, so the stored pivot matches what the
  // transform holds.
  record->TakePivotFromTransform();
}

OLDObject* InterfaceForOLD::Find(const std::string& name) const {
  auto it = objects_.find(name);
  return it == objects_.end() ? nullptr : it->second.get();
}

void InterfaceForOLD::Clear() {
  for (const auto& entry : objects_) {
    std::cout << " delete .. " << entry.first << std::endl;
    // Removal is skipped once the root is gone, but the map is still emptied.
    if (root_) root_->removeChild(entry.second->Transform());
  }
  objects_.clear();
}
