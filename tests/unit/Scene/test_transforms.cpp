// Object transforms: which side each operation multiplies on, what the getters read, and the
// two-object placements across parent frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <osg/Geode>
#include <osg/ShapeDrawable>
#include <osg/io_utils>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "SceneTestUtil.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Checks how GraphicSceneClass's transform setters and getters treat a named MatrixTransform:
// which side each setter multiplies its matrix on, that moves match the library bit for bit and
// refuse any result that is not finite, what the getters read back, and how RSetAt and ASetAt
// place one object onto another across parent frames. SetUp puts one MatrixTransform named Obj
// under root. Each test sets its matrix directly, calls the scene and compares with Near where
// products round, or with memcmp where equality must hold bit for bit.
const double kHalfPi = M_PI / 2;

::testing::AssertionResult Near(const osg::Matrixd& a, const osg::Matrixd& b, double eps = 1e-6) {
  // Compares all 16 elements within eps and reports the first one that differs, with both values.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a(r, c) - b(r, c)) > eps)
        return ::testing::AssertionFailure() << "element (" << r << "," << c << "): " << a(r, c) << " vs " << b(r, c);
  return ::testing::AssertionSuccess();
}

class Transforms : public scenetest::GraphicSceneTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first because it provides the root that Obj is added to.
    GraphicSceneTest::SetUp();
    obj = Mt("Obj");
    root->addChild(obj.get());
  }
  // Kept by the fixture so tests can set and read Obj's matrix without going through the scene.
  osg::ref_ptr<osg::MatrixTransform> obj;
};

TEST_F(Transforms, SettersMultiplyOnTheirSide) {
  const osg::Matrixd rz = osg::Matrixd::rotate(kHalfPi, osg::Z_AXIS);
  // The start matrix mixes scale, a tilted rotation and a translation, so a product taken on the
  // wrong side gives a different matrix.
  const osg::Matrixd start =
      osg::Matrixd::scale(1, 2, 3) * osg::Matrixd::rotate(0.3, osg::Vec3d(1, 1, 0)) * osg::Matrixd::translate(4, 5, 6);
  struct Row {
    const char* what;
    osg::Matrixd before;
    std::function<bool(GraphicSceneClass&)> op;
    osg::Matrixd after;
  } rows[] = {
      {"translation along the parent's axes", rz, [](GraphicSceneClass& g) { return g.RSetPosition("Obj", 1, 0, 0); },
       rz * osg::Matrixd::translate(1, 0, 0)},
      {"scale in the object's frame", osg::Matrixd::translate(1, 0, 0),
       [](GraphicSceneClass& g) { return g.RSetScale("Obj", 2, 2, 2); },
       osg::Matrixd::scale(2, 2, 2) * osg::Matrixd::translate(1, 0, 0)},
      {"rotations X then Y then Z, pre-multiplied", start,
       [](GraphicSceneClass& g) { return g.RSetRotate("Obj", 0.1f, 0.2f, 0.3f); },
       osg::Matrixd::rotate(0.3f, osg::Z_AXIS) * osg::Matrixd::rotate(0.2f, osg::Y_AXIS) *
           osg::Matrixd::rotate(0.1f, osg::X_AXIS) * start},
      {"three angle and axis groups", start,
       [](GraphicSceneClass& g) { return g.RSetRotate2("Obj", 0.5f, 0, 0, 1, 0.25f, 1, 0, 0, 0, 0, 1, 0); },
       osg::Matrixd::rotate(0.5f, osg::Z_AXIS, 0.25f, osg::X_AXIS, 0.0, osg::Y_AXIS) * start},
  };
  // With OSG's row vectors, M * translate moves along the parent's axes and scale * M scales in
  // the object's frame. Rotations are pre-multiplied one at a time, X first, so Z ends up
  // leftmost.
  for (const Row& row : rows) {
    obj->setMatrix(row.before);
    EXPECT_TRUE(row.op(*scene)) << row.what;
    EXPECT_TRUE(Near(obj->getMatrix(), row.after, 1e-9)) << row.what;
  }
  // A rotated object moved by (1, 0, 0) ends at (1, 0, 0), not along its own axes at (0, 1, 0).
  obj->setMatrix(rz);
  scene->RSetPosition("Obj", 1, 0, 0);
  // rz turns the x axis onto y, so a move along the object's own axes would have given y = 1.
  EXPECT_NEAR(obj->getMatrix().getTrans().x(), 1, 1e-12);
  EXPECT_NEAR(obj->getMatrix().getTrans().y(), 0, 1e-12);
}

