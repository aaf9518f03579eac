// The older object API: records by name, absolute placement about a pivot, visibility, clearing.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <osg/ComputeBoundsVisitor>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Old/InterfaceForOLD.h"

using testsupport::CaptureStdout;

namespace {

// The fixture writes a small model into a fresh temporary folder: a transform named Inner holding
// a Geode with a box of half length 0.5. The tests load it under their own names.
struct OldScene : ::testing::Test {
  void SetUp() override {
    temp.emplace("old");
    folder = temp->str();
    model = folder + "/unit.osg";
    std::ofstream(model) << "MatrixTransform { name \"Inner\" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }\n"
                            "num_children 1 Geode { num_drawables 1 ShapeDrawable { Box { Center 0 0 0 "
                            "HalfLengths 0.5 0.5 0.5 } color 1 1 1 1 } } }\n";
    root = new osg::Group;
    FindNamedNodeVisitor::ClearCache();
  }
  void TearDown() override { FindNamedNodeVisitor::ClearCache(); }
  // Where the transform puts a point of the model.
  static osg::Vec3d Place(const OLDObject* o, const osg::Vec3d& p) {
    // A null visitor still lets the transform compose its own pivot, attitude, scale and position.
    // p * m is the right order because OSG multiplies row vectors from the left.
    osg::Matrixd m;
    o->Transform()->computeLocalToWorldMatrix(m, nullptr);
    return p * m;
  }
  std::optional<testsupport::TempFolder> temp;
  std::string folder, model;
  osg::ref_ptr<osg::Group> root;
};

// Compares each axis within 1e-5, because a quarter turn built from float radians never gives
// exact zeros.
void ExpectNear(const osg::Vec3d& a, const osg::Vec3d& b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-5);
  EXPECT_NEAR(a.y(), b.y(), 1e-5);
  EXPECT_NEAR(a.z(), b.z(), 1e-5);
}

}  // namespace

// One load adds exactly one child to the root: the object's transform, which bears the record's
// name. Below it sits an unnamed identity MatrixTransform, which holds the model.
TEST_F(OldScene, LoadBuildsTransformHolderAndModel) {
  InterfaceForOLD old(root);
  EXPECT_EQ(CaptureStdout([&] { old.NewOld3DObject("Crate", model); }), "Load file .. " + model + " done.\n");
  OLDObject* o = old.Find("Crate");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(root->getNumChildren(), 1u);
  EXPECT_EQ(root->getChild(0), o->Transform());
  EXPECT_EQ(o->Transform()->getName(), "Crate");
  auto* holder = dynamic_cast<osg::MatrixTransform*>(o->Transform()->getChild(0));
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->getName().empty());
  EXPECT_TRUE(holder->getMatrix().isIdentity());
  // The older object itself is no matrix transform, so the name search does not see it; named
  // transforms inside the model are found as usual.
  CaptureStdout([&] { EXPECT_EQ(FindNamedNodeVisitor::FindFirst(root.get(), "Crate"), nullptr); });
  // Names inside the loaded model stay searchable.
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root.get(), "Inner"), nullptr);
  CaptureStdout([&] { old.Clear(); });
}

// For a file that does not exist, the message lacks both a space before "no data loaded." and a
// final newline. The record is kept even though nothing was added to the scene.
TEST_F(OldScene, MissingModelKeepsARecordOutsideTheScene) {
  InterfaceForOLD old(root);
  EXPECT_EQ(CaptureStdout([&] { old.NewOld3DObject("Ghost", folder + "/none.osg"); }),
            "Load file .. " + folder + "/none.osg" + "no data loaded.");
  ASSERT_NE(old.Find("Ghost"), nullptr);
  EXPECT_EQ(root->getNumChildren(), 0u);
  old.Find("Ghost")->SetPosition(1, 2, 3);  // changes a transform that is never drawn
  EXPECT_EQ(root->getNumChildren(), 0u);
  CaptureStdout([&] { old.Clear(); });
}

