// Animation paths of transforms and morphs made from shapes of the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <osg/AnimationPath>
#include <osg/PositionAttitudeTransform>
#include <osgAnimation/MorphGeometry>

#include "../SceneTestUtil.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"

using scenetest::Mt;
using scenetest::QuadGeode;
using testsupport::CaptureStdout;

namespace {

// A path from (0, 0, 0) at time 0 to (end) at time 2.
osg::ref_ptr<osg::AnimationPathCallback> Path(const osg::Vec3d& end,
                                              osg::AnimationPath::LoopMode mode = osg::AnimationPath::LOOP) {
  // The path runs from (0, 0, 0) at time 0 to end at time 2, so time t lands at end·t/2 inside the
  // path; for example, time 1 with end (10, 0, 0) gives (5, 0, 0).
  osg::ref_ptr<osg::AnimationPath> p = new osg::AnimationPath;
  p->setLoopMode(mode);
  p->insert(0, osg::AnimationPath::ControlPoint(osg::Vec3d(0, 0, 0)));
  p->insert(2, osg::AnimationPath::ControlPoint(end));
  return new osg::AnimationPathCallback(p.get());
}

// Top, Inner1 and Inner2 are chained in that order, and each moves along its own axis (x, y, z),
// so each result shows which transform a call reached.
class Animation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing in both SetUp and TearDown keeps lookups from one test's graph out of the next.
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    top = Mt("Top");
    inner1 = Mt("Inner1");
    inner2 = Mt("Inner2");
    // The temporary ref_ptr goes away after the call; the node keeps its own reference to the
    // callback.
    top->setUpdateCallback(Path({10, 0, 0}).get());
    inner1->setUpdateCallback(Path({0, 10, 0}).get());
    inner2->setUpdateCallback(Path({0, 0, 10}).get());
    root->addChild(top.get());
    top->addChild(inner1.get());
    inner1->addChild(inner2.get());
    scene.reset(new GraphicSceneClass(root));
  }
  void TearDown() override {
    // Anything the scene prints while being destroyed is captured and dropped.
    CaptureStdout([&] { scene.reset(); });
    FindNamedNodeVisitor::ClearCache();
  }
  // Returns null if the update callback is not an AnimationPathCallback; it is used only on the
  // fixture's three transforms, which all carry one.
  osg::AnimationPathCallback* Cb(osg::Node* n) {
    return dynamic_cast<osg::AnimationPathCallback*>(n->getUpdateCallback());
  }

  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::MatrixTransform> top, inner1, inner2;
  std::unique_ptr<GraphicSceneClass> scene;
};

TEST_F(Animation, GotoSetsTheFirstOrEveryTransform) {
  // With false only the named transform is set: time 1 gives x = 5, and the inner ones stay at
  // identity.
  EXPECT_TRUE(scene->GotoAnimation("Top", 1.0f, false));
  EXPECT_EQ(top->getMatrix().getTrans(), osg::Vec3d(5, 0, 0));
  EXPECT_TRUE(inner1->getMatrix().isIdentity());
  EXPECT_TRUE(inner2->getMatrix().isIdentity());

  // With true the named transform and every one below it take their own path at the same time: 0.5
  // gives 2.5 on each one's axis.
  EXPECT_TRUE(scene->GotoAnimation("Top", 0.5f, true));
  EXPECT_EQ(top->getMatrix().getTrans(), osg::Vec3d(2.5, 0, 0));
  EXPECT_EQ(inner1->getMatrix().getTrans(), osg::Vec3d(0, 2.5, 0));
  EXPECT_EQ(inner2->getMatrix().getTrans(), osg::Vec3d(0, 0, 2.5));

  // An inner object starts with its own path.
  EXPECT_TRUE(scene->GotoAnimation("Inner2", 1.5f, false));
  // Inner2's path at 1.5 gives 10·1.5/2 = 7.5 on z.
  EXPECT_EQ(inner2->getMatrix().getTrans(), osg::Vec3d(0, 0, 7.5));
}