// RSetPosition is the library's own translation on the right, bit for bit: a zero component
// leaves its column as it is (negative zeros and all), the others add t * w to every row.
TEST_F(Transforms, SetPositionIsPostMultTranslateBitForBit) {
  // The projective matrix has a non-zero w column, so each row gains t * w; the all-negative-zero
  // matrix shows that a zero component keeps -0.0 as it is.
  const osg::Matrixd rotated =
      osg::Matrixd::scale(1, 2, 3) * osg::Matrixd::rotate(0.3, osg::Vec3d(1, 1, 0)) * osg::Matrixd::translate(4, 5, 6);
  const osg::Matrixd projective(0.5, -0.0, 0.25, 0.125, -0.0, 1, 3, -2, 7, -0.0, 1, 0.75, 1e300, -1e-300, 9, 1.5);
  const osg::Matrixd negativeZeros(-0.0, -0.0, -0.0, 0, -0.0, -0.0, -0.0, 0, -0.0, -0.0, -0.0, 0, -0.0, -0.0, -0.0, 1);
  const osg::Vec3f moves[] = {{1, 0, 0}, {0, -2.5f, 0},     {0, 0, 1e-3f}, {3, -4, 5},
                              {0, 0, 0}, {-0.0f, 0, -0.0f}, {0, 7, 0},     {1e30f, -1e-30f, 0.1f}};
  for (const osg::Matrixd& before : {osg::Matrixd(), rotated, projective, negativeZeros}) {
    for (const osg::Vec3f& t : moves) {
      osg::Matrixd expected = before;
      // The expected result comes from the library's own postMultTranslate on the same matrix.
      expected.postMultTranslate(osg::Vec3d(t));
      obj->setMatrix(before);
      EXPECT_TRUE(scene->RSetPosition("Obj", t.x(), t.y(), t.z()));
      // memcmp, unlike ==, tells -0.0 from 0.0 and catches any rounding difference.
      EXPECT_EQ(std::memcmp(obj->getMatrix().ptr(), expected.ptr(), sizeof(double) * 16), 0)
          << "move " << t.x() << " " << t.y() << " " << t.z() << " of\n"
          << before << "gave\n"
          << obj->getMatrix() << "not\n"
          << expected;
    }
  }
}

