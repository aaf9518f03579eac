// The graphic scene's structure operations: loading, unloading, re-parenting, cloning, parents,
// shadow groups and masks, and the fatal refusals of system objects.
#include <gtest/gtest.h>

#include <osgDB/WriteFile>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>
#include <sstream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "SceneTestUtil.h"
#include "base/ErrorClass.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

// Records each call the scene makes to its observer when a model loads: how many calls, the node
// passed, and how many parents that node had at that moment.
class SpyObserver : public GraphicSceneClassObserver {
 public:
  void OnObjectLoaded(osg::Node* model) override {
    ++calls;
    // Taken at call time, so a value of zero shows the scene tells the observer before it attaches
    // the model to the root.
    parentsAtCall = model->getNumParents();
    last = model;
  }
  int calls = 0;
  // Starts at 99 so that an observer that is never called cannot look like one called with zero
  // parents.
  unsigned parentsAtCall = 99;
  osg::Node* last = nullptr;
};

// A textual dump of a graph: kind, name and children, to compare before and after.
std::string Dump(osg::Node* n, int depth = 0) {
  // Prints one line per node, indented one space per depth, as className:name. For example, a root
  // Group holding a MatrixTransform "Obj" gives "Group:\n MatrixTransform:Obj\n".
  std::string s = std::string(depth, ' ') + n->className() + ":" + n->getName() + "\n";
  // Only groups recurse, so nodes that are not groups end the walk.
  if (osg::Group* g = n->asGroup())
    for (unsigned i = 0; i < g->getNumChildren(); ++i) s += Dump(g->getChild(i), depth + 1);
  return s;
}

using GraphicScene = scenetest::GraphicSceneTest;

// The constructor and the destructor each print exactly one line, and the whole captured output is
// compared.
TEST(GraphicSceneLife, AnnouncesItself) {
  osg::ref_ptr<osg::Group> root = new osg::Group;
  std::unique_ptr<GraphicSceneClass> g;
  EXPECT_EQ(CaptureStdout([&] { g.reset(new GraphicSceneClass(root)); }), "GraphicSceneClass constructor ...\n");
  EXPECT_EQ(CaptureStdout([&] { g.reset(); }), "Destructor GraphicSceneClass.\n");
}

// An empty name returns false silently. A missing file returns false and prints "<path>: No data
// loaded.". Neither failure reaches the observer. A good load calls it once, before the node
// becomes the root's only child.
TEST_F(GraphicScene, LoadsModelsAndTellsTheObserverFirst) {
  SpyObserver spy;
  scene->set_observer(&spy);
  bool ok = true;
  EXPECT_EQ(CaptureStdout([&] { ok = scene->Add3DObject(""); }), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(CaptureStdout([&] { ok = scene->Add3DObject("no/such/model.osg"); }),
            "no/such/model.osg: No data loaded.\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(spy.calls, 0);
  EXPECT_TRUE(scene->Add3DObject(testsupport::Source("tests/fixtures/scene/panel.osg")));
  EXPECT_EQ(spy.calls, 1);
  EXPECT_EQ(spy.parentsAtCall, 0u);
  ASSERT_EQ(root->getNumChildren(), 1u);
  EXPECT_EQ(root->getChild(0), spy.last);
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root.get(), "Panel"), nullptr);
  // A second observer replaces the first.
  SpyObserver other;
  scene->set_observer(&other);
  scene->Add3DObject(testsupport::Source("tests/fixtures/scene/panel.osg"));
  EXPECT_EQ(spy.calls, 1);
  EXPECT_EQ(other.calls, 1);
}

// Obj has two parents, root and other, and unloading detaches it from both. The two "Dup" nodes
// show that only the first match, dup1, is removed, while dup2 stays under root.
TEST_F(GraphicScene, UnloadRemovesTheFirstMatchFromEveryParentAndEmptiesTheCache) {
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Obj");
  osg::ref_ptr<osg::Group> other = new osg::Group;
  root->addChild(obj.get());
  root->addChild(other.get());
  other->addChild(obj.get());
  osg::ref_ptr<osg::MatrixTransform> dup1 = Mt("Dup"), dup2 = Mt("Dup");
  root->addChild(dup1.get());
  root->addChild(dup2.get());
  // Puts a "Dup" entry in the cache, so the zero size after unloading Obj shows the whole cache is
  // emptied, not only Obj's entry.
  CaptureStdout([&] { FindNamedNodeVisitor::FindFirst(root.get(), "Dup"); });
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->UnloadObject("Obj")); }), "Unload Object: Obj\n");
  EXPECT_EQ(obj->getNumParents(), 0u);
  EXPECT_EQ(FindNamedNodeVisitor::GetCacheSize(), 0);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->UnloadObject("Dup")); }), "Unload Object: Dup\n");
  EXPECT_EQ(dup1->getNumParents(), 0u);
  EXPECT_EQ(dup2->getNumParents(), 1u);
  // The cache was cleared by the unload, so this search walks the graph again and finds dup2, the
  // only Dup left.
  EXPECT_EQ(FindNamedNodeVisitor::FindFirst(root.get(), "Dup"), dup2.get());
}

