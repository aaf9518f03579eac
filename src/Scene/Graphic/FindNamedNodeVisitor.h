// Finds every matrix transform of a name below a root, through one process-wide cache from
// name to the nodes found and the world matrix of the last match.
#pragma once

#include <osg/MatrixTransform>
#include <osg/Matrixd>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct NameCacheEntry {
  unsigned version = 0;  // counts the writes of nodes, for the memo's copies of the first node
  std::vector<osg::ref_ptr<osg::Node>> nodes;
  osg::Matrixd world;
};
// Names are looked up, never listed in order: a hash map answers a script's name in one probe
// (long shared prefixes such as "Obj0".."Obj999" make an ordered map compare whole names at
// every level). Entries stay where they are when others are added.
using NameCache = std::unordered_map<std::string, NameCacheEntry>;
class NameCacheMemo;

class FindNamedNodeVisitor : public osg::NodeVisitor {
 public:
  FindNamedNodeVisitor(const std::string& name, bool bypassCache = false);

  void apply(osg::MatrixTransform& node) override;

  static void ClearCache();
  static int GetCacheSize();

  // Lets root accept the visitor unless the cache already answered: a cached answer then costs
  // one map lookup, whatever the size of the scene.
  void SearchIn(osg::Node* root) {
    if (!answered_ && root) root->accept(*this);
  }

  const std::string& Name() const { return name_; }
  const std::vector<osg::ref_ptr<osg::Node>>& Found() const { return found_; }
  const osg::Matrixd& WorldMatrix() const { return world_; }
  bool Answered() const { return answered_; }

  // The answer of one search without a visitor when the cache has it (no copy, no reference
  // count touched): the cache entry, or null when nothing matches. Valid until the cache next
  // changes.
  static const NameCacheEntry* Lookup(osg::Node* root, std::string_view name, bool bypassCache = false);
  // The common find pattern: searches root; prints "Find objects in Root - FALSE! " with the
  // name when nothing matches (and returns null), "Warning: Duplicate names - " when several
  // do; returns the first match.
  static osg::Node* FindFirst(osg::Node* root, std::string_view name, bool bypassCache = false,
                              osg::Matrixd* world = nullptr);
  // The same for two names: one message for a miss of either.
  static bool FindPair(osg::Node* root, const std::string& first, const std::string& second, osg::Node*& a,
                       osg::Node*& b, bool bypassSecond = false, osg::Matrixd* worldA = nullptr,
                       osg::Matrixd* worldB = nullptr);

 private:
  // The process-wide cache and the memo of its entries by name address (defined with the other
  // static objects); only ClearCache empties them, always together.
  static NameCache& Cache();
  static NameCacheMemo& Memo();

  std::string name_;
  std::vector<osg::ref_ptr<osg::Node>> found_;
  osg::Matrixd world_;
  bool answered_ = false;
};