// A move that would leave any value of the matrix not finite (an overflow, or a value that was
// not finite before, in a column the move does not touch too) is refused and changes nothing.
TEST_F(Transforms, SetPositionRefusesEveryResultThatIsNotFinite) {
  const double inf = INFINITY, nan = NAN;
  struct Row {
    const char* what;
    osg::Matrixd before;
    osg::Vec3f t;
  } rows[] = {
      {"x times a large w", osg::Matrixd(1, 0, 0, 1e300, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1e38f, 0, 0}},
      {"z times a large w", osg::Matrixd(1, 0, 0, 1e300, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {0, 0, -1e38f}},
      {"a sum past the largest double",
       osg::Matrixd(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.7e308, 0, 0, 1e270),
       {1e38f, 0, 0}},
      {"NaN in an untouched column", osg::Matrixd(1, nan, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), {1, 0, 0}},
      {"infinite w, no move", osg::Matrixd(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, inf), {0, 0, 0}},
      {"infinite w times a move", osg::Matrixd(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, inf), {0, 1, 0}},
      {"infinity in the last row", osg::Matrixd(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -inf, 1), {1, 1, 1}},
  };
  // For example, 1.7e308 + 1e38 * 1e270 = 2.7e308 is past the largest double; NaN in an untouched
  // column, and an infinite w even with no move, are refused in the same way.
  for (const Row& row : rows) {
    obj->setMatrix(row.before);
    bool ok = true;
    EXPECT_EQ(CaptureStdout([&] { ok = scene->RSetPosition("Obj", row.t.x(), row.t.y(), row.t.z()); }),
              "RSetPosition: Obj would get a matrix that is not finite\n")
        << row.what;
    EXPECT_FALSE(ok) << row.what;
    // The refused matrix is unchanged to the bit.
    EXPECT_EQ(std::memcmp(obj->getMatrix().ptr(), row.before.ptr(), sizeof(double) * 16), 0) << row.what;
  }
}

// The move is seen by everything that reads the object afterwards: its inverse and the bounds
// above it are recomputed, as after any other setter.
TEST_F(Transforms, SetPositionMarksTheInverseAndTheBoundsChanged) {
  osg::ref_ptr<osg::Geode> box = new osg::Geode;
  // A unit box at the origin gives the bound a centre that follows Obj's translation.
  box->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 1)));
  obj->addChild(box.get());
  obj->setMatrix(osg::Matrixd::translate(1, 0, 0));
  EXPECT_NEAR(root->getBound().center().x(), 1, 1e-6);
  EXPECT_NEAR(obj->getInverseMatrix().getTrans().x(), -1, 1e-12);
  // Moving by 10 from x = 1 gives 11; the root bound, the inverse and computeWorldToLocalMatrix
  // all see it, so nothing cached kept the old value.
  scene->RSetPosition("Obj", 10, 0, 0);
  EXPECT_NEAR(root->getBound().center().x(), 11, 1e-6);
  EXPECT_NEAR(obj->getInverseMatrix().getTrans().x(), -11, 1e-12);
  osg::Matrixd local;
  obj->computeWorldToLocalMatrix(local, nullptr);
  EXPECT_NEAR(local.getTrans().x(), -11, 1e-12);
}

TEST_F(Transforms, ZeroAnglesLeaveTheMatrixBitForBit) {
  const osg::Matrixd m = osg::Matrixd::rotate(0.7, osg::Vec3d(0.3, 0.4, 0.5)) * osg::Matrixd::translate(1.1, 2.2, 3.3);
  obj->setMatrix(m);
  // Zero angles leave every byte of the matrix as it was, with no rounding from multiplying by an
  // identity rotation.
  scene->RSetRotate("Obj", 0, 0, 0);
  EXPECT_EQ(std::memcmp(obj->getMatrix().ptr(), m.ptr(), sizeof(double) * 16), 0);
}

