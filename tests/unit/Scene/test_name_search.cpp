// The name search: which nodes it finds, in which order, and what its cache remembers.
#include <gtest/gtest.h>

#include <cstdio>
#include <osg/Geode>
#include <osg/Group>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "SceneTestUtil.h"

using scenetest::Mt;
using testsupport::CaptureStdout;

namespace {

class NameSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    FindNamedNodeVisitor::ClearCache();
    root = new osg::Group;
    outer = Mt("A", osg::Matrixd::translate(10, 0, 0));
    inner = Mt("A", osg::Matrixd::translate(1, 2, 3));
    outer->addChild(inner.get());
    root->addChild(outer.get());
    osg::ref_ptr<osg::Group> group = new osg::Group;
    group->setName("Target");
    targetMt = Mt("Target");
    group->addChild(targetMt.get());
    root->addChild(group.get());
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("Geo");
    root->addChild(geode.get());
    hidden = Mt("Hidden", osg::Matrixd::translate(0, 5, 0));
    hidden->setNodeMask(0);
    root->addChild(hidden.get());
  }
  void TearDown() override { FindNamedNodeVisitor::ClearCache(); }

  std::vector<osg::Node*> Search(const std::string& name, bool bypass = false, osg::Matrixd* world = nullptr) {
    FindNamedNodeVisitor v(name, bypass);
    root->accept(v);
    if (world) *world = v.WorldMatrix();
    std::vector<osg::Node*> r;
    for (auto& n : v.Found()) r.push_back(n.get());
    return r;
  }

  osg::ref_ptr<osg::Group> root;
  osg::ref_ptr<osg::MatrixTransform> outer, inner, targetMt, hidden;
};

TEST_F(NameSearch, FindsMatrixTransformsOnlyHiddenOnesIncluded) {
  struct Row {
    std::string name;
    std::vector<osg::Node*> expected;
  } rows[] = {
      {"Hidden", {hidden.get()}},
      {"Target", {targetMt.get()}},  // the group of that name is passed over, its child is found
      {"A", {outer.get(), inner.get()}},
      {"Geo", {}},
      {"hidden", {}},
      {"Hidden ", {}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(Search(row.name), row.expected) << "name '" << row.name << "'";
  // Only the three names that matched have entries; names count once whatever their matches.
  EXPECT_EQ(FindNamedNodeVisitor::GetCacheSize(), 3);
}

TEST_F(NameSearch, NestedDuplicatesUseTheParentWithTheLastMatchWorldMatrix) {
  osg::Matrixd world;
  osg::Node* first = nullptr;
  const std::string out =
      CaptureStdout([&] { first = FindNamedNodeVisitor::FindFirst(root.get(), "A", false, &world); });
  EXPECT_EQ(first, outer.get());
  EXPECT_EQ(out, "Warning: Duplicate names - A\n");
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(11, 2, 3));
  // A cached multi-node entry warns on every use.
  EXPECT_EQ(CaptureStdout([&] { FindNamedNodeVisitor::FindFirst(root.get(), "A"); }), "Warning: Duplicate names - A\n");
}

TEST_F(NameSearch, MissReportsAndLeavesNoEntry) {
  osg::Node* n = reinterpret_cast<osg::Node*>(1);
  EXPECT_EQ(CaptureStdout([&] { n = FindNamedNodeVisitor::FindFirst(root.get(), "Nope"); }),
            "Find objects in Root - FALSE! Nope\n");
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(FindNamedNodeVisitor::GetCacheSize(), 0);
  osg::Node *a = nullptr, *b = nullptr;
  EXPECT_EQ(CaptureStdout([&] { FindNamedNodeVisitor::FindPair(root.get(), "Hidden", "Nope", a, b); }),
            "Find objects in Root - FALSE! Hidden or Nope\n");
  EXPECT_EQ(a, nullptr);
}

TEST_F(NameSearch, CacheHidesLaterDuplicatesUntilCleared) {
  ASSERT_EQ(Search("Target").size(), 1u);
  osg::ref_ptr<osg::MatrixTransform> second = Mt("Target");
  root->addChild(second.get());
  EXPECT_EQ(CaptureStdout([&] { EXPECT_EQ(FindNamedNodeVisitor::FindFirst(root.get(), "Target"), targetMt.get()); }),
            "");
  FindNamedNodeVisitor v("Target");
  EXPECT_TRUE(v.Answered());
  FindNamedNodeVisitor::ClearCache();
  EXPECT_EQ(Search("Target"), (std::vector<osg::Node*>{targetMt.get(), second.get()}));
}

TEST_F(NameSearch, CachedAnswerKeepsRemovedNodesAndOldMatrix) {
  osg::Matrixd world;
  Search("Hidden", false, &world);
  root->removeChild(hidden.get());
  hidden->setMatrix(osg::Matrixd::translate(7, 7, 7));
  EXPECT_EQ(Search("Hidden", false, &world), std::vector<osg::Node*>{hidden.get()});
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(0, 5, 0))
      << world.getTrans().x() << " " << world.getTrans().y() << " " << world.getTrans().z();
  // A bypass that matches nothing shows nothing and keeps the old entry.
  EXPECT_TRUE(Search("Hidden", true).empty());
  EXPECT_EQ(Search("Hidden"), std::vector<osg::Node*>{hidden.get()});
}