// Obj starts at (3,0,0) and Target at (0,9,0). After the move Obj's own matrix is identity, so its
// world position becomes Target's (0,9,0) rather than keeping (3,0,0).
TEST_F(GraphicScene, ConnectMovesUnderTheTargetAtItsOrigin) {
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Obj", osg::Matrixd::translate(3, 0, 0));
  osg::ref_ptr<osg::MatrixTransform> target = Mt("Target", osg::Matrixd::translate(0, 9, 0));
  root->addChild(obj.get());
  root->addChild(target.get());
  osg::Matrixd world;
  // Caches Obj's entry with world translate(3,0,0) before the move, which the non-bypass search
  // below still returns.
  FindNamedNodeVisitor::FindFirst(root.get(), "Obj", false, &world);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->RConnectObjectTo("Obj", "Target")); }), "");
  EXPECT_EQ(obj->getNumParents(), 1u);
  EXPECT_EQ(obj->getParent(0), target.get());
  EXPECT_TRUE(obj->getMatrix().isIdentity());
  EXPECT_EQ(scene->GetParent("Obj"), "Target");
  // The cache still holds the old world matrix; a bypass search gives the new one.
  FindNamedNodeVisitor::FindFirst(root.get(), "Obj", false, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(3, 0, 0));
  // A bypass walks the graph again, and Obj's world becomes Target's translate(0,9,0) times
  // identity.
  FindNamedNodeVisitor::FindFirst(root.get(), "Obj", true, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(0, 9, 0));
  // Under "HUD" is allowed.
  osg::ref_ptr<osg::MatrixTransform> hud = Mt("HUD");
  root->addChild(hud.get());
  // HUD is refused as the object being moved (see the fatal test), but it is accepted as a target.
  EXPECT_TRUE(scene->RConnectObjectTo("Obj", "HUD"));
}

// Four refusals: object equal to target, target below object, and either name missing. Each
// returns false, prints one line and leaves the dump and Obj's matrix as they were.
TEST_F(GraphicScene, ConnectRefusalsLeaveTheGraphUnchanged) {
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Obj", osg::Matrixd::translate(3, 0, 0));
  osg::ref_ptr<osg::Group> unnamed = new osg::Group;
  osg::ref_ptr<osg::MatrixTransform> inside = Mt("Inside");
  // Inside hangs under an unnamed group inside Obj, so the check for "target below object" has to
  // look deeper than Obj's direct children.
  obj->addChild(unnamed.get());
  unnamed->addChild(inside.get());
  root->addChild(obj.get());
  // A snapshot of the whole graph, compared after every row.
  const std::string before = Dump(root.get());
  struct Row {
    std::string object, target, message;
  } rows[] = {
      {"Obj", "Obj", "RConnectObjectTo: Obj==Obj\n"},
      {"Obj", "Inside", "RConnectObjectTo: Inside is inside Obj\n"},
      {"Obj", "Nowhere", "Find objects in Root - FALSE! Obj or Nowhere\n"},
      {"Nowhere", "Obj", "Find objects in Root - FALSE! Nowhere or Obj\n"},
  };
  for (const Row& row : rows) {
    bool ok = true;
    EXPECT_EQ(CaptureStdout([&] { ok = scene->RConnectObjectTo(row.object, row.target); }), row.message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Dump(root.get()), before);
    EXPECT_TRUE(obj->getMatrix() == osg::Matrixd::translate(3, 0, 0));
  }
}