// The time is taken through the path's loop mode. LOOP at 3 wraps to 1, giving 5. NO_LOOPING
// clamps: 3 gives the end, 10, and -1 gives the start, 0. SWING at 3 is one second back from the
// end, giving 5.
TEST_F(Animation, GotoFollowsThePathsOwnLoopMode) {
  struct Case {
    osg::AnimationPath::LoopMode mode;
    float time;
    double x;
  } cases[] = {{osg::AnimationPath::LOOP, 3.0f, 5.0},
               {osg::AnimationPath::NO_LOOPING, 3.0f, 10.0},
               {osg::AnimationPath::SWING, 3.0f, 5.0},
               {osg::AnimationPath::NO_LOOPING, -1.0f, 0.0}};
  for (const Case& c : cases) {
    // Only Top's callback is replaced each round; the fixture's other paths stay as they were.
    top->setUpdateCallback(Path({10, 0, 0}, c.mode).get());
    EXPECT_TRUE(scene->GotoAnimation("Top", c.time, false));
    EXPECT_NEAR(top->getMatrix().getTrans().x(), c.x, 1e-9) << "mode " << c.mode << " time " << c.time;
  }
}

TEST_F(Animation, GotoAppliesScaleThenRotationThenTranslation) {
  osg::ref_ptr<osg::AnimationPath> p = new osg::AnimationPath;
  const osg::Quat turn(osg::PI_2, osg::Vec3d(0, 0, 1));
  // A single control point: position (1, 2, 3), a quarter turn about z and scale 2.
  p->insert(0, osg::AnimationPath::ControlPoint(osg::Vec3d(1, 2, 3), turn, osg::Vec3d(2, 2, 2)));
  top->setUpdateCallback(new osg::AnimationPathCallback(p.get()));
  EXPECT_TRUE(scene->GotoAnimation("Top", 0.0f, false));
  // The point is multiplied as a row vector. (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0)
  // and moved to (1, 4, 3); any other order would give other numbers.
  const osg::Vec3d moved = osg::Vec3d(1, 0, 0) * top->getMatrix();
  EXPECT_NEAR(moved.x(), 1, 1e-9);
  EXPECT_NEAR(moved.y(), 4, 1e-9);
  EXPECT_NEAR(moved.z(), 3, 1e-9);
}

TEST_F(Animation, MissingObjectOrPath) {
  // Still is added after the scene was built and is still found by name, but it has no update
  // callback.
  root->addChild(Mt("Still").get());
  bool ok = true;
  EXPECT_EQ(CaptureStdout([&] { ok = scene->GotoAnimation("Still", 1, true); }), "animation NOT found");
  EXPECT_FALSE(ok);
  EXPECT_EQ(CaptureStdout([&] { ok = scene->SetPauseAnimation("Still", true, true); }), "animation NOT found");
  EXPECT_FALSE(ok);
  // An unknown name fails at the name lookup with its own message, before any animation check.
  EXPECT_EQ(CaptureStdout([&] { ok = scene->SetPivotPointAnimation("Nobody", 1, 2, 3); }),
            "Find objects in Root - FALSE! Nobody\n");
  EXPECT_FALSE(ok);
}

// The PositionAttitudeTransform sits below Inner2 and has a path but no matrix.
TEST_F(Animation, PathOnATransformWithoutMatrixIsRefused) {
  osg::ref_ptr<osg::PositionAttitudeTransform> pat = new osg::PositionAttitudeTransform;
  pat->setName("Pat");
  pat->setUpdateCallback(Path({1, 1, 1}).get());
  inner2->addChild(pat.get());
  bool ok = true;
  // With true the whole chain is refused, and Top and Inner2 are still identity afterwards, so
  // nothing was set before the refusal.
  EXPECT_EQ(CaptureStdout([&] { ok = scene->GotoAnimation("Top", 1, true); }),
            "GotoAnimation: Pat is not a matrix transform\n");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(top->getMatrix().isIdentity());
  EXPECT_TRUE(inner2->getMatrix().isIdentity());
  // Only the first is asked for: that one is a matrix transform.
  EXPECT_TRUE(scene->GotoAnimation("Top", 1, false));
}

