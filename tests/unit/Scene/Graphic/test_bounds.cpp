// Bounding boxes, box overlap, line hits and the selection marker.
#include <gtest/gtest.h>

#include <cmath>
#include <osg/AutoTransform>
#include <osg/PolygonMode>
#include <osg/ShapeDrawable>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/BoundsVisitors.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// A named transform holding a cube of edge 2 about its origin.
osg::ref_ptr<osg::MatrixTransform> Cube(const std::string& name, const osg::Matrixd& m) {
  osg::ref_ptr<osg::MatrixTransform> mt = Mt(name, m);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  // A box of edge 2 about the origin spans -1..1 on each axis in the cube's own frame.
  geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0), 2.0f)));
  mt->addChild(geode.get());
  return mt;
}

class Bounds : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    // The root starts empty; tests add nodes after the scene is built, and name lookups still find
    // them.
    scene.reset(new GraphicSceneClass(root));
  }
  void TearDown() override {
    CaptureStdout([&] { scene.reset(); });
    FindNamedNodeVisitor::ClearCache();
  }
  // The nine values are min x, y, z, then max x, y, z, then the centre.
  void ExpectBox(const std::array<float, 9>& got, const std::array<float, 9>& want) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "value " << i;
  }
  osg::ref_ptr<osg::Group> root;
  std::unique_ptr<GraphicSceneClass> scene;
};

TEST_F(Bounds, BoxInParentFrameAndInWorld) {
  osg::ref_ptr<osg::MatrixTransform> parent = Mt("Parent", osg::Matrixd::translate(0, 0, 5));
  parent->addChild(Cube("Crate", osg::Matrixd::translate(10, 0, 0)).get());
  root->addChild(parent.get());
  // With false the box is in the parent's frame: the cube moved to x = 10 spans 9..11.
  ExpectBox(scene->GetBoundingBox("Crate", false), {9, -1, -1, 11, 1, 1, 10, 0, 0});
  // With true the parent's move of 5 on z is added: z spans 4..6.
  ExpectBox(scene->GetBoundingBox("Crate", true), {9, -1, 4, 11, 1, 6, 10, 0, 5});

  // A turned and scaled parent: the edges are scaled, the box turned, the centre moved.
  parent->setMatrix(osg::Matrixd::scale(2, 2, 2) * osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)));
  // The centre (10, 0, 0) is scaled to (20, 0, 0) and turned to (0, 20, 0), and the half-edge of 1
  // becomes 2, so the box spans -2..2, 18..22, -2..2.
  ExpectBox(scene->GetBoundingBox("Crate", true), {-2, 18, -2, 2, 22, 2, 0, 20, 0});
}

TEST_F(Bounds, MissingOrHiddenGivesZeros) {
  osg::ref_ptr<osg::MatrixTransform> hidden = Cube("Hidden", osg::Matrixd::translate(3, 0, 0));
  hidden->setNodeMask(0);
  root->addChild(hidden.get());
  std::array<float, 9> box{};
  // Filled with 7 first, so the zeros can only come from the call.
  box.fill(7);
  EXPECT_EQ(CaptureStdout([&] { box = scene->GetBoundingBox("Nobody", false); }),
            "Find objects in Root - FALSE! Nobody\n");
  ExpectBox(box, {});
  box.fill(7);
  // A mask of 0 makes the node found but without a box, which gives zeros and a different message.
  EXPECT_EQ(CaptureStdout([&] { box = scene->GetBoundingBox("Hidden", true); }), "get Bounding box - FALSE!\n");
  ExpectBox(box, {});
}