TEST_F(Transforms, ResetObjectDropsTheFlaggedParts) {
  const osg::Matrixd s = osg::Matrixd::scale(2, 2, 2), r = osg::Matrixd::rotate(kHalfPi, osg::Z_AXIS),
                     t = osg::Matrixd::translate(1, 2, 3);
  struct Row {
    bool dropT, dropR, dropS;
    osg::Matrixd expected;
  } rows[] = {
      {false, false, false, s * r * t}, {false, true, false, s * t}, {true, true, true, osg::Matrixd()},
      {true, false, false, s * r},      {false, false, true, r * t},
  };
  // Each row drops the flagged translation, rotation or scale from s * r * t and keeps the rest in
  // the same order.
  for (const Row& row : rows) {
    obj->setMatrix(s * r * t);
    EXPECT_TRUE(scene->RResetObject("Obj", row.dropT, row.dropR, row.dropS));
    EXPECT_TRUE(Near(obj->getMatrix(), row.expected, 1e-9)) << row.dropT << row.dropR << row.dropS;
  }
  // A shear is removed when everything is kept: the rebuilt axes are orthogonal.
  obj->setMatrix(osg::Matrixd(1, 0.5, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  scene->RResetObject("Obj", false, false, false);
  const osg::Matrixd& m = obj->getMatrix();
  const osg::Vec3d ax(m(0, 0), m(0, 1), m(0, 2)), ay(m(1, 0), m(1, 1), m(1, 2));
  EXPECT_NEAR(ax * ay, 0.0, 1e-9);
}

TEST_F(Transforms, GettersReadTheOwnMatrix) {
  float x = 9, y = 9, z = 9, w = 9;
  // With Obj's identity matrix the rotation reads as the identity quaternion (0, 0, 0, 1).
  EXPECT_TRUE(scene->RGetRotate("Obj", x, y, z, w));
  EXPECT_EQ(std::vector<float>({x, y, z, w}), std::vector<float>({0, 0, 0, 1}));
  obj->setMatrix(osg::Matrixd::scale(2, 2, 2) * osg::Matrixd::rotate(kHalfPi, osg::Z_AXIS) *
                 osg::Matrixd::translate(3, 0, 4));
  // 90 degrees about Z gives the quaternion (0, 0, sin 45, cos 45), about (0, 0, 0.7071, 0.7071);
  // the scale of 2 does not leak into it.
  EXPECT_TRUE(scene->RGetRotate("Obj", x, y, z, w));
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(z, std::sqrt(0.5), 1e-6);
  EXPECT_NEAR(w, std::sqrt(0.5), 1e-6);
  EXPECT_TRUE(scene->RGetScale("Obj", x, y, z));
  EXPECT_NEAR(x, 2, 1e-6);
  EXPECT_NEAR(z, 2, 1e-6);
  EXPECT_TRUE(scene->RGetPosition("Obj", x, y, z));
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({3, 0, 4}));
}

TEST_F(Transforms, MissingNamesGiveZerosAndFalse) {
  float x = 9, y = 9, z = 9, w = 9;
  const std::string miss = "Find objects in Root - FALSE! Gone\n";
  // A missing name zeroes every output, returns false and prints the search message.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RGetPosition("Gone", x, y, z)); }), miss);
  EXPECT_EQ(x + y + z, 0);
  x = y = z = 9;
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RGetRotate("Gone", x, y, z, w)); }), miss);
  EXPECT_EQ(x + y + z + w, 0);
  x = y = z = 9;
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->AGetPosition("Gone", x, y, z)); }), miss);
  EXPECT_EQ(x + y + z, 0);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RSetPosition("Gone", 1, 1, 1)); }), miss);
  // RSetRotate2 prints the same message for a missing name but still returns true.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RSetRotate2("Gone", 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0)); }), miss);
}

TEST_F(Transforms, NumbersThatAreNotFiniteAreRefused) {
  const float nan = NAN, inf = INFINITY;
  struct Row {
    const char* op;
    std::function<bool(GraphicSceneClass&)> call;
  } rows[] = {
      {"RSetPosition", [=](GraphicSceneClass& g) { return g.RSetPosition("Obj", nan, 0, 0); }},
      {"RSetPosition", [=](GraphicSceneClass& g) { return g.RSetPosition("Obj", 0, inf, 0); }},
      {"RSetRotate", [=](GraphicSceneClass& g) { return g.RSetRotate("Obj", 0, nan, 0); }},
      {"RSetRotate2", [=](GraphicSceneClass& g) { return g.RSetRotate2("Obj", inf, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0); }},
      {"RSetScale", [=](GraphicSceneClass& g) { return g.RSetScale("Obj", 1, inf, 1); }},
  };
  const osg::Matrixd m = osg::Matrixd::translate(1, 2, 3);
  // Each non-finite input is refused with a message naming its operation, and the matrix stays at
  // m.
  for (const Row& row : rows) {
    obj->setMatrix(m);
    bool ok = true;
    EXPECT_EQ(CaptureStdout([&] { ok = row.call(*scene); }),
              std::string(row.op) + ": Obj would get a matrix that is not finite\n");
    EXPECT_FALSE(ok) << row.op;
    EXPECT_TRUE(obj->getMatrix() == m) << row.op;
  }
  // A flattened object rebuilds to something finite or not at all.
  obj->setMatrix(osg::Matrixd::scale(0, 1, 1));
  // Output is discarded because only the outcome matters: the rebuilt matrix contains no NaN.
  CaptureStdout([&] { scene->RResetObject("Obj", false, false, false); });
  EXPECT_FALSE(obj->getMatrix().isNaN());
}