// SetCenterPosition only stores the pivot, and SetRotate then applies it. Traced: with the pivot
// at (1,0,0), a quarter turn about z takes (2,0,0) − pivot = (1,0,0) to (0,1,0). With the default
// position at the origin, the result stays (0,1,0).
TEST_F(OldScene, PlacementIsAbsoluteAboutTheStoredPivot) {
  InterfaceForOLD old(root);
  CaptureStdout([&] { old.NewOld3DObject("Door", model); });
  OLDObject* o = old.Find("Door");
  const double half = osg::PI_2;

  o->SetCenterPosition(1, 0, 0);  // stored only
  EXPECT_EQ(o->Transform()->getPivotPoint(), osg::Vec3d(0, 0, 0));
  o->SetRotate(static_cast<float>(half), 0, 0, 1);
  EXPECT_EQ(o->Transform()->getPivotPoint(), osg::Vec3d(1, 0, 0));
  // Turning about the pivot at (1, 0, 0): the pivot stays at the origin, (2, 0, 0) goes to (0, 1, 0).
  ExpectNear(Place(o, {1, 0, 0}), {0, 0, 0});
  ExpectNear(Place(o, {2, 0, 0}), {0, 1, 0});

  // Positioning replaces the translation instead of adding to it: after two calls the pivot maps
  // to (5,0,0), not to (10,0,0).
  o->SetPosition(5, 0, 0);
  o->SetPosition(5, 0, 0);  // absolute, not added up
  ExpectNear(Place(o, {1, 0, 0}), {5, 0, 0});

  // With scale 2 and a zero angle, (2,0,0) − pivot = (1,0,0) scales to (2,0,0), and adding the
  // position (5,0,0) gives (7,0,0).
  o->SetScale(2, 2, 2);
  o->SetRotate(0, 0, 0, 1);  // replaces the earlier attitude, keeps the scale
  ExpectNear(Place(o, {2, 0, 0}), {7, 0, 0});
  EXPECT_EQ(o->Transform()->getScale(), osg::Vec3d(2, 2, 2));

  o->SetScale(1, 1, 1);
  // With the scale back at 1, these SetRotate2 arguments give the same result as a single quarter
  // turn about z: (1,0,0) relative to the pivot goes to (0,1,0), plus the position (5,0,0).
  o->SetRotate2(static_cast<float>(half), 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0);
  ExpectNear(Place(o, {2, 0, 0}), {5, 1, 0});
  CaptureStdout([&] { old.Clear(); });
}

// Hiding an object sets its mask to 0. Showing it sets only the low 24 bits, so the top byte stays
// clear.
TEST_F(OldScene, VisibilitySetsTheLowTwentyFourBits) {
  InterfaceForOLD old(root);
  CaptureStdout([&] { old.NewOld3DObject("Lamp", model); });
  OLDObject* o = old.Find("Lamp");
  o->SetVisible(false);
  EXPECT_EQ(o->Transform()->getNodeMask(), 0u);
  o->SetVisible(true);
  EXPECT_EQ(o->Transform()->getNodeMask(), 0xFFFFFFu);
  CaptureStdout([&] { old.Clear(); });
}

// A second "a" replaces the record but leaves the first transform in the root, which gives 2
// records over 3 children. Clear deletes records in name order, "a" before "b", and removes only
// their transforms, so the orphan stays. A second Clear prints nothing.
TEST_F(OldScene, UnknownNamesCreateNothingAndClearRemovesInNameOrder) {
  InterfaceForOLD old(root);
  CaptureStdout([&] {
    old.NewOld3DObject("b", model);
    old.NewOld3DObject("a", model);
    old.NewOld3DObject("a", model);  // replaces the record; the first "a" stays in the scene
  });
  EXPECT_EQ(old.Find("zzz"), nullptr);
  EXPECT_EQ(old.Count(), 2u);
  EXPECT_EQ(root->getNumChildren(), 3u);
  EXPECT_EQ(CaptureStdout([&] { old.Clear(); }), " delete .. a\n delete .. b\n");
  EXPECT_EQ(old.Count(), 0u);
  EXPECT_EQ(root->getNumChildren(), 1u);
  EXPECT_EQ(CaptureStdout([&] { old.Clear(); }), "");
}

// The destructor announces itself and then clears, which takes x's transform out of the root.
TEST_F(OldScene, DestructorClears) {
  std::string out = CaptureStdout([&] {
    InterfaceForOLD old(root);
    old.NewOld3DObject("x", model);
  });
  EXPECT_NE(out.find("Destructor InterfaceForOLD.\n delete .. x\n"), std::string::npos);
  EXPECT_EQ(root->getNumChildren(), 0u);
}