TEST_F(Bounds, Overlap) {
  root->addChild(Cube("Origin", osg::Matrixd()).get());
  // Origin spans -1..1 and Touching spans 1..3: a shared face at x = 1 counts as overlap.
  root->addChild(Cube("Touching", osg::Matrixd::translate(2, 0, 0)).get());
  // A gap of 0.01 on x is enough to report no overlap.
  root->addChild(Cube("Apart", osg::Matrixd::translate(2.01, 0, 0)).get());
  // Overlaps Origin by 0.5 on every axis.
  root->addChild(Cube("Diagonal", osg::Matrixd::translate(1.5, 1.5, 1.5)).get());
  // Under a moved parent, but compared in its parent's frame as if it were the same.
  osg::ref_ptr<osg::MatrixTransform> far = Mt("Far", osg::Matrixd::translate(100, 0, 0));
  // FarCube's box, -1..1, is taken in Far's frame, so it matches Origin despite Far's move by 100.
  // Far's own box, 99..101, does not overlap.
  far->addChild(Cube("FarCube", osg::Matrixd()).get());
  root->addChild(far.get());
  struct Case {
    const char* other;
    bool overlap;
  } cases[] = {{"Touching", true}, {"Apart", false}, {"Diagonal", true}, {"FarCube", true}, {"Far", false}};
  for (const Case& c : cases) EXPECT_EQ(scene->RTestIntersects("Origin", c.other, 0), c.overlap) << c.other;
  // For the same touching boxes, RTestIntersects2 returns false while RTestIntersects returns
  // true.
  EXPECT_FALSE(scene->RTestIntersects2("Origin", "Touching", 0));

  bool ok = true;
  EXPECT_EQ(CaptureStdout([&] { ok = scene->RTestIntersects("Origin", "Ghost", 0); }),
            "Find objects in Root - FALSE! Origin or Ghost\n");
  EXPECT_FALSE(ok);
  // Child 1 is Touching; hiding it makes its box fail.
  root->getChild(1)->setNodeMask(0);
  EXPECT_EQ(CaptureStdout([&] { ok = scene->RTestIntersects("Origin", "Touching", 0); }),
            "get Bounding box - FALSE!\n");
  EXPECT_FALSE(ok);
}

TEST_F(Bounds, LineHitsSkipTheCursorSphereAndTheExcludedName) {
  // Sphere01, at 4..6, lies before Wall on the line, yet no case reports it, so it is passed over.
  root->addChild(Cube("Sphere01", osg::Matrixd::translate(5, 0, 0)).get());
  root->addChild(Cube("Wall", osg::Matrixd::translate(10, 0, 0)).get());
  osg::ref_ptr<osg::MatrixTransform> far = Cube("FarBox", osg::Matrixd::translate(20, 0, 0));
  // A hit is named after the geode when the geode has a name, not after its transform.
  far->getChild(0)->setName("FarGeode");  // a named geode names the hit itself
  root->addChild(far.get());
  struct Case {
    const char* excluded;
    bool hit;
    const char* name;
    float wx, lx;
  } cases[] = {{"", true, "Wall", 9, -1}, {"Wall", true, "FarGeode", 19, -1}, {"FarGeode", true, "Wall", 9, -1}};
  for (const Case& c : cases) {
    // A junk start shows that the name is always overwritten.
    std::string name = "junk";
    float v[6];
    // The line runs along x from 0 to 30. v[0..2] is the hit in world coordinates and v[3..5] the
    // same hit in the object's frame; -1 is the cube's near face.
    EXPECT_EQ(scene->RTestLineIntersects(0, 0, 0, 30, 0, 0, c.excluded, name, v), c.hit) << c.excluded;
    EXPECT_EQ(name, c.name);
    EXPECT_NEAR(v[0], c.wx, 1e-4);
    EXPECT_NEAR(v[1], 0, 1e-4);
    EXPECT_NEAR(v[3], c.lx, 1e-4);
  }
  std::string name = "junk";
  float v[6] = {1, 1, 1, 1, 1, 1};
  // At y = 5 the line passes above every cube (they span y -1..1).
  EXPECT_FALSE(scene->RTestLineIntersects(0, 5, 0, 30, 5, 0, "", name, v));
  EXPECT_EQ(name, "");
  // On a miss the name is emptied and all six values are zeroed, even though they were set to 1
  // beforehand.
  for (float x : v) EXPECT_EQ(x, 0.0f);
}