// Clone adds Copy under Src's parent, Holder. Named inner transforms get the "_c" suffix and the
// unnamed one stays unnamed. The geometry object and its state set are new, but the vertex array
// is shared.
TEST_F(GraphicScene, CloneRenamesInnerTransformsAndSharesArrays) {
  osg::ref_ptr<osg::Group> holder = new osg::Group;
  holder->setName("Holder");
  osg::ref_ptr<osg::MatrixTransform> src = Mt("Src"), part = Mt("Part"), unnamed = Mt("");
  osg::Geometry* geometry = nullptr;
  part->addChild(scenetest::QuadGeode(&geometry).get());
  src->addChild(part.get());
  src->addChild(unnamed.get());
  holder->addChild(src.get());
  root->addChild(holder.get());
  EXPECT_EQ(CaptureStdout([&] { EXPECT_TRUE(scene->Clone("Src", "Copy", "_c")); }), "");
  ASSERT_EQ(holder->getNumChildren(), 2u);
  // Index 1: the copy is appended after the source among Holder's children.
  osg::MatrixTransform* copy = dynamic_cast<osg::MatrixTransform*>(holder->getChild(1));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getName(), "Copy");
  ASSERT_EQ(copy->getNumChildren(), 2u);
  EXPECT_EQ(copy->getChild(0)->getName(), "Part_c");
  EXPECT_EQ(copy->getChild(1)->getName(), "");
  EXPECT_NE(copy->getChild(0), part.get());
  // Follows Copy → Part_c → geode → first drawable, the same shape QuadGeode built under part.
  osg::Geometry* copied = copy->getChild(0)->asGroup()->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, geometry);
  // The same vertex array pointer means arrays are shared, while the geometry and, on the next
  // line, its state set are distinct objects.
  EXPECT_EQ(copied->getVertexArray(), geometry->getVertexArray());
  EXPECT_NE(copied->getStateSet(), geometry->getStateSet());
  EXPECT_EQ(scene->GetParent("Copy"), "Holder");
}

TEST_F(GraphicScene, CloneRefusals) {
  osg::ref_ptr<osg::MatrixTransform> src = Mt("Src");
  root->addChild(src.get());
  // Caches Src, then detaches it, so Clone receives the cached node, which now has no parent, and
  // refuses.
  FindNamedNodeVisitor::FindFirst(root.get(), "Src");
  root->removeChild(src.get());  // the cache still answers with the parentless node
  bool ok = true;
  EXPECT_EQ(CaptureStdout([&] { ok = scene->Clone("Src", "Copy", "_c"); }), "Clone: Src has no parent\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(CaptureStdout([&] { ok = scene->Clone("None", "Copy", "_c"); }), "Find objects in Root - FALSE! None\n");
  EXPECT_FALSE(ok);
  // Neither refusal added anything to the root.
  EXPECT_EQ(root->getNumChildren(), 0u);
}

// GetParent walks up past unnamed groups to the first named one: Obj → blank (no name) → Named.
// Top, directly under the root, gives an empty answer, and so does a missing name, which also
// prints the search failure.
TEST_F(GraphicScene, ParentIsTheFirstNamedNodeAbove) {
  osg::ref_ptr<osg::Group> named = new osg::Group, blank = new osg::Group;
  named->setName("Named");
  osg::ref_ptr<osg::MatrixTransform> obj = Mt("Obj"), top = Mt("Top");
  named->addChild(blank.get());
  blank->addChild(obj.get());
  root->addChild(named.get());
  root->addChild(top.get());
  EXPECT_EQ(scene->GetParent("Obj"), "Named");
  EXPECT_EQ(scene->GetParent("Top"), "");
  // Starts as "x" so the check proves GetParent returned an empty string rather than leaving r
  // untouched.
  std::string r = "x";
  EXPECT_EQ(CaptureStdout([&] { r = scene->GetParent("Gone"); }), "Find objects in Root - FALSE! Gone\n");
  EXPECT_EQ(r, "");
}

// The shadowed group sits in a ShadowedScene under the root, with receive mask 1, cast mask 2 and
// a 1024x1024 ShadowMap. SetShadowMask writes the node mask directly, while RSetVisible writes 0
// or 0xFFFFFF.
TEST_F(GraphicScene, ShadowGroupAndMasks) {
  EXPECT_TRUE(scene->AddShadowedGroup("Shadows"));
  ASSERT_EQ(root->getNumChildren(), 1u);
  auto* shadowed = dynamic_cast<osgShadow::ShadowedScene*>(root->getChild(0));
  ASSERT_NE(shadowed, nullptr);
  EXPECT_EQ(shadowed->getReceivesShadowTraversalMask(), 1u);
  EXPECT_EQ(shadowed->getCastsShadowTraversalMask(), 2u);
  auto* map = dynamic_cast<osgShadow::ShadowMap*>(shadowed->getShadowTechnique());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->getTextureSize(), osg::Vec2s(1024, 1024));
  ASSERT_EQ(shadowed->getNumChildren(), 1u);
  osg::Node* group = shadowed->getChild(0);
  EXPECT_EQ(group->getName(), "Shadows");
  EXPECT_TRUE(scene->SetShadowMask("Shadows", 2));
  EXPECT_EQ(group->getNodeMask(), 2u);
  EXPECT_TRUE(scene->RSetVisible("Shadows", false));
  EXPECT_EQ(group->getNodeMask(), 0u);
  // A node with mask 0 is still found, so the name search does not skip hidden nodes.
  EXPECT_NE(FindNamedNodeVisitor::FindFirst(root.get(), "Shadows", true), nullptr);  // hidden still found
  EXPECT_TRUE(scene->RSetVisible("Shadows", true));
  // Showing the group gives 0xFFFFFF, not the earlier mask 2, and only the lower 24 bits are set.
  EXPECT_EQ(group->getNodeMask(), 0xFFFFFFu);
  EXPECT_TRUE(scene->SetShadowMask("Shadows", 0xFFFFFFFFu));
  EXPECT_EQ(group->getNodeMask(), 0xFFFFFFFFu);
  bool ok = true;
  // An unknown name makes RSetVisible return false; the printed text is not checked.
  CaptureStdout([&] { ok = scene->RSetVisible("Nothing", true); });
  EXPECT_FALSE(ok);
}