TEST_F(Animation, PauseAndPivot) {
  // With false only Top's callback is paused; Inner1 keeps running.
  EXPECT_TRUE(scene->SetPauseAnimation("Top", true, false));
  EXPECT_TRUE(Cb(top.get())->getPause());
  EXPECT_FALSE(Cb(inner1.get())->getPause());
  EXPECT_TRUE(scene->SetPauseAnimation("Top", true, true));
  EXPECT_TRUE(Cb(inner2.get())->getPause());
  // Unpausing with true clears the pause on Top and on Inner2, which the previous call had paused.
  EXPECT_TRUE(scene->SetPauseAnimation("Top", false, true));
  EXPECT_FALSE(Cb(top.get())->getPause());
  EXPECT_FALSE(Cb(inner2.get())->getPause());

  // The pivot is set on the named transform only; Inner1 keeps the default pivot (0, 0, 0).
  EXPECT_TRUE(scene->SetPivotPointAnimation("Top", 1, 2, 3));
  EXPECT_EQ(Cb(top.get())->getPivotPoint(), osg::Vec3d(1, 2, 3));
  EXPECT_EQ(Cb(inner1.get())->getPivotPoint(), osg::Vec3d(0, 0, 0));
}

// Room holds A, Base and B, each moved by (1, 2, 3) and holding a quad. Shelf holds the targets T1
// and T2, which have quads, and Empty, which has no geometry.
class Morph : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    room = new osg::Group;
    root->addChild(room.get());
    for (const char* n : {"A", "Base", "B"}) {
      osg::ref_ptr<osg::MatrixTransform> mt = Mt(n, osg::Matrixd::translate(1, 2, 3));
      mt->addChild(QuadGeode().get());
      room->addChild(mt.get());
    }
    other = Mt("Shelf");
    root->addChild(other.get());
    for (const char* n : {"T1", "T2"}) {
      osg::ref_ptr<osg::MatrixTransform> mt = Mt(n);
      mt->addChild(QuadGeode().get());
      other->addChild(mt.get());
    }
    other->addChild(Mt("Empty").get());
    scene.reset(new GraphicSceneClass(root));
  }
  void TearDown() override {
    CaptureStdout([&] { scene.reset(); });
    FindNamedNodeVisitor::ClearCache();
  }
  // Expects the morph shape's node to have a geode as child 0; returns null when its first
  // drawable is not a MorphGeometry.
  osgAnimation::MorphGeometry* MorphOf(osg::Group* mt) {
    return dynamic_cast<osgAnimation::MorphGeometry*>(mt->getChild(0)->asGeode()->getDrawable(0));
  }
  // Child names in order, used to see where nodes were moved.
  std::vector<std::string> Names(osg::Group* g) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < g->getNumChildren(); ++i) out.push_back(g->getChild(i)->getName());
    return out;
  }

  osg::ref_ptr<osg::Group> root, room;
  osg::ref_ptr<osg::MatrixTransform> other;
  std::unique_ptr<GraphicSceneClass> scene;
};