TEST_F(Bounds, OwnFrameBoxCollectsInnerMatricesAndSkipsHiddenNodes) {
  osg::ref_ptr<osg::MatrixTransform> obj = Cube("Obj", osg::Matrixd::translate(50, 0, 0));
  obj->addChild(Cube("Up", osg::Matrixd::translate(0, 0, 4)).get());
  osg::ref_ptr<osg::MatrixTransform> hidden = Cube("Gone", osg::Matrixd::translate(0, 100, 0));
  hidden->setNodeMask(0);
  obj->addChild(hidden.get());
  CcalculateBoundingBox v;
  // Obj's own move by 50 is not in the result. Up's move by 4 is, and Gone, with mask 0, adds
  // nothing.
  obj->accept(v);
  // Each geode counts with the box around its drawables' bounding spheres.
  const float r = std::sqrt(3.0f);
  // A cube of half-edge 1 has a bounding sphere of radius √3, so each geode adds ±√3, and Up adds
  // 4 to the top on z.
  const float want[6] = {-r, -r, -r, r, r, 4 + r};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v.Box()[i], want[i]) << i;
}

TEST_F(Bounds, SelectionMarker) {
  osg::ref_ptr<osg::MatrixTransform> obj = Cube("Crate", osg::Matrixd::translate(50, 0, 0));
  obj->getOrCreateStateSet()->setName("textured");
  root->addChild(obj.get());

  // The marker is added as a new child of the object, named after it with "_cursor" appended.
  EXPECT_TRUE(scene->SelectObject("Crate", "BoundingBox"));
  ASSERT_EQ(obj->getNumChildren(), 2u);
  osg::MatrixTransform* marker = obj->getChild(1)->asTransform()->asMatrixTransform();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->getName(), "Crate_cursor");
  EXPECT_TRUE(marker->getMatrix().isIdentity());
  osg::Geode* geode = marker->getChild(0)->asGeode();
  ASSERT_EQ(geode->getNumDrawables(), 4u);
  auto* edges = static_cast<osg::Vec3Array*>(geode->getDrawable(0)->asGeometry()->getVertexArray());
  // 24 vertices give the cube's 12 edges as pairs, on the box of half-edge √3 around the bounding
  // sphere.
  ASSERT_EQ(edges->size(), 24u);
  const float r = std::sqrt(3.0f);  // the cube's bounding sphere
  EXPECT_EQ((*edges)[0], osg::Vec3(-r, -r, -r));
  EXPECT_EQ((*edges)[1], osg::Vec3(r, -r, -r));
  EXPECT_EQ((*edges)[23], osg::Vec3(-r, -r, r));
  EXPECT_NE(geode->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE), nullptr);
  auto* red = static_cast<osg::Vec3Array*>(geode->getDrawable(1)->asGeometry()->getVertexArray());
  // The second drawable runs from the centre up to z = 2√3.
  EXPECT_EQ((*red)[1], osg::Vec3(0, 0, 2 * r));
  auto* facing = dynamic_cast<osg::AutoTransform*>(marker->getChild(1));
  ASSERT_NE(facing, nullptr);
  EXPECT_EQ(facing->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_SCREEN);
  // BoundingBox mode leaves the object's own state set untouched.
  EXPECT_EQ(obj->getStateSet()->getName(), "textured");

  // A second marker of the same name, and a wire look in place of the object's state set.
  EXPECT_TRUE(scene->SelectObject("Crate", "WireFrame"));
  // A second call adds another marker rather than replacing the first.
  ASSERT_EQ(obj->getNumChildren(), 3u);
  EXPECT_EQ(obj->getChild(2)->asGroup()->getChild(0)->asGeode()->getNumDrawables(), 3u);
  // WireFrame replaces the object's state set with a new one that carries a polygon mode, so the
  // old name is lost.
  EXPECT_EQ(obj->getStateSet()->getName(), "");
  EXPECT_NE(obj->getStateSet()->getAttribute(osg::StateAttribute::POLYGONMODE), nullptr);
  // Two markers now share a name, and the lookup warns about it.
  EXPECT_EQ(CaptureStdout([&] { FindNamedNodeVisitor::FindFirst(root.get(), "Crate_cursor"); }),
            "Warning: Duplicate names - Crate_cursor\n");

  root->addChild(Mt("Nothing").get());
  bool ok = true;
  EXPECT_EQ(CaptureStdout([&] { ok = scene->SelectObject("Nothing", "BoundingBox"); }), "get Bounding box - FALSE!\n");
  EXPECT_FALSE(ok);
  // Nothing has no geometry, so its box fails and no marker child is added to it.
  EXPECT_EQ(root->getChild(1)->asGroup()->getNumChildren(), 0u);
}

}  // namespace