// Each refusal ends the process with the framed report and code 3.
TEST_F(GraphicScene, SystemObjectsAndMissingUnloadsAreFatal) {
  // Each expected report carries this file string, a number, the function name, a message and code
  // 3, and the child's output must contain its report text.
  const char* const kFile = "src\\Scene\\Graphic\\GraphicSceneClass";
  struct Row {
    std::function<void(GraphicSceneClass&)> call;
    ErrorClass expected;
  };
  std::vector<Row> rows;
  // These six names are refused as the object of both UnloadObject and RConnectObjectTo, which
  // makes twelve rows.
  for (const char* name :
       {"__NullPlane__", "__CURSOR__", "HUD", "__CURSORFORHUD__AIR", "__CURSOR_CAMERA__", "CURSOR_AIR"}) {
    const std::string n = name;
    rows.push_back({[n](GraphicSceneClass& g) { g.UnloadObject(n); },
                    ErrorClass(kFile, 1293, "GraphicSceneClass::UnloadObject",
                               "False unload Object: " + n + " is system object!", 3)});
    rows.push_back({[n](GraphicSceneClass& g) { g.RConnectObjectTo(n, "Plain"); },
                    ErrorClass(kFile, 726, "GraphicSceneClass::RConnectObjectTo",
                               "RConnectObjectTo: " + n + " is system object!", 3)});
  }
  // An unknown name in UnloadObject ends the process, while the other calls above return false for
  // missing names.
  rows.push_back(
      {[](GraphicSceneClass& g) { g.UnloadObject("Missing"); },
       ErrorClass(kFile, 1302, "GraphicSceneClass::UnloadObject", "Find objects in Root - FALSE! Missing", 3)});
  // Only these two names are refused as a connect target; HUD is accepted (see
  // ConnectMovesUnderTheTargetAtItsOrigin).
  for (const char* target : {"__NullPlane__", "__CURSOR__"}) {
    const std::string t = target;
    rows.push_back({[t](GraphicSceneClass& g) { g.RConnectObjectTo("Plain", t); },
                    ErrorClass(kFile, 731, "GraphicSceneClass::RConnectObjectTo",
                               "RConnectObjectTo: " + t + " is system object!", 3)});
  }
  // Gives the connect rows an existing partner named "Plain".
  osg::ref_ptr<osg::MatrixTransform> plain = Mt("Plain");
  root->addChild(plain.get());
  for (const Row& row : rows) {
    // Each call runs in a child process because it ends the process. The parent checks for exit
    // status 3 and looks for the report text in the child's output.
    const testsupport::ChildResult r = testsupport::RunInChild([&] { row.call(*scene); });
    EXPECT_EQ(r.status, 3) << row.expected.Description();
    EXPECT_NE(r.output.find(row.expected.ReportText()), std::string::npos) << r.output;
  }
}

}  // namespace