TEST_F(Morph, CreateHidesTheShapesUnderOneMorphingShape) {
  // Base and both targets are taken out of their parents and put under a new transform named Face.
  scene->CreateMorph("Face", "Base", {"T1", "T2"});
  // Face is appended after the remaining children, not placed where Base was.
  EXPECT_EQ(Names(room.get()), (std::vector<std::string>{"A", "B", "Face"}));
  EXPECT_EQ(Names(other.get()), (std::vector<std::string>{"Empty"}));
  osg::MatrixTransform* face = room->getChild(2)->asTransform()->asMatrixTransform();
  // Face takes Base's matrix (a move by (1, 2, 3)); T1 and T2 had identity matrices.
  EXPECT_EQ(face->getMatrix(), osg::Matrixd::translate(1, 2, 3));
  // The unnamed first child holds the morph shape; Base, T1 and T2 follow it in that order.
  EXPECT_EQ(Names(face), (std::vector<std::string>{"", "Base", "T1", "T2"}));
  // Base and the targets are hidden with a node mask of 0 rather than removed.
  for (unsigned i = 1; i < 4; ++i) EXPECT_EQ(face->getChild(i)->getNodeMask(), 0u);
  osgAnimation::MorphGeometry* morph = MorphOf(face);
  ASSERT_NE(morph, nullptr);
  ASSERT_EQ(morph->getMorphTargetList().size(), 2u);
  // Both targets start at weight 0, so Face first shows the base shape.
  EXPECT_EQ(morph->getMorphTarget(0).getWeight(), 0.0f);
  // Hidden shapes stay findable by name.
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root.get(), "T2"), nullptr);
}