TEST_F(Transforms, SetAtAcrossParentFrames) {
  osg::ref_ptr<osg::MatrixTransform> parent = Mt("Parent", osg::Matrixd::translate(5, 0, 0));
  const osg::Matrixd own2 = osg::Matrixd::rotate(kHalfPi, osg::Z_AXIS) * osg::Matrixd::translate(1, 0, 0);
  osg::ref_ptr<osg::MatrixTransform> second = Mt("Second", own2);
  parent->addChild(second.get());
  root->addChild(parent.get());
  const osg::Matrixd s2 = osg::Matrixd::scale(2, 2, 2);

  obj->setMatrix(s2);
  // RSetAt composes Obj's matrix with Second's own matrix only, s2 * own2, leaving out the parent.
  EXPECT_TRUE(scene->RSetAt("Obj", "Second"));
  EXPECT_TRUE(Near(obj->getMatrix(), s2 * own2));
  obj->setMatrix(s2);
  // ASetAt also takes in the parent's translate(5, 0, 0); Obj hangs directly under root, so that
  // world placement becomes its own matrix.
  EXPECT_TRUE(scene->ASetAt("Obj", "Second"));
  EXPECT_TRUE(Near(obj->getMatrix(), s2 * own2 * osg::Matrixd::translate(5, 0, 0)));

  // Onto itself: unchanged but for rounding.
  const osg::Matrixd m = obj->getMatrix();
  EXPECT_TRUE(scene->RSetAt("Obj", "Obj"));
  EXPECT_TRUE(Near(obj->getMatrix(), m, 1e-9));

  // A second object with a zero scale is refused and nothing changes.
  second->setMatrix(osg::Matrixd::scale(0, 1, 1));
  // Both placements refuse a Second whose matrix has a zero scale, print its name and keep Obj's
  // matrix at m.
  for (const char* op : {"RSetAt", "ASetAt"}) {
    bool ok = true;
    const std::string out = CaptureStdout(
        [&] { ok = std::string(op) == "RSetAt" ? scene->RSetAt("Obj", "Second") : scene->ASetAt("Obj", "Second"); });
    EXPECT_EQ(out, std::string(op) + ": zero scale of Second\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(obj->getMatrix() == m);
  }
  // When a name is not found the message names both objects.
  EXPECT_EQ(CaptureStdout([&] { EXPECT_FALSE(scene->RSetAt("Obj", "Nope")); }),
            "Find objects in Root - FALSE! Obj or Nope\n");
}

TEST_F(Transforms, WorldPositionIsFreshAndFromTheLastDuplicate) {
  osg::ref_ptr<osg::MatrixTransform> parent = Mt("P", osg::Matrixd::translate(0, 10, 0));
  osg::ref_ptr<osg::MatrixTransform> dup = Mt("Obj", osg::Matrixd::translate(1, 0, 0));
  parent->addChild(dup.get());
  root->addChild(parent.get());
  float x, y, z;
  // With a second Obj under P, AGetPosition warns about the duplicate and returns the world
  // position of the one under P: (1, 0, 0) plus P's (0, 10, 0) gives (1, 10, 0).
  std::string out = CaptureStdout([&] { EXPECT_TRUE(scene->AGetPosition("Obj", x, y, z)); });
  EXPECT_EQ(out, "Warning: Duplicate names - Obj\n");
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 10, 0}));
  // RSetPosition moves the Obj directly under root, from identity to (0, 0, 7); the duplicate
  // keeps (1, 0, 0).
  CaptureStdout([&] { scene->RSetPosition("Obj", 0, 0, 7); });
  EXPECT_TRUE(obj->getMatrix().getTrans() == osg::Vec3d(0, 0, 7));
  EXPECT_TRUE(dup->getMatrix().getTrans() == osg::Vec3d(1, 0, 0));

  // A cached name whose object has moved: AGetPosition sees the move and refreshes the entry.
  root->removeChild(parent.get());
  // With the duplicate removed and the cache cleared, RGetPosition stores a fresh entry for Obj
  // that the move below makes stale.
  FindNamedNodeVisitor::ClearCache();
  scene->RGetPosition("Obj", x, y, z);
  obj->setMatrix(osg::Matrixd::translate(8, 0, 0));
  // AGetPosition reads the moved position 8, and FindFirst then returns the same world matrix.
  EXPECT_TRUE(scene->AGetPosition("Obj", x, y, z));
  EXPECT_EQ(x, 8);
  osg::Matrixd world;
  FindNamedNodeVisitor::FindFirst(root.get(), "Obj", false, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(8, 0, 0));
}

}  // namespace
