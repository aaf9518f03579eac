// The older way of placing models: each model sits under a position-attitude transform and is
// moved, turned, scaled and hidden through a small record kept by name.
#pragma once

#include <map>
#include <osg/Group>
#include <osg/PositionAttitudeTransform>
#include <osg/Referenced>
#include <osg/ref_ptr>
#include <string>

class OLDObject : public osg::Referenced {
 public:
  OLDObject();

  void SetCenterPosition(float x, float y, float z);
  void SetPosition(float x, float y, float z);
  void SetRotate(float angle, float x, float y, float z);
  void SetRotate2(float a1, float x1, float y1, float z1, float a2, float x2, float y2, float z2, float a3, float x3,
                  float y3, float z3);
  void SetScale(float x, float y, float z);
  void SetVisible(bool visible);

  osg::PositionAttitudeTransform* Transform() const { return transform_.get(); }
  // Takes the transform's pivot point as the stored pivot.
  void TakePivotFromTransform();

 private:
  // Position, pivot, then position again, from the stored values.
  void PlaceTransform();

  osg::ref_ptr<osg::PositionAttitudeTransform> transform_;
  float pivotX_ = 0, pivotY_ = 0, pivotZ_ = 0;
  float posX_ = 0, posY_ = 0, posZ_ = 0;
  bool visible_ = true;
};

class InterfaceForOLD {
 public:
  explicit InterfaceForOLD(osg::ref_ptr<osg::Group> root);
  ~InterfaceForOLD();
  InterfaceForOLD(const InterfaceForOLD&) = delete;
  InterfaceForOLD& operator=(const InterfaceForOLD&) = delete;

  // Loads the model under a new record stored by name (replacing any record of that name).
  void NewOld3DObject(const std::string& name, const std::string& file);
  // The record stored under the name, or null; never creates an entry.
  OLDObject* Find(const std::string& name) const;
  // Removes every record's transform from the root, in name order, and forgets the records.
  void Clear();
  bool Reset() {
    Clear();
    return true;
  }
  size_t Count() const { return objects_.size(); }

 private:
  std::map<std::string, osg::ref_ptr<OLDObject>> objects_;
  osg::ref_ptr<osg::Group> root_;
};