TEST_F(NameSearch, BypassRefreshesTheEntry) {
  osg::Matrixd world;
  Search("Target", false, &world);
  targetMt->setMatrix(osg::Matrixd::translate(4, 0, 0));
  Search("Target", false, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(0, 0, 0));
  Search("Target", true, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(4, 0, 0));
  Search("Target", false, &world);
  EXPECT_TRUE(world.getTrans() == osg::Vec3d(4, 0, 0));
}

// Answers by the address of the name's characters (a script's interned strings) stay the
// answers for the characters that are there now.
TEST_F(NameSearch, NameAtAReusedAddressGetsItsOwnAnswer) {
  auto first = [&](const char* chars) { return FindNamedNodeVisitor::FindFirst(root.get(), std::string_view(chars)); };
  char buffer[16] = "Target";
  ASSERT_EQ(first(buffer), targetMt.get());
  ASSERT_EQ(first(buffer), targetMt.get());  // now remembered by this address
  std::snprintf(buffer, sizeof buffer, "Hidden");
  EXPECT_EQ(first(buffer), hidden.get());
  std::snprintf(buffer, sizeof buffer, "Target");
  EXPECT_EQ(first(buffer), targetMt.get());
  // A longer or shorter name at the same address.
  std::snprintf(buffer, sizeof buffer, "Targe");
  EXPECT_EQ(CaptureStdout([&] { EXPECT_EQ(first(buffer), nullptr); }), "Find objects in Root - FALSE! Targe\n");
  // A refreshed entry is what the remembered address answers.
  std::snprintf(buffer, sizeof buffer, "Target");
  osg::ref_ptr<osg::MatrixTransform> second = Mt("Target");
  root->insertChild(0, second.get());
  FindNamedNodeVisitor::Lookup(root.get(), "Target", true);
  EXPECT_EQ(CaptureStdout([&] { EXPECT_EQ(first(buffer), second.get()); }), "Warning: Duplicate names - Target\n");
  // Clearing forgets the addresses with the entries: the next use searches again.
  root->removeChild(second.get());
  FindNamedNodeVisitor::ClearCache();
  EXPECT_EQ(CaptureStdout([&] { EXPECT_EQ(first(buffer), targetMt.get()); }), "");
}

// Names of every length up to past the longest compared in words: another name of the same
// length at the same address, differing in one byte anywhere, is not taken for the first.
TEST_F(NameSearch, SameLengthNameAtAReusedAddressDiffersInAnyByte) {
  char buffer[32];
  auto first = [&]() { return FindNamedNodeVisitor::FindFirst(root.get(), std::string_view(buffer)); };
  for (size_t n = 1; n <= 20; ++n) {
    FindNamedNodeVisitor::ClearCache();
    std::string name;
    for (size_t i = 0; i < n; ++i) name += static_cast<char>('a' + i);
    osg::ref_ptr<osg::MatrixTransform> named = Mt(name);
    root->addChild(named.get());
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
      ASSERT_EQ(first(), named.get()) << name;
      ASSERT_EQ(first(), named.get()) << name;  // remembered by this address
      buffer[at] = 'Z';
      const std::string other = buffer;
      EXPECT_EQ(CaptureStdout([&] { EXPECT_EQ(first(), nullptr) << other; }),
                "Find objects in Root - FALSE! " + other + "\n");
    }
    root->removeChild(named.get());
  }
}

// A search that bypasses the cache rewrites the entry; a name remembered by its address then
// answers with the entry's new node, not the one it was remembered with.
TEST_F(NameSearch, RememberedNameFollowsARewrittenEntry) {
  char buffer[16] = "Target";
  auto first = [&] { return FindNamedNodeVisitor::FindFirst(root.get(), std::string_view(buffer)); };
  ASSERT_EQ(first(), targetMt.get());
  ASSERT_EQ(first(), targetMt.get());
  osg::ref_ptr<osg::MatrixTransform> replacement = Mt("Target");
  targetMt->getParent(0)->replaceChild(targetMt.get(), replacement.get());
  // Until then the cache keeps its answer, as it must.
  EXPECT_EQ(first(), targetMt.get());
  EXPECT_EQ(FindNamedNodeVisitor::FindFirst(root.get(), "Target", true), replacement.get());
  EXPECT_EQ(first(), replacement.get());
}

}  // namespace