// Weights are applied in target order. A missing weight sets its target to 0, and extra weights
// are ignored: {0.5} gives 0.5 and 0, while {1, 1, 1} gives 1 and 1.
TEST_F(Morph, GotoStateSetsGivenWeightsAndZeroesTheRest) {
  scene->CreateMorph("Face", "Base", {"T1", "T2"});
  osgAnimation::MorphGeometry* morph = MorphOf(room->getChild(2)->asGroup());
  struct Case {
    std::vector<float> weights;
    float w0, w1;
  } cases[] = {{{0.25f, 0.75f}, 0.25f, 0.75f}, {{0.5f}, 0.5f, 0.0f}, {{}, 0.0f, 0.0f}, {{1, 1, 1}, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    // Both weights are set to 9 first, so a zero can only come from the call under test.
    morph->setWeight(0, 9);
    morph->setWeight(1, 9);
    scene->GotoMorphState("Face", c.weights);
    EXPECT_EQ(morph->getMorphTarget(0).getWeight(), c.w0);
    EXPECT_EQ(morph->getMorphTarget(1).getWeight(), c.w1);
  }
}

// The whole scene as text: every node's name, mask and children, in order.
std::string Shape(const osg::Node* n) {
  // Each node is written as name/mask(children,); a mask or order change anywhere in the graph
  // changes the text.
  std::string out = n->getName() + "/" + std::to_string(n->getNodeMask()) + "(";
  if (const osg::Group* g = n->asGroup())
    for (unsigned i = 0; i < g->getNumChildren(); ++i) out += Shape(g->getChild(i)) + ",";
  return out + ")";
}

TEST_F(Morph, RefusedInputsLeaveTheSceneExactlyAsItWas) {
  // "Outer" holds "Inner"; "Tri" has three vertices; "Wide" has four-component vertices.
  osg::ref_ptr<osg::MatrixTransform> outer = Mt("Outer");
  // Inner sits inside Outer, so each can be base or target of the other in the cases below.
  osg::ref_ptr<osg::MatrixTransform> inner = Mt("Inner");
  inner->addChild(QuadGeode().get());
  outer->addChild(QuadGeode().get());
  outer->addChild(inner.get());
  root->addChild(outer.get());
  osg::Geometry* tri = nullptr;
  osg::Geometry* wide = nullptr;
  // QuadGeode fills the given pointer with the geometry it creates, and the vertices are replaced
  // after the loop.
  for (auto [name, g] : {std::pair<const char*, osg::Geometry**>{"Tri", &tri}, {"Wide", &wide}}) {
    osg::ref_ptr<osg::MatrixTransform> mt = Mt(name);
    mt->addChild(QuadGeode(g).get());
    root->addChild(mt.get());
  }
  // Three vertices against the quad's four, for the vertex-count refusal.
  tri->setVertexArray(new osg::Vec3Array(3));
  // Four vertices, but of four components, for the Vec3Array refusal.
  wide->setVertexArray(new osg::Vec4Array(4));
  const struct {
    const char* base;
    std::vector<std::string> targets;
    const char* line;
  } cases[] = {
      {"Inner", {"Outer"}, "CreateMorph refused: target holds the base: Outer\n"},
      {"Outer", {"Inner"}, "CreateMorph refused: target is inside the base: Inner\n"},
      {"Base", {"Base"}, "CreateMorph refused: target is the base: Base\n"},
      {"Base", {"T1", "T1"}, "CreateMorph refused: target given twice: T1\n"},
      {"Base", {"T1", "Tri"}, "CreateMorph refused: vertex count differs from the base: Tri\n"},
      {"Base", {"Wide"}, "CreateMorph refused: target vertices are not a Vec3Array: Wide\n"},
      {"Empty", {"T1"}, "Morph shape: Empty\nCreateMorph refused: no geometry: Empty\n"},
  };
  // Taken once; after every refused call the whole graph must give this same text.
  const std::string before = Shape(root.get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each refusal prints exactly one line naming the offending node. For Empty, the "Morph shape"
    // line is printed before the refusal.
    EXPECT_EQ(CaptureStdout([&] { scene->CreateMorph("Cyc", c.base, c.targets); }), c.line);
    EXPECT_EQ(Shape(root.get()), before);
    // The cache is cleared between cases, so each case starts with no earlier lookups.
    FindNamedNodeVisitor::ClearCache();
  }
}

TEST_F(Morph, WeightThatIsNotANumberIsRefused) {
  scene->CreateMorph("Face", "Base", {"T1", "T2"});
  osgAnimation::MorphGeometry* morph = MorphOf(room->getChild(2)->asGroup());
  // 0.25 and 0.5 are the values that a refused call must leave in place.
  scene->GotoMorphState("Face", {0.25f, 0.5f});
  for (float bad : {NAN, INFINITY}) {
    EXPECT_EQ(CaptureStdout([&] {
                // The 0.75 in the same call is not applied either: one bad weight refuses the
                // whole call.
                scene->GotoMorphState("Face", {0.75f, bad});
              }),
              "GotoMorphState: weight is not a number\n");
    EXPECT_EQ(morph->getMorphTarget(0).getWeight(), 0.25f);
    EXPECT_EQ(morph->getMorphTarget(1).getWeight(), 0.5f);
  }
}

TEST_F(Morph, BadNamesChangeNothing) {
  const auto before = Names(room.get());
  // A base that cannot be found prints the lookup's message, followed by the refusal.
  std::string out = CaptureStdout([&] { scene->CreateMorph("Face", "Nobody", {"T1"}); });
  EXPECT_EQ(out, "Find objects in Root - FALSE! Nobody\nCreateMorph refused: not found: Nobody\n");
  out = CaptureStdout([&] { scene->CreateMorph("Face", "Base", {"T1", "Ghost"}); });
  EXPECT_EQ(out, "Find objects in Root - FALSE! Ghost\nCreateMorph refused: not found: Ghost\n");
  // Empty is found but holds no geometry, so it cannot be a target.
  out = CaptureStdout([&] { scene->CreateMorph("Face", "Base", {"Empty"}); });
  EXPECT_EQ(out, "Morph shape: Empty\nCreateMorph refused: no geometry: Empty\n");
  EXPECT_EQ(Names(room.get()), before);
  // T1 and T2 are still in Shelf, so none of the refused calls moved a node.
  EXPECT_EQ(Names(other.get()), (std::vector<std::string>{"T1", "T2", "Empty"}));

  out = CaptureStdout([&] { scene->GotoMorphState("Ghost", {1}); });
  EXPECT_EQ(out, "Find objects in Root - FALSE! Ghost\nError to find morph object: Ghost\n");
  // A is found but holds no morph geometry, which gives its own message.
  out = CaptureStdout([&] { scene->GotoMorphState("A", {1}); });
  EXPECT_EQ(out, "Error to find geometry morph object: A\n");
}

}  // namespace
