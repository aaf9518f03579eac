// Small visitors of the graphic scene. Each enters hidden nodes too.
#pragma once

#include <cstdint>
#include <osg/Drawable>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/StateSet>
#include <osg/Texture2D>
#include <osg/ref_ptr>
#include <string>

// Appends a suffix to the name of every named matrix transform.
class RenameNodeVisitor : public osg::NodeVisitor {
 public:
  explicit RenameNodeVisitor(const std::string& suffix);
  void apply(osg::MatrixTransform& node) override;

 private:
  std::string suffix_;
};

// The first drawable with its own state set and a 2D texture at a unit: its texture, image and
// material. Without one, the material and state set are those of the last drawable with a state
// set.
class FindTextureVisitor : public osg::NodeVisitor {
 public:
  explicit FindTextureVisitor(uint32_t unit);
  void apply(osg::Geode& geode) override;

  uint32_t unit;
  osg::ref_ptr<osg::Texture2D> texture;
  osg::ref_ptr<osg::Image> image;
  osg::ref_ptr<osg::Material> material;
  osg::ref_ptr<osg::StateSet> stateSet;
  osg::ref_ptr<osg::Drawable> drawable;
  bool found = false;
};

// The first geometry with its own state set of the last geode that has one; every geode's such
// geometry is switched to direct drawing on the way, so edits of its arrays show at once.
class FindGeometryVisitor : public osg::NodeVisitor {
 public:
  FindGeometryVisitor();
  void apply(osg::Geode& geode) override;

  osg::ref_ptr<osg::Geometry> geometry;
};

// After an edit of an array that several geometries share (a clone shares its source's
// arrays): dirties the bound and the compiled drawing of every geometry that uses the array.
class DirtyArrayUsersVisitor : public osg::NodeVisitor {
 public:
  explicit DirtyArrayUsersVisitor(const osg::Array* array);
  void apply(osg::Geode& geode) override;

 private:
  bool Uses(const osg::Geometry& geometry) const;
  const osg::Array* array_;
};
